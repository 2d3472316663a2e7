#pragma once
// Turns Japanese text into the katakana pronunciation the voice speaks: MeCab's
// pronunciation field (so the particles は and へ come out as ワ and エ), numbers read as
// numbers with the sound changes their counters take, letters by name, and punctuation and
// blanks as pauses ("、" short, "。" long). Our user dictionary mends bus vocabulary that the
// stock dictionary misreads.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace sound {

class KanaReader
{
public:
    // A part of the text read by one rule: a dictionary word, a number with its counter, a
    // reading given in ruby, a sign, a pause.
    struct Piece
    {
        QString surface;  // as written (standardised); the base of a ruby reading
        QString kana;     // what it reads as, pauses included
        bool ours = true; // read by a rule of ours, not as a dictionary word
    };

    struct Reading
    {
        QString kana;              // katakana, "ー", "、" and "。" only
        QStringList unreadable;    // parts that were left out because nothing could read them
        std::vector<Piece> pieces; // their kana joined is kana
        // The bytes that the analyser's candidate words spanned, all added up: its work.
        qint64 analysedSpan = 0;
    };

    // nullptr with *error set when a dictionary cannot be loaded. Empty arguments take the
    // installed UTF-8 IPA dictionary and our user dictionary beside the executable.
    static std::unique_ptr<KanaReader> Create(const QString &dicDir, const QString &userDic,
                                              QString *error = nullptr);
    ~KanaReader();

    // Safe to call from one thread at a time.
    Reading Read(const QString &text) const;

    static QString DefaultDicDir();
    static QString DefaultUserDic();

private:
    struct Impl;
    explicit KanaReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The reading of a whole number followed by its counter, with the sound changes both take:
// 3 and "分" read "サンプン", 180 and "円" "ヒャクハチジュウエン", 1 and "人" "ヒトリ". For a
// counter it does not know (or none) it reads the number alone and clears *counterRead.
QString ReadCounted(quint64 value, const QString &counter, bool *counterRead = nullptr);

} // namespace sound

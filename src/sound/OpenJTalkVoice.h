#pragma once
// Open JTalk as a voice: its program renders one text at a time into a WAV file and a trace
// (the words it found and its full-context labels), in a folder of our own. The text reaches
// it as a file and every option as an argument of its own; no shell is involved. It reads
// each word with its accent, so the text it is given keeps the writing of every word that it
// reads as we do; the words it reads otherwise (our bus words, numbers with their counters,
// readings given in ruby) are given to it as our reading in hiragana.

#include "EspeakVoice.h"
#include "KanaReader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace sound::openjtalk {

// What it is asked to make: the voice's own rate.
constexpr int kSampleRate = 48000;

struct Installation
{
    QString program; // open_jtalk
    QString dicDir;  // its NAIST dictionary
    QString voice;   // the .htsvoice file
};

// The installed program, dictionary and voice; empty fields of wanted take the defaults.
// False with *why naming what is missing.
bool Find(const Installation &wanted, Installation *found, QString *why);

struct Rendered
{
    std::vector<qint16> samples; // mono
    int rate = 0;
    QStringList words;  // the synthesiser's own analysis: one line a word
    QStringList labels; // and its full-context labels, one a phoneme
    QString wavFile;    // where the samples were left instead, when asked to
    QString error;      // empty when it worked
};

// Runs the synthesiser on a text as it is to be given (Steering::Text). Blocking; safe from
// any thread. With keepWav the samples stay in that file, unread, and there is no analysis.
Rendered Render(const Installation &where, const QString &text, const VoiceParams &params,
                const QString &keepWav = {});
bool ReadWavFile(const QString &path, std::vector<qint16> *samples, int *rate);
// A WAV file's samples handed on in blocks of at most block; the sink returns false to stop.
bool ForEachWavBlock(const QString &path, int block, int *rate,
                     const std::function<bool(const qint16 *, int)> &sink);

// The phonemes of full-context labels, pauses left out, devoiced vowels in lower case: what
// the voice says.
QString Phonemes(const QStringList &labels);

// The same phonemes for katakana of ours, and a form of either in which エイ and エー, オウ
// and オー are one: what a listener cannot tell apart.
QString PhonemesOfKana(const QString &kana);
QString Heard(const QString &phonemes);

// What the synthesiser is given for a reading of ours: each piece of it as written where the
// synthesiser's dictionary reads it as we do, else as our reading in hiragana.
class Steering
{
public:
    static std::unique_ptr<Steering> Create(const QString &dicDir, QString *error);
    ~Steering();
    // From one thread at a time.
    QString Text(const KanaReader::Reading &reading) const;

private:
    struct Impl;
    explicit Steering(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace sound::openjtalk

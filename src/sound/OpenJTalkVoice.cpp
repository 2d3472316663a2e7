/*
 * Renders Japanese text by running the open_jtalk program and steers how its dictionary reads the
 * words. Find settles the program, dictionary and voice; Render passes them the text through a
 * temporary folder and takes back the WAV file and, when asked for samples, the trace. Phonemes
 * and PhonemesOfKana bring the trace's labels and a kana reading into one notation, in which Heard
 * levels long vowels. Steering loads the same kind of dictionary into MeCab and rewrites a text in
 * rounds until the words left as written are read as wanted.
 */
#include "OpenJTalkVoice.h"

#include "DictionaryPaths.h"
#include "NativeLibs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace sound::openjtalk {
namespace {

// The order of the list is the order of preference. An empty result means none exists, which Find
// reports as missing.
QString FirstExisting(const QStringList &candidates)
{
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c))
            return c;
    }
    return {};
}

// The samples of a 16-bit PCM WAV file, and its rate; false when it is none.
// Where the samples of a 16-bit mono PCM WAV file's bytes are, and its rate; false when it
// is none.
bool FindWavData(const char *wav, qsizetype size, qsizetype *data, qsizetype *bytes, int *rate)
{
    // The RIFF header's own length field is not consulted; the walk below is bounded by the real
    // size of the file.
    if (size < 12 || memcmp(wav, "RIFF", 4) != 0 || memcmp(wav + 8, "WAVE", 4) != 0)
        return false;
    qsizetype pos = 12;
    int channels = 0, bits = 0;
    while (pos + 8 <= size) {
        const char *id = wav + pos;
        const quint32 length = qFromLittleEndian<quint32>(wav + pos + 4);
        const qsizetype body = pos + 8;
        // Added in 64 bits, so a length near 4 GB cannot wrap round and pass. A chunk that runs
        // past the end of the file refuses the whole file.
        if (quint64(body) + length > quint64(size))
            return false;
        // Offsets in the chunk's body: channels at 2, rate at 4, bits per sample at 14. The 16
        // bytes asked for cover the last of them.
        if (memcmp(id, "fmt ", 4) == 0 && length >= 16) {
            channels = qFromLittleEndian<quint16>(wav + body + 2);
            *rate = int(qFromLittleEndian<quint32>(wav + body + 4));
            bits = qFromLittleEndian<quint16>(wav + body + 14);
        } else if (memcmp(id, "data", 4) == 0) {
            // A data chunk that comes before the format finds channels still 0 and is refused.
            // Below, an odd last byte is cut off, so the byte count is a whole number of samples.
            if (channels != 1 || bits != 16 || *rate <= 0)
                return false;
            *data = body;
            *bytes = qsizetype(length & ~1u);
            return true;
        }
        // RIFF chunks are padded to an even length: a body of 5 bytes is followed by one filler
        // byte, so the next header is 6 bytes on.
        pos = body + length + (length & 1);
    }
    return false;
}

// The two sections of a trace file that say what was spoken.
void ReadTrace(const QByteArray &trace, QStringList *words, QStringList *labels)
{
    enum { None, Words, Labels } section = None;
    for (const QByteArray &raw : trace.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Any line in this form ends the section before it, so the lines of sections not wanted
        // here are passed over.
        if (line.startsWith(u'[')) {
            section = line == u"[Text analysis result]" ? Words
                      : line == u"[Output label]"       ? Labels
                                                        : None;
            continue;
        }
        if (line.isEmpty() || section == None)
            continue;
        // Of "0 2050000 xx^xx-sil+k" the part after the last blank is kept; a line without blanks
        // is kept whole.
        if (section == Words) {
            *words << line;
        } else {
            // "start end label"
            const QString label = line.section(u' ', -1);
            *labels << label;
        }
    }
}

QChar ToHiragana(QChar c)
{
    // Katakana ァ to ヶ lie 0x60 above their hiragana: カ (30AB) becomes か (304B). Others, ー among
    // them, pass unchanged.
    if (c >= QChar(0x30A1) && c <= QChar(0x30F6))
        return QChar(c.unicode() - 0x60);
    return c;
}

// The vowel a kana ends in: a, i, u, e, o, or 0.
char VowelOf(QChar c)
{
    // Row r holds the kana that end in vowels[r], so the two arrays must keep the same order. ン, ッ
    // and ー are in no row and give 0.
    static const QString rows[5] = {QStringLiteral("アカサタナハマヤラワガザダバパァャヮ"),
                                    QStringLiteral("イキシチニヒミリギジヂビピィ"),
                                    QStringLiteral("ウクスツヌフムユルグズヅブプゥュヴ"),
                                    QStringLiteral("エケセテネヘメレゲゼデベペェ"),
                                    QStringLiteral("オコソトノホモヨロヲゴゾドボポォョ")};
    static const char vowels[5] = {'a', 'i', 'u', 'e', 'o'};
    for (int r = 0; r < 5; ++r) {
        if (rows[r].contains(c))
            return vowels[r];
    }
    return 0;
}

// A pronunciation as both dictionaries would agree on it: ー after e and o written イ and
// ウ (セーリ is セイリ), ヲ as オ, accent marks left out.
QString Canonical(const QString &pron)
{
    QString r;
    for (QChar c : pron) {
        if (c == u'’' || c == u'\'')
            continue;
        if (c == u'ヲ')
            c = u'オ';
        // The vowel is taken from what has been written so far, so コーヒー becomes コウヒイ and in ケーー
        // the second mark follows the イ just added: ケイイ. A mark at the start, or after ン, stays as
        // it is.
        if (c == u'ー' && !r.isEmpty()) {
            switch (VowelOf(r.back())) {
            case 'a':
                c = u'ア';
                break;
            case 'i':
                c = u'イ';
                break;
            case 'u':
                c = u'ウ';
                break;
            case 'e':
                c = u'イ';
                break;
            case 'o':
                c = u'ウ';
                break;
            default:
                break;
            }
        }
        r += c;
    }
    return r;
}

bool IsPause(QChar c)
{
    return c == u'、' || c == u'。';
}

// Runs a program with these arguments, its input and output the null device, errors where
// ours go; true when it ran and exited with 0. No shell, and nothing of ours stays open in it
// or after it: the render thread may run it while the program is otherwise quiet.
bool RunProgram(const QString &program, const QStringList &args)
{
    // argv borrows its pointers from these arrays, so they are all in place before the first
    // pointer is taken and live until the program has started.
    std::vector<QByteArray> bytes;
    bytes.push_back(QFile::encodeName(program));
    for (const QString &a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    // posix_spawn finds the end of the arguments by this null.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in order before the program starts. Descriptor 2 is not touched,
    // so error messages still come out; everything from 3 up is closed.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // The path is used as given, with no search in PATH. A failure comes back as the return value,
    // not in errno.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    // A minute is far beyond any sentence; a program that hangs is ended.
    int status = 0;
    // waited adds up the sleeps asked for, 2 ms a round, so the real limit is somewhat longer than
    // the 60000 ms counted.
    for (int waited = 0;; waited += 2) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // waitpid gives 0 while the program runs. An interrupted call is tried again; any other
        // error means the exit status cannot be had, which counts as failure.
        if (done < 0 && errno != EINTR)
            return false;
        if (waited > 60000) {
            // The second wait blocks until the killed program is gone, so that no zombie is left
            // behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A program ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool Find(const Installation &wanted, Installation *found, QString *why)
{
    // Filled apart from *found, which is written at the end when all three parts are there; on
    // failure the caller's value stays. why may be null, found may not.
    Installation f;
    // A path that is set is taken as it is: if it turns out wrong, Find fails and does not fall
    // back to the search.
    f.program = !wanted.program.isEmpty()
                    ? wanted.program
                    : QStandardPaths::findExecutable(QStringLiteral("open_jtalk"));
    f.dicDir = !wanted.dicDir.isEmpty() ? wanted.dicDir : FirstExisting(OpenJTalkDictionaryDirs());
    f.voice = !wanted.voice.isEmpty() ? wanted.voice : FirstExisting(OpenJTalkVoiceFiles());
    // Checked in the order program, dictionary, voice. One message is given, for the first that is
    // missing.
    QString missing;
    if (f.program.isEmpty() || !QFileInfo(f.program).isExecutable())
        missing = QStringLiteral("Open JTalk のプログラム open_jtalk がありません（open-jtalk）");
    else if (f.dicDir.isEmpty() || !QFileInfo::exists(f.dicDir + QStringLiteral("/sys.dic")))
        missing = QStringLiteral("Open JTalk の辞書がありません（open-jtalk-mecab-naist-jdic）");
    else if (f.voice.isEmpty() || !QFileInfo(f.voice).isFile())
        missing = QStringLiteral(
            "Open JTalk の音声がありません（contrib の hts-voice-nitech-jp-atr503-m001）");
    if (!missing.isEmpty()) {
        if (why)
            *why = missing;
        return false;
    }
    *found = f;
    return true;
}

// Works in two ways. With keepWav empty, the samples, words and labels are read into the result
// and the files go away. With a path in keepWav, the sound stays in that file and the result
// carries its name and rate, without samples or trace.
Rendered Render(const Installation &where, const QString &text, const VoiceParams &params,
                const QString &keepWav)
{
    Rendered r;
    // Its folder is deleted at every return, so whatever is wanted from the files in it must be
    // read before that.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        r.error = QStringLiteral("一時フォルダーを作れません");
        return r;
    }
    const QString in = dir.filePath(QStringLiteral("text.txt"));
    const QString wav = keepWav.isEmpty() ? dir.filePath(QStringLiteral("speech.wav")) : keepWav;
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    {
        // The block closes the file and so writes out its buffer before the program opens it.
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8() + '\n') < 0) {
            r.error = QStringLiteral("一時ファイルを書けません");
            return r;
        }
    }
    // Rate 175 words a minute is the voice's own speed; pitch moves by half-tones, a tenth
    // of the scale each; volume in decibels, nothing heard at 0.
    const double speed = qBound(80, params.rate, 450) / 175.0;
    // Pitch 50 is the voice's own: 70 gives 2.00 half-tones up, 0 gives 5.00 down.
    const double halfTones = (qBound(0, params.pitch, 100) - 50) / 10.0;
    const int volume = qBound(0, params.volume, 100);
    // Volume 100 gives 0 dB and 50 gives -6.02. The logarithm of 0 is minus infinity, so volume 0
    // gets a fixed low value instead.
    const double gain = volume > 0 ? 20.0 * std::log10(volume / 100.0) : -200.0;
    // QString::number writes a decimal point in every locale. Each entry arrives as one argument,
    // so blanks in a path need no quotes.
    QStringList args = {QStringLiteral("-s"),
                        QString::number(kSampleRate),
                        QStringLiteral("-x"),
                        where.dicDir,
                        QStringLiteral("-m"),
                        where.voice,
                        QStringLiteral("-ow"),
                        wav,
                        QStringLiteral("-r"),
                        QString::number(speed, 'f', 3),
                        QStringLiteral("-fm"),
                        QString::number(halfTones, 'f', 2),
                        QStringLiteral("-g"),
                        QString::number(gain, 'f', 2),
                        in};
    if (keepWav.isEmpty())
        args << QStringLiteral("-ot") << trace;
    if (!RunProgram(where.program, args)) {
        r.error = QStringLiteral("open_jtalk が失敗しました");
        return r;
    }
    // An exit status of 0 is not taken as proof of a sound file: its first four bytes are looked
    // at too. The rate is the one asked for with -s and is not read back.
    if (!keepWav.isEmpty()) {
        QFile w(wav);
        if (!w.open(QIODevice::ReadOnly) || !w.read(4).startsWith("RIFF")) {
            r.error = QStringLiteral("open_jtalk の音声を読めません");
            return r;
        }
        r.rate = kSampleRate;
        r.wavFile = wav;
        return r;
    }
    if (!ReadWavFile(wav, &r.samples, &r.rate)) {
        r.error = QStringLiteral("open_jtalk の音声を読めません");
        return r;
    }
    QFile t(trace);
    // A trace that cannot be opened is no error: the samples are returned with words and labels
    // empty.
    if (t.open(QIODevice::ReadOnly))
        ReadTrace(t.readAll(), &r.words, &r.labels);
    return r;
}

// Whatever samples held before is dropped even when the file cannot be used, so false leaves it
// empty.
bool ReadWavFile(const QString &path, std::vector<qint16> *samples, int *rate)
{
    samples->clear();
    return ForEachWavBlock(path, 4096, rate, [samples](const qint16 *s, int n) {
        samples->insert(samples->end(), s, s + n);
        return true;
    });
}

// False means that the file could not be opened or is no fitting WAV file; a sink that stops early
// by returning false still gives true. The sink gets a pointer into a buffer that the next block
// overwrites, so it must copy what it wants to keep.
bool ForEachWavBlock(const QString &path, int block, int *rate,
                     const std::function<bool(const qint16 *, int)> &sink)
{
    // Mapped, not read: nothing of the size of a rendering is allocated on the way.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 12)
        return false;
    const auto *wav = reinterpret_cast<const char *>(f.map(0, f.size()));
    qsizetype data = 0, bytes = 0;
    if (!wav || !FindWavData(wav, f.size(), &data, &bytes, rate))
        return false;
    // A block size below 1 is taken as 1; with 0 the loop below would not move on.
    std::vector<qint16> buffer(size_t(qMax(1, block)));
    for (qsizetype at = 0; at < bytes / 2; at += qsizetype(buffer.size())) {
        // The last block may be shorter: 10 bytes are 5 samples, which in blocks of 2 arrive as 2,
        // 2 and 1.
        const int n = int(qMin(qsizetype(buffer.size()), bytes / 2 - at));
        for (int i = 0; i < n; ++i)
            buffer[size_t(i)] = qFromLittleEndian<qint16>(wav + data + 2 * (at + i));
        if (!sink(buffer.data(), n))
            break;
    }
    return true;
}

QString Phonemes(const QStringList &labels)
{
    QStringList out;
    for (const QString &label : labels) {
        // The sound itself stands between the first - and the + after it: "xx^sil-k+o=N" gives
        // "k+o=N" and then "k".
        const QString p = label.section(u'-', 1).section(u'+', 0, 0);
        if (p.isEmpty() || p == u"sil" || p == u"pau")
            continue;
        // N, the sound of ン, keeps its capital and so stays apart from the consonant n. Other
        // capitals, which mark devoiced vowels, become the plain vowel.
        out << (p == u"N" ? p : p.toLower());
    }
    return out.join(u' ');
}

// Takes katakana; characters in neither table, hiragana and pauses among them, add nothing. ガッコー
// gives "g a cl k o o".
QString PhonemesOfKana(const QString &kana)
{
    // Two-kana sounds first, then single kana; ッ, ン and ー stand alone.
    static const std::unordered_map<QString, const char *> two = [] {
        std::unordered_map<QString, const char *> m;
        const struct
        {
            const char16_t *base;
            const char *consonant;
        } palatal[] = {{u"キ", "ky"}, {u"ギ", "gy"}, {u"シ", "sh"}, {u"ジ", "j"},
                       {u"チ", "ch"}, {u"ヂ", "j"},  {u"ニ", "ny"}, {u"ヒ", "hy"},
                       {u"ビ", "by"}, {u"ピ", "py"}, {u"ミ", "my"}, {u"リ", "ry"}};
        // The map stores bare pointers, so the strings built here must live as long as it does.
        // When the vector grows its arrays move, but the characters they point to stay in place.
        static std::vector<QByteArray> keep;
        for (const auto &p : palatal) {
            const QString b = QString::fromUtf16(p.base);
            const std::pair<QChar, const char *> smalls[] = {
                {u'ャ', " a"}, {u'ュ', " u"}, {u'ョ', " o"}, {u'ェ', " e"}};
            // Joins every base with every small kana: キ and ャ give "ky a", シ and ェ give "sh e".
            for (const auto &[small, vowel] : smalls) {
                keep.push_back(QByteArray(p.consonant) + vowel);
                m[b + small] = keep.back().constData();
            }
        }
        const std::pair<const char16_t *, const char *> others[] = {
            {u"ティ", "t i"},  {u"ディ", "d i"},  {u"トゥ", "t u"},  {u"ドゥ", "d u"},
            {u"デュ", "dy u"}, {u"テュ", "ty u"}, {u"ファ", "f a"},  {u"フィ", "f i"},
            {u"フェ", "f e"},  {u"フォ", "f o"},  {u"ウィ", "w i"},  {u"ウェ", "w e"},
            {u"ウォ", "w o"},  {u"ヴァ", "v a"},  {u"ヴィ", "v i"},  {u"ヴェ", "v e"},
            {u"ヴォ", "v o"},  {u"ツァ", "ts a"}, {u"ツィ", "ts i"}, {u"ツェ", "ts e"},
            {u"ツォ", "ts o"}, {u"イェ", "y e"},  {u"スィ", "s i"},  {u"ズィ", "z i"}};
        for (const auto &[k, v] : others)
            m[QString::fromUtf16(k)] = v;
        return m;
    }();
    static const std::unordered_map<char16_t, const char *> one = [] {
        std::unordered_map<char16_t, const char *> m;
        const QString rows = QStringLiteral(
            "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨ"
            "ラリルレロワヲガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポァィゥェォヴン"
            "ッ");
        // Runs parallel to rows: the sound at index i belongs to the kana at index i, 78 of each.
        // A kana added to one needs its sound at the same place in the other, or all later ones
        // shift.
        static const char *sounds[] = {
            "a",   "i",   "u",   "e",   "o",    "k a",  "k i", "k u", "k e", "k o", "s a", "sh i",
            "s u", "s e", "s o", "t a", "ch i", "ts u", "t e", "t o", "n a", "n i", "n u", "n e",
            "n o", "h a", "h i", "f u", "h e",  "h o",  "m a", "m i", "m u", "m e", "m o", "y a",
            "y u", "y o", "r a", "r i", "r u",  "r e",  "r o", "w a", "o",   "g a", "g i", "g u",
            "g e", "g o", "z a", "j i", "z u",  "z e",  "z o", "d a", "j i", "z u", "d e", "d o",
            "b a", "b i", "b u", "b e", "b o",  "p a",  "p i", "p u", "p e", "p o", "a",   "i",
            "u",   "e",   "o",   "v u", "N",    "cl"};
        for (qsizetype i = 0; i < rows.size(); ++i)
            m[rows[i].unicode()] = sounds[i];
        return m;
    }();
    QStringList out;
    for (qsizetype i = 0; i < kana.size(); ++i) {
        if (i + 1 < kana.size()) {
            // A pair must be tried before the single kana: otherwise キャ would come out as "k i",
            // as ャ has no entry alone. The extra step of i passes over the second kana.
            const auto t = two.find(kana.mid(i, 2));
            if (t != two.end()) {
                out << QString::fromLatin1(t->second);
                ++i;
                continue;
            }
        }
        const QChar c = kana[i];
        // Repeats the last letter of the sound before it: キョー gives "ky o" and then "o". At the
        // start there is nothing to lengthen and the mark is dropped.
        if (c == u'ー') {
            if (!out.isEmpty())
                out << out.back().right(1);
            continue;
        }
        const auto o = one.find(c.unicode());
        if (o != one.end())
            out << QString::fromLatin1(o->second);
    }
    return out.join(u' ');
}

QString Heard(const QString &phonemes)
{
    // The blanks at both ends let a pair match at the edges as well: "s e i" becomes "s e e".
    // Matching with blanks around also leaves "o ts u" alone, where o and u are not neighbours.
    QString r = QLatin1Char(' ') + phonemes + QLatin1Char(' ');
    r.replace(QLatin1String(" e i "), QLatin1String(" e e "));
    r.replace(QLatin1String(" o u "), QLatin1String(" o o "));
    return r.trimmed();
}

struct Steering::Impl
{
    QTemporaryDir dir; // the dictionary's files with a settings file of ours beside them
    // Not owned: it points to the table that Mecab() keeps.
    const MecabLib *lib = nullptr;
    mecab_model_t *model = nullptr;
    mecab_t *tagger = nullptr;
    mecab_lattice_t *lattice = nullptr;

    // Create may give up at any step, so each pointer can still be null. The lattice and the
    // tagger go before the model they were made from, and the folder is removed after this body,
    // once MeCab is done with it.
    ~Impl()
    {
        if (lattice)
            lib->mecab_lattice_destroy(lattice);
        if (tagger)
            lib->mecab_destroy(tagger);
        if (model)
            lib->mecab_model_destroy(model);
    }

    struct Word
    {
        // Counted from the start of the text, not of the word.
        qsizetype end = 0; // in bytes
        QString pron;
    };

    // The synthesiser's words by the byte they begin at.
    std::unordered_map<qsizetype, Word> words(const QByteArray &utf8)
    {
        std::unordered_map<qsizetype, Word> r;
        // A lattice keeps the memory of the longest text it has seen; a new one for each text
        // gives it back.
        struct Renew
        {
            // A guard whose destructor runs at both returns, also after a failed parse. The nodes
            // go with the old lattice, so the map takes copies of their readings. If no new
            // lattice can be made, the old one stays in use.
            Impl *impl;
            ~Renew()
            {
                if (mecab_lattice_t *fresh = impl->lib->mecab_model_new_lattice(impl->model)) {
                    impl->lib->mecab_lattice_destroy(impl->lattice);
                    impl->lattice = fresh;
                }
            }
        } renew{this};
        // The nodes' surfaces point into this very buffer, and the offsets below are differences
        // from its start. It must stay unchanged until the loop is done.
        lib->mecab_lattice_set_sentence2(lattice, utf8.constData(), size_t(utf8.size()));
        if (!lib->mecab_parse_lattice(tagger, lattice))
            return r;
        for (const mecab_node_t *n = lib->mecab_lattice_get_bos_node(lattice); n; n = n->next) {
            // Passes over the marks for the start and end of the sentence, which stand for no
            // text.
            if (n->stat != MECAB_NOR_NODE && n->stat != MECAB_UNK_NODE)
                continue;
            const qsizetype begin = n->surface - utf8.constData();
            // The pronunciation is the ninth field. An unknown word may have fewer fields, or a *
            // there; both leave pron empty, which Text takes as no reading.
            const QStringList feature = QString::fromUtf8(n->feature).split(u',');
            QString pron = feature.size() > 8 ? feature[8] : QString();
            if (pron == u"*")
                pron.clear();
            // The length leaves out blanks before a word, so a blank in the text is a gap at which
            // no word begins.
            r[begin] = {begin + qsizetype(n->length), pron};
        }
        return r;
    }
};

Steering::Steering(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
Steering::~Steering() = default;

// Gives null with a reason in *error, if wanted, at the first step that fails. What was made by
// then is released by Impl's destructor.
std::unique_ptr<Steering> Steering::Create(const QString &dicDir, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<Steering>();
    };
    auto impl = std::make_unique<Impl>();
    if (!impl->dir.isValid())
        return fail(QStringLiteral("一時フォルダーを作れません"));
    // The synthesiser's dictionary comes without the settings file that the MeCab library
    // wants beside it: its files are linked into a folder of ours that has one.
    const QDir source(dicDir);
    // Links take no copy of the dictionary, and removing the folder later removes the links, not
    // the files behind them.
    for (const QString &name : source.entryList(QDir::Files)) {
        if (!QFile::link(source.filePath(name), impl->dir.filePath(name)))
            return fail(QStringLiteral("辞書のファイルを使えません: %1").arg(name));
    }
    {
        // Closed at the end of the block, so the settings are on disk before MeCab looks for them.
        QFile rc(impl->dir.filePath(QStringLiteral("dicrc")));
        if (!rc.open(QIODevice::WriteOnly) ||
            rc.write("cost-factor = 800\nbos-feature = BOS/EOS,*,*,*,*,*,*,*,*\n") < 0)
            return fail(QStringLiteral("一時ファイルを書けません"));
    }
    QString why;
    impl->lib = Mecab(&why);
    if (!impl->lib)
        return fail(QStringLiteral("MeCab could not be loaded: %1").arg(why));
    const QByteArray d = QFile::encodeName(impl->dir.path());
    const QByteArray rc = QFile::encodeName(impl->dir.filePath(QStringLiteral("dicrc")));
    // Laid out like the arguments of a main function, with a program name first. argv borrows from
    // these arrays, which outlive the call.
    std::array<QByteArray, 5> args = {"perumo", "-d", d, "-r", rc};
    std::array<char *, 5> argv{};
    for (size_t i = 0; i < args.size(); ++i)
        argv[i] = args[i].data();
    impl->model = impl->lib->mecab_model_new(int(argv.size()), argv.data());
    if (!impl->model)
        return fail(
            QStringLiteral("MeCab: %1").arg(QString::fromUtf8(impl->lib->mecab_strerror(nullptr))));
    impl->tagger = impl->lib->mecab_model_new_tagger(impl->model);
    impl->lattice = impl->lib->mecab_model_new_lattice(impl->model);
    if (!impl->tagger || !impl->lattice)
        return fail(
            QStringLiteral("MeCab: %1").arg(QString::fromUtf8(impl->lib->mecab_strerror(nullptr))));
    return std::unique_ptr<Steering>(new Steering(std::move(impl)));
}

QString Steering::Text(const KanaReader::Reading &reading) const
{
    const std::vector<KanaReader::Piece> &pieces = reading.pieces;
    struct Parts
    {
        QString lead, body, trail;
    };
    std::vector<Parts> parts;
    // Cuts the pauses off both ends: 、カナ。 gives lead 、, body カナ and trail 。. A piece of nothing
    // but pauses goes whole into lead, with body and trail empty.
    for (const KanaReader::Piece &p : pieces) {
        qsizetype lead = 0, trail = p.kana.size();
        while (lead < trail && IsPause(p.kana[lead]))
            ++lead;
        while (trail > lead && IsPause(p.kana[trail - 1]))
            --trail;
        parts.push_back({p.kana.left(lead), p.kana.mid(lead, trail - lead), p.kana.mid(trail)});
    }
    // Pieces read by rules of ours go as our reading from the start. A word kept as written
    // must be read as we read it where it stands in the text the synthesiser gets, and a
    // neighbour given in hiragana can change that (中乗り前降り: 前 read ゼン once なかのり
    // precedes it): the text is made again until every word kept is read as ours.
    std::vector<bool> ours;
    // An entry goes from false to true and never back, which is what makes the rounds below come
    // to an end.
    for (const KanaReader::Piece &p : pieces)
        ours.push_back(p.ours);
    QString out;
    // Each round that goes on has turned at least one more piece into our reading. With 3 pieces
    // that can happen 3 times, and a fourth round then finds nothing left to change.
    for (size_t round = 0; round <= pieces.size(); ++round) {
        out.clear();
        // One byte range for each piece; -1 marks a piece that is not kept as written in this
        // round and needs no check.
        std::vector<std::pair<qsizetype, qsizetype>> kept(pieces.size(), {-1, -1});
        qsizetype bytes = 0;
        // Counts in UTF-8 bytes because the words are keyed that way: 中 moves out on by one
        // character but bytes by three.
        auto add = [&](const QString &t) {
            out += t;
            bytes += t.toUtf8().size();
        };
        for (size_t i = 0; i < pieces.size(); ++i) {
            add(parts[i].lead);
            if (parts[i].body.isEmpty()) {
                // a pause or a silent sign
            } else if (!ours[i]) {
                // The range covers the surface alone. The pauses around it are not part of what is
                // compared.
                kept[i].first = bytes;
                add(pieces[i].surface);
                kept[i].second = bytes;
            } else {
                QString hiragana;
                for (QChar c : parts[i].body)
                    hiragana += ToHiragana(c);
                add(hiragana);
            }
            add(parts[i].trail);
        }
        const QByteArray utf8 = out.toUtf8();
        // Parsed as a whole, since where words begin and how they are read depends on their
        // neighbours.
        const std::unordered_map<qsizetype, Impl::Word> words = m_impl->words(utf8);
        // The synthesiser's reading of bytes begin..end, when its words begin and end there.
        auto theirs = [&](qsizetype begin, qsizetype end, QString *pron) {
            pron->clear();
            // Walks from word to word: for a piece at bytes 0 to 6, words 0 to 3 and 3 to 6 are
            // joined, while a word from 3 to 9 crosses the piece's end and gives false.
            while (begin < end) {
                const auto w = words.find(begin);
                if (w == words.end() || w->second.end > end || w->second.pron.isEmpty())
                    return false;
                *pron += w->second.pron;
                begin = w->second.end;
            }
            return begin == end;
        };
        bool changed = false;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (kept[i].first < 0)
                continue;
            QString pron;
            // A different cut, a word without a reading and a different reading all count as a
            // mismatch. セーリ against セイリ does not, as both have the same canonical form.
            if (!theirs(kept[i].first, kept[i].second, &pron) ||
                Canonical(pron) != Canonical(parts[i].body)) {
                // All mismatches of a round are switched together. The text in out is now out of
                // date, so another round builds and checks it afresh.
                ours[i] = true;
                changed = true;
            }
        }
        // Nothing was switched, so out is the very text whose kept words have just been checked.
        if (!changed)
            break;
    }
    return out;
}

} // namespace sound::openjtalk

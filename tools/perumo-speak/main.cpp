// perumo-speak: what the announcement voice will say, for people who prepare announcement
// files. --reading prints what the voice is given and how it reads it; -w writes the speech
// to a WAV file. --engine chooses the voice as the voice dialog does.

#include "codec/SafeFile.h"
#include "sound/EspeakVoice.h"
#include "sound/KanaReader.h"
#include "sound/OpenJTalkVoice.h"
#include "sound/WavFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

// Returns 2, which callers hand straight on as the exit code, so a bad command line can be told
// from a failure in the work itself, which exits with 1.
int Usage(QTextStream &err)
{
    err << "使い方: perumo-speak [--engine openjtalk|espeak] --reading 文章\n"
           "        perumo-speak [--engine openjtalk|espeak] -w 出力.wav 文章\n"
           "  --engine を省くと、Open JTalk が入っていればそれを、なければ espeak-ng "
           "を使います。\n";
    return 2;
}

} // namespace

// Settles the command line first, then the engine, then the reading, and speaks last. The text
// passes through KanaReader whichever engine is used: Open JTalk gets the steering text built from
// that reading, espeak-ng gets its kana.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    codec::IgnoreFileSizeSignal();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption engineOption(QStringLiteral("engine"), {}, QStringLiteral("E"));
    const QCommandLineOption readingOption(QStringLiteral("reading"), {}, QStringLiteral("T"));
    const QCommandLineOption waveOption(QStringLiteral("w"), {}, QStringLiteral("F"));
    parser.addOptions({engineOption, readingOption, waveOption});
    // parse() reports a bad option by its return value, where process() would print its own
    // message and end the program.
    if (!parser.parse(app.arguments()))
        return Usage(err);
    // The parser accepts a repeated option and value() gives the last one, so "-w a.wav -w b.wav"
    // would silently drop a.wav if the values were not counted.
    for (const QCommandLineOption &o : {engineOption, readingOption, waveOption}) {
        if (parser.values(o).size() > 1)
            return Usage(err);
    }
    QString engine = parser.value(engineOption);
    // isSet() is tested too, so an explicit but empty "--engine=" is refused here and does not
    // fall through to the automatic choice below.
    if (parser.isSet(engineOption) && engine != QLatin1String("openjtalk") &&
        engine != QLatin1String("espeak"))
        return Usage(err);
    const QStringList rest = parser.positionalArguments();
    // --reading carries the text as its own value, so a stray word rules it out. -w carries the
    // file name and needs exactly one further argument, so a text with spaces must be quoted.
    const bool reading = parser.isSet(readingOption) && !parser.isSet(waveOption) && rest.isEmpty();
    const bool wave = parser.isSet(waveOption) && !parser.isSet(readingOption) && rest.size() == 1;
    if (!reading && !wave)
        return Usage(err);
    const QString text = reading ? parser.value(readingOption) : rest.front();
    const QString wavPath = parser.value(waveOption);

    QString error;
    sound::openjtalk::Installation jtalk;
    QString why;
    // Looked up even when espeak is asked for; a failure, and its reason in why, only matters if
    // openjtalk ends up chosen.
    const bool haveJTalk = sound::openjtalk::Find({}, &jtalk, &why);
    if (engine.isEmpty())
        engine = haveJTalk ? QStringLiteral("openjtalk") : QStringLiteral("espeak");
    if (engine == QLatin1String("openjtalk") && !haveJTalk) {
        err << "perumo-speak: " << why << "\n";
        return 1;
    }

    auto reader = sound::KanaReader::Create({}, {}, &error);
    if (!reader) {
        err << "perumo-speak: " << error << "\n";
        return 1;
    }
    const sound::KanaReader::Reading r = reader->Read(text);
    // One unreadable part refuses the whole text before an engine runs. Two parts A and B are
    // shown as 「A」「B」, the join supplying the inner brackets.
    if (!r.unreadable.isEmpty()) {
        err << "perumo-speak: 読めない部分があります: 「"
            << r.unreadable.join(QStringLiteral("」「")) << "」\n";
        return 1;
    }
    if (r.kana.isEmpty()) {
        err << "perumo-speak: 読み上げる文字がありません\n";
        return 1;
    }

    // Each path in this branch returns, so the code after it runs for espeak alone.
    if (engine == QLatin1String("openjtalk")) {
        auto steering = sound::openjtalk::Steering::Create(jtalk.dicDir, &error);
        if (!steering) {
            err << "perumo-speak: " << error << "\n";
            return 1;
        }
        const QString given = steering->Text(r);
        // Rendering comes before the test of reading because the words and labels to print are
        // part of its result.
        const sound::openjtalk::Rendered speech =
            sound::openjtalk::Render(jtalk, given, sound::VoiceParams{});
        if (!speech.error.isEmpty()) {
            err << "perumo-speak: " << speech.error << "\n";
            return 1;
        }
        if (reading) {
            // What it was given, the words it found in that, and its labels.
            out << given << "\n\n"
                << speech.words.join(u'\n') << "\n\n"
                << speech.labels.join(u'\n') << "\n";
            return 0;
        }
        if (!sound::WriteWav(wavPath, speech.samples, speech.rate, 1, &error)) {
            err << "perumo-speak: " << wavPath << ": " << error << "\n";
            return 1;
        }
        return 0;
    }

    if (reading) {
        out << r.kana << "\n";
        return 0;
    }
    const QString voice = QStringLiteral("ja");
    std::vector<qint16> samples;
    // SynthesizeAll runs only once Load has succeeded. It is not given error, so its failure needs
    // the general message below.
    if (!sound::espeakvoice::Load(voice, &error) ||
        !sound::espeakvoice::SynthesizeAll(voice, r.kana, sound::VoiceParams{}, &samples)) {
        err << "perumo-speak: " << (error.isEmpty() ? QStringLiteral("音声を作れません") : error)
            << "\n";
        return 1;
    }
    if (!sound::WriteWav(wavPath, samples, sound::espeakvoice::SampleRate(), 1, &error)) {
        err << "perumo-speak: " << wavPath << ": " << error << "\n";
        return 1;
    }
    return 0;
}

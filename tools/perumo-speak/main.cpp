// perumo-speak: what the announcement voice will say, for people who prepare announcement
// files. --reading prints the katakana pronunciation; -w writes the speech to a WAV file.

#include "codec/SafeFile.h"
#include "sound/EspeakVoice.h"
#include "sound/KanaReader.h"
#include "sound/WavFile.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

int Usage(QTextStream &err)
{
    err << "使い方: perumo-speak --reading 文章\n"
           "        perumo-speak -w 出力.wav 文章\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    codec::IgnoreFileSizeSignal();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    const bool reading = args.size() == 2 && args[0] == QLatin1String("--reading");
    const bool wave = args.size() == 3 && args[0] == QLatin1String("-w");
    if (!reading && !wave)
        return Usage(err);
    const QString text = args.back();

    QString error;
    auto reader = KanaReader::Create({}, {}, &error);
    if (!reader) {
        err << "perumo-speak: " << error << "\n";
        return 1;
    }
    const KanaReader::Reading r = reader->Read(text);
    if (!r.unreadable.isEmpty()) {
        err << "perumo-speak: 読めない部分があります: 「"
            << r.unreadable.join(QStringLiteral("」「")) << "」\n";
        return 1;
    }
    if (r.kana.isEmpty()) {
        err << "perumo-speak: 読み上げる文字がありません\n";
        return 1;
    }
    if (reading) {
        out << r.kana << "\n";
        return 0;
    }

    const QString voice = QStringLiteral("ja");
    std::vector<qint16> samples;
    if (!sound::EspeakVoice::Load(voice, &error) ||
        !sound::EspeakVoice::SynthesizeAll(voice, r.kana, sound::VoiceParams{}, &samples)) {
        err << "perumo-speak: " << (error.isEmpty() ? QStringLiteral("音声を作れません") : error)
            << "\n";
        return 1;
    }
    if (!sound::WriteWav(args[1], samples, sound::EspeakVoice::SampleRate(), 1, &error)) {
        err << "perumo-speak: " << args[1] << ": " << error << "\n";
        return 1;
    }
    return 0;
}

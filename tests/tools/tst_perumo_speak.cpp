// perumo-speak run as its users run it: what each voice is given, Open JTalk's own labels,
// and the WAV files written for a listener.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "common/ToolRun.h"

namespace {

using Run = testcommon::ToolRun;

// PERUMO_SPEAK_PATH has to be a string literal given by the build, since QStringLiteral works on
// it at compile time.
Run speak(const QStringList &args)
{
    return testcommon::RunTool(QStringLiteral(PERUMO_SPEAK_PATH), args);
}

// Looks for one voice file at a fixed path; without it the openjtalk rows of reading and wave are
// skipped.
bool HaveOpenJTalk()
{
    return QFileInfo::exists(QStringLiteral(
        "/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice"));
}

} // namespace

class tst_perumo_speak : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void wave_data();
    void wave();
    void badArguments_data();
    void badArguments();
};

void tst_perumo_speak::reading_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("inLabels");
    // espeak-ng is given our katakana; Open JTalk the text with 行き in our reading.
    QTest::newRow("espeak") << "espeak"
                            << "シヤクショユキデス。"
                            << "";
    QTest::newRow("openjtalk") << "openjtalk"
                               << "市役所ゆきです。"
                               << "-y+u=k";
}

void tst_perumo_speak::reading()
{
    QFETCH(QString, engine);
    QFETCH(QString, firstLine);
    QFETCH(QString, inLabels);
    // QSKIP leaves only the current row, so the espeak row is still checked on a machine without
    // the voice.
    if (engine == u"openjtalk" && !HaveOpenJTalk())
        QSKIP("Open JTalk's voice is not installed (scripts/setup.sh installs it)");
    const Run r = speak({"--engine", engine, "--reading", "市役所行きです。"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.section(u'\n', 0, 0), firstLine);
    if (!inLabels.isEmpty()) {
        // Its analysis of what it was given, then its labels.
        QVERIFY(r.out.contains(QStringLiteral("\nゆき,")));
        // In a label the current sound stands between "-" and "+", with the next two after it. ゆき
        // gives y, u, k and so "-y+u=k"; the reading いき would have no y here.
        QVERIFY2(r.out.contains(inLabels), qPrintable(r.out));
    }
}

void tst_perumo_speak::wave_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("rate");
    QTest::newRow("espeak") << "espeak" << 22050;
    QTest::newRow("openjtalk") << "openjtalk" << 48000;
}

void tst_perumo_speak::wave()
{
    QFETCH(QString, engine);
    QFETCH(int, rate);
    if (engine == u"openjtalk" && !HaveOpenJTalk())
        QSKIP("Open JTalk's voice is not installed (scripts/setup.sh installs it)");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.wav"));
    const Run r = speak({"--engine", engine, "-w", file,
                         "次は、市役所前です。お降りの方は、降車ボタンでお知らせください。"});
    QCOMPARE(r.exitCode, 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray wav = f.readAll();
    QVERIFY(wav.startsWith("RIFF"));
    // The sample rate lies at byte 24: 12 bytes of RIFF header, 8 of chunk header, then 2 each for
    // format and channels. The size check after it asks for more than two seconds at 2 bytes a
    // sample: 88200 bytes at 22050 Hz, 192000 at 48000 Hz.
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(rate));
    // Some seconds of speech, 16-bit mono.
    QVERIFY(wav.size() > 2 * rate * 2);
}

// Each row is a command line that must be turned down as wrong usage. None names openjtalk, so no
// row needs its voice and badArguments has no skip.
void tst_perumo_speak::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown voice") << QStringList{"--engine", "festival", "--reading", "次"};
    QTest::newRow("no text") << QStringList{"--engine", "espeak", "--reading"};
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("wave without text") << QStringList{"-w", "out.wav"};
    QTest::newRow("reading and wave") << QStringList{"--reading", "次", "-w", "out.wav", "次"};
    QTest::newRow("reading twice") << QStringList{"--reading", "次", "--reading", "次"};
    QTest::newRow("unknown option") << QStringList{"--loud", "--reading", "次"};
}

void tst_perumo_speak::badArguments()
{
    QFETCH(QStringList, args);
    const Run r = speak(args);
    // The exit code alone could hide a silent refusal, so the usage text (使い方) must be on standard
    // error too.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains(QStringLiteral("使い方")));
}

// No window system is needed: this main makes a QCoreApplication only.
QTEST_GUILESS_MAIN(tst_perumo_speak)
#include "tst_perumo_speak.moc"

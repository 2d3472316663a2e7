// The speech engine, heard through SDL's disk driver, and its adjustment dialog.

#include "../common/ModalHelpers.h"
#include "DiskAudio.h"
#include "sound/EspeakVoice.h"
#include "sound/KanaReader.h"
#include "sound/Mixer.h"
#include "sound/SpeechEngine.h"
#include "sound/VoiceAdjustDialog.h"
#include "sound/mdlSndAPI.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

const QString kShort = QStringLiteral("終点です。");
const QString kAnnouncement = QStringLiteral("次は、市役所前です。");
const QString kLong =
    QStringLiteral("このバスは、市立図書館経由、駅南口行きです。次は、市役所前です。"
                   "お降りの方は、お近くの降車ボタンでお知らせください。");

struct Voiced
{
    int frames = 0;       // frames louder than the threshold
    qsizetype first = -1; // first and last of them
    qsizetype last = -1;
};

Voiced VoicedFrames(const std::vector<qint16> &s, int threshold = 200)
{
    Voiced v;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(int(s[i])) <= threshold)
            continue;
        ++v.frames;
        if (v.first < 0)
            v.first = qsizetype(i);
        v.last = qsizetype(i);
    }
    return v;
}

// The same text synthesised straight from the voice, for comparison: its length in
// seconds and its voiced frames at the mixer's rate.
struct Reference
{
    double seconds = 0;
    int voicedAtOutRate = 0;
};

Reference Synthesised(const QString &text)
{
    Reference r;
    auto reader = KanaReader::Create({}, {});
    std::vector<qint16> samples;
    if (!reader || !sound::EspeakVoice::SynthesizeAll(QStringLiteral("ja"), reader->Read(text).kana,
                                                      sound::VoiceParams{}, &samples))
        return r;
    const int rate = sound::EspeakVoice::SampleRate();
    r.seconds = double(samples.size()) / rate;
    r.voicedAtOutRate = int(double(VoicedFrames(samples).frames) * kOutRate / rate);
    return r;
}

} // namespace

class tst_speech : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void speechProducesSamples();
    void stopSilencesAtOnce();
    void secondSpeakCutsTheFirst();
    void creationFailsWithoutVoiceOrDictionary_data();
    void creationFailsWithoutVoiceOrDictionary();
    void adjustmentDialogKeepsItsValues();
    void idleDeviceWaitsForTheSpeech();

private:
    std::unique_ptr<SpeechEngine> engine()
    {
        SpeechEngineConfig config;
        config.settingsFile = settingsFile();
        QString error;
        auto e = CreateSpeechEngine(config, &error);
        if (!e)
            qWarning("no engine: %s", qPrintable(error));
        return e;
    }
    // One per test: the dialog's test changes the values it holds.
    QString settingsFile() const
    {
        return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + ".ini");
    }
    bool waitIdle(SpeechEngine &e)
    {
        for (int i = 0; i < 2000 && e.Status() == SpeechEngine::StatusSpeaking; ++i)
            QTest::qWait(10);
        // The mixer still holds a block or two.
        QTest::qWait(100);
        return e.Status() == SpeechEngine::StatusIdle;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DiskAudio> m_disk;
};

void tst_speech::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_speech::init()
{
    m_disk = std::make_unique<DiskAudio>(m_dir, QString::fromLatin1(QTest::currentTestFunction()) +
                                                    QString::fromLatin1(QTest::currentDataTag()));
}

void tst_speech::cleanup()
{
    mdlSndAPI::CloseMixer();
}

void tst_speech::speechProducesSamples()
{
    auto e = engine();
    QVERIFY(e);
    QCOMPARE(e->Status(), SpeechEngine::StatusIdle);
    e->Speak(kAnnouncement);
    QCOMPARE(e->Status(), SpeechEngine::StatusSpeaking);
    QVERIFY(waitIdle(*e));
    mdlSndAPI::CloseMixer();

    const Voiced out = VoicedFrames(m_disk->left());
    const Reference ref = Synthesised(kAnnouncement);
    qInfo("\"%s\": %d voiced frames out of the mixer (%.2f s from first to last), "
          "the voice alone makes %.2f s with %d voiced frames at 44.1 kHz",
          qPrintable(kAnnouncement), out.frames, double(out.last - out.first) / kOutRate,
          ref.seconds, ref.voicedAtOutRate);
    QVERIFY(ref.voicedAtOutRate > kOutRate / 2);
    // Everything the voice made came out, and nothing else.
    QVERIFY(out.frames > ref.voicedAtOutRate * 9 / 10);
    QVERIFY(out.frames < ref.voicedAtOutRate * 11 / 10);
}

void tst_speech::stopSilencesAtOnce()
{
    auto e = engine();
    QVERIFY(e);
    e->Speak(kLong);
    QTest::qWait(400);
    QCOMPARE(e->Status(), SpeechEngine::StatusSpeaking);
    e->Stop();
    QCOMPARE(e->Status(), SpeechEngine::StatusIdle);
    QTest::qWait(400);
    mdlSndAPI::CloseMixer();

    const std::vector<qint16> samples = m_disk->left();
    const Voiced out = VoicedFrames(samples);
    const Reference ref = Synthesised(kLong);
    const double spoken = double(out.last - out.first) / kOutRate;
    const double after = double(qsizetype(samples.size()) - out.last) / kOutRate;
    qInfo("stopped after 0.4 s of a %.2f s text: %.2f s spoken, then %.2f s of silence",
          ref.seconds, spoken, after);
    QVERIFY(out.frames > 0);
    QVERIFY(ref.seconds > 4);
    QVERIFY(spoken < 1.0);
    QVERIFY(after > 0.25);
}

void tst_speech::secondSpeakCutsTheFirst()
{
    auto e = engine();
    QVERIFY(e);
    e->Speak(kLong);
    QTest::qWait(400);
    e->Speak(kShort);
    QVERIFY(waitIdle(*e));
    mdlSndAPI::CloseMixer();

    const Voiced out = VoicedFrames(m_disk->left());
    const Reference first = Synthesised(kLong);
    const Reference second = Synthesised(kShort);
    const double spoken = double(out.last - out.first) / kOutRate;
    qInfo("%.2f s text cut after 0.4 s by a %.2f s text: %.2f s spoken in all, %d voiced "
          "frames",
          first.seconds, second.seconds, spoken, out.frames);
    QVERIFY(spoken < 0.4 + second.seconds + 0.6);
    QVERIFY(spoken > second.seconds * 0.8);
    QVERIFY(out.frames < second.voicedAtOutRate + kOutRate);
}

void tst_speech::creationFailsWithoutVoiceOrDictionary_data()
{
    QTest::addColumn<QString>("voice");
    QTest::addColumn<QString>("dicDir");
    QTest::addColumn<QString>("userDic");
    QTest::newRow("no such voice") << "xx-novoice"
                                   << ""
                                   << "";
    QTest::newRow("no MeCab dictionary") << "ja"
                                         << "/nonexistent/ipadic-utf8"
                                         << "";
    QTest::newRow("no user dictionary") << "ja"
                                        << ""
                                        << "/nonexistent/perumo-bus.dic";
}

void tst_speech::creationFailsWithoutVoiceOrDictionary()
{
    QFETCH(QString, voice);
    QFETCH(QString, dicDir);
    QFETCH(QString, userDic);
    SpeechEngineConfig config;
    config.voice = voice;
    config.mecabDicDir = dicDir;
    config.userDic = userDic;
    config.settingsFile = settingsFile();
    QString error;
    QVERIFY(!CreateSpeechEngine(config, &error));
    QVERIFY(!error.isEmpty());
    qInfo("%s", qPrintable(error));
}

void tst_speech::adjustmentDialogKeepsItsValues()
{
    const QString file = settingsFile();
    auto e = engine();
    QVERIFY(e);
    QWidget owner;

    bool seen = false;
    bool triedSpeaking = false;
    OnModalOf<VoiceAdjustDialog>([&](VoiceAdjustDialog *d) {
        seen = d->windowTitle() == QStringLiteral("音声の調節");
        QCOMPARE(d->sldRate->value(), 175);
        d->sldRate->setValue(250);
        d->sldPitch->setValue(70);
        d->sldVolume->setValue(60);
        QTest::mouseClick(d->cmdTry, Qt::LeftButton);
        triedSpeaking = e->Status() == SpeechEngine::StatusSpeaking;
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    e->AdjustDialog(&owner, QStringLiteral("音声の調節"));
    QVERIFY(seen);
    QVERIFY(triedSpeaking);
    QCOMPARE(e->Status(), SpeechEngine::StatusIdle); // closing stops the sample
    {
        const QSettings s(file, QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("Voice/Rate")).toInt(), 250);
        QCOMPARE(s.value(QStringLiteral("Voice/Pitch")).toInt(), 70);
        QCOMPARE(s.value(QStringLiteral("Voice/Volume")).toInt(), 60);
    }

    // A new engine starts from the kept values; cancel keeps them.
    e.reset();
    e = engine();
    QVERIFY(e);
    int shownRate = 0;
    OnModalOf<VoiceAdjustDialog>([&](VoiceAdjustDialog *d) {
        shownRate = d->sldRate->value();
        d->sldRate->setValue(100);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    e->AdjustDialog(&owner, QStringLiteral("音声の調節"));
    QCOMPARE(shownRate, 250);
    const QSettings s(file, QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Voice/Rate")).toInt(), 250);
}

void tst_speech::idleDeviceWaitsForTheSpeech()
{
    auto e = engine();
    QVERIFY(e);
    sound::SetMixerIdleTime(100);
    e->Speak(kAnnouncement);
    QTRY_VERIFY_WITH_TIMEOUT(!sound::MixerIsOpen(), 10000);
    sound::SetMixerIdleTime(30000);
    QCOMPARE(e->Status(), SpeechEngine::StatusIdle);
    const Voiced out = VoicedFrames(m_disk->left());
    const Reference ref = Synthesised(kAnnouncement);
    QVERIFY(out.frames > ref.voicedAtOutRate * 9 / 10); // all of it was heard first
    // The engine speaks again on the reopened device.
    e->Speak(kShort);
    QCOMPARE(e->Status(), SpeechEngine::StatusSpeaking);
    QVERIFY(sound::MixerIsOpen());
}

QTEST_MAIN(tst_speech)
#include "tst_speech.moc"

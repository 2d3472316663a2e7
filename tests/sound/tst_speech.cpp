// The speech engine with each of its voices, heard through SDL's disk driver, and its
// adjustment dialog.

#include "../common/ModalHelpers.h"
#include "DiskAudio.h"
#include "sound/EspeakVoice.h"
#include "sound/KanaReader.h"
#include "sound/Mixer.h"
#include "sound/OpenJTalkVoice.h"
#include "sound/SpeechEngine.h"
#include "sound/VoiceAdjustDialog.h"
#include "sound/mdlSndAPI.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString kShort = QStringLiteral("終点です。");
const QString kAnnouncement = QStringLiteral("次は、市役所前です。");
// This text has to speak for more than 4 s. Otherwise the tests that cut it after 0.4 s could not
// tell the cut from its natural end.
const QString kLong =
    QStringLiteral("このバスは、市立図書館経由、駅南口行きです。次は、市役所前です。"
                   "お降りの方は、お近くの降車ボタンでお知らせください。");

struct Voiced
{
    int frames = 0;       // frames louder than the threshold
    qsizetype first = -1; // first and last of them
    qsizetype last = -1;
};

// Louder means strictly above the threshold in either direction: 0, 300, 0, -250, 0 gives two
// frames, first 1 and last 3. Quiet samples in between count in the distance but not in frames.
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

// The same text synthesised straight from the voice, for comparison: the seconds from its
// first sound to its last and its voiced frames at the mixer's rate.
struct Reference
{
    double seconds = 0;
    int voicedAtOutRate = 0;
};

// Turns the text into a reading and lets the chosen voice make samples from it with default
// VoiceParams, with no engine and no mixer in between. If the reader, the steering or the voice
// gives nothing, both fields stay 0.
Reference Synthesised(const QString &voice, const QString &text)
{
    Reference r;
    auto reader = sound::KanaReader::Create({}, {});
    if (!reader)
        return r;
    const sound::KanaReader::Reading reading = reader->Read(text);
    std::vector<qint16> samples;
    int rate = 0;
    if (voice == sound::kOpenJTalk) {
        sound::openjtalk::Installation where;
        auto steering = sound::openjtalk::Steering::Create(
            sound::openjtalk::Find({}, &where, nullptr) ? where.dicDir : QString(), nullptr);
        if (!steering)
            return r;
        sound::openjtalk::Rendered made =
            sound::openjtalk::Render(where, steering->Text(reading), sound::VoiceParams{});
        samples = std::move(made.samples);
        rate = made.rate;
    } else if (sound::espeakvoice::SynthesizeAll(QStringLiteral("ja"), reading.kana,
                                                 sound::VoiceParams{}, &samples)) {
        rate = sound::espeakvoice::SampleRate();
    }
    if (rate <= 0)
        return r;
    const Voiced v = VoicedFrames(samples);
    r.seconds = double(v.last - v.first) / rate;
    // Rescaled to compare with the tape: 11025 voiced frames at 22050 Hz become 22050 at 44100 Hz.
    // The product is taken in double because in int it would overflow beyond 48695 frames.
    r.voicedAtOutRate = int(double(v.frames) * kOutRate / rate);
    return r;
}

bool HaveOpenJTalk()
{
    sound::openjtalk::Installation where;
    return sound::openjtalk::Find({}, &where, nullptr);
}

// Each test of what is heard runs with both voices.
void AddVoiceRows()
{
    QTest::addColumn<QString>("voice");
    QTest::newRow("espeak") << sound::kEspeak;
    QTest::newRow("openjtalk") << sound::kOpenJTalk;
}

} // namespace

// The tests of what is heard make an engine for the row's voice, have the text prepared, speak it,
// and compare the tape with Synthesised once the mixer has closed. The engine is a local of the
// test, so it is gone by the time cleanup closes the mixer.
class tst_speech : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void speechProducesSamples_data() { AddVoiceRows(); }
    void speechProducesSamples();
    void stopSilencesAtOnce_data() { AddVoiceRows(); }
    void stopSilencesAtOnce();
    void secondSpeakCutsTheFirst_data() { AddVoiceRows(); }
    void secondSpeakCutsTheFirst();
    void creationFailsWithoutVoiceOrDictionary_data();
    void creationFailsWithoutVoiceOrDictionary();
    void voiceChoice_data();
    void voiceChoice();
    void openJTalkTakesRatePitchAndVolume();
    void adjustmentDialogKeepsItsValues_data() { AddVoiceRows(); }
    void adjustmentDialogKeepsItsValues();
    void idleDeviceWaitsForTheSpeech_data() { AddVoiceRows(); }
    void idleDeviceWaitsForTheSpeech();

private:
    // The voice of the row; empty: as the settings file says.
    std::unique_ptr<sound::SpeechEngine> engine(const QString &voice)
    {
        // Null makes the caller's QVERIFY fail, so a missing Open JTalk shows up here as a
        // failure, not as a skipped row.
        if (voice == sound::kOpenJTalk && !HaveOpenJTalk())
            return nullptr;
        sound::SpeechEngineConfig config;
        config.settingsFile = settingsFile();
        config.engine = voice;
        QString error;
        auto e = sound::CreateSpeechEngine(config, &error);
        // CreateSpeechEngine may fall back to eSpeak when the voice asked for is missing. Such an
        // engine is refused, because its sound would be compared with a reference made by the
        // other voice.
        if (!e)
            qWarning("no engine: %s", qPrintable(error));
        else if (!voice.isEmpty() && e->VoiceName() != voice)
            return nullptr;
        return e;
    }
    // Open JTalk renders a whole text before it speaks: what is measured from the first
    // sample on starts with the text ready, as the tape has it.
    bool prepared(sound::SpeechEngine &e, const QString &text)
    {
        // Up to 1000 looks 10 ms apart give the rendering about 10 s. Ready is asked once more at
        // the end, so a text that did not get ready is reported as false.
        e.Prepare(text);
        for (int i = 0; i < 1000 && !e.Ready(text); ++i)
            QTest::qWait(10);
        return e.Ready(text);
    }
    // One per test: the dialog's test changes the values it holds.
    QString settingsFile() const
    {
        return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                              QString::fromLatin1(QTest::currentDataTag()) + ".ini");
    }
    bool waitIdle(sound::SpeechEngine &e)
    {
        // Waits about 20 s at most. The status is read again after the extra 100 ms, so both a
        // timeout and a status other than idle give false.
        for (int i = 0; i < 2000 && e.Status() == sound::SpeechEngine::StatusSpeaking; ++i)
            QTest::qWait(10);
        // The mixer still holds a block or two.
        QTest::qWait(100);
        return e.Status() == sound::SpeechEngine::StatusIdle;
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
    QFETCH(QString, voice);
    auto e = engine(voice);
    QVERIFY(e);
    QCOMPARE(e->Status(), sound::SpeechEngine::StatusIdle);
    QVERIFY(prepared(*e, kAnnouncement));
    e->Speak(kAnnouncement);
    // The status has to change within Speak itself. waitIdle depends on this, since it would
    // otherwise find an idle engine and return before the speech began.
    QCOMPARE(e->Status(), sound::SpeechEngine::StatusSpeaking);
    QVERIFY(waitIdle(*e));
    mdlSndAPI::CloseMixer();

    const Voiced out = VoicedFrames(m_disk->left());
    const Reference ref = Synthesised(voice, kAnnouncement);
    qInfo("\"%s\": %d voiced frames out of the mixer (%.2f s from first to last), "
          "the voice alone makes %.2f s with %d voiced frames at 44.1 kHz",
          qPrintable(kAnnouncement), out.frames, double(out.last - out.first) / kOutRate,
          ref.seconds, ref.voicedAtOutRate);
    // A reference that failed holds zeros and gives the limits below nothing to measure against,
    // so half a second of voiced sound is required first.
    QVERIFY(ref.voicedAtOutRate > kOutRate / 2);
    // Everything the voice made came out, and nothing else.
    QVERIFY(out.frames > ref.voicedAtOutRate * 9 / 10);
    QVERIFY(out.frames < ref.voicedAtOutRate * 11 / 10);
}

void tst_speech::stopSilencesAtOnce()
{
    QFETCH(QString, voice);
    auto e = engine(voice);
    QVERIFY(e);
    QVERIFY(prepared(*e, kLong));
    e->Speak(kLong);
    QTest::qWait(400);
    QCOMPARE(e->Status(), sound::SpeechEngine::StatusSpeaking);
    e->Stop();
    QCOMPARE(e->Status(), sound::SpeechEngine::StatusIdle);
    // Keeps the device running after Stop, so that the tape records what follows. Of these 0.4 s,
    // more than 0.25 s must turn out silent.
    QTest::qWait(400);
    mdlSndAPI::CloseMixer();

    const std::vector<qint16> samples = m_disk->left();
    const Voiced out = VoicedFrames(samples);
    const Reference ref = Synthesised(voice, kLong);
    const double spoken = double(out.last - out.first) / kOutRate;
    const double after = double(qsizetype(samples.size()) - out.last) / kOutRate;
    qInfo("stopped after 0.4 s of a %.2f s text: %.2f s spoken, then %.2f s of silence",
          ref.seconds, spoken, after);
    // With nothing heard, first and last are both -1, so spoken is 0 and after covers the whole
    // tape. The checks on those two would then pass without any speech.
    QVERIFY(out.frames > 0);
    QVERIFY(ref.seconds > 4);
    QVERIFY(spoken < 1.0);
    QVERIFY(after > 0.25);
}

void tst_speech::secondSpeakCutsTheFirst()
{
    QFETCH(QString, voice);
    auto e = engine(voice);
    QVERIFY(e);
    QVERIFY(prepared(*e, kLong));
    QVERIFY(prepared(*e, kShort));
    e->Speak(kLong);
    QTest::qWait(400);
    e->Speak(kShort);
    QVERIFY(waitIdle(*e));
    mdlSndAPI::CloseMixer();

    const Voiced out = VoicedFrames(m_disk->left());
    const Reference first = Synthesised(voice, kLong);
    const Reference second = Synthesised(voice, kShort);
    const double spoken = double(out.last - out.first) / kOutRate;
    qInfo("%.2f s text cut after 0.4 s by a %.2f s text: %.2f s spoken in all, %d voiced "
          "frames",
          first.seconds, second.seconds, spoken, out.frames);
    // With a short text of 1 s the total must stay below 2 s, of which 0.6 s is slack; the long
    // text alone takes more than 4 s. The lower limit that follows shows that the short one was
    // really spoken.
    QVERIFY(spoken < 0.4 + second.seconds + 0.6);
    QVERIFY(spoken > second.seconds * 0.8);
    QVERIFY(out.frames < second.voicedAtOutRate + kOutRate);
}

void tst_speech::creationFailsWithoutVoiceOrDictionary_data()
{
    QTest::addColumn<QString>("voice");
    QTest::addColumn<QString>("htsVoice");
    QTest::addColumn<QString>("dicDir");
    QTest::addColumn<QString>("userDic");
    // Both voices have to be missing in this row: with the HTS voice alone gone, the engine falls
    // back to eSpeak, as voiceChoice shows.
    QTest::newRow("neither voice") << "xx-novoice"
                                   << "/nonexistent/voice.htsvoice"
                                   << ""
                                   << "";
    QTest::newRow("no MeCab dictionary") << "ja"
                                         << ""
                                         << "/nonexistent/ipadic-utf8"
                                         << "";
    QTest::newRow("no user dictionary") << "ja"
                                        << ""
                                        << ""
                                        << "/nonexistent/perumo-bus.dic";
}

void tst_speech::creationFailsWithoutVoiceOrDictionary()
{
    QFETCH(QString, voice);
    QFETCH(QString, htsVoice);
    QFETCH(QString, dicDir);
    QFETCH(QString, userDic);
    sound::SpeechEngineConfig config;
    config.voice = voice;
    config.openJTalkVoice = htsVoice;
    config.mecabDicDir = dicDir;
    config.userDic = userDic;
    config.settingsFile = settingsFile();
    QString error;
    QVERIFY(!sound::CreateSpeechEngine(config, &error));
    QVERIFY(!error.isEmpty());
    qInfo("%s", qPrintable(error));
}

void tst_speech::voiceChoice_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("speaks");
    QTest::newRow("installed") << "" << true << sound::kOpenJTalk;
    QTest::newRow("installed, espeak-ng chosen") << sound::kEspeak << true << sound::kEspeak;
    QTest::newRow("no HTS voice") << "" << false << sound::kEspeak;
    QTest::newRow("no HTS voice, Open JTalk chosen")
        << sound::kOpenJTalk << false << sound::kEspeak;
}

// Open JTalk speaks where it is installed unless espeak-ng was chosen; the voice dialog
// offers only what is installed and says what is missing.
void tst_speech::voiceChoice()
{
    QFETCH(QString, asked);
    QFETCH(bool, installed);
    QFETCH(QString, speaks);
    if (installed && !HaveOpenJTalk())
        QSKIP("Open JTalk or its voice is not installed (scripts/setup.sh installs them)");
    sound::SpeechEngineConfig config;
    config.settingsFile = settingsFile();
    config.engine = asked;
    // The path of a voice file that does not exist plays the part of a machine without Open JTalk,
    // so these rows give the same result whether or not it is installed.
    if (!installed)
        config.openJTalkVoice = m_dir.filePath(QStringLiteral("missing.htsvoice"));
    auto e = sound::CreateSpeechEngine(config);
    QVERIFY(e);
    QCOMPARE(e->VoiceName(), speaks);

    QWidget owner;
    bool offered = false;
    QString note;
    QString shown;
    // Set up before AdjustDialog, which holds the test until the dialog is closed; the click on
    // cmdCancel closes it. What the dialog shows is copied into locals and compared afterwards.
    OnModalOf<sound::VoiceAdjustDialog>([&](sound::VoiceAdjustDialog *d) {
        auto *model = qobject_cast<QStandardItemModel *>(d->cboEngine->model());
        offered = model && model->item(0)->isEnabled();
        note = d->lblEngineNote->isVisible() ? d->lblEngineNote->text() : QString();
        shown = d->engine();
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    e->AdjustDialog(&owner, QStringLiteral("音声の調節"));
    QCOMPARE(offered, installed);
    QCOMPARE(shown, speaks);
    QCOMPARE(note.contains(QStringLiteral("hts-voice-nitech-jp-atr503-m001")), !installed);
}

namespace {

struct Measured
{
    double seconds = 0; // first sound to last
    double rms = 0;     // of the voiced frames
    double pitch = 0;   // Hz, the median over voiced stretches
};

// A rough fundamental frequency: the autocorrelation's strongest lag between 60 and 400 Hz
// in each voiced 40 ms stretch.
Measured Measure(const sound::openjtalk::Rendered &r)
{
    Measured m;
    const Voiced v = VoicedFrames(r.samples);
    // Without a voiced sample there is no length to measure, and v.frames would be a zero divisor
    // below. The zeros in m then mean no result.
    if (v.first < 0 || r.rate <= 0)
        return m;
    m.seconds = double(v.last - v.first) / r.rate;
    double sum = 0;
    for (qint16 x : r.samples)
        sum += double(x) * x;
    m.rms = std::sqrt(sum / double(v.frames));
    // At 48000 Hz the window is 1920 samples, and the lags run from 120 samples (400 Hz) to 800
    // (60 Hz).
    const int window = r.rate / 25, minLag = r.rate / 400, maxLag = r.rate / 60;
    std::vector<double> pitches;
    // The window is read again shifted by up to maxLag, so the furthest index is at + window - 1 +
    // maxLag. The condition keeps that before the last voiced sample and so inside the vector.
    for (qsizetype at = v.first; at + window + maxLag < v.last; at += window) {
        const qint16 *s = r.samples.data() + at;
        double energy = 0;
        for (int i = 0; i < window; ++i)
            energy += double(s[i]) * s[i];
        if (std::sqrt(energy / window) < 1000)
            continue;
        int best = 0;
        double bestScore = 0;
        for (int lag = minLag; lag <= maxLag; ++lag) {
            double c = 0, e = 0;
            for (int i = 0; i < window; ++i) {
                c += double(s[i]) * s[i + lag];
                e += double(s[i + lag]) * s[i + lag];
            }
            // Dividing by both energies makes the score independent of loudness: close to 1 for an
            // exact repeat, near 0 for noise. The + 1 keeps the divisor above zero when the
            // shifted window is silent.
            const double score = c / std::sqrt(energy * e + 1);
            // The strict comparison leaves a tie with the shorter lag. A sound that repeats every
            // 240 samples also matches at 480, which would halve the pitch found.
            if (score > bestScore) {
                bestScore = score;
                best = lag;
            }
        }
        // best stays 0 when no lag correlates positively. A lag of 240 at 48000 Hz gives 200 Hz;
        // with a score of 0.7 or less the stretch counts as having no clear pitch.
        if (best && bestScore > 0.7)
            pitches.push_back(double(r.rate) / best);
    }
    if (!pitches.empty()) {
        // Puts the median in place without a full sort; with an even count it is the upper of the
        // two middle values. A few stretches measured an octave off hardly move a median, as they
        // would a mean.
        std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
        m.pitch = pitches[pitches.size() / 2];
    }
    return m;
}

} // namespace

// The dialog's rate, pitch and volume reach Open JTalk as its speed, half-tones and gain.
void tst_speech::openJTalkTakesRatePitchAndVolume()
{
    sound::openjtalk::Installation where;
    if (!sound::openjtalk::Find({}, &where, nullptr))
        QSKIP("Open JTalk or its voice is not installed (scripts/setup.sh installs them)");
    // Calls Render directly, so neither engine nor mixer nor tape takes part. The later calls each
    // change one value of 175, 50, 100, so a difference belongs to that value.
    auto render = [&](int rate, int pitch, int volume) {
        return Measure(sound::openjtalk::Render(where, kAnnouncement, {rate, pitch, volume}));
    };
    const Measured normal = render(175, 50, 100);
    const Measured fast = render(350, 50, 100);
    const Measured high = render(175, 80, 100);
    const Measured low = render(175, 20, 100);
    const Measured quiet = render(175, 50, 50);
    qInfo("normal %.2f s, %.0f Hz, rms %.0f; twice the rate %.2f s; pitch 80 and 20: %.0f and "
          "%.0f Hz; volume 50: rms %.0f",
          normal.seconds, normal.pitch, normal.rms, fast.seconds, high.pitch, low.pitch, quiet.rms);
    QVERIFY(normal.seconds > 1);
    // Pauses shrink less than the sounds.
    QVERIFY(fast.seconds < normal.seconds * 0.75);
    QVERIFY(fast.seconds > normal.seconds * 0.45);
    // Three half-tones up and down: 2^(6/12) = 1.41 apart.
    QVERIFY(normal.pitch > 0);
    // Pitch 80 and 20 are 60 steps or six half-tones apart, ten steps to each. The limits 1.25 and
    // 1.6 lie on either side of 1.41 and leave room for the rough measurement.
    QVERIFY(high.pitch > low.pitch * 1.25);
    QVERIFY(high.pitch < low.pitch * 1.6);
    QVERIFY(quiet.rms > normal.rms * 0.4);
    QVERIFY(quiet.rms < normal.rms * 0.6);
}

void tst_speech::adjustmentDialogKeepsItsValues()
{
    const QString file = settingsFile();
    QFETCH(QString, voice);
    auto e = engine(voice);
    QVERIFY(e);
    // The dialog switches to this voice and the engine has to take it, so the espeak row needs
    // Open JTalk installed as well.
    const QString other = voice == sound::kEspeak ? sound::kOpenJTalk : sound::kEspeak;
    QWidget owner;

    bool seen = false;
    bool triedSpeaking = false;
    OnModalOf<sound::VoiceAdjustDialog>([&](sound::VoiceAdjustDialog *d) {
        seen = d->windowTitle() == QStringLiteral("音声の調節");
        QCOMPARE(d->sldRate->value(), 175);
        d->sldRate->setValue(250);
        d->sldPitch->setValue(70);
        d->sldVolume->setValue(60);
        QCOMPARE(d->engine(), voice);
        // Tried before the voice is switched, so the row's own voice is still the one selected.
        // The dialog is open when the status is read, since closing it stops the sample.
        QTest::mouseClick(d->cmdTry, Qt::LeftButton);
        triedSpeaking = e->Status() == sound::SpeechEngine::StatusSpeaking;
        d->cboEngine->setCurrentIndex(d->cboEngine->findData(other));
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    e->AdjustDialog(&owner, QStringLiteral("音声の調節"));
    QVERIFY(seen);
    QVERIFY(triedSpeaking);
    QCOMPARE(e->Status(), sound::SpeechEngine::StatusIdle); // closing stops the sample
    {
        const QSettings s(file, QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("Voice/Rate")).toInt(), 250);
        QCOMPARE(s.value(QStringLiteral("Voice/Pitch")).toInt(), 70);
        QCOMPARE(s.value(QStringLiteral("Voice/Volume")).toInt(), 60);
        QCOMPARE(s.value(QStringLiteral("Voice/Engine")).toString(), other);
    }
    QCOMPARE(e->VoiceName(), other);

    // A new engine starts from the kept values and voice; cancel keeps them.
    e.reset();
    e = engine(QString());
    QVERIFY(e);
    QCOMPARE(e->VoiceName(), other);
    int shownRate = 0;
    OnModalOf<sound::VoiceAdjustDialog>([&](sound::VoiceAdjustDialog *d) {
        shownRate = d->sldRate->value();
        // Moves the slider away from the kept 250. After cancel the file must still say 250, not
        // 100.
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
    QFETCH(QString, voice);
    auto e = engine(voice);
    QVERIFY(e);
    QVERIFY(prepared(*e, kAnnouncement));
    // The announcement lasts longer than this idle time, so a device closed by a clock started at
    // Speak would cut it and the frame count below would fall short.
    sound::SetMixerIdleTime(100);
    e->Speak(kAnnouncement);
    QTRY_VERIFY_WITH_TIMEOUT(!sound::MixerIsOpen(), 10000);
    sound::SetMixerIdleTime(30000);
    QCOMPARE(e->Status(), sound::SpeechEngine::StatusIdle);
    const Voiced out = VoicedFrames(m_disk->left());
    const Reference ref = Synthesised(voice, kAnnouncement);
    QVERIFY(out.frames > ref.voicedAtOutRate * 9 / 10); // all of it was heard first
    // The engine speaks again on the reopened device.
    e->Speak(kShort);
    // kShort was not prepared in this test, so the status has to say speaking from the call on,
    // even while Open JTalk has yet to render the text.
    QCOMPARE(e->Status(), sound::SpeechEngine::StatusSpeaking);
    QVERIFY(sound::MixerIsOpen());
}

QTEST_MAIN(tst_speech)
#include "tst_speech.moc"

// The four sound slots, heard through SDL's disk driver. The fixtures are a rising ramp
// (sample n has the value n + 1, so the output shows where a sound started and stopped) and
// a constant level (so a second sound mixed in stays apart from the ramp).

#include "DiskAudio.h"
#include "sound/Mixer.h"
#include "sound/mdlSndAPI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

using namespace mdlSndAPI;

namespace {

// At 44.1 kHz this is 22050 frames, so the ramp's last value still fits a qint16 and each frame
// keeps a value of its own.
constexpr int kRampFrames = kOutRate / 2; // 0.5 s
// Level and ramp mixed peak at 8000 + 22050 = 30050, below the qint16 limit of 32767, so the sum
// is not clipped and the ramp can be recovered by subtraction.
constexpr int kLevel = 8000;

struct Run
{
    int first = 0; // value of its first sample
    int last = 0;  // value of its last sample
    int frames = 0;
};

// Runs of the ramp in v - offset: values that rise by 1 to 3 a frame (format conversion
// rounds some frames to their neighbour's value, never two in a row) and rise in all by
// nearly their length. A constant level is no run; a drop starts a new one.
std::vector<Run> RampRuns(const std::vector<qint16> &samples, int offset)
{
    // A cur without frames means that no run is open. Its last is then 0, so a ramp heard from its
    // start joins at 1.
    std::vector<Run> runs;
    Run cur;
    bool heldLast = false;
    auto close = [&] {
        // A run of 100 frames must climb by at least 90. A constant level gets two frames at most,
        // since its second repeat closes the run, and is dropped here.
        if (cur.frames >= 20 && cur.last - cur.first >= cur.frames * 9 / 10)
            runs.push_back(cur);
        cur = {};
    };
    for (qint16 s : samples) {
        const int v = int(s) - offset;
        const bool rising = v > cur.last && v <= cur.last + 3;
        // One repeat is accepted: 5, 6, 6, 7 stays one run, while the third value of 6, 6, 6 ends
        // it.
        const bool held = v == cur.last && !heldLast;
        if (cur.frames && !rising && !held)
            close();
        heldLast = cur.frames && held;
        // Zero and below is silence. The headroom matters when the level is mixed in: with the
        // offset kLevel - 1 the ramp ends at 30050 - 7999 = 22051, one above kRampFrames.
        if (v <= 0 || v > kRampFrames + 10)
            continue;
        if (!cur.frames)
            cur.first = v;
        cur.last = v;
        ++cur.frames;
    }
    close();
    return runs;
}

// Polls, with qWait keeping the event loop running between looks. The longest fixture lasts 1.5 s,
// so reaching the 5 s limit means the slot did not finish as it should.
bool WaitSilent(const QString &slot)
{
    QElapsedTimer t;
    t.start();
    while (SlotIsPlaying(slot)) {
        if (t.elapsed() > 5000)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace

// The tests start sounds on slots, wait for them, and judge the slot state or the tape, which is
// read through m_disk->left() once the mixer has closed. Qt Test runs init and cleanup around each
// data row, so each row has its own DiskAudio.
class tst_sound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void missingNameLeavesSlotPlaying_data();
    void missingNameLeavesSlotPlaying();
    void typeComesFromLastThreeCharacters_data();
    void typeComesFromLastThreeCharacters();
    void secondPlayRestartsTheSlot();
    void playOnS2CutsS2ButNotS3();
    void waitingPlayReturnsAfterTheSound_data();
    void waitingPlayReturnsAfterTheSound();
    void mp3AndMidiProduceSamples_data();
    void mp3AndMidiProduceSamples();
    void closeAllSoundsClosesEverySlot();
    void noAudioDeviceIsSilent();
    void idleDeviceClosesAfterTheSound();

private:
    QString fixture(const QString &name) const { return m_dir.filePath(name); }

    // Declared before m_disk, so it is destroyed after it and the directory outlives the DiskAudio
    // built on it.
    QTemporaryDir m_dir;
    std::unique_ptr<DiskAudio> m_disk;
};

void tst_sound::initTestCase()
{
    QVERIFY(m_dir.isValid());
    std::vector<qint16> ramp(kRampFrames);
    for (int i = 0; i < kRampFrames; ++i)
        ramp[size_t(i)] = qint16(i + 1);
    std::vector<qint16> level(size_t(kOutRate) * 3 / 2, qint16(kLevel)); // 1.5 s
    QVERIFY(sound::WriteWav(fixture(QStringLiteral("ramp.wav")), ramp, kOutRate, 1));
    QVERIFY(sound::WriteWav(fixture(QStringLiteral("level.wav")), level, kOutRate, 1));
    // Wave data under every name: only the name decides whether it is played.
    for (const char *name :
         {"tone.wav", "tone.Wav", "tone.WAV", "tone.midi", "tone.mpeg", "tone.ogg"})
        QVERIFY(
            QFile::copy(fixture(QStringLiteral("ramp.wav")), fixture(QString::fromLatin1(name))));
}

void tst_sound::init()
{
    m_disk = std::make_unique<DiskAudio>(m_dir, QString::fromLatin1(QTest::currentTestFunction()) +
                                                    QString::fromLatin1(QTest::currentDataTag()));
}

void tst_sound::cleanup()
{
    // Runs after a failed test too, so a sound left playing cannot reach the next one. The mixer
    // closes as well, because a device left open would go on writing to the old tape.
    CloseAllSounds();
    CloseMixer();
}

void tst_sound::missingNameLeavesSlotPlaying_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("empty name") << QString();
    QTest::newRow("no such file") << fixture(QStringLiteral("absent.wav"));
}

void tst_sound::missingNameLeavesSlotPlaying()
{
    QFETCH(QString, file);
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S1"), 0, 0);
    QTest::qWait(100);
    // The slot is busy when the bad name arrives. Closing it would fail the next check, and
    // restarting the ramp would put two runs on the tape.
    PlaySlotSound(file, QStringLiteral("S1"), 0, 0);
    QVERIFY(SlotIsPlaying(QStringLiteral("S1")));
    QVERIFY(WaitSilent(QStringLiteral("S1")));
    CloseMixer();

    const std::vector<Run> runs = RampRuns(m_disk->left(), 0);
    QCOMPARE(runs.size(), size_t(1));
    QVERIFY(runs[0].first < 50);
    QVERIFY(runs[0].last > kRampFrames - 50);
    QVERIFY(runs[0].frames > kRampFrames - 50);
}

void tst_sound::typeComesFromLastThreeCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plays");
    QTest::newRow("wav") << "tone.wav" << true;
    QTest::newRow("Wav") << "tone.Wav" << true;
    QTest::newRow("WAV") << "tone.WAV" << true;
    QTest::newRow("midi") << "tone.midi" << false;
    QTest::newRow("mpeg") << "tone.mpeg" << false;
    QTest::newRow("ogg") << "tone.ogg" << false;
}

void tst_sound::typeComesFromLastThreeCharacters()
{
    QFETCH(QString, name);
    QFETCH(bool, plays);
    // Something plays on the slot first: either name closes it.
    PlaySlotSound(fixture(QStringLiteral("level.wav")), QStringLiteral("S1"), 0, 0);
    QTest::qWait(100);
    PlaySlotSound(fixture(name), QStringLiteral("S1"), 0, 0);
    QCOMPARE(SlotIsOpen(QStringLiteral("S1")), plays);
    QVERIFY(WaitSilent(QStringLiteral("S1")));
    CloseMixer();

    const std::vector<qint16> out = m_disk->left();
    // The level should last about 0.1 s, some 4410 of its 66150 frames; the limit is 22050. A
    // played ramp adds about nine frames itself as it passes 7996 to 8004.
    int levelFrames = 0;
    for (qint16 v : out)
        levelFrames += std::abs(v - kLevel) < 5;
    QVERIFY2(levelFrames < kOutRate / 2, qPrintable(QString::number(levelFrames)));
    const std::vector<Run> runs = RampRuns(out, 0);
    if (plays) {
        QVERIFY(!runs.empty());
        QVERIFY(runs.back().first < 50);
        QVERIFY(runs.back().frames > kRampFrames - 50);
    } else {
        QVERIFY(runs.empty());
    }
}

void tst_sound::secondPlayRestartsTheSlot()
{
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S2"), 0, 0);
    // 150 ms is about 6615 frames, so the first run ends far below the 21050 checked later, and
    // the drop back to 1 opens a second run.
    QTest::qWait(150);
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S2"), 0, 0);
    QVERIFY(WaitSilent(QStringLiteral("S2")));
    CloseMixer();

    const std::vector<Run> runs = RampRuns(m_disk->left(), 0);
    QCOMPARE(runs.size(), size_t(2));
    QVERIFY(runs[0].first < 50);
    QVERIFY(runs[0].last < kRampFrames - 1000); // cut off
    QVERIFY(runs[1].first < 50);                // from the start again
    QVERIFY(runs[1].frames > kRampFrames - 50);
    qInfo("first play %d frames before the cut, second %d frames", runs[0].frames, runs[1].frames);
}

void tst_sound::playOnS2CutsS2ButNotS3()
{
    PlaySlotSound(fixture(QStringLiteral("level.wav")), QStringLiteral("S3"), 0, 0);
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S2"), 0, 0);
    QTest::qWait(150);
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S2"), 0, 0);
    QVERIFY(SlotIsPlaying(QStringLiteral("S3")));
    QVERIFY(WaitSilent(QStringLiteral("S2")));
    QVERIFY(WaitSilent(QStringLiteral("S3")));
    CloseMixer();

    const std::vector<qint16> out = m_disk->left();
    int levelFrames = 0;
    // Counts level alone and level plus ramp alike, so the total is the time S3 was heard. More
    // than 66050 of 66150 frames shows that restarting S2 left no gap in it.
    for (qint16 v : out)
        levelFrames += v >= kLevel - 10;
    QVERIFY2(levelFrames > kOutRate * 3 / 2 - 100, qPrintable(QString::number(levelFrames)));
    // With 7999 taken off, the level alone gives 1 and the ramp's first sample 2, so a mixed ramp
    // run starts near 1 just as an unmixed one does.
    const std::vector<Run> runs = RampRuns(out, kLevel - 1);
    QCOMPARE(runs.size(), size_t(2));
    QVERIFY(runs[0].last < kRampFrames - 1000);
    QVERIFY(runs[1].first < 50);
    QVERIFY(runs[1].frames > kRampFrames - 50);
}

void tst_sound::waitingPlayReturnsAfterTheSound_data()
{
    QTest::addColumn<int>("pause");
    QTest::newRow("no pause") << 0;
    QTest::newRow("pause 200 ms") << 200;
}

void tst_sound::waitingPlayReturnsAfterTheSound()
{
    QFETCH(int, pause);
    QVERIFY(AudioAvailable());
    QElapsedTimer t;
    t.start();
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S2"), -1, qint16(pause));
    const qint64 waited = t.elapsed();
    qInfo("waiting play of a 0.5 s file with pause %d took %lld ms", pause, waited);
    // The -1 made the call wait through sound and pause. With a pause of 200 that is nominally 700
    // ms, and 650 up to 1700 is accepted.
    QVERIFY(waited >= 450 + pause);
    QVERIFY(waited < 1500 + pause);
    QVERIFY(!SlotIsPlaying(QStringLiteral("S2")));
    QVERIFY(SlotIsOpen(QStringLiteral("S2"))); // a finished sound stays open

    // Without waiting the call comes back while the sound plays on.
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S2"), 0, 0);
    QVERIFY(SlotIsPlaying(QStringLiteral("S2")));
}

void tst_sound::mp3AndMidiProduceSamples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("seconds"); // at least this much sound
    const QString dir = QStringLiteral(PERUMO_SOURCE_DIR "/samples/sounds/");
    QTest::newRow("mp3") << dir + "chime_pinpon.mp3" << 1.0;
    QTest::newRow("mid") << dir + "routeset.mid" << 0.5;
    QTest::newRow("MID upper case") << fixture(QStringLiteral("CHIME.MID")) << 0.5;
}

void tst_sound::mp3AndMidiProduceSamples()
{
    QFETCH(QString, file);
    QFETCH(double, seconds);
    if (file.endsWith(QLatin1String("CHIME.MID")) && !QFileInfo::exists(file))
        QVERIFY(
            QFile::copy(QStringLiteral(PERUMO_SOURCE_DIR "/samples/sounds/chime_3tone.mid"), file));
    QElapsedTimer t;
    t.start();
    PlaySlotSound(file, QStringLiteral("S3"), -1, 0);
    const qint64 waited = t.elapsed();
    QVERIFY(SlotIsOpen(QStringLiteral("S3")));
    CloseMixer();
    const std::vector<qint16> out = m_disk->left();
    const int loud = CountAbove(out, 100);
    qInfo("%s: %d of %zu frames above 100 (%.2f s of sound), waiting play %lld ms",
          qPrintable(QFileInfo(file).fileName()), loud, out.size(), double(loud) / kOutRate,
          waited);
    QVERIFY(loud > seconds * kOutRate);
}

void tst_sound::closeAllSoundsClosesEverySlot()
{
    QCOMPARE(SlotAlias(QStringLiteral("S1")), QCoreApplication::applicationName() + "S1");
    QCOMPARE(SlotAlias(QStringLiteral("s4")), QCoreApplication::applicationName() + "S4");
    QVERIFY(SlotAlias(QStringLiteral("S5")).isEmpty());
    for (const char *slot : {"S1", "S2", "S3", "S4"})
        PlaySlotSound(fixture(QStringLiteral("level.wav")), QString::fromLatin1(slot), 0, 0);
    for (const char *slot : {"S1", "S2", "S3", "S4"})
        QVERIFY(SlotIsPlaying(QString::fromLatin1(slot)));
    CloseAllSounds();
    for (const char *slot : {"S1", "S2", "S3", "S4"}) {
        QVERIFY(!SlotIsOpen(QString::fromLatin1(slot)));
        QVERIFY(!SlotIsPlaying(QString::fromLatin1(slot)));
    }
}

void tst_sound::noAudioDeviceIsSilent()
{
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    // Takes effect because cleanup closed the mixer after the previous test, so this play has to
    // open the device anew. The waiting play must come back although nothing can sound.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S1"), -1, 0);
    const bool open = SlotIsOpen(QStringLiteral("S1"));
    const bool available = AudioAvailable();
    // Restored before the checks, because a failing QVERIFY returns from the function and would
    // leave the bad driver name set for later tests.
    qputenv("SDL_AUDIODRIVER", driver);
    QVERIFY(!available);
    QVERIFY(!open);
    CloseMixer();
    // Closing forgets the failure: the next play finds the device again.
    QVERIFY(AudioAvailable());
}

void tst_sound::idleDeviceClosesAfterTheSound()
{
    sound::SetMixerIdleTime(100);
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S1"), 0, 0);
    QVERIFY(sound::MixerIsOpen());
    // The ramp lasts longer than the idle time, so a mixer that counted from the start of the
    // sound would cut it, and the run below would come out short.
    QTRY_VERIFY_WITH_TIMEOUT(!sound::MixerIsOpen(), 3000);
    sound::SetMixerIdleTime(30000);
    // Closed only once the sound had played to its end.
    const std::vector<Run> runs = RampRuns(m_disk->left(), 0);
    QCOMPARE(runs.size(), size_t(1));
    QVERIFY(runs[0].frames > kRampFrames - 50);
    // and opened again by the next play
    PlaySlotSound(fixture(QStringLiteral("ramp.wav")), QStringLiteral("S1"), 0, 0);
    QVERIFY(SlotIsPlaying(QStringLiteral("S1")));
}

QTEST_GUILESS_MAIN(tst_sound)
#include "tst_sound.moc"

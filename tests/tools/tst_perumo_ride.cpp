// perumo-ride --frames on a short route of the test's own: times.csv against the playback's
// event table (each state's first frame, exactly), the frames themselves, and the refusals.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>
#include <optional>

#include "codec/Cp932.h"
#include "common/RideRoute.h"
#include "common/ToolRun.h"
#include "fare/FareFile.h"
#include "settings/OptionRecord.h"
#include "timetable/EventTable.h"
#include "timetable/TimesFile.h"

using namespace timetable;

namespace {

const QByteArray kTimes =
    "trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,shape_dist_traveled\n"
    "N1,1,A,24:58:00,24:58:00,0,0,\nN1,2,B,24:59:00,24:59:00,0,0,\n"
    "N1,3,C,,,0,0,\nN1,4,D,25:02:00,25:02:00,0,0,\n"
    "M1,1,A,06:00:00,06:00:00,0,0,\nM1,4,D,06:10:00,06:10:00,0,0,\n";

using Run = testcommon::ToolRun;

Run ride(const QStringList &args)
{
    return testcommon::RunTool(QStringLiteral(PERUMO_RIDE_PATH), args, 120000);
}

bool write(const QString &path, const QByteArray &bytes)
{
    return testcommon::WriteFile(path, bytes);
}

// A tone of our own as a 16-bit WAV file: 1 kHz, amplitude 6000, every channel alike.
QByteArray toneWav(int rate, int channels, int ms)
{
    QByteArray pcm;
    const int n = rate * ms / 1000;
    for (int i = 0; i < n; ++i) {
        const auto v = qint16(std::lround(6000 * std::sin(2 * M_PI * 1000.0 * i / rate)));
        for (int c = 0; c < channels; ++c)
            pcm.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF));
    }
    QByteArray w;
    const auto u16 = [&](quint32 v) { w.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    const auto u32 = [&](quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    w += "RIFF";
    u32(quint32(36 + pcm.size()));
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(quint32(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 2));
    u16(quint32(channels * 2));
    u16(16);
    w += "data";
    u32(quint32(pcm.size()));
    return w + pcm;
}

// The left channel of a track perumo-ride wrote (48 kHz 16-bit stereo).
std::vector<qint16> leftChannel(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray w = f.readAll();
    const qsizetype data = w.indexOf("data");
    std::vector<qint16> out;
    for (qsizetype at = data + 8; data > 0 && at + 3 < w.size(); at += 4)
        out.push_back(qint16(quint8(w[at]) | quint8(w[at + 1]) << 8));
    return out;
}

} // namespace

class tst_PerumoRide : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void framesFollowTheEventTable();
    void ledStyleWalksTheSameTable();
    void encodedFile();
    void fromTo();
    void stepSoundOnTheTrack_data();
    void stepSoundOnTheTrack();
    void waitedSoundHoldsTheSpeech();
    void waitedStepSoundHoldsTheStop();
    void missingChimeSaid();
    void rideSettingsBesideTheOptions();
    void refused_data();
    void refused();

private:
    QStringList base(const QString &frames) const
    {
        return {QStringLiteral("--fare-folder"),     m_dir.path(),
                QStringLiteral("--announce-folder"), m_dir.path(),
                QStringLiteral("--frames"),          frames,
                QStringLiteral("--defaults")};
    }
    QTemporaryDir m_dir;
};

void tst_PerumoRide::initTestCase()
{
    const QString tape =
        QStringLiteral("次は、停留所2です。,1,0\r\nまもなく、停留所2です。,0,0\r\n"
                       "次は、停留所3です。,1,0\r\n次は、終点、停留所4です。,1,0\r\n"
                       "終点です。,0,0\r\n");
    QVERIFY(testcommon::WriteRideRoute(
        m_dir.path(), {QStringLiteral("7"), QStringLiteral("停留所"), 4, 100, 10, kTimes, tape}));
    QVERIFY(testcommon::WriteRideRoute(
        m_dir.path(), {QStringLiteral("8"), QStringLiteral("停留所"), 4, 100, 10, {}, {}}));
}

void tst_PerumoRide::framesFollowTheEventTable()
{
    const QString frames = m_dir.filePath(QStringLiteral("frames"));
    const int fps = 4;
    const double speed = 30;
    const Run r = ride(base(frames) + QStringList{"--route", "7", "--trip", "N1", "--fps",
                                                  QString::number(fps), "--speed", "30"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // What the table says: each event's first frame is the first at or after it.
    const Result<Timetable> table = ParseTimes(kTimes, QString());
    QVERIFY(std::holds_alternative<Timetable>(table));
    const Trip &trip = *std::get<Timetable>(table).find(QStringLiteral("N1"));
    const std::vector<Event> events = BuildEvents(trip, Offsets{});
    const qint64 start = qint64(trip.stops.front().arrival) * 1000;
    std::map<qint64, QString> expected; // frame -> the event that names it
    qint64 terminusFrame = -1;
    for (const Event &e : events) {
        const double videoMs = double(e.ms - start) / speed;
        const qint64 frame = qint64(std::ceil(videoMs * fps / 1000.0 - 1e-9));
        QString &named = expected[frame];
        if (e.kind != EventKind::Depart || named.isEmpty())
            named = EventName(e.kind);
        if (e.kind == EventKind::Terminus)
            terminusFrame = frame;
    }

    QFile csv(QDir(frames).filePath(QStringLiteral("times.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray("frame,t_ms,sim_time,record,state,event"));
    std::map<qint64, QString> got;
    qint64 rows = 0;
    QString lastState;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> f = lines[i].split(',');
        QCOMPARE(f.size(), 6);
        QCOMPARE(f[0].toLongLong(), rows);
        QCOMPARE(f[1].toLongLong(), qint64(std::llround(rows * 1000.0 / fps)));
        if (!f[5].isEmpty())
            got[rows] = QString::fromLatin1(f[5]);
        // 25:01:00 past midnight is kept as the feed writes it.
        if (rows == 0)
            QCOMPARE(f[2], QByteArray("24:58:00.000"));
        lastState = QString::fromLatin1(f[4]);
        ++rows;
    }
    QCOMPARE(got, expected);
    QCOMPARE(lastState, QStringLiteral("terminus"));
    // The video lasts at least a second past the terminus, and every row has its picture.
    QVERIFY(rows >= terminusFrame + fps);
    QVERIFY(QFile::exists(
        QDir(frames).filePath(QStringLiteral("frame_%1.png").arg(rows - 1, 6, 10, QChar(u'0')))));
    QVERIFY(!QFile::exists(
        QDir(frames).filePath(QStringLiteral("frame_%1.png").arg(rows, 6, 10, QChar(u'0')))));
    // The まもなく frame of stop 2 shows something else than its 次は frame.
    qint64 next2 = -1, soon2 = -1;
    for (const auto &[frame, name] : got) {
        if (name == u"next" && next2 < 0)
            next2 = frame;
        if (name == u"soon" && soon2 < 0)
            soon2 = frame;
    }
    const QImage a(
        QDir(frames).filePath(QStringLiteral("frame_%1.png").arg(next2, 6, 10, QChar(u'0'))));
    const QImage b(
        QDir(frames).filePath(QStringLiteral("frame_%1.png").arg(soon2, 6, 10, QChar(u'0'))));
    QVERIFY(!a.isNull());
    QCOMPARE(a.size(), b.size());
    QVERIFY(a != b);

    // The sound track: 48 kHz 16-bit stereo, as long as the video.
    QFile wav(QDir(frames).filePath(QStringLiteral("audio.wav")));
    QVERIFY(wav.open(QIODevice::ReadOnly));
    const QByteArray w = wav.readAll();
    QVERIFY(w.startsWith("RIFF") && w.mid(8, 4) == "WAVE");
    const auto u16 = [&](int at) { return quint16(quint8(w[at]) | quint8(w[at + 1]) << 8); };
    const auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    QCOMPARE(u16(22), quint16(2));
    QCOMPARE(u32(24), quint32(48000));
    QCOMPARE(u16(34), quint16(16));
    const qsizetype data = w.indexOf("data");
    QVERIFY(data > 0);
    const qint64 frames48 = qint64(u32(int(data) + 4)) / 4;
    QCOMPARE(frames48, qint64(std::llround(rows * 1000.0 / fps)) * 48);
    const auto *pcm = reinterpret_cast<const qint16 *>(w.constData() + data + 8);
    const auto loud = [&](double fromS, double toS) {
        int n = 0;
        for (qint64 i = qint64(fromS * 48000); i < std::min(frames48, qint64(toS * 48000)); ++i)
            n += std::abs(int(pcm[2 * i])) > 300 ? 1 : 0;
        return n;
    };
    if (r.err.contains(QStringLiteral("音声を作れない"))) {
        qInfo("no voice here: the track is silent by design: %s", qPrintable(r.err));
        QCOMPARE(loud(0, 1e9), 0);
        return;
    }
    // Silence until the first 次は, which starts within half a second of its event; and the
    // terminus's greeting after the terminus.
    // (Speech starts at its event; the frame that shows the step is the first at or after it.)
    const auto step = std::find_if(events.begin(), events.end(),
                                   [](const Event &e) { return e.kind == EventKind::Next; });
    const double firstNext = double(step->ms - start) / speed / 1000.0;
    QCOMPARE(loud(0, firstNext - 0.05), 0);
    QVERIFY(loud(firstNext, firstNext + 0.5) > 100);
    QVERIFY(loud(double(terminusFrame) / fps, 1e9) > 1000);
}

void tst_PerumoRide::ledStyleWalksTheSameTable()
{
    // The same ride on the LED panel at zoom 2: the same rows, even-sided pictures.
    const QStringList ride7{"--route", "7", "--trip", "N1", "--fps", "4", "--speed", "30"};
    const QString lcd = m_dir.filePath(QStringLiteral("lcd"));
    const QString led = m_dir.filePath(QStringLiteral("led"));
    QCOMPARE(ride(base(lcd) + ride7).exitCode, 0);
    const Run r = ride(base(led) + ride7 + QStringList{"--style", "led", "--zoom", "2"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const auto read = [](const QString &dir) {
        QFile f(QDir(dir).filePath(QStringLiteral("times.csv")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QVERIFY(!read(led).isEmpty());
    QCOMPARE(read(led), read(lcd));
    const QImage first(QDir(led).filePath(QStringLiteral("frame_000000.png")));
    QCOMPARE(first.size(), QSize(827 * 2, 284 * 2)); // the panel at zoom 2
}

void tst_PerumoRide::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("words");
    QTest::newRow("no route file") << QStringList{"--route", "9"} << 1 << "";
    QTest::newRow("no times file") << QStringList{"--route", "8"} << 1 << "8times.csv";
    QTest::newRow("unknown trip") << QStringList{"--route", "7", "--trip", "X9"} << 1 << "X9";
    QTest::newRow("unknown style") << QStringList{"--route", "7", "--style", "crt"} << 2 << "lcd";
    QTest::newRow("avi") << QStringList{"--route", "7", "-o", m_dir.filePath("ride.avi")} << 2
                         << ".mp4";
    QTest::newRow("unwritable output")
        << QStringList{"--route", "7", "-o", m_dir.filePath("no/such/folder/ride.mp4")} << 1
        << "ride.mp4";
    QTest::newRow("from after to")
        << QStringList{"--route", "7", "--trip", "N1", "--from", "3", "--to", "2"} << 2 << "--from";
    QTest::newRow("missing options file")
        << QStringList{"--route", "7", "--options", m_dir.filePath("none.in4")} << 1 << "none.in4";
    QTest::newRow("bad fps") << QStringList{"--route", "7", "--fps", "0"} << 2 << "使い方";
}

void tst_PerumoRide::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, words);
    const QString frames = m_dir.filePath(QStringLiteral("refused"));
    QDir(frames).removeRecursively();
    const bool encoded = args.contains(QStringLiteral("-o"));
    const Run r = ride((encoded ? QStringList{"--fare-folder", m_dir.path(), "--announce-folder",
                                              m_dir.path(), "--defaults"}
                                : base(frames)) +
                       args);
    QCOMPARE(r.exitCode, code);
    QVERIFY2(!r.err.trimmed().isEmpty() && r.err.contains(words), qPrintable(r.err));
    QVERIFY(!QFile::exists(QDir(frames).filePath(QStringLiteral("frame_000000.png"))));
}

void tst_PerumoRide::encodedFile()
{
    // -o: one file with a video and an audio stream, both as long as the frames would be.
    const QString out = m_dir.filePath(QStringLiteral("ride.mp4"));
    const QStringList args{"--fare-folder",
                           m_dir.path(),
                           "--announce-folder",
                           m_dir.path(),
                           "--defaults",
                           "--route",
                           "7",
                           "--trip",
                           "N1",
                           "--fps",
                           "4",
                           "--speed",
                           "30"};
    const Run r = ride(args + QStringList{"-o", out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const Run frames = ride(args + QStringList{"--frames", m_dir.filePath(QStringLiteral("enc"))});
    QCOMPARE(frames.exitCode, 0);
    const double seconds =
        double(QDir(m_dir.filePath(QStringLiteral("enc"))).entryList({"frame_*.png"}).size()) / 4;
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                            "stream=codec_type,duration", "-of", "csv=p=0", out});
    QVERIFY(probe.waitForFinished(30000));
    const QStringList streams =
        QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(u'\n');
    QCOMPARE(streams.size(), 2);
    for (const QString &stream : streams) {
        const QStringList f = stream.split(u',');
        QVERIFY2(f.size() == 2 && (f[0] == u"video" || f[0] == u"audio"), qPrintable(stream));
        QVERIFY2(std::abs(f[1].toDouble() - seconds) <= 0.3, qPrintable(stream));
    }
    // Nothing left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({".*part*"}, QDir::Files | QDir::Hidden), QStringList());
}

void tst_PerumoRide::fromTo()
{
    // Stops 2 to 3 of N1: from stop 2 shown at its arrival to the doors of stop 3.
    const QString frames = m_dir.filePath(QStringLiteral("part"));
    const Run r = ride(base(frames) + QStringList{"--route", "7", "--trip", "N1", "--from", "2",
                                                  "--to", "3", "--fps", "4", "--speed", "30"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QFile f(QDir(frames).filePath(QStringLiteral("times.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines[1], QByteArray("0,0,24:59:00.000,2,arrived,depart"));
    QByteArray events;
    for (const QByteArray &l : lines.mid(1))
        if (!l.endsWith(','))
            events += l.split(',').at(3) + ' ' + l.split(',').at(5) + ' ';
    QCOMPARE(events, QByteArray("2 depart 3 next 3 soon 3 arrive "));
    QVERIFY(lines.last().contains(",3,arrived,"));
}

QTEST_MAIN(tst_PerumoRide)
#include "tst_perumo_ride.moc"

void tst_PerumoRide::missingChimeSaid()
{
    // A chime in none of the places looked at: said before the ride, which goes on silent.
    QTemporaryDir settings;
    settings::OptionState o;
    settings::SettingsRecord record;
    settings::OptionsToRecord(o, record);
    QVERIFY(write(settings.filePath(QStringLiteral("p.in4")),
                  settings::WriteSettingsRecord(record).bytes));
    QVERIFY(write(settings.filePath(QStringLiteral("p.display.ini")),
                  "[Lcd]\nStopChime=sounds/no_such_bell.wav\n"));
    const Run r = ride({"--fare-folder", m_dir.path(), "--announce-folder", m_dir.path(),
                        "--frames", settings.filePath(QStringLiteral("frames")), "--options",
                        settings.filePath(QStringLiteral("p.in4")), "--route", "7", "--trip", "N1",
                        "--fps", "2", "--speed", "60"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(
        r.err.contains(QStringLiteral("降車ボタンの音「sounds/no_such_bell.wav」が見つからない")) &&
            r.err.contains(QDir(settings.path()).filePath("sounds/no_such_bell.wav")),
        qPrintable(r.err));
}

void tst_PerumoRide::stepSoundOnTheTrack_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("chime"); // the stop button's chime instead of the stepping sound
    // The sound named without its folder, as the program's own sounds are: found in the
    // settings file's folder, not the working one.
    QTest::addColumn<bool>("relative");
    QTest::newRow("step, 22050 Hz mono") << 22050 << 1 << false << false;
    QTest::newRow("step, 48000 Hz stereo") << 48000 << 2 << false << false;
    QTest::newRow("stop chime") << 22050 << 1 << true << false;
    QTest::newRow("stop chime beside the settings") << 22050 << 1 << true << true;
    QTest::newRow("step beside the settings") << 22050 << 1 << false << true;
}

void tst_PerumoRide::stepSoundOnTheTrack()
{
    // The same ride with and without a sound of our own: the two tracks differ by that sound
    // alone, from each of its events for its length, and are the same everywhere else (the
    // speech keeps its time).
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(bool, chime);
    QFETCH(bool, relative);
    const int toneMs = 300;
    const QString soundFile =
        m_dir.filePath(QStringLiteral("tone%1_%2.wav").arg(rate).arg(channels));
    QVERIFY(write(soundFile, toneWav(rate, channels, toneMs)));
    QVERIFY(QDir::currentPath() != m_dir.path());
    const QString sound = relative ? QFileInfo(soundFile).fileName() : soundFile;
    // The options' slots in a settings file, the chime in the display styles' file beside it.
    const auto settings = [&](const QString &name, const QString &step, const QString &bell) {
        settings::OptionState o;
        o.StepSoundFile = step;
        settings::SettingsRecord record;
        settings::OptionsToRecord(o, record);
        const QString in4 = m_dir.filePath(name + QStringLiteral(".in4"));
        return write(in4, settings::WriteSettingsRecord(record).bytes) &&
                       write(m_dir.filePath(name + QStringLiteral(".display.ini")),
                             "[Lcd]\nStopChime=" + bell.toUtf8() + '\n')
                   ? in4
                   : QString();
    };
    const QString plainIn4 = settings(QStringLiteral("plain"), {}, {});
    const QString soundIn4 = chime ? settings(QStringLiteral("chime"), {}, sound)
                                   : settings(QStringLiteral("step"), sound, {});
    QVERIFY(!plainIn4.isEmpty() && !soundIn4.isEmpty());
    // Someone presses the button on every leg that can have it.
    const QString rideIni = m_dir.filePath(QStringLiteral("ride.ini"));
    QVERIFY(write(rideIni, "[ride]\nrequest_rate=1\nseed=7\n"));
    RideOptions rideOptions;
    rideOptions.requestRate = 1;
    rideOptions.seed = 7;

    const int fps = 4;
    const double speed = 30;
    const QString plain = m_dir.filePath(QStringLiteral("plain"));
    const QString sounded = m_dir.filePath(QStringLiteral("sounded"));
    const auto run = [&](const QString &frames, const QString &in4) {
        return ride({"--fare-folder", m_dir.path(), "--announce-folder", m_dir.path(), "--frames",
                     frames, "--settings", rideIni, "--options", in4, "--route", "7", "--trip",
                     "N1", "--fps", "4", "--speed", "30"});
    };
    Run r = run(plain, plainIn4);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = run(sounded, soundIn4);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("読めない")) &&
                 !r.err.contains(QStringLiteral("見つからない")),
             qPrintable(r.err));
    const std::vector<qint16> a = leftChannel(QDir(plain).filePath(QStringLiteral("audio.wav")));
    const std::vector<qint16> b = leftChannel(QDir(sounded).filePath(QStringLiteral("audio.wav")));
    QVERIFY(!a.empty());
    QCOMPARE(b.size(), a.size());

    // Each step (a 次は event), or each press, starts its sound on the clock's frame at or after
    // the event.
    const Result<Timetable> table = ParseTimes(kTimes, QString());
    const Trip &trip = *std::get<Timetable>(table).find(QStringLiteral("N1"));
    const qint64 start = qint64(trip.stops.front().arrival) * 1000;
    std::vector<bool> inSound(a.size(), false);
    int sounds = 0;
    for (const Event &e :
         BuildEvents(trip, Offsets{}, rideOptions, 0, DrawChoices(trip, rideOptions))) {
        if (e.kind != (chime ? EventKind::Request : EventKind::Next))
            continue;
        ++sounds;
        const double at = double(e.ms - start) / speed / 1000.0;
        const auto from = qint64(std::floor(at * 48000));
        const qint64 to = from + 48000 / fps + toneMs * 48;
        for (qint64 i = from; i < std::min<qint64>(to, qint64(a.size())); ++i)
            inSound[size_t(i)] = true;
        // The tone is there for most of its length: far more samples differ than the
        // speech's rounding could make.
        int differ = 0;
        for (qint64 i = from; i < std::min<qint64>(to, qint64(a.size())); ++i)
            differ += std::abs(int(b[size_t(i)]) - int(a[size_t(i)])) > 1000 ? 1 : 0;
        QVERIFY2(differ > toneMs * 48 / 2,
                 qPrintable(QStringLiteral("sound at %1 s: %2 samples").arg(at).arg(differ)));
    }
    QCOMPARE(sounds, chime ? 2 : 3);
    qint64 elsewhere = 0;
    for (size_t i = 0; i < a.size(); ++i)
        elsewhere += !inSound[i] && a[i] != b[i] ? 1 : 0;
    QCOMPARE(elsewhere, qint64(0));
}

void tst_PerumoRide::waitedSoundHoldsTheSpeech()
{
    // A pre-announcement sound played with waiting: the speech starts where the sound ends,
    // so over its first second the announcement is the plain ride's, later by the sound's
    // length to the sample (nothing of the sound under it).
    const int toneMs = 300;
    const QString tone = m_dir.filePath(QStringLiteral("pre.wav"));
    QVERIFY(write(tone, toneWav(48000, 2, toneMs)));
    const auto settings = [&](const QString &name, const QString &sound) {
        settings::OptionState o;
        o.PreAnnounceByFlag = false;
        o.PreAnnounceSoundSync = true;
        o.PreAnnounceSoundFile = sound;
        settings::SettingsRecord record;
        settings::OptionsToRecord(o, record);
        const QString in4 = m_dir.filePath(name + QStringLiteral(".in4"));
        return write(in4, settings::WriteSettingsRecord(record).bytes) ? in4 : QString();
    };
    // The track; empty without a voice to hold back, nothing when the ride fails.
    const auto track = [&](const QString &name,
                           const QString &sound) -> std::optional<std::vector<qint16>> {
        const QString frames = m_dir.filePath(name);
        const Run r =
            ride(base(frames) + QStringList{"--options", settings(name, sound), "--route", "7",
                                            "--trip", "N1", "--fps", "4", "--speed", "30"});
        if (r.exitCode != 0)
            return std::nullopt;
        if (r.err.contains(QStringLiteral("音声を作れない")))
            return std::vector<qint16>{};
        return leftChannel(QDir(frames).filePath(QStringLiteral("audio.wav")));
    };
    const std::optional<std::vector<qint16>> plain = track(QStringLiteral("unwaited"), {});
    QVERIFY(plain);
    if (plain->empty())
        QSKIP("no voice here to hold back");
    const std::optional<std::vector<qint16>> waited = track(QStringLiteral("waited"), tone);
    QVERIFY(waited);
    const std::vector<qint16> &a = *plain, &b = *waited;
    // The video runs to the end of the last announcement: later by as much, or more.
    QVERIFY(b.size() >= a.size());
    const auto onset = std::find_if(a.begin(), a.end(), [](qint16 v) { return std::abs(v) > 300; });
    QVERIFY(onset != a.end());
    const size_t from = size_t(onset - a.begin());
    // The sound's length as decoded for the slot may end a little short of the file's.
    std::optional<int> found;
    for (int d = (toneMs - 30) * 48; d <= toneMs * 48 && !found; ++d) {
        if (from + size_t(d) + 48000 > b.size())
            break;
        bool same = true;
        for (size_t i = from; i < from + 48000 && same; ++i)
            same = b[i + size_t(d)] == a[i];
        if (same)
            found = d;
    }
    QVERIFY2(found, "the speech is not the plain ride's, held back by the sound");
}

void tst_PerumoRide::waitedStepSoundHoldsTheStop()
{
    // A stepping sound the fares wait for: the next stop is shown when the sound ends, on the
    // ride's clock, as the program shows it.
    const int toneMs = 600;
    const QString tone = m_dir.filePath(QStringLiteral("step600.wav"));
    QVERIFY(write(tone, toneWav(48000, 2, toneMs)));
    // The video time of the first frame that shows record 2.
    const auto shown = [&](const QString &name, const QString &sound) -> qint64 {
        settings::OptionState o;
        o.StepSoundFile = sound;
        o.StepSoundSync = true;
        settings::SettingsRecord record;
        settings::OptionsToRecord(o, record);
        const QString in4 = m_dir.filePath(name + QStringLiteral(".in4"));
        const QString frames = m_dir.filePath(name);
        if (!write(in4, settings::WriteSettingsRecord(record).bytes) ||
            ride(base(frames) + QStringList{"--options", in4, "--route", "7", "--trip", "N1",
                                            "--fps", "10", "--speed", "30"})
                    .exitCode != 0)
            return -1;
        QFile csv(QDir(frames).filePath(QStringLiteral("times.csv")));
        if (!csv.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : csv.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(',');
            if (f.size() == 6 && f[3] == "2")
                return f[1].toLongLong();
        }
        return -1;
    };
    const qint64 plain = shown(QStringLiteral("stepnowait"), {});
    const qint64 held = shown(QStringLiteral("stepwait"), tone);
    QVERIFY(plain > 0 && held > 0);
    // Within a frame (100 ms) of the sound's end, the decoder's short end allowed for.
    QVERIFY2(held - plain >= toneMs - 130 && held - plain <= toneMs + 100,
             qPrintable(QStringLiteral("%1 ms, then %2 ms").arg(plain).arg(held)));
}

void tst_PerumoRide::rideSettingsBesideTheOptions()
{
    // --options names the settings file in use: the ride's offsets come from the file beside
    // it, as the program reads them, not from beside perumo-ride.
    QTemporaryDir settings;
    settings::SettingsRecord record;
    settings::OptionsToRecord(settings::OptionState{}, record);
    QVERIFY(write(settings.filePath(QStringLiteral("mine.in4")),
                  settings::WriteSettingsRecord(record).bytes));
    QVERIFY(write(settings.filePath(QStringLiteral("mine.playback.ini")),
                  "[defaults]\nnext_after=40\n"));
    const QString frames = settings.filePath(QStringLiteral("frames"));
    const Run r = ride({"--fare-folder", m_dir.path(), "--announce-folder", m_dir.path(),
                        "--frames", frames, "--options", settings.filePath("mine.in4"), "--route",
                        "7", "--trip", "N1", "--fps", "4", "--speed", "30"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const Result<Timetable> table = ParseTimes(kTimes, QString());
    const Trip &trip = *std::get<Timetable>(table).find(QStringLiteral("N1"));
    const std::vector<Event> events = BuildEvents(trip, Offsets{40, 30});
    const auto next = std::find_if(events.begin(), events.end(),
                                   [](const Event &e) { return e.kind == EventKind::Next; });
    const double videoMs = double(next->ms - qint64(trip.stops.front().arrival) * 1000) / 30;
    const QByteArray expected = QByteArray::number(qint64(std::ceil(videoMs * 4 / 1000 - 1e-9)));
    QFile csv(QDir(frames).filePath(QStringLiteral("times.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QByteArray first;
    for (const QByteArray &line : csv.readAll().split('\n'))
        if (first.isEmpty() && line.endsWith(",next"))
            first = line.split(',').at(0);
    QCOMPARE(first, expected);
}

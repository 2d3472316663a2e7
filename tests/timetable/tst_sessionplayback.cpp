// A timed ride on the real session: route 45 set from its files, its times file read, and the
// ride played on a manual clock at 60×, with what the displays show, what the tape says and
// the stop button's lamp read back in order; a manual step in the middle, the latch refused
// where nobody may alight; and a route whose times file is missing or bad.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "codec/Cp932.h"
#include "core/Clock.h"
#include "core/Session.h"
#include "fare/FareFile.h"
#include "lcd/StopRequest.h"
#include "sound/mdlM_Tape.h"
#include "timetable/SessionPlayback.h"

using namespace timetable;

namespace {

QStringList *g_log = nullptr;
const Playback *g_playback = nullptr;

void note(const QString &what)
{
    static QString last;
    const QString t = g_playback ? FormatTime(qint32(g_playback->simMs() / 1000)) : QString();
    if (t != last && !t.isEmpty())
        *g_log << t;
    last = t;
    *g_log << what;
}

class RecordingDisplay final : public fare::FareDisplayFollower
{
public:
    void RowShown(const fare::RouteView &, qint16 row, bool) override
    {
        note(QStringLiteral("row %1").arg(row));
    }
    void RunningStateShown(const fare::RouteView &, qint16 row, fare::RunningState state) override
    {
        static const char *names[] = {"next", "soon", "arrived", "terminus"};
        note(QStringLiteral("%1 %2").arg(QLatin1String(names[int(state)])).arg(row));
    }
};

// Speaks each text for two seconds of the manual clock.
class TimedEngine final : public sound::SpeechEngine
{
public:
    explicit TimedEngine(core::ManualClock &clock)
        : m_clock(clock)
    {}
    void Speak(const QString &text) override
    {
        m_until = m_clock.elapsedMs() + 2000;
        note(QStringLiteral("say ") + text);
    }
    void Stop() override { m_until = 0; }
    qint32 Status() const override
    {
        return m_clock.elapsedMs() < m_until ? StatusSpeaking : StatusIdle;
    }
    void AdjustDialog(QWidget *, const QString &) override {}

private:
    core::ManualClock &m_clock;
    qint64 m_until = 0;
};

void noSound(const QString &, const QString &, qint16, qint16) {}

qint64 hmsMs(int h, int m, int s)
{
    return (h * 3600 + m * 60 + s) * 1000LL;
}

std::vector<StopRecord> stops(int n)
{
    std::vector<StopRecord> out(static_cast<size_t>(n));
    for (int r = 1; r <= n; ++r) {
        out[size_t(r - 1)].name = QStringLiteral("停留所%1").arg(r);
        out[size_t(r - 1)].ticketNumber = qint16(r);
    }
    return out;
}

} // namespace

class tst_SessionPlayback : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rideOnTheSession();
    void unavailable_data();
    void unavailable();
    void clearedDisplayStopsTheRide();

private:
    void write(const QString &name, const QByteArray &bytes);
    void setRoute();

    QTemporaryDir m_dir;
    settings::OptionState m_options;
    QStringList m_log;
    RecordingDisplay m_display;
    fare::FareDisplayFanOut m_displays;
    lcd::StopRequest m_stop;
    std::unique_ptr<core::ManualClock> m_clock;
    std::unique_ptr<mdlM_Tape> m_tape;
    std::unique_ptr<core::Session> m_session;
    std::unique_ptr<SessionPlayback> m_ride;
};

void tst_SessionPlayback::write(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void tst_SessionPlayback::init()
{
    g_log = &m_log;
    g_playback = nullptr;
    m_log.clear();
    m_options.FareDataFolder = m_dir.path();
    m_options.AnnouncementFolder = m_dir.path();
    write(QStringLiteral("45.hy3"), DataIo::EncodeFareFile(stops(4)));
    write(QStringLiteral("45tp.csv"),
          codec::toCp932(
              QStringLiteral("次は、停留所2です。,1,0\r\nまもなく、停留所2です。,0,0\r\n"
                             "次は、停留所3です。,1,0\r\nまもなく、停留所3です。,0,0\r\n"
                             "次は、終点、停留所4です。,1,0\r\nまもなく、終点です。,0,0\r\n"
                             "終点、停留所4です。,0,0\r\n")));
    // Stop 2 has no times of its own; nobody may alight at stop 3; the ride ends past midnight.
    write(QStringLiteral("45times.csv"),
          "trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,shape_dist_traveled\n"
          "N1,1,A,24:50:00,24:50:00,0,0,\nN1,2,B,,,0,0,\nN1,3,C,25:00:00,25:00:30,0,1,\n"
          "N1,4,D,25:10:00,25:10:00,0,0,\n"
          "M1,1,A,06:00:00,06:00:00,0,0,\nM1,4,D,06:20:00,06:20:00,0,0,\n");
    m_clock = std::make_unique<core::ManualClock>();
    m_tape = std::make_unique<mdlM_Tape>(&noSound);
    m_displays = fare::FareDisplayFanOut();
    m_displays.Add(m_display);
    core::Session::Ports ports;
    ports.options = [this]() -> const settings::OptionState & { return m_options; };
    ports.playSound = &noSound;
    m_session = std::make_unique<core::Session>(m_displays, *m_tape, *m_clock, ports);
    m_tape->InitSpeech(m_session->tapeHost(),
                       [this] { return std::make_unique<TimedEngine>(*m_clock); });
    m_session->setStopRequest(&m_stop);
    connect(&m_stop, &lcd::StopRequest::changed, this,
            [](bool lit) { note(lit ? QStringLiteral("lamp on") : QStringLiteral("lamp off")); });
    m_ride = std::make_unique<SessionPlayback>(
        *m_session, m_displays, &m_stop,
        [this]() -> const settings::OptionState & { return m_options; }, PlaybackSettings{});
    m_displays.Add(*m_ride);
}

void tst_SessionPlayback::cleanup()
{
    m_ride.reset();
    m_session.reset();
    g_playback = nullptr;
}

void tst_SessionPlayback::setRoute()
{
    QVERIFY(m_session->setRoute(QStringLiteral("45"), QStringLiteral("1")).isSet());
    m_clock->advance(m_session->route().LampTestMs);
    QCOMPARE(m_session->shownRow(), qint16(1));
}

void tst_SessionPlayback::rideOnTheSession()
{
    setRoute();
    QVERIFY(m_ride->timetable());
    QVERIFY(m_ride->unavailableReason().isEmpty());
    // By first departure: the morning trip first.
    QCOMPARE(SessionPlayback::tripLabel(m_ride->timetable()->trips[0]), QStringLiteral("06:00 M1"));
    m_ride->selectTrip(1);
    Playback &p = m_ride->playback();
    g_playback = &p;
    m_log.clear();
    p.setSpeed(60);
    p.play();
    QVERIFY(p.playing());
    // On the way to 2 (whose times come halfway, 24:55:00) the button lights and stays lit
    // across the step, until the doors of 2 open.
    m_clock->advance(1000);
    QVERIFY(m_session->stopRequest());
    // Past stop 2, towards 3 where nobody may alight: refused, no lamp.
    m_clock->advance(4500);
    QVERIFY(!m_session->stopRequest());
    QVERIFY(!m_stop.lit());
    // データ戻し to 2: playback pauses there, and goes on from its arrival on play, now at 10×.
    m_session->step(-1);
    QVERIFY(!p.playing());
    m_clock->advance(60000);
    p.setSpeed(10);
    p.play();
    m_clock->advance(3600 * 1000);
    QVERIFY(p.ended());
    const QString got = m_log.join(u' ');
    QCOMPARE(
        got,
        QStringLiteral(
            "24:50:00 arrived 1 24:50:10 row 2 next 2 say 次は、停留所2です。 24:51:00 lamp on "
            "24:54:30 soon 2 24:55:00 lamp off arrived 2 24:55:10 row 3 next 3 say "
            "次は、停留所3です。 "
            "24:55:30 row 2 24:55:00 arrived 2 24:55:10 row 3 next 3 say 次は、停留所3です。 "
            "24:59:30 soon 3 say まもなく、停留所3です。 25:00:00 arrived 3 25:00:40 row 4 next 4 "
            "say 次は、終点、停留所4です。 25:09:30 soon 4 say まもなく、終点です。 25:10:00 "
            "terminus 4 "
            "say 終点、停留所4です。"));
    // The tape stands at the entry last spoken, so a manual 送り goes on from there.
    QCOMPARE(m_tape->AnnouncementIndex, 7);
    QVERIFY(!m_stop.refused());
}

void tst_SessionPlayback::unavailable_data()
{
    QTest::addColumn<QByteArray>("times"); // empty: no file
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file") << QByteArray() << "45times.csv）がありません";
    QTest::newRow("bad time") << QByteArray("trip_id,record,arrival,departure\nT,1,6:61:00,\n")
                              << "45times.csv:2:5: arrival";
    QTest::newRow("records beyond the fare file")
        << QByteArray(
               "trip_id,record,arrival,departure\nT,7,06:00:00,06:00:00\nT,9,06:10:00,06:10:00\n")
        << "運賃データの停留所の便がありません";
}

void tst_SessionPlayback::unavailable()
{
    QFETCH(QByteArray, times);
    QFETCH(QString, reason);
    QFile::remove(m_dir.filePath(QStringLiteral("45times.csv")));
    if (!times.isEmpty())
        write(QStringLiteral("45times.csv"), times);
    setRoute();
    QVERIFY(!m_ride->timetable());
    QVERIFY2(m_ride->unavailableReason().contains(reason), qPrintable(m_ride->unavailableReason()));
    m_ride->playback().play();
    QVERIFY(!m_ride->playback().playing());
}

void tst_SessionPlayback::clearedDisplayStopsTheRide()
{
    // 表示消去 pauses the ride; while the display stays cleared nothing plays; shown again, the
    // ride goes on from the stop shown.
    setRoute();
    m_ride->selectTrip(1);
    Playback &p = m_ride->playback();
    p.play();
    m_clock->advance(15000);
    QCOMPARE(m_session->shownRow(), qint16(2));
    m_session->setDisplayCleared(true);
    QVERIFY(!p.playing());
    p.play();
    QVERIFY(!p.playing());
    m_session->setDisplayCleared(false);
    QCOMPARE(m_session->shownRow(), qint16(2));
    p.play();
    QVERIFY(p.playing());
    QCOMPARE(p.simMs(), qint64(hmsMs(24, 55, 0)));
}

QTEST_GUILESS_MAIN(tst_SessionPlayback)
#include "tst_sessionplayback.moc"

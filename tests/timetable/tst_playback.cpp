// Playback on a fake clock: what the session is told to show, say and light, at which
// simulated time, for trips with short legs, a leg past midnight, stops without times, a
// manual step in the middle, and the stop-request latch.

#include <QSignalSpy>
#include <QTest>

#include "core/Clock.h"
#include "timetable/Playback.h"

using namespace timetable;

namespace {

// The session as playback sees it, with a speaker that talks four real seconds per entry and
// a stop button that behaves as the console's: a press lights the lamp and chimes unless
// refused or lit; the lamp goes out at the next row shown unless held.
class RecordingHost final : public PlaybackHost
{
public:
    RecordingHost(core::ManualClock &clock, std::vector<TapeLine> tape)
        : m_clock(clock)
        , m_tape(std::move(tape))
    {}

    Playback *playback = nullptr;
    int shown = 1;
    bool lit = false;
    bool refused = false;
    bool held = false;
    QStringList log;

    int shownRecord() const override { return shown; }
    void showRecord(int record) override
    {
        shown = record;
        note(QStringLiteral("step %1").arg(record));
        if (lit && !held)
            clearStop();
    }
    void showRunningState(int record, fare::RunningState state) override
    {
        static const char *names[] = {"next", "soon", "arrived", "terminus"};
        note(QStringLiteral("%1 %2").arg(QLatin1String(names[int(state)])).arg(record));
    }
    std::vector<TapeLine> tape() const override { return m_tape; }
    void speakEntry(int entry) override
    {
        QVERIFY(!speaking()); // never cut
        m_speakingUntil = m_clock.elapsedMs() + 4000;
        note(QStringLiteral("say %1").arg(entry));
        m_clock.callAfter(4000, [this] { playback->speechFinished(); });
    }
    bool speaking() const override { return m_clock.elapsedMs() < m_speakingUntil; }
    void pressStop() override
    {
        if (refused) {
            note(QStringLiteral("refused"));
            return;
        }
        if (lit)
            return;
        lit = true;
        note(QStringLiteral("chime"));
        playback->stopLampChanged(true);
    }
    void clearStop() override
    {
        if (!lit)
            return;
        lit = false;
        note(QStringLiteral("lamp off"));
    }
    void setStopRules(bool r, bool h) override
    {
        refused = r;
        held = h;
    }
    // A manual data step: the session shows the row and playback hears of it.
    void stepByHand(int delta)
    {
        shown += delta;
        note(QStringLiteral("hand %1").arg(shown));
        if (lit && !held)
            clearStop();
        playback->rowShown(shown);
    }

private:
    void note(const QString &what)
    {
        const QString t = FormatTime(qint32(playback->simMs() / 1000));
        if (t != m_lastTime)
            log << t;
        m_lastTime = t;
        log << what;
    }

    core::ManualClock &m_clock;
    std::vector<TapeLine> m_tape;
    qint64 m_speakingUntil = 0;
    QString m_lastTime;
};

TimedStop at(int record, qint32 arr, qint32 dep, quint8 drop = 0)
{
    TimedStop s;
    s.record = record;
    s.arrival = arr;
    s.departure = dep;
    s.dropOffType = drop;
    return s;
}

qint32 hms(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

// The import's tape for n stops: 次は and まもなく for each after the first, then 終点.
std::vector<TapeLine> tapeOf(int stops)
{
    std::vector<TapeLine> t;
    for (int r = 2; r <= stops; ++r) {
        t.push_back({QStringLiteral("次は、%1です。").arg(r), 1});
        t.push_back({QStringLiteral("まもなく、%1です。").arg(r), 0});
    }
    t.push_back({QStringLiteral("終点です。"), 0});
    return t;
}

// An action at a real time after the start: play, pause, press, fwd, back, speed=N.
struct Action
{
    qint64 realMs;
    QString what;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Action>)

class tst_Playback : public QObject
{
    Q_OBJECT
private slots:
    void ride_data();
    void ride();
    void speedChangeKeepsTime();
};

void tst_Playback::ride_data()
{
    QTest::addColumn<std::vector<TimedStop>>("stops");
    QTest::addColumn<RideOptions>("options");
    QTest::addColumn<std::vector<Action>>("actions");
    QTest::addColumn<QString>("expected");

    const qint32 t0 = hms(6, 28, 0);
    const std::vector<TimedStop> three{at(1, t0, t0), at(2, t0 + 120, t0 + 150),
                                       at(3, t0 + 300, t0 + 300)};
    QTest::newRow("plain") << three << RideOptions{} << std::vector<Action>{{0, "play"}}
                           << "06:28:00 arrived 1 06:28:10 step 2 next 2 say 1 06:29:30 soon 2 "
                              "say 2 06:30:00 arrived 2 06:30:40 step 3 next 3 say 3 06:32:30 "
                              "soon 3 say 4 06:33:00 terminus 3 say 5";
    // 35 s: no まもなく; 6 s, shorter than next_after: the step comes at the arrival. The
    // terminus's announcement waits for the step's.
    QTest::newRow("short-legs")
        << std::vector<TimedStop>{at(1, t0, t0), at(2, t0 + 35, t0 + 40), at(3, t0 + 46, t0 + 46)}
        << RideOptions{} << std::vector<Action>{{0, "play"}}
        << "06:28:00 arrived 1 06:28:10 step 2 next 2 say 1 06:28:35 "
           "arrived 2 06:28:46 step 3 next 3 say 3 terminus 3 06:28:50 say 5";
    // Past midnight, with a stop without times (filled at 25:02:00), at 60×: every
    // announcement lasts four minutes of the ride, so each 次は waits for the one before, the
    // まもなく are dropped rather than hold up a step, and 終点 comes last.
    std::vector<TimedStop> night{at(1, hms(24, 59, 0), hms(24, 59, 0)), at(2, -1, -1),
                                 at(3, hms(25, 5, 0), hms(25, 5, 0)), at(4, 90600, 90600)};
    FillTimes(night);
    QTest::newRow("past-midnight-60x")
        << night << RideOptions{} << std::vector<Action>{{0, "speed=60"}, {0, "play"}}
        << "24:59:00 arrived 1 24:59:10 step 2 next 2 say 1 25:01:30 soon 2 25:02:00 arrived 2 "
           "25:02:10 step 3 next 3 25:03:10 say 3 25:04:30 soon 3 25:05:00 arrived 3 25:05:10 "
           "step 4 next 4 25:07:10 say 5 25:09:30 soon 4 25:10:00 terminus 4 25:11:10 say 7";
    // A manual step to stop 3 while playing towards 2: playback pauses there, and on play it
    // goes on from stop 3's arrival.
    const std::vector<TimedStop> four{at(1, t0, t0), at(2, t0 + 120, t0 + 120),
                                      at(3, t0 + 240, t0 + 270), at(4, t0 + 400, t0 + 400)};
    QTest::newRow("manual-step")
        << four << RideOptions{}
        << std::vector<Action>{{0, "play"}, {20000, "fwd"}, {60000, "play"}}
        << "06:28:00 arrived 1 06:28:10 step 2 next 2 say 1 06:28:20 hand 3 06:32:00 arrived 3 "
           "06:32:40 step 4 next 4 say 5 06:34:10 soon 4 say 6 06:34:40 terminus 4 say 7";
    // The latch: pressed before the doors open it stays lit until they do; pressed while they
    // are open it asks for the next stop and stays lit across the step.
    QTest::newRow("latch")
        << three << RideOptions{}
        << std::vector<Action>{{0, "play"}, {30000, "press"}, {40000, "press"}, {140000, "press"}}
        << "06:28:00 arrived 1 06:28:10 step 2 next 2 say 1 06:28:30 chime 06:29:30 soon 2 say 2 "
           "06:30:00 lamp off arrived 2 06:30:20 chime 06:30:40 step 3 next 3 say 3 06:32:30 soon "
           "3 "
           "say 4 06:33:00 lamp off terminus 3 say 5";
    // Nobody may alight at stop 2: its button is refused, before and after the step; at stop 3
    // it works again once the doors of 2 have opened.
    const std::vector<TimedStop> noAlight{at(1, t0, t0), at(2, t0 + 120, t0 + 150, 1),
                                          at(3, t0 + 300, t0 + 300)};
    QTest::newRow("refused")
        << noAlight << RideOptions{}
        << std::vector<Action>{{0, "play"}, {5000, "press"}, {30000, "press"}, {130000, "press"}}
        << "06:28:00 arrived 1 06:28:05 refused 06:28:10 step 2 next 2 say 1 06:28:30 refused "
           "06:29:30 soon 2 say 2 06:30:00 arrived 2 06:30:10 chime 06:30:40 step 3 next 3 say 3 "
           "06:32:30 soon 3 say 4 06:33:00 lamp off terminus 3 say 5";
    // Passing on: stop 2 is passed (no まもなく, no doors); a press on the way to 3 makes the bus
    // stop there.
    QTest::newRow("passed-then-pressed")
        << four << RideOptions{0, 1, true} << std::vector<Action>{{0, "play"}, {200000, "press"}}
        << "06:28:00 arrived 1 06:28:10 step 2 next 2 say 1 06:30:10 step 3 next 3 say 3 06:31:20 "
           "chime 06:31:30 soon 3 say 4 06:32:00 lamp off arrived 3 06:32:40 step 4 next 4 say 5 "
           "06:34:10 soon 4 say 6 06:34:40 terminus 4 say 7";
}

void tst_Playback::ride()
{
    QFETCH(std::vector<TimedStop>, stops);
    QFETCH(RideOptions, options);
    QFETCH(std::vector<Action>, actions);
    QFETCH(QString, expected);

    core::ManualClock clock;
    RecordingHost host(clock, tapeOf(int(stops.size())));
    Playback playback(host, clock);
    host.playback = &playback;
    host.shown = stops.front().record;
    playback.setOptions(options);
    playback.setTrip(Trip{QStringLiteral("T"), stops});
    QSignalSpy finished(&playback, &Playback::finished);
    for (const Action &a : actions) {
        clock.advance(a.realMs - clock.elapsedMs());
        if (a.what == u"play")
            playback.play();
        else if (a.what == u"press")
            host.pressStop();
        else if (a.what == u"fwd")
            host.stepByHand(1);
        else if (a.what.startsWith(u"speed="))
            playback.setSpeed(a.what.mid(6).toDouble());
        if (a.what == u"fwd")
            QVERIFY(!playback.playing());
    }
    clock.advance(3 * 3600 * 1000);
    QCOMPARE(host.log.join(u' '), expected);
    QCOMPARE(finished.size(), 1);
    QVERIFY(playback.ended());
    QCOMPARE(clock.pending(), 0); // nothing left ticking
}

void tst_Playback::speedChangeKeepsTime()
{
    // The simulated clock carries on from where it stood when the speed changes, and a pause
    // holds it.
    core::ManualClock clock;
    RecordingHost host(clock, {});
    Playback playback(host, clock);
    host.playback = &playback;
    const qint32 t0 = hms(6, 28, 0);
    playback.setTrip(Trip{QStringLiteral("T"), {at(1, t0, t0), at(2, t0 + 3600, t0 + 3600)}});
    playback.play();
    clock.advance(10000);
    QCOMPARE(playback.simMs(), qint64(t0 + 10) * 1000);
    playback.setSpeed(60);
    clock.advance(1000);
    QCOMPARE(playback.simMs(), qint64(t0 + 70) * 1000);
    playback.pause();
    clock.advance(5000);
    QCOMPARE(playback.simMs(), qint64(t0 + 70) * 1000);
    QCOMPARE(clock.pending(), 0);
    playback.play();
    QCOMPARE(playback.nextEvent()->kind, EventKind::Soon);
    clock.advance(1000);
    QCOMPARE(playback.simMs(), qint64(t0 + 130) * 1000);
}

QTEST_GUILESS_MAIN(tst_Playback)
#include "tst_playback.moc"

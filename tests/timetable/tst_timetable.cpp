// The timetable file, the filling of stops without times, the event table and the rule of
// the announcements, as plain values: no clock, no event loop.

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "timetable/Announcements.h"
#include "timetable/EventTable.h"
#include "timetable/TimesFile.h"

using namespace timetable;

Q_DECLARE_METATYPE(timetable::Event)

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

TimedStop stop(int record, qint32 arr, qint32 dep, double dist = kNone, quint8 drop = 0)
{
    TimedStop s;
    s.record = record;
    s.stopId = QStringLiteral("S%1").arg(record);
    s.arrival = arr;
    s.departure = dep;
    s.shapeDist = dist;
    s.dropOffType = drop;
    return s;
}

qint32 hms(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

// "kind@HH:MM:SS#stop" per event, one string for a whole ride: a failing compare shows where.
QString describe(const std::vector<Event> &events)
{
    QStringList out;
    for (const Event &e : events) {
        const qint64 s = e.ms / 1000;
        QString t = FormatTime(qint32(s));
        if (e.ms % 1000)
            t += QStringLiteral(".%1").arg(e.ms % 1000, 3, 10, QLatin1Char('0'));
        out << QStringLiteral("%1@%2#%3").arg(EventName(e.kind), t).arg(e.stop);
    }
    return out.join(u' ');
}

QString errorText(const Result<Timetable> &r)
{
    return std::holds_alternative<TimesError>(r) ? std::get<TimesError>(r).text() : QString();
}

Trip trip(std::vector<TimedStop> stops)
{
    return Trip{QStringLiteral("T1"), std::move(stops)};
}

} // namespace

class tst_Timetable : public QObject
{
    Q_OBJECT
private slots:
    void parseErrors_data();
    void parseErrors();
    void roundTrip();
    void quotedLineEnds();
    void fillTimes_data();
    void fillTimes();
    void events_data();
    void events();
    void randomRequestsAreSeeded();
    void speech_data();
    void speech();
    void tapeMap();
};

void tst_Timetable::parseErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("words");

    const QByteArray head =
        "trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,shape_dist_traveled\n";
    QTest::newRow("empty") << QByteArray() << 0 << 0 << "見出し";
    QTest::newRow("no-departure-column")
        << QByteArray("trip_id,record,arrival\n") << 1 << 1 << "departure";
    QTest::newRow("bad-time") << head + "T,1,A,6:28,06:28:00,0,0,\n" << 2 << 7 << "HH:MM:SS";
    QTest::newRow("minutes-60") << head + "T,1,A,06:60:00,06:28:00,0,0,\n" << 2 << 7 << "HH:MM:SS";
    QTest::newRow("record-0") << head + "T,0,A,06:28:00,06:28:00,0,0,\n" << 2 << 3 << "record";
    QTest::newRow("record-back")
        << head + "T,2,A,06:28:00,06:28:00,0,0,\nT,1,B,06:30:00,06:30:00,0,0,\n"
        << 3 << 3 << "record";
    QTest::newRow("time-back") << head +
                                      "T,1,A,06:28:00,06:29:00,0,0,\nT,2,B,06:28:30,06:30:00,0,0,\n"
                               << 3 << 7 << "前の停留所";
    QTest::newRow("departure-before-arrival") << head + "T,1,A,06:28:00,06:27:00,0,0,\n"
                                              << 2 << 16 << "departure";
    QTest::newRow("type-7") << head + "T,1,A,06:28:00,06:28:00,7,0,\n" << 2 << 25 << "pickup_type";
    QTest::newRow("open-quote") << head + "\"T,1,A,06:28:00,06:28:00,0,0,\n" << 2 << 1 << "引用符";
    QTest::newRow("last-untimed") << head + "T,1,A,06:28:00,06:28:00,0,0,\nT,2,B,,,0,0,\n"
                                  << 2 << 1 << "最後";
    QTest::newRow("not-utf8") << head + "T,1,\x82\xa0,06:28:00,06:28:00,0,0,\n"
                              << 0 << 0 << "UTF-8";
    QTest::newRow("negative-distance") << head + "T,1,A,06:28:00,06:28:00,0,0,-3\n"
                                       << 2 << 29 << "shape_dist";
}

void tst_Timetable::parseErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, words);
    const Result<Timetable> r = ParseTimes(bytes, QStringLiteral("45times.csv"));
    QVERIFY(std::holds_alternative<TimesError>(r));
    const TimesError &e = std::get<TimesError>(r);
    QCOMPARE(e.line, line);
    QCOMPARE(e.column, column);
    QVERIFY2(e.message.contains(words), qPrintable(e.message));
    QVERIFY(e.text().startsWith(QStringLiteral("45times.csv")));
}

void tst_Timetable::roundTrip()
{
    // Trips out of order, a trip_id with a comma, an hour past 24, a stop whose times the
    // reader fills, a BOM and CR LF.
    const QByteArray file = "\xEF\xBB\xBFtrip_id,record,stop_id,arrival,departure,pickup_type,"
                            "drop_off_type,shape_dist_traveled\r\n"
                            "late,1,A,24:50:00,24:50:00,0,0,0\r\n"
                            "late,2,B,,,0,1,\r\n"
                            "late,3,C,25:10:00,25:10:30,1,0,2.5\r\n"
                            "\"early,1\",1,A,6:28:00,06:28:00,,,\r\n"
                            "\"early,1\",3,C,06:40:00,06:40:00,0,0,\r\n";
    const Result<Timetable> r = ParseTimes(file, QStringLiteral("x"));
    QVERIFY2(std::holds_alternative<Timetable>(r), qPrintable(errorText(r)));
    const Timetable &t = std::get<Timetable>(r);
    QCOMPARE(t.trips.size(), size_t(2));
    QCOMPARE(t.trips[0].id, QStringLiteral("early,1"));
    QCOMPARE(t.trips[1].stops[1].arrival, hms(25, 0, 0)); // halfway by the stop count
    QCOMPARE(t.trips[1].stops[2].arrival, 90600);
    QCOMPARE(t.trips[1].stops[1].dropOffType, quint8(1));

    const QByteArray written = EncodeTimes(t);
    QVERIFY(written.startsWith("trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,"
                               "shape_dist_traveled\n\"early,1\",1,A,06:28:00,06:28:00,0,0,\n"));
    QVERIFY(
        written.contains("late,2,B,25:00:00,25:00:00,0,1,\nlate,3,C,25:10:00,25:10:30,1,0,2.5\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("45Times.CSV"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(written);
    }
    QCOMPARE(TimesFilePath(dir.path(), QStringLiteral("45")), path);
    const Result<Timetable> again = ReadTimes(TimesFilePath(dir.path(), QStringLiteral("45")));
    QVERIFY(std::holds_alternative<Timetable>(again));
    QCOMPARE(std::get<Timetable>(again), t);
    QVERIFY(
        std::holds_alternative<TimesError>(ReadTimes(dir.filePath(QStringLiteral("none.csv")))));
}

void tst_Timetable::quotedLineEnds()
{
    // The writer quotes an id that holds a line end; the reader takes it back whole, and a
    // fault after it is placed on its own line, its column counted in characters.
    const QByteArray head = "trip_id,record,arrival,departure\n";
    const Result<Timetable> r = ParseTimes(
        head + "\"two\nlines\",1,06:00:00,06:00:00\r\n\"two\nlines\",2,06:05:00,06:05:00\n",
        QStringLiteral("x"));
    QVERIFY2(std::holds_alternative<Timetable>(r), qPrintable(errorText(r)));
    const Timetable &t = std::get<Timetable>(r);
    QCOMPARE(t.trips.size(), size_t(1));
    QCOMPARE(t.trips[0].id, QStringLiteral("two\nlines"));
    QCOMPARE(t.trips[0].stops.size(), size_t(2));
    const Result<Timetable> again = ParseTimes(EncodeTimes(t), QStringLiteral("x"));
    QVERIFY2(std::holds_alternative<Timetable>(again), qPrintable(errorText(again)));
    QCOMPARE(std::get<Timetable>(again), t);

    const Result<Timetable> late =
        ParseTimes(head + "\"停\n留\",1,6:0,06:00:00\n", QStringLiteral("x"));
    QVERIFY(std::holds_alternative<TimesError>(late));
    QCOMPARE(std::get<TimesError>(late).line, 3);
    QCOMPARE(std::get<TimesError>(late).column, 6);

    // A quote inside a bare field is refused where it stands.
    const Result<Timetable> stray =
        ParseTimes(head + "T,1,06:00:00,06:00:00\nT\"x,2,06:05:00,06:05:00\n", QStringLiteral("x"));
    QVERIFY(std::holds_alternative<TimesError>(stray));
    QCOMPARE(std::get<TimesError>(stray).line, 3);
    QCOMPARE(std::get<TimesError>(stray).column, 2);
    QVERIFY(std::get<TimesError>(stray).message.contains(QStringLiteral("引用符")));
}

void tst_Timetable::fillTimes_data()
{
    QTest::addColumn<std::vector<TimedStop>>("stops");
    QTest::addColumn<QList<qint32>>("arrivals");
    QTest::addColumn<int>("bad");

    const qint32 t0 = hms(6, 0, 0);
    // 0 → 100 s over three gaps: 33.3 and 66.7 rounded.
    QTest::newRow("by-count") << std::vector<TimedStop>{stop(1, t0, t0), stop(2, -1, -1),
                                                        stop(3, -1, -1),
                                                        stop(4, t0 + 100, t0 + 100)}
                              << QList<qint32>{t0, t0 + 33, t0 + 67, t0 + 100} << -1;
    // The departure of the stop before, not its arrival, is where the run starts.
    QTest::newRow("by-distance") << std::vector<TimedStop>{stop(1, t0 - 60, t0, 0.0),
                                                           stop(2, -1, -1, 100.0),
                                                           stop(3, t0 + 200, t0 + 200, 400.0)}
                                 << QList<qint32>{t0 - 60, t0 + 50, t0 + 200} << -1;
    // One stop without a distance: all three need one, so the count decides.
    QTest::newRow("distance-missing")
        << std::vector<TimedStop>{stop(1, t0, t0, 0.0), stop(2, -1, -1),
                                  stop(3, t0 + 200, t0 + 200, 400.0)}
        << QList<qint32>{t0, t0 + 100, t0 + 200} << -1;
    QTest::newRow("one-side-given") << std::vector<TimedStop>{stop(1, -1, t0), stop(2, t0 + 60, -1)}
                                    << QList<qint32>{t0, t0 + 60} << -1;
    QTest::newRow("past-midnight")
        << std::vector<TimedStop>{stop(1, hms(24, 59, 0), hms(24, 59, 0)), stop(2, -1, -1),
                                  stop(3, 90600, 90600)}
        << QList<qint32>{hms(24, 59, 0), hms(25, 4, 30), 90600} << -1;
    QTest::newRow("first-untimed")
        << std::vector<TimedStop>{stop(1, -1, -1), stop(2, t0, t0)} << QList<qint32>{-1, t0} << 0;
}

void tst_Timetable::fillTimes()
{
    QFETCH(std::vector<TimedStop>, stops);
    QFETCH(QList<qint32>, arrivals);
    QFETCH(int, bad);
    QCOMPARE(FillTimes(stops), bad);
    for (qsizetype i = 0; i < arrivals.size(); ++i) {
        QCOMPARE(stops[size_t(i)].arrival, arrivals[i]);
        if (bad < 0 && i > 0 && i + 1 < arrivals.size())
            QCOMPARE(stops[size_t(i)].departure, arrivals[i]);
    }
}

void tst_Timetable::events_data()
{
    QTest::addColumn<Trip>("ride");
    QTest::addColumn<Offsets>("offsets");
    QTest::addColumn<RideOptions>("options");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("expected");

    const qint32 t0 = hms(6, 28, 0);
    const Trip plain =
        trip({stop(1, t0, t0), stop(2, t0 + 120, t0 + 150), stop(3, t0 + 300, t0 + 300)});
    QTest::newRow("plain")
        << plain << Offsets{} << RideOptions{} << 0
        << "depart@06:28:00#0 next@06:28:10#1 soon@06:29:30#1 arrive@06:30:00#1 "
           "depart@06:30:30#1 next@06:30:40#2 soon@06:32:30#2 terminus@06:33:00#2";
    QTest::newRow("offsets")
        << plain << Offsets{20, 60} << RideOptions{} << 0
        << "depart@06:28:00#0 next@06:28:20#1 soon@06:29:00#1 arrive@06:30:00#1 "
           "depart@06:30:30#1 next@06:30:50#2 soon@06:32:00#2 terminus@06:33:00#2";
    QTest::newRow("from-second")
        << plain << Offsets{} << RideOptions{} << 1
        << "depart@06:30:30#1 next@06:30:40#2 soon@06:32:30#2 terminus@06:33:00#2";
    // 35 s: room for the step at 10 s, none for まもなく 30 s before; 6 s: the step at the arrival.
    QTest::newRow("short-legs") << trip({stop(1, t0, t0), stop(2, t0 + 35, t0 + 40),
                                         stop(3, t0 + 46, t0 + 46)})
                                << Offsets{} << RideOptions{} << 0
                                << "depart@06:28:00#0 next@06:28:10#1 arrive@06:28:35#1 "
                                   "depart@06:28:40#1 next@06:28:46#2 terminus@06:28:46#2";
    QTest::newRow("past-midnight")
        << trip({stop(1, hms(24, 59, 0), hms(24, 59, 0)), stop(2, 90600, 90600)}) << Offsets{}
        << RideOptions{} << 0
        << "depart@24:59:00#0 next@24:59:10#1 soon@25:09:30#1 "
           "terminus@25:10:00#1";
    // Nobody boards and nobody asks: stops 2 and 3 are passed; the terminus never is.
    const Trip four = trip({stop(1, t0, t0), stop(2, t0 + 120, t0 + 120),
                            stop(3, t0 + 240, t0 + 240), stop(4, t0 + 360, t0 + 360)});
    QTest::newRow("passed") << four << Offsets{} << RideOptions{0, 1, true} << 0
                            << "depart@06:28:00#0 next@06:28:10#1 next@06:30:10#2 next@06:32:10#3 "
                               "soon@06:33:30#3 terminus@06:34:00#3";
}

void tst_Timetable::events()
{
    QFETCH(Trip, ride);
    QFETCH(Offsets, offsets);
    QFETCH(RideOptions, options);
    QFETCH(int, from);
    QFETCH(QString, expected);
    QCOMPARE(describe(BuildEvents(ride, offsets, options, from)), expected);
}

void tst_Timetable::randomRequestsAreSeeded()
{
    // Every stop asked for: each leg gets one request between its step and its arrival, and a
    // stop nobody may alight at gets none. Same seed, same ride; passing on, the requested stops
    // are served.
    const qint32 t0 = hms(7, 0, 0);
    std::vector<TimedStop> stops;
    for (int i = 0; i < 12; ++i)
        stops.push_back(stop(i + 1, t0 + 120 * i, t0 + 120 * i, kNone, i == 5 ? 1 : 0));
    const Trip ride = trip(stops);
    const RideOptions half{0.5, 42, true};
    const std::vector<Event> a = BuildEvents(ride, {}, half);
    QCOMPARE(a, BuildEvents(ride, {}, half));
    QVERIFY(a != BuildEvents(ride, {}, RideOptions{0.5, 43, true}));
    const std::vector<StopChoice> choices = DrawChoices(ride, half);
    int requests = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        const Event &e = a[k];
        if (e.kind != EventKind::Request)
            continue;
        ++requests;
        QVERIFY(e.stop != 5);
        QVERIFY(choices[size_t(e.stop)].request);
        // Between its stop's step and its arrival.
        QCOMPARE(a[k - 1].stop, e.stop);
        QVERIFY(a[k - 1].ms <= e.ms);
        const bool arrives = std::any_of(a.begin(), a.end(), [&](const Event &x) {
            return x.stop == e.stop && x.kind == EventKind::Arrive && x.ms >= e.ms;
        });
        QVERIFY(arrives);
    }
    QVERIFY(requests > 0);
    for (int i = 1; i < 11; ++i) {
        const bool arrives = std::any_of(a.begin(), a.end(), [&](const Event &x) {
            return x.stop == i && x.kind == EventKind::Arrive;
        });
        QCOMPARE(arrives, choices[size_t(i)].request || choices[size_t(i)].boarding);
    }
    // All requests, no passing: every request stop is there, and no stop is left out.
    const std::vector<Event> all = BuildEvents(ride, {}, RideOptions{1.0, 7, false});
    QCOMPARE(std::count_if(all.begin(), all.end(),
                           [](const Event &e) { return e.kind == EventKind::Request; }),
             qsizetype(9));
}

void tst_Timetable::speech_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<qint64>("lasts");
    QTest::addColumn<QString>("expected");

    // The ride "plain" of events(): 次は at 06:28:10, まもなく 06:29:30, 次は 06:30:40, まもなく
    // 06:32:30, 終点 06:33:00. Each event index:start-end in simulated seconds after 06:28:00,
    // x for dropped.
    QTest::newRow("1x") << 1.0 << qint64(4000) << "1:10-14 2:90-94 5:160-164 6:270-274 7:300-304";
    // 60×: four seconds are 240 simulated; the first まもなく would still speak at the next 次は.
    QTest::newRow("60x") << 60.0 << qint64(4000) << "1:10-250 2:x 5:250-490 6:x 7:490-730";
    // 30×: 120 s each. The first まもなく starts queued at 130, but would end at 250 after the
    // next step's 160: dropped; the second starts at 280 and ends at 400, after the terminus.
    QTest::newRow("30x") << 30.0 << qint64(4000) << "1:10-130 2:x 5:160-280 6:x 7:300-420";
    // 10×: 40 s each; the last まもなく would still speak at the terminus's announcement.
    QTest::newRow("10x") << 10.0 << qint64(4000) << "1:10-50 2:90-130 5:160-200 6:x 7:300-340";
}

void tst_Timetable::speech()
{
    QFETCH(double, speed);
    QFETCH(qint64, lasts);
    QFETCH(QString, expected);
    const qint32 t0 = hms(6, 28, 0);
    const Trip plain =
        trip({stop(1, t0, t0), stop(2, t0 + 120, t0 + 150), stop(3, t0 + 300, t0 + 300)});
    const std::vector<Event> events = BuildEvents(plain, {}, {});
    const std::vector<Spoken> spoken =
        ScheduleSpeech(events, speed, [&](const Event &) { return std::optional<qint64>(lasts); });
    QStringList got;
    for (const Spoken &s : spoken) {
        const qint64 base = qint64(t0) * 1000;
        got << (s.dropped ? QStringLiteral("%1:x").arg(s.event)
                          : QStringLiteral("%1:%2-%3")
                                .arg(s.event)
                                .arg((s.startMs - base) / 1000)
                                .arg((s.endMs - base) / 1000));
        // Never before its event; required ones are never dropped.
        QVERIFY(s.startMs >= events[size_t(s.event)].ms);
        QVERIFY(!s.dropped || events[size_t(s.event)].kind == EventKind::Soon);
    }
    QCOMPARE(got.join(u' '), expected);
}

void tst_Timetable::tapeMap()
{
    // A greeting before the first step, an advertisement after a step, a stop without まもなく,
    // and the 終点 line after the last step.
    const std::vector<TapeLine> tape{
        {QStringLiteral("ご乗車ありがとうございます。"), 0},
        {QStringLiteral("次は、市役所前です。"), 1},
        {QStringLiteral("お買い物は駅前商店街へ。"), 0},
        {QStringLiteral(" まもなく、市役所前です。"), 0},
        {QStringLiteral("次は、駅前です。"), 1},
        {QStringLiteral("次は、終点、車庫前です。"), 1},
        {QStringLiteral("まもなく、終点、車庫前です。"), 0},
        {QStringLiteral("終点、車庫前です。"), 0},
    };
    const TapeMap map = MapTape(tape);
    QCOMPARE(map.at(1).next, 0);
    QCOMPARE(map.at(2).next, 2);
    QCOMPARE(map.at(2).soon, 4);
    QCOMPARE(map.at(3).next, 5);
    QCOMPARE(map.at(3).soon, 0);
    QCOMPARE(map.at(4).next, 6);
    QCOMPARE(map.at(4).soon, 7);
    QCOMPARE(map.terminus, 8);
    QCOMPARE(map.at(5).next, 0);
    // A hand-made tape of steps alone: no まもなく, no 終点 entry.
    const TapeMap bare = MapTape(
        std::vector<TapeLine>{{QStringLiteral("次は、A"), 1}, {QStringLiteral("次は、B"), 1}});
    QCOMPARE(bare.at(3).next, 2);
    QCOMPARE(bare.at(3).soon, 0);
    QCOMPARE(bare.terminus, 0);
}

QTEST_GUILESS_MAIN(tst_Timetable)
#include "tst_timetable.moc"

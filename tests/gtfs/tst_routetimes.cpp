// A route's times file as the feed import makes it: the calls of a pattern's trips by first
// departure, each stop at its fare-file row, untimed stops filled, hours past 24 kept.

#include <QTemporaryDir>
#include <QTest>

#include "TestFeeds.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteTimes.h"
#include "timetable/TimesFile.h"

class tst_RouteTimes : public QObject
{
    Q_OBJECT
private slots:
    void tripsOfPattern();
};

void tst_RouteTimes::tripsOfPattern()
{
    testfeeds::Files files = testfeeds::Line(4);
    files[QStringLiteral("trips.txt")] = "route_id,trip_id\nR1,T1\nR1,T0\nR1,TX\n";
    // T1 late at night, T0 in the morning with an untimed call and a feed's one-digit hour;
    // TX's last call has no time. Rows out of stop_sequence order.
    files[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence,arrival_time,departure_time,pickup_type,drop_off_type,"
        "shape_dist_traveled\n"
        "T1,S2,20,24:58:00,24:58:30,,,\n"
        "T1,S1,10,24:50:00,24:50:00,0,1,\n"
        "T1,S3,30,25:05:00,25:05:00,,,\n"
        "T1,S4,40,25:10:00,25:10:00,1,0,\n"
        "T0,S1,10,6:28:00,6:28:00,,,0\n"
        "T0,S2,20,,,,,300\n"
        "T0,S3,30,06:40:00,06:40:00,,,1200\n"
        "T0,S4,40,06:45:00,06:45:00,,,1500\n"
        "TX,S1,10,07:00:00,07:00:00,,,\n"
        "TX,S2,20,07:05:00,07:05:00,,,\n"
        "TX,S3,30,,,,,\n"
        "TX,S4,40,,,,,\n";
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.path(), files));
    gtfs::Result<gtfs::Feed> loaded = gtfs::LoadFeed(dir.path());
    QVERIFY(std::holds_alternative<gtfs::Feed>(loaded));
    const gtfs::Feed &feed = std::get<gtfs::Feed>(loaded);
    QCOMPARE(feed.patterns.size(), size_t(1));
    const gtfs::Pattern &pattern = feed.patterns[0];

    QStringList warnings;
    const QByteArray all = gtfs::BuildTimes(feed, pattern, QString(), warnings);
    QCOMPARE(QString::fromUtf8(all),
             QStringLiteral("trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,"
                            "shape_dist_traveled\n"
                            // 300 of the 1200 between the timed calls: a quarter of 12 minutes.
                            "T0,1,S1,06:28:00,06:28:00,0,0,0\n"
                            "T0,2,S2,06:31:00,06:31:00,0,0,300\n"
                            "T0,3,S3,06:40:00,06:40:00,0,0,1200\n"
                            "T0,4,S4,06:45:00,06:45:00,0,0,1500\n"
                            "T1,1,S1,24:50:00,24:50:00,0,1,\n"
                            "T1,2,S2,24:58:00,24:58:30,0,0,\n"
                            "T1,3,S3,25:05:00,25:05:00,0,0,\n"
                            "T1,4,S4,25:10:00,25:10:00,1,0,\n"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("TX")), qPrintable(warnings[0]));
    // What the player reads back is what was built.
    const timetable::Result<timetable::Timetable> back = timetable::ParseTimes(all, QString());
    QVERIFY(std::holds_alternative<timetable::Timetable>(back));
    QCOMPARE(std::get<timetable::Timetable>(back).trips[1].stops[3].arrival, 90600);

    warnings.clear();
    const QByteArray one = gtfs::BuildTimes(feed, pattern, QStringLiteral("T1"), warnings);
    QVERIFY(one.contains("T1,4,S4,25:10:00"));
    QVERIFY(!one.contains("T0,"));
    QVERIFY(warnings.isEmpty());

    // A feed without times gives no file.
    QTemporaryDir plain;
    QVERIFY(testfeeds::WriteFolder(plain.path(), testfeeds::Line(3)));
    gtfs::Result<gtfs::Feed> untimed = gtfs::LoadFeed(plain.path());
    QVERIFY(std::holds_alternative<gtfs::Feed>(untimed));
    const gtfs::Feed &f = std::get<gtfs::Feed>(untimed);
    QVERIFY(gtfs::BuildTimes(f, f.patterns[0], QString(), warnings).isEmpty());
    QVERIFY(warnings.isEmpty());
}

QTEST_GUILESS_MAIN(tst_RouteTimes)
#include "tst_routetimes.moc"

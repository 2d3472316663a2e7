/*
 * Runs the hy3tool program on small GTFS feeds written to a temporary folder and checks its exit
 * code, its output and the files it leaves. The feeds start from twoRoutes(); the refusal and
 * summary cases replace or drop one file in it before it is written out. The rows, ticket numbers
 * and fares expected below are worked out from that one feed, so a change to it has to be carried
 * through to them. Fare files from the build cases are read back through the fare file reader,
 * which holds tool and reader to the same layout.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFeeds.h"
#include "codec/Cp932.h"
#include "common/ToolRun.h"
#include "fare/FareFile.h"

using testfeeds::Files;

namespace {

using Run = testcommon::ToolRun;

Run hy3tool(const QStringList &args)
{
    return testcommon::RunTool(QStringLiteral(HY3TOOL_PATH), args);
}

// Two routes; R1 with two patterns (three trips, one), IC prices on R1's fares; a BOM and
// quoted fields in stops.txt.
Files twoRoutes()
{
    Files f = testfeeds::Line(3);
    // The first quote follows the BOM directly, so a reader that kept the BOM would not see the
    // field as quoted. Rows end in CRLF here, in LF elsewhere.
    f[QStringLiteral("stops.txt")] = "\xEF\xBB\xBF\"stop_id\",\"stop_name\",\"zone_id\"\r\n"
                                     "\"S1\",\"本町\",\"Z1\"\r\n\"S2\",\"中町\",\"Z2\"\r\n"
                                     "\"S3\",\"新町\",\"Z3\"\r\n";
    f[QStringLiteral("routes.txt")] =
        "route_id,route_short_name,route_long_name\nR1,1,本町線\nR2,2,\n";
    // T1, T3 and T4 run S1 to S3 and make R1:1, T2 runs back without S2 and makes R1:2, and U1,
    // its direction left blank, makes R2:1.
    f[QStringLiteral("trips.txt")] =
        "route_id,trip_id,direction_id\nR1,T1,0\nR1,T2,1\nR1,T3,0\nR1,T4,0\nR2,U1,\n";
    // R1:1's trips are timed (T3 first in the morning); the others are not.
    f[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence,arrival_time,departure_time\n"
        "T1,S1,1,7:00:00,7:00:00\nT1,S2,2,,\nT1,S3,3,07:10:00,07:10:00\nT2,S3,1,,\nT2,S1,2,,\n"
        "T3,S1,1,06:00:00,06:00:00\nT3,S2,2,06:04:00,06:04:30\nT3,S3,3,06:09:00,06:09:00\n"
        "T4,S1,1,24:55:00,24:55:00\nT4,S2,2,25:00:00,25:00:00\nT4,S3,3,25:10:00,25:10:00\n"
        "U1,S2,1,,\nU1,S3,2,,\n";
    // F2's -1 and F9's blank both stand for no IC price; F1 alone has one, 108 against 110 in
    // cash.
    f[QStringLiteral("fare_attributes.txt")] =
        "fare_id,price,ic_price\nF1,110,108\nF2,120,-1\nF9,200,\n";
    // F9 names no route or zone and so reaches R2, giving it 200. On R1 the rules with zones win
    // over it: S1 to S2 and S2 to S3 cost 110, S1 to S3 costs 120.
    f[QStringLiteral("fare_rules.txt")] =
        "fare_id,route_id,origin_id,destination_id\n"
        "F9,,,\nF1,R1,Z1,Z2\nF1,R1,Z2,Z3\nF2,R1,Z1,Z3\nF2,R1,Z3,Z1\n";
    return f;
}

QStringList files(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

class tst_Hy3toolGtfs : public QObject
{
    Q_OBJECT
private slots:
    void list_data();
    void list();
    void build_data();
    void build();
    void refused_data();
    void refused();
    void summaryIntoANewFolder_data();
    void summaryIntoANewFolder();
    void zipErrorNamesFeedOnce();
};

void tst_Hy3toolGtfs::list_data()
{
    QTest::addColumn<bool>("zip");
    QTest::newRow("folder") << false;
    QTest::newRow("zip") << true;
}

void tst_Hy3toolGtfs::list()
{
    QFETCH(bool, zip);
    QTemporaryDir dir;
    const QString feed = dir.filePath(zip ? QStringLiteral("feed.zip") : QStringLiteral("feed"));
    QVERIFY(zip ? testfeeds::WriteZip(feed, twoRoutes())
                : testfeeds::WriteFolder(feed, twoRoutes()));
    const Run r = hy3tool({QStringLiteral("gtfs"), QStringLiteral("list"), feed});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // Tab-separated: pattern, route, direction, stops, trips, name, first and last stop, IC mark.
    // R1:2 has no IC mark because its one fare, Z3 to Z1, is F2. R2 has no long name, so its short
    // name, 2, stands in.
    QCOMPARE(r.out, QStringLiteral("R1:1\tR1\t0\t3\t3\t本町線\t本町 → 新町\tIC\n"
                                   "R1:2\tR1\t1\t2\t1\t本町線\t新町 → 本町\t\n"
                                   "R2:1\tR2\t\t2\t1\t2\t中町 → 新町\t\n"));
}

void tst_Hy3toolGtfs::build_data()
{
    QTest::addColumn<QStringList>("select");
    QTest::addColumn<QList<int>>("tickets");
    QTest::addColumn<QByteArray>("times"); // the times file's rows; empty: no file
    // Trips go by first departure, so T3 at 06:00 comes before T1 at 07:00 although the feed lists
    // T1 first. T1 has no time at S2 and gets the middle of 07:00 and 07:10, which is 07:05. T4 is
    // kept apart for the case that asks for it alone.
    const QByteArray allTrips = "T3,1,S1,06:00:00,06:00:00,0,0,\nT3,2,S2,06:04:00,06:04:30,0,0,\n"
                                "T3,3,S3,06:09:00,06:09:00,0,0,\nT1,1,S1,07:00:00,07:00:00,0,0,\n"
                                "T1,2,S2,07:05:00,07:05:00,0,0,\nT1,3,S3,07:10:00,07:10:00,0,0,\n";
    const QByteArray t4 = "T4,1,S1,24:55:00,24:55:00,0,0,\nT4,2,S2,25:00:00,25:00:00,0,0,\n"
                          "T4,3,S3,25:10:00,25:10:00,0,0,\n";
    QTest::newRow("by pattern") << QStringList(
                                       {QStringLiteral("--pattern"), QStringLiteral("R1:1")})
                                << QList<int>({1, 2, 3}) << allTrips + t4;
    QTest::newRow("by trip") << QStringList({QStringLiteral("--trip"), QStringLiteral("T4")})
                             << QList<int>({1, 2, 3}) << t4;
    // With stage tickets S2 and S3 share number 2, so the highest ticket is below the count of
    // stops.
    QTest::newRow("stages") << QStringList({QStringLiteral("--pattern"), QStringLiteral("R1:1"),
                                            QStringLiteral("--tickets"), QStringLiteral("stage")})
                            << QList<int>({1, 2, 2}) << allTrips + t4;
    QTest::newRow("stages join stops")
        << QStringList({QStringLiteral("--pattern"), QStringLiteral("R2:1"),
                        QStringLiteral("--tickets"), QStringLiteral("stage")})
        << QList<int>({1, 1}) << QByteArray();
}

void tst_Hy3toolGtfs::build()
{
    QFETCH(QStringList, select);
    QFETCH(QList<int>, tickets);
    QFETCH(QByteArray, times);
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed.zip"));
    QVERIFY(testfeeds::WriteZip(feed, twoRoutes()));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const Run r =
        hy3tool(QStringList({QStringLiteral("gtfs"), QStringLiteral("build"), feed}) + select +
                QStringList({QStringLiteral("--number"), QStringLiteral("0012"),
                             QStringLiteral("-o"), out}));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString());
    // The back of the list is the highest ticket, since the numbers do not fall along the route:
    // the stage case on R1:1 expects 3 stops and ticket 2.
    QVERIFY2(
        r.err.contains(
            QStringLiteral("停留所 %1、整理券番号 %2").arg(tickets.size()).arg(tickets.back())),
        qPrintable(r.err));
    // The number was given as 0012; the file names carry it without the leading zeros.
    QStringList written{QStringLiteral("12.hy3"), QStringLiteral("12names.csv"),
                        QStringLiteral("12tp.csv")};
    if (!times.isEmpty())
        written << QStringLiteral("12times.csv");
    // Both lists are sorted by the same comparison, as QDir's order need not match it. Comparing
    // whole lists also catches a file too many.
    QStringList present = files(out);
    present.sort();
    written.sort();
    QCOMPARE(present, written);
    if (!times.isEmpty()) {
        QFile f(QDir(out).filePath(QStringLiteral("12times.csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), "trip_id,record,stop_id,arrival,departure,pickup_type,drop_off_type,"
                              "shape_dist_traveled\n" +
                                  times);
    }
    const auto read = DataIo::ReadFareFile(QDir(out).filePath(QStringLiteral("12.hy3")));
    QVERIFY(std::holds_alternative<std::vector<StopRecord>>(read));
    const auto &records = std::get<std::vector<StopRecord>>(read);
    QList<int> got;
    for (const StopRecord &rec : records)
        got << rec.ticketNumber;
    QCOMPARE(got, tickets);
    // The cases on R1:1 are the ones with three stops. The last record is S3, and values[n - 1] is
    // its cash fare for ticket n: 120 from S1, 110 from S2. The IC fares start at index 72, so
    // ticket 2 is at 73. Stage tickets pass too, since S2 has ticket 2 there as well.
    if (tickets.size() == 3) {
        QCOMPARE(int(records[2].values[0]), 120);
        QCOMPARE(int(records[2].values[1]), 110);
        QCOMPARE(int(records[2].values[73]), 108); // IC, ticket 2
        QCOMPARE(int(records[2].values[72]), 0);   // no IC price for S1 → S3
        QVERIFY(r.err.contains(QStringLiteral("IC 運賃あり")));
    }
}

void tst_Hy3toolGtfs::summaryIntoANewFolder_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("rules"); // fare_rules.txt; empty: the feed's own
    QTest::addColumn<QString>("fares");    // how the summary gives the fares
    // F9's 200 stays out of the range, as the rules with zones cover all three pairs of R1:1.
    QTest::newRow("a range") << QStringLiteral("R1:1") << QByteArray()
                             << QStringLiteral("、運賃 110〜120 円、");
    QTest::newRow("one fare") << QStringLiteral("R2:1") << QByteArray()
                              << QStringLiteral("、均一 200 円、");
    // The -1 written for the pairs without a fare is no fare of the feed's.
    QTest::newRow("one fare and missing ones")
        << QStringLiteral("R1:1")
        << QByteArray("fare_id,route_id,origin_id,destination_id\nF1,R1,Z1,Z2\n")
        << QStringLiteral("、均一 110 円、");
    // The header alone leaves no rule, and the fares still listed in fare_attributes.txt do not
    // apply by themselves.
    QTest::newRow("no fare at all")
        << QStringLiteral("R1:1") << QByteArray("fare_id,route_id,origin_id,destination_id\n")
        << QStringLiteral("、運賃なし、");
}

void tst_Hy3toolGtfs::summaryIntoANewFolder()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, rules);
    QFETCH(QString, fares);
    QTemporaryDir dir;
    Files f = twoRoutes();
    if (!rules.isEmpty())
        f[QStringLiteral("fare_rules.txt")] = rules;
    const QString feed = dir.filePath(QStringLiteral("feed"));
    QVERIFY(testfeeds::WriteFolder(feed, f));
    // Neither level of this path exists yet; the tool has to make both.
    const QString out = dir.filePath(QStringLiteral("not/yet"));
    const Run r = hy3tool({QStringLiteral("gtfs"), QStringLiteral("build"), feed,
                           QStringLiteral("--pattern"), pattern, QStringLiteral("--number"),
                           QStringLiteral("5"), QStringLiteral("--missing-fare"),
                           QStringLiteral("-1"), QStringLiteral("-o"), out});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains(fares), qPrintable(r.err));
    // If the filler counted as a fare, the row with missing fares would read as a range from -1 to
    // 110.
    QVERIFY2(!r.err.contains(QStringLiteral("-1〜")), qPrintable(r.err));
    const QStringList made = files(out);
    for (const char *name : {"5.hy3", "5names.csv", "5tp.csv"})
        QVERIFY2(made.contains(QLatin1StringView(name)), name);
}

// Exit code 2 is for a bad command line, such as two selectors or an option value out of range; 1
// is for a well-formed request that the feed or a limit cannot satisfy. The messages count rows
// with the header as 1, so the first data row is 2.
void tst_Hy3toolGtfs::refused_data()
{
    QTest::addColumn<QString>("file"); // changed in the feed; empty: none
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("needle");
    const QStringList p1 = {QStringLiteral("--pattern"), QStringLiteral("R1:1")};
    QTest::newRow("missing file") << QStringLiteral("trips.txt") << QByteArray() << p1 << 1
                                  << QStringLiteral("trips.txt: 必要なファイル");
    QTest::newRow("missing column") << QStringLiteral("stops.txt") << QByteArray("stop_id\nS1\n")
                                    << p1 << 1 << QStringLiteral("stops.txt: 1 行目: stop_name 列");
    QTest::newRow("unknown stop") << QStringLiteral("stop_times.txt")
                                  << QByteArray("trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,X,2\n")
                                  << p1 << 1
                                  << QStringLiteral("stop_times.txt: 3 行目: stop_id 列");
    QTest::newRow("price in fractions")
        << QStringLiteral("fare_attributes.txt") << QByteArray("fare_id,price\nF1,1.5\n") << p1 << 1
        << QStringLiteral("fare_attributes.txt: 2 行目: price 列");
    // The one rule covers rides from Z1, so S1 to S2 and S1 to S3 have a fare and S2 to S3 is the
    // single pair without one.
    QTest::newRow("missing fares")
        << QStringLiteral("fare_rules.txt") << QByteArray("fare_id,origin_id\nF1,Z1\n") << p1 << 1
        << QStringLiteral("運賃のない組は全部で 1 組です。");
    QTest::newRow("no such pattern")
        << QString() << QByteArray()
        << QStringList({QStringLiteral("--pattern"), QStringLiteral("R1:9")}) << 1
        << QStringLiteral("R1:9");
    QTest::newRow("no such trip") << QString() << QByteArray()
                                  << QStringList({QStringLiteral("--trip"), QStringLiteral("T9")})
                                  << 1 << QStringLiteral("T9");
    QTest::newRow("both pattern and trip")
        << QString() << QByteArray()
        << (p1 + QStringList({QStringLiteral("--trip"), QStringLiteral("T1")})) << 2
        << QStringLiteral("使い方");
    QTest::newRow("bad ticket mode")
        << QString() << QByteArray()
        << (p1 + QStringList({QStringLiteral("--tickets"), QStringLiteral("zone")})) << 2
        << QStringLiteral("使い方");
    QTest::newRow("text over the budget")
        << QString() << QByteArray()
        << (p1 + QStringList({QStringLiteral("--max-text-bytes"), QStringLiteral("100")})) << 1
        << QStringLiteral("上限の 100 バイト");
    QTest::newRow("budget not a number")
        << QString() << QByteArray()
        << (p1 + QStringList({QStringLiteral("--max-text-bytes"), QStringLiteral("lots")})) << 2
        << QStringLiteral("--max-text-bytes");
    // 40000 is a number but lies above 32767, the top of a signed 16-bit value.
    QTest::newRow("bad missing value")
        << QString() << QByteArray()
        << (p1 + QStringList({QStringLiteral("--missing-fare"), QStringLiteral("40000")})) << 2
        << QStringLiteral("--missing-fare");
}

void tst_Hy3toolGtfs::refused()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, needle);
    Files f = twoRoutes();
    if (!file.isEmpty()) {
        // Empty bytes take the file out of the feed, so a row cannot ask for a file that is
        // present but empty.
        if (bytes.isEmpty())
            f.erase(file);
        else
            f[file] = bytes;
    }
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed"));
    QVERIFY(testfeeds::WriteFolder(feed, f));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const Run r = hy3tool(
        QStringList({QStringLiteral("gtfs"), QStringLiteral("build"), feed}) + extra +
        QStringList({QStringLiteral("--number"), QStringLiteral("5"), QStringLiteral("-o"), out}));
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(needle), qPrintable(r.err));
    // The folder was made before the run, so this checks that a refusal leaves no half-finished
    // set of files in it.
    QCOMPARE(files(out), QStringList());
}

// A damaged entry is reported once with the feed's path and the entry's name, not the
// archive's path twice.
void tst_Hy3toolGtfs::zipErrorNamesFeedOnce()
{
    QByteArray zip = testfeeds::ZipBytes(twoRoutes());
    const qsizetype name = zip.indexOf("stop_times.txt");
    // A local header has 30 fixed bytes before the name. Above 30 rules out both no match (-1) and
    // an entry at the archive's start.
    QVERIFY(name > 30);
    // The last two fixed bytes hold the extra field's length, low byte first.
    const int extra = quint8(zip[name - 2]) | quint8(zip[name - 1]) << 8;
    // 14 is the length of stop_times.txt; the extra field follows the name, and the entry's data
    // follows that.
    const qsizetype data = name + 14 + extra;
    // XOR with a nonzero value is sure to change the byte, here the fifth of the data. The headers
    // and the directory stay as they were, so the entry is still found by name and the damage lies
    // in its contents.
    zip[data + 4] = char(zip[data + 4] ^ 0x55);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.zip"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(zip) == zip.size());
    f.close();
    const Run r = hy3tool({QStringLiteral("gtfs"), QStringLiteral("list"), path});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("stop_times.txt")), qPrintable(r.err));
    QCOMPARE(r.err.count(path), 1);
}

QTEST_GUILESS_MAIN(tst_Hy3toolGtfs)
#include "tst_hy3tool_gtfs.moc"

/*
 * Takes small feeds through the whole import: CSV text becomes tables, tables become a Feed with
 * patterns, calls, fares and names, and a pattern becomes a BuiltRoute that is written to fare,
 * announcement and name files. Where a test needs a feed it starts from testfeeds::Line and swaps
 * in tables that show one rule. load and build end the program on an unexpected error, while
 * refusal hands the error back for checking. The CSV and stop time readers also get their text cut
 * into pieces, and results and error lines must stay the same.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "TestFeeds.h"
#include "codec/Cp932.h"
#include "codec/Ruby.h"
#include "fare/FareFile.h"
#include "fare/TicketStart.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"
#include "sound/mdlM_Tape.h"

using namespace gtfs;
using testfeeds::Files;

namespace {

// For feeds that must load: a refusal ends the whole program with its text through qFatal, so
// callers need no check of their own. Tests that expect an error use refusal() instead.
Feed load(const Files &files)
{
    FeedFiles ff(files.begin(), files.end());
    auto r = LoadFeed(ff);
    if (const auto *e = std::get_if<Error>(&r))
        qFatal("feed refused: %s", qPrintable(e->text()));
    return std::move(std::get<Feed>(r));
}

Error refusal(const Files &files)
{
    FeedFiles ff(files.begin(), files.end());
    auto r = LoadFeed(ff);
    if (const auto *e = std::get_if<Error>(&r))
        return *e;
    // A feed that loads gives this made-up error, which no table row expects. The caller's
    // comparison then fails, and the other rows still run.
    return Error{QStringLiteral("(accepted)"), -1, {}, {}};
}

// Finds the pattern by id, such as R1:1 for the first pattern of route R1, and builds it with
// default options unless others are given. Several tests pass a temporary feed and use the result
// after it is gone, so a BuiltRoute must not point into its feed.
BuiltRoute build(const Feed &feed, const QString &pattern, const BuildOptions &o = {})
{
    const Pattern *p = feed.findPattern(pattern);
    if (!p)
        qFatal("no pattern %s", qPrintable(pattern));
    auto r = BuildRoute(feed, *p, o);
    if (const auto *e = std::get_if<Error>(&r))
        qFatal("build refused: %s", qPrintable(e->text()));
    return std::move(std::get<BuiltRoute>(r));
}

// Gives the index of the first stop with that id, since fares and names are asked for by index and
// not by id. qFatal does not return, so no value is needed after it.
int stopIndex(const Feed &feed, const char *id)
{
    for (size_t i = 0; i < feed.stops.size(); ++i)
        if (feed.stops[i].id == id)
            return int(i);
    qFatal("no stop %s", id);
}

// A string_view need not end in a zero byte, so the length has to go along with the pointer.
QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A pull that hands the text over a few bytes at a time, so rows, quoted fields, CR LF
// pairs and the BOM all get cut between two pieces somewhere.
TextPull inPieces(const QByteArray &bytes, qint64 piece)
{
    // The position sits behind a shared pointer because the lambda cannot change what it captured
    // by value, and because copies of it then go on from the same place instead of starting again.
    auto at = std::make_shared<qint64>(0);
    return [bytes, at, piece](char *buf, qint64 n, QString *) -> qint64 {
        // The smallest of what is asked for, the piece size and what is left. 5 bytes in pieces of
        // 2 come as 2, 2, 1 and then 0, which tells the reader that the text has ended.
        const qint64 k = std::min({n, piece, bytes.size() - *at});
        std::memcpy(buf, bytes.constData() + *at, size_t(k));
        *at += k;
        return k;
    };
}

// The rows as csv() writes them, or "error N" with the line of the refusal.
QString readInPieces(const QByteArray &bytes, qint64 piece, std::span<const Column> cols)
{
    CsvReader r(QStringLiteral("t.txt"), inPieces(bytes, piece));
    QStringList out;
    // readHeader must come before select, which looks for the wanted columns in that header. at(0)
    // and at(1) then follow the order of cols and not the order in the file.
    if (r.readHeader() && r.select(cols)) {
        while (r.next())
            out << QStringLiteral("%1:%2|%3")
                       .arg(r.line())
                       .arg(QString::fromUtf8(r.at(0).data(), qsizetype(r.at(0).size())),
                            QString::fromUtf8(r.at(1).data(), qsizetype(r.at(1).size())));
    }
    // next() gives false at the end of the text and on a refusal alike, so the error is asked for
    // after the loop. Rows read before a refusal are left out of the result.
    if (r.error())
        return QStringLiteral("error %1").arg(r.error()->line);
    return out.join(u';');
}

QString rows(const Table &t)
{
    QStringList out;
    // Both texts go into one arg call, which fills its markers in a single pass, so a field that
    // itself holds %3 stays as it is. The form must match that of readInPieces, since csv()
    // compares both with the same expected text.
    for (size_t r = 0; r < t.rows(); ++r)
        out << QStringLiteral("%1:%2|%3").arg(t.line(r)).arg(text(t.at(r, 0)), text(t.at(r, 1)));
    return out.join(u';');
}

// A feed of three zones in a line, trip T1 over S1 S2 S3, with the fare rules given.
Files zoneFeed(const QByteArray &attributes, const QByteArray &rules)
{
    // Line gives the tables that are not replaced here. S2 has no zone of its own but a parent P2
    // in Z2, so its zone fares have to be found through the parent. R2 goes from S1 straight to
    // S3, which lets a test tell a fare by route from a fare by zones.
    Files f = testfeeds::Line(3);
    f[QStringLiteral("stops.txt")] = "stop_id,stop_name,zone_id,parent_station\n"
                                     "S1,一丁目,Z1,\nS2,二丁目,,P2\nP2,二丁目,Z2,\nS3,三丁目,Z3,\n";
    f[QStringLiteral("routes.txt")] = "route_id,route_short_name\nR1,1\nR2,2\n";
    f[QStringLiteral("trips.txt")] = "route_id,trip_id\nR1,T1\nR2,T2\n";
    f[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S2,2\nT1,S3,3\nT2,S1,1\nT2,S3,2\n";
    f[QStringLiteral("fare_attributes.txt")] = attributes;
    f[QStringLiteral("fare_rules.txt")] = rules;
    return f;
}

// Everything the feed reader made of a feed's calls (each trip's calls, its headsigns and
// the patterns), or the refusal's text.
QString callsRead(const Files &files, qint64 pieceBytes)
{
    // The result must not depend on the piece size, so what a wrong cut could disturb goes into
    // the compared text: times, headsigns, the order of calls, and the stops and trips of the
    // patterns.
    LoadLimits limits;
    limits.pieceBytes = pieceBytes;
    const auto r = LoadFeed(FeedFiles(files.begin(), files.end()), {}, limits);
    if (const auto *e = std::get_if<Error>(&r))
        return e->text();
    const Feed &feed = std::get<Feed>(r);
    QStringList out;
    for (size_t t = 0; t < feed.tripIds.size(); ++t) {
        // A headsign is held as an index into feed.headsigns and not as text. Arrival and
        // departure are in seconds, with -1 where the feed gives none.
        for (const StopTime &c : feed.stopTimes(int(t)))
            out << QStringLiteral("%1 %2 %3 [%4]")
                       .arg(text(feed.tripIds[t]))
                       .arg(c.arrival)
                       .arg(c.departure)
                       .arg(feed.headsigns[c.headsign]);
    }
    for (const Pattern &p : feed.patterns) {
        QStringList stops, trips;
        for (int s : p.stops)
            stops << text(feed.stops[size_t(s)].id);
        for (int t : p.trips)
            trips << text(feed.tripIds[size_t(t)]);
        out << p.id + u' ' + stops.join(u'-') + u' ' + trips.join(u',');
    }
    return out.join(u'\n');
}

} // namespace

// QTest runs the slots in the order declared here and calls a slot X once for each row that X_data
// adds. The cases make their own feeds and temporary folders, so a single test or row can be run
// by name.
class tst_Gtfs : public QObject
{
    Q_OBJECT
private slots:
    void csv_data();
    void csv();
    void csvRefused_data();
    void csvRefused();
    void folderAndZipAlike();
    void zipTopLevelOnly();
    void sourceRefused_data();
    void sourceRefused();
    void specialFiles_data();
    void specialFiles();
    void textBudget_data();
    void textBudget();
    void cancelled();
    void zipLayout_data();
    void zipLayout();
    void quoted_data();
    void quoted();
    void feedRefused_data();
    void feedRefused();
    void patterns();
    void stopTimes();
    void stopTimesInPieces_data();
    void stopTimesInPieces();
    void fares_data();
    void fares();
    void translations_data();
    void translations();
    void stopTickets();
    void stageTickets();
    void stageTicketsAutomatically();
    void icFares();
    void announcementsAndNames();
    void unencodableName();
    void longNamesMakeShortMessages();
    void announcementsReadBack_data();
    void announcementsReadBack();
    void buildRefused_data();
    void buildRefused();
    void missingFareWritten();
    void unrideablePairsNeedNoFare();
    void writeRoute();
    void writeRouteFailure();
};

void tst_Gtfs::csv_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain lf") << QByteArray("a,b\n1,2\n3,4\n") << QStringLiteral("2:1|2;3:3|4");
    QTest::newRow("crlf, no last line end")
        << QByteArray("a,b\r\n1,2\r\n3,4") << QStringLiteral("2:1|2;3:3|4");
    // The literal is split because a hex escape takes in all the hex digits that follow it: with
    // the letter a directly behind BF, both would be read as one escape.
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF"
                                       "a,b\n1,2\n")
                         << QStringLiteral("2:1|2");
    QTest::newRow("columns in any order, unknown ones")
        << QByteArray("x,b,y,a\n9,2,8,1\n") << QStringLiteral("2:1|2");
    QTest::newRow("optional column absent") << QByteArray("a\n1\n") << QStringLiteral("2:1|");
    // Blanks and tabs are taken off around a field, also outside its quotes, while the space
    // within x y stays.
    QTest::newRow("blanks around fields and names")
        << QByteArray(" a , b \n 1 ,\t2\t\n  \"x y\"  , z\n") << QStringLiteral("2:1|2;3:x y|z");
    QTest::newRow("quoted comma, quote, line end")
        << QByteArray("a,b\n\"1,\"\"2\"\"\",\"p\r\nq\"\n3,4\n")
        << QStringLiteral("2:1,\"2\"|p\r\nq;4:3|4");
    QTest::newRow("blank lines skipped, counted")
        << QByteArray("a,b\n\n1,2\r\n\r\n3,4\n\n") << QStringLiteral("3:1|2;5:3|4");
    // Rows of nothing but commas and blanks are dropped, however many fields they have, yet still
    // count as lines: 2, 4 and 5 go, 3 and 6 stay. A row with one value is kept, its other field
    // empty.
    QTest::newRow("rows of empty fields skipped")
        << QByteArray("a,b\n,\n1,2\n , \n,,,\n3,\n") << QStringLiteral("3:1|2;6:3|");
    // A row that is too short gives empty text for what is missing, and one that is too long loses
    // what goes beyond the header.
    QTest::newRow("short and long rows")
        << QByteArray("a,b\n1\n2,3,4\n") << QStringLiteral("2:1|;3:2|3");
    QTest::newRow("a field longer than the reader holds at first")
        << "a,b\n\"" + QByteArray(3 << 20, 'x') + "\",2\n"
        << QStringLiteral("2:%1|2").arg(QString(3 << 20, u'x'));
    QTest::newRow("CR alone") << QByteArray("a,b\r1,2\r\r3,4") << QStringLiteral("2:1|2;4:3|4");
    QTest::newRow("quoted CR LF and doubled quotes")
        << QByteArray("a,b\r\n\"x\"\"\r\ny\",\"\"\"\"\r\n5,6\r\n")
        << QStringLiteral("2:x\"\r\ny|\";4:5|6");
    QTest::newRow("utf-8 kept") << QByteArray("a,b\n本町,\"駅前\"\n")
                                << QStringLiteral("2:本町|駅前");
}

void tst_Gtfs::csv()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    static constexpr Column cols[] = {{"a", true}, {"b", false}};
    auto r = ParseCsv(bytes, QStringLiteral("t.txt"), cols);
    // QVERIFY2 can work out its message on success as well, so the message must not call
    // std::get<Error> on a table: that would throw.
    QVERIFY2(std::holds_alternative<Table>(r),
             qPrintable(std::get_if<Error>(&r) ? std::get<Error>(r).text() : QString()));
    QCOMPARE(rows(std::get<Table>(r)), expected);
    // ParseCsv and the reader that pulls its text must agree on rows and line numbers, so one
    // expected text serves for both.
    for (qint64 piece : {1, 2, 3, 7}) {
        if (bytes.size() < 4096) // a byte at a time over megabytes would only take long
            QCOMPARE(readInPieces(bytes, piece, cols), expected);
    }
    // This size suits the 3 MiB field too, which arrives in about 48 pieces, while the short texts
    // come in one.
    QCOMPARE(readInPieces(bytes, 1 << 16, cols), expected);
}

void tst_Gtfs::csvRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("column");
    QTest::newRow("required column missing")
        << QByteArray("b,c\n1,2\n") << 1 << QStringLiteral("a");
    QTest::newRow("empty file") << QByteArray() << 1 << QStringLiteral("a");
    QTest::newRow("column name in other case")
        << QByteArray("A,b\n1,2\n") << 1 << QStringLiteral("a");
    // The line is the one with the open quote, not the one where the text runs out. Errors of form
    // like this name no column.
    QTest::newRow("quote never closed") << QByteArray("a,b\n1,2\n3,\"4\n5,6\n") << 3 << QString();
    QTest::newRow("quote inside a bare field")
        << QByteArray("a,b\n1,2\n3,4\"5\n") << 3 << QString();
    QTest::newRow("text after a closing quote") << QByteArray("a,b\n\"1\"x,2\n") << 2 << QString();
}

void tst_Gtfs::csvRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, column);
    static constexpr Column cols[] = {{"a", true}, {"b", false}};
    auto r = ParseCsv(bytes, QStringLiteral("t.txt"), cols);
    const Error *e = std::get_if<Error>(&r);
    QVERIFY(e);
    QCOMPARE(e->file, QStringLiteral("t.txt"));
    QCOMPARE(e->line, qsizetype(line));
    QCOMPARE(e->column, column);
    // The readable text has to lead with file and line as well; it is not enough that the fields
    // hold them.
    QVERIFY(e->text().startsWith(QStringLiteral("t.txt: %1 行目").arg(line)));
    // There are no large texts in this table, so single-byte pieces can be tried for every row.
    // Refusals must give the same line wherever the text is cut.
    for (qint64 piece : {1, 2, 3, 7})
        QCOMPARE(readInPieces(bytes, piece, cols), QStringLiteral("error %1").arg(line));
}

void tst_Gtfs::folderAndZipAlike()
{
    Files files = testfeeds::Line(5);
    // Upper-case names are found too, as on the platform feeds are often made on.
    files[QStringLiteral("Stops.TXT")] = files[QStringLiteral("stops.txt")];
    // The map tells letter cases apart, so the copy above and this removal together make a rename.
    // Without the removal the feed would hold two stops tables.
    files.erase(QStringLiteral("stops.txt"));
    QTemporaryDir dir;
    QVERIFY(testfeeds::WriteFolder(dir.filePath(QStringLiteral("feed")), files));
    QVERIFY(testfeeds::WriteZip(dir.filePath(QStringLiteral("feed.zip")), files));
    BuiltRoute routes[2];
    // Round 0 loads the folder and round 1 the archive. Comparing the built routes afterwards
    // covers stops, calls, fares and readings at once, as records and announcements are made from
    // them.
    for (int i = 0; i < 2; ++i) {
        auto r = LoadFeed(dir.filePath(i ? QStringLiteral("feed.zip") : QStringLiteral("feed")));
        QVERIFY2(
            std::holds_alternative<Feed>(r),
            qPrintable(std::holds_alternative<Error>(r) ? std::get<Error>(r).text() : QString()));
        const Feed &feed = std::get<Feed>(r);
        QCOMPARE(feed.patterns.size(), size_t(1));
        QCOMPARE(feed.patterns[0].id, QStringLiteral("R1:1"));
        routes[i] = build(feed, QStringLiteral("R1:1"));
    }
    QCOMPARE(routes[0].records, routes[1].records);
    QCOMPARE(routes[0].announcements, routes[1].announcements);
    QCOMPARE(routes[0].records.size(), size_t(5));
}

void tst_Gtfs::zipTopLevelOnly()
{
    Files files = testfeeds::Line(3);
    files[QStringLiteral("sub/stops.txt")] = files[QStringLiteral("stops.txt")];
    files.erase(QStringLiteral("stops.txt"));
    // ReadZipFiles takes just the names it is given. With the other tables at the top level,
    // sub/stops.txt is not taken for the feed's stops table, and the loader then refuses the feed
    // for lack of one. An archive with its whole feed in one folder is another case, tried in
    // zipLayout.
    auto r = ReadZipFiles(testfeeds::ZipBytes(files), QStringLiteral("mem.zip"), FeedFileNames());
    QVERIFY(std::holds_alternative<FeedFiles>(r));
    const FeedFiles &ff = std::get<FeedFiles>(r);
    QVERIFY(!ff.count(QStringLiteral("stops.txt")));
    QVERIFY(ff.count(QStringLiteral("trips.txt")));
    QVERIFY(!ff.count(QStringLiteral("agency.txt"))); // not asked for
    const Error e = refusal(Files(ff.begin(), ff.end()));
    QCOMPARE(e.file, QStringLiteral("stops.txt"));
}

void tst_Gtfs::sourceRefused_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the path does not exist
    QTest::newRow("no such path") << QByteArray();
    QTest::newRow("not a zip") << QByteArray("stop_id,stop_name\n");
    QByteArray zip = testfeeds::ZipBytes(testfeeds::Line(3));
    // A zip archive has its directory at the end, so the first half starts like an archive and
    // still cannot be opened as one.
    QTest::newRow("truncated zip") << zip.left(zip.size() / 2);
}

void tst_Gtfs::sourceRefused()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feed.zip"));
    if (!bytes.isEmpty()) {
        // f is closed at the end of this block, which puts its bytes on disk before LoadFeed opens
        // the path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto r = LoadFeed(path);
    QVERIFY(std::holds_alternative<Error>(r));
    // The message leads with the path as given and not with the name of a table, because the
    // source as a whole could not be read.
    QVERIFY(std::get<Error>(r).text().startsWith(path));
}

void tst_Gtfs::specialFiles_data()
{
    QTest::addColumn<QString>("kind"); // fifo, zero (a link to /dev/zero), folder
    QTest::addColumn<bool>("asFeed");  // the feed's path itself, else its stops.txt
    QTest::newRow("fifo as stops.txt") << QStringLiteral("fifo") << false;
    QTest::newRow("zero as stops.txt") << QStringLiteral("zero") << false;
    QTest::newRow("folder as stops.txt") << QStringLiteral("folder") << false;
    // A folder has no row as the feed itself, since a folder is a valid source there.
    QTest::newRow("fifo as the feed") << QStringLiteral("fifo") << true;
    QTest::newRow("zero as the feed") << QStringLiteral("zero") << true;
}

void tst_Gtfs::specialFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, asFeed);
    QTemporaryDir dir;
    Files files = testfeeds::Line(3);
    // The name must be free for the special file, or mkfifo and symlink fail because something is
    // already there. The feed folder is made in both cases, but with asFeed the path loaded is
    // feed.zip beside it.
    files.erase(QStringLiteral("stops.txt"));
    const QString feed = dir.filePath(QStringLiteral("feed"));
    QVERIFY(testfeeds::WriteFolder(feed, files));
    const QString special =
        asFeed ? dir.filePath(QStringLiteral("feed.zip")) : feed + QStringLiteral("/stops.txt");
    const QByteArray name = QFile::encodeName(special);
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (kind == u"zero")
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    else
        QVERIFY(QDir().mkpath(special));
    // Refused at once: neither waiting for a writer nor reading a device without end.
    const auto r = LoadFeed(asFeed ? special : feed);
    // What is refused decides the name in the error: the full path for the feed itself, the bare
    // table name for a table in the folder.
    const Error *e = std::get_if<Error>(&r);
    QVERIFY(e);
    QCOMPARE(e->file, asFeed ? special : QStringLiteral("stops.txt"));
    QVERIFY2(e->message.contains(kind == u"folder"
                                     ? QStringLiteral("フォルダー")
                                     : QStringLiteral("通常のファイルではありません")),
             qPrintable(e->text()));
}

void tst_Gtfs::textBudget_data()
{
    QTest::addColumn<bool>("zip");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<int>("rulesPadding");    // MiB of blank lines in fare_rules
    QTest::addColumn<QString>("refusedFile"); // empty: read
    // The tables of Line(3) hold well under 2 KiB but for 8 MiB of blank lines in stop_times.
    const QString times = QStringLiteral("stop_times.txt");
    const QString rules = QStringLiteral("fare_rules.txt");
    // Budgets are in MiB. 8 MiB of calls break a budget of 1 and fit one of 9. With 2 MiB of rules
    // added the sum is a little over 10, so 9 fails and 11 holds.
    QTest::newRow("folder, over") << false << qint64(1) << 0 << times;
    QTest::newRow("zip, over") << true << qint64(1) << 0 << times;
    QTest::newRow("zip, within") << true << qint64(9) << 0 << QString();
    // Each table alone within the budget, together over it: the fare rules, read after the
    // calls, are the ones refused, whether or not they were read beside them.
    QTest::newRow("folder, fare rules go over") << false << qint64(9) << 2 << rules;
    QTest::newRow("zip, fare rules go over") << true << qint64(9) << 2 << rules;
    QTest::newRow("folder, with fare rules within") << false << qint64(11) << 2 << QString();
}

void tst_Gtfs::textBudget()
{
    QFETCH(bool, zip);
    QFETCH(qint64, budget);
    QFETCH(int, rulesPadding);
    QFETCH(QString, refusedFile);
    Files files = testfeeds::Line(3);
    // Blank lines add text to be counted without adding calls or rules. They also compress to very
    // little, so the zip rows show that the budget is for the unpacked text and not for the size
    // of the archive.
    files[QStringLiteral("stop_times.txt")] += QByteArray(8 << 20, '\n');
    files[QStringLiteral("fare_rules.txt")] += QByteArray(rulesPadding << 20, '\n');
    QTemporaryDir dir;
    const QString path = dir.filePath(zip ? QStringLiteral("feed.zip") : QStringLiteral("feed"));
    QVERIFY(zip ? testfeeds::WriteZip(path, files) : testfeeds::WriteFolder(path, files));
    LoadLimits limits;
    limits.maxTextBytes = budget << 20;
    const auto r = LoadFeed(path, {}, limits);
    if (refusedFile.isEmpty()) {
        QVERIFY(std::holds_alternative<Feed>(r));
        return;
    }
    const Error *e = std::get_if<Error>(&r);
    QVERIFY(e);
    QCOMPARE(e->file, refusedFile);
    // The message has to give the limit that was set, in MiB.
    QVERIFY2(e->message.contains(QStringLiteral("%1 MiB").arg(budget)), qPrintable(e->text()));
}

void tst_Gtfs::cancelled()
{
    const Files files = testfeeds::Line(3);
    int asked = 0;
    LoadLimits limits;
    // The loader may go on after its first question and is stopped at its second. asked must then
    // be exactly 2: a loader that asked again after the stop would raise it, and one that asked
    // just once would not have been cancelled.
    limits.cancelled = [&asked] { return ++asked > 1; };
    const auto r = LoadFeed(FeedFiles(files.begin(), files.end()), {}, limits);
    const Error *e = std::get_if<Error>(&r);
    QVERIFY(e);
    QCOMPARE(e->kind, Error::Kind::Cancelled);
    QCOMPARE(asked, 2);
}

void tst_Gtfs::zipLayout_data()
{
    QTest::addColumn<QStringList>("prefixes"); // where the tables go, one copy each
    QTest::addColumn<QString>("error");        // empty: read; else what the refusal names
    QTest::addColumn<bool>("warned");
    QTest::newRow("top level") << QStringList{QString()} << QString() << false;
    // One folder around the whole feed is accepted. Two such folders are refused, as either could
    // be the feed, and so is a folder within a folder; the refusal names a folder that was found.
    QTest::newRow("one folder, as a zipped folder")
        << QStringList{QStringLiteral("feed/")} << QString() << false;
    QTest::newRow("two folders") << QStringList{QStringLiteral("a/"), QStringLiteral("b/")}
                                 << QStringLiteral("a/") << false;
    QTest::newRow("two levels down")
        << QStringList{QStringLiteral("x/feed/")} << QStringLiteral("x/feed/") << false;
    // upper and twice are not folders but orders to zipLayout, which adds one more stops table to
    // the normal top level set. Names that differ in letter case are read with a warning, while an
    // exact double is refused.
    QTest::newRow("a name in two letter cases")
        << QStringList{QString(), QStringLiteral("upper")} << QString() << true;
    QTest::newRow("a name twice exactly")
        << QStringList{QString(), QStringLiteral("twice")} << QStringLiteral("stops.txt") << false;
}

void tst_Gtfs::zipLayout()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QString, error);
    QFETCH(bool, warned);
    const Files line = testfeeds::Line(3);
    Files files;
    for (const QString &prefix : prefixes) {
        if (prefix == u"upper") // a broken copy that must not be read
            files[QStringLiteral("STOPS.TXT")] = "nonsense\n";
        else if (prefix == u"twice") // renamed to stops.txt in the archive's bytes below
            files[QStringLiteral("stopX.txt")] = line.at(QStringLiteral("stops.txt"));
        else
            for (const auto &[name, bytes] : line)
                files[prefix + name] = bytes;
    }
    QByteArray zip = testfeeds::ZipBytes(files);
    // The map cannot hold one name twice, so the second table goes in as stopX.txt and is renamed
    // in the finished archive. Both names have 9 characters, so no offset moves, and the
    // replacement reaches the entry's own header as well as the directory at the end. Rows without
    // a stopX.txt stay unchanged.
    zip.replace("stopX.txt", "stops.txt");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feed.zip"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(zip);
    }
    const auto loaded = LoadFeed(path);
    if (error.isEmpty()) {
        const Feed *feed = std::get_if<Feed>(&loaded);
        QVERIFY2(feed, qPrintable(feed ? QString() : std::get<Error>(loaded).text()));
        QCOMPARE(feed->patterns.size(), size_t(1));
        // Checked in both directions: a warning where one is due, and none for a plain layout.
        QCOMPARE(feed->warnings.isEmpty(), !warned);
        return;
    }
    const Error *e = std::get_if<Error>(&loaded);
    QVERIFY(e);
    QCOMPARE(e->file, path);
    QVERIFY2(e->message.contains(error), qPrintable(e->text()));
}

void tst_Gtfs::quoted_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short") << QByteArray("本町") << QStringLiteral("本町");
    QTest::newRow("40 characters") << QString(40, u'あ').toUtf8() << QString(40, u'あ');
    // Exactly 40 characters stay whole. From 41 on, 40 are kept and the ellipsis follows, so a cut
    // text is 41 characters long.
    QTest::newRow("41 characters") << QString(41, u'あ').toUtf8() << QString(40, u'あ') + u'…';
    QTest::newRow("10 MB") << QByteArray(10 << 20, 'x') << QString(40, u'x') + u'…';
    // CR and LF turn into a space each, hence the two spaces between a and b.
    QTest::newRow("line ends and tabs") << QByteArray("a\r\nb\tc") << QStringLiteral("a  b c");
    // The first character takes two UTF-16 units, so 41 characters are 42 units here. The cut must
    // count characters: 40 of them, which are 41 units, and then the ellipsis. Counting units
    // would lose one x.
    QTest::newRow("characters beyond the BMP")
        << QString(41, u'x').replace(0, 1, QStringLiteral("𠮷")).toUtf8()
        << QString(40, u'x').replace(0, 1, QStringLiteral("𠮷")) + u'…';
}

void tst_Gtfs::quoted()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(Quoted(std::string_view(value.constData(), size_t(value.size()))), expected);
    // As an error shows it: an unknown stop of that id.
    Files files = testfeeds::Line(3);
    // replace changes value itself, so the direct comparison has to come first. The field is
    // quoted because a value may hold line ends, and inside quotes a quote must be doubled.
    files[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,\"" + value.replace('"', "\"\"") + "\",2\n";
    const Error e = refusal(files);
    QCOMPARE(e.column, QStringLiteral("stop_id"));
    // The sentence around the quoted id has a fixed length, so the message must stay short even
    // for the 10 MB value.
    QVERIFY2(e.message.size() < 120, qPrintable(e.message.left(200)));
}

void tst_Gtfs::feedRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes"); // empty: the file is left out
    QTest::addColumn<QString>("errorFile");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("column");
    const QString st = QStringLiteral("stop_times.txt");
    const QString fa = QStringLiteral("fare_attributes.txt");
    for (const char *name : {"stops.txt", "routes.txt", "trips.txt", "stop_times.txt"})
        QTest::addRow("%s missing", name) << QString::fromLatin1(name) << QByteArray()
                                          << QString::fromLatin1(name) << 0 << QString();
    QTest::newRow("stop_sequence column missing") << st << QByteArray("trip_id,stop_id\nT1,S1\n")
                                                  << st << 1 << QStringLiteral("stop_sequence");
    QTest::newRow("stop_name column missing")
        << QStringLiteral("stops.txt") << QByteArray("stop_id\nS1\n") << QStringLiteral("stops.txt")
        << 1 << QStringLiteral("stop_name");
    QTest::newRow("unknown stop") << st
                                  << QByteArray("trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S9,2\n")
                                  << st << 3 << QStringLiteral("stop_id");
    QTest::newRow("unknown trip") << st
                                  << QByteArray(
                                         "trip_id,stop_id,stop_sequence\nT1,S1,1\n\"T9\",S2,2\n")
                                  << st << 3 << QStringLiteral("trip_id");
    QTest::newRow("sequence not a number")
        << st << QByteArray("trip_id,stop_id,stop_sequence\nT1,S1,x\n") << st << 2
        << QStringLiteral("stop_sequence");
    QTest::newRow("unknown route of a trip")
        << QStringLiteral("trips.txt") << QByteArray("route_id,trip_id\nR1,T1\nR7,T2\n")
        << QStringLiteral("trips.txt") << 3 << QStringLiteral("route_id");
    QTest::newRow("price with yen fraction")
        << fa << QByteArray("fare_id,price\nF1,110.5\n") << fa << 2 << QStringLiteral("price");
    QTest::newRow("price negative")
        << fa << QByteArray("fare_id,price\nF1,-110\n") << fa << 2 << QStringLiteral("price");
    QTest::newRow("price empty") << fa << QByteArray("fare_id,price\nF1,110\nF2,\n") << fa << 3
                                 << QStringLiteral("price");
    QTest::newRow("price not a number") << fa << QByteArray("fare_id,price\n\"F1\",\"百円\"\n")
                                        << fa << 2 << QStringLiteral("price");
    // Twenty nines are more than 64 bits can hold. The price must be refused and not wrapped round
    // to some other number.
    QTest::newRow("price too large for any number")
        << fa << QByteArray("fare_id,price\nF1,99999999999999999999\n") << fa << 2
        << QStringLiteral("price");
    QTest::newRow("ic price not whole")
        << fa << QByteArray("fare_id,price,ic_price\nF1,110,108.3\n") << fa << 2
        << QStringLiteral("ic_price");
    // -2 is refused, whereas -1 is accepted as meaning no IC price, as icFares shows.
    QTest::newRow("ic price -2") << fa << QByteArray("fare_id,price,ic_price\nF1,110,-2\n") << fa
                                 << 2 << QStringLiteral("ic_price");
    const QByteArray timed = "trip_id,stop_id,stop_sequence,arrival_time,departure_time,"
                             "pickup_type,drop_off_type,shape_dist_traveled\nT1,S1,1,,,,,\n";
    const struct
    {
        const char *tag, *row, *column;
    } badCalls[] = {
        {"time without seconds", "T1,S2,2,7:05,,,,", "arrival_time"},
        {"time with minute 60", "T1,S2,2,07:60:00,,,,", "arrival_time"},
        {"time with second 60", "T1,S2,2,7:05:60,,,,", "arrival_time"},
        {"time with a colon for an hour digit", "T1,S2,2,,7::05:00,,,", "departure_time"},
        {"time of three hour digits", "T1,S2,2,,100:00:00,,,", "departure_time"},
        {"time with a sign", "T1,S2,2,,-7:05:00,,,", "departure_time"},
        {"time of letters", "T1,S2,2,\"朝\",,,,", "arrival_time"},
        {"pickup type 4", "T1,S2,2,,,4,,", "pickup_type"},
        {"drop-off type not a number", "T1,S2,2,,,,x,", "drop_off_type"},
        {"distance negative", "T1,S2,2,,,,,-1", "shape_dist_traveled"},
        {"distance not a number", "T1,S2,2,,,,,1km", "shape_dist_traveled"},
    };
    for (const auto &c : badCalls)
        QTest::newRow(c.tag) << st << timed + c.row + "\n"
                             << st << 3 << QString::fromLatin1(c.column);
    QTest::newRow("line ends of CR alone")
        << QStringLiteral("trips.txt") << QByteArray("route_id,trip_id\rR1,T1\rR7,T2\r")
        << QStringLiteral("trips.txt") << 3 << QStringLiteral("route_id");
    QTest::newRow("CR alone inside a quoted field")
        << fa << QByteArray("fare_id,price\r\"F\r1\",110\rF2,1x\r") << fa << 4
        << QStringLiteral("price");
    // The byte 0x96 cannot start a character in UTF-8. The text itself is at fault and not one
    // column's value, so the column stays empty.
    QTest::newRow("Shift_JIS, not UTF-8")
        << QStringLiteral("stops.txt")
        << QByteArray("stop_id,stop_name,zone_id\nS1,\x96\x7b\x92\xac,Z1\n")
        << QStringLiteral("stops.txt") << 2 << QString();
    // Far into a table, past its first pieces of plain ASCII, and after a row of good UTF-8.
    QByteArray manyStops = "stop_id,stop_name,zone_id\n";
    for (int i = 0; i < 20000; ++i)
        manyStops += "X" + QByteArray::number(i) + ",x,Z1\n";
    QTest::newRow("Shift_JIS after many ASCII rows")
        << QStringLiteral("stops.txt") << manyStops + "S1,\x96\x7b\x92\xac,Z1\n"
        << QStringLiteral("stops.txt") << 20002 << QString();
    QTest::newRow("Shift_JIS after a row of UTF-8")
        << QStringLiteral("stops.txt")
        << manyStops + "S0,\xe5\xb8\x82,Z1\nY1,y,Z1\nS1,\x96\x7b,Z1\n"
        << QStringLiteral("stops.txt") << 20004 << QString();
    QTest::newRow("line counted over a quoted line end")
        << fa << QByteArray("fare_id,price\n\"F\n1\",110\nF2,1x\n") << fa << 4
        << QStringLiteral("price");
}

void tst_Gtfs::feedRefused()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errorFile);
    QFETCH(int, line);
    QFETCH(QString, column);
    Files files = testfeeds::Line(3);
    // Empty bytes in a table row stand for a file that is not there, not for a file without
    // content.
    if (bytes.isEmpty())
        files.erase(file);
    else
        files[file] = bytes;
    const Error e = refusal(files);
    QCOMPARE(e.file, errorFile);
    QCOMPARE(e.line, qsizetype(line));
    QCOMPARE(e.column, column);
    QVERIFY(!e.message.isEmpty());
}

void tst_Gtfs::patterns()
{
    Files f = testfeeds::Line(3);
    f[QStringLiteral("routes.txt")] =
        "route_id,route_short_name,route_long_name\nR1,1,\nR2,2,二番線\n";
    // T3 has direction 1 and T2 has 0, yet both end up in R1:2 with direction 0: trips are grouped
    // by their stops and not by direction, and the pattern shows the direction of its first trip.
    f[QStringLiteral("trips.txt")] =
        "route_id,trip_id,direction_id\n"
        "R2,U1,0\nR1,T1,0\nR1,T2,0\nR1,T3,1\nR1,T4,0\nR1,T5,1\nR1,T6,0\n";
    // Sequences out of order and with gaps; T2 and T3 share a list, as do T1 and T4.
    f[QStringLiteral("stop_times.txt")] = "trip_id,stop_id,stop_sequence\n"
                                          "T1,S3,30\nT1,S1,5\nT1,S2,7\n"
                                          "T2,S1,1\nT2,S2,2\n"
                                          "T3,S2,1\nT3,S1,0\n"
                                          "T4,S1,1\nT4,S2,2\nT4,S3,3\n"
                                          "T5,S3,1\nT5,S2,2\nT5,S1,3\n"
                                          "U1,S2,1\nU1,S3,2\n";
    const Feed feed = load(f);
    QStringList got;
    for (const Pattern &p : feed.patterns) {
        QStringList stops, trips;
        for (int s : p.stops)
            stops << QString::fromStdString(feed.stops[size_t(s)].id);
        for (int t : p.trips)
            trips << QString::fromStdString(feed.tripIds[size_t(t)]);
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(p.id, p.directionId, stops.join(u'-'), trips.join(u','));
    }
    // R1 first (routes.txt order); two patterns of two trips each, the one whose first trip
    // comes first in trips.txt first; T6 has no stop times and no pattern.
    QCOMPARE(
        got,
        QStringList({QStringLiteral("R1:1 0 S1-S2-S3 T1,T4"), QStringLiteral("R1:2 0 S1-S2 T2,T3"),
                     QStringLiteral("R1:3 1 S3-S2-S1 T5"), QStringLiteral("R2:1 0 S2-S3 U1")}));
    QCOMPARE(feed.findPatternOfTrip(QStringLiteral("T3"))->id, QStringLiteral("R1:2"));
    // A trip without calls and an unknown trip both give null, so a caller has to check before
    // using the pattern.
    QCOMPARE(feed.findPatternOfTrip(QStringLiteral("T6")), nullptr);
    QCOMPARE(feed.findPatternOfTrip(QStringLiteral("nope")), nullptr);
    // R1 has an empty long name and falls back to its short one. R2 has both and shows the long
    // one.
    QCOMPARE(feed.routes[0].displayName(), QStringLiteral("1"));
    QCOMPARE(feed.routes[1].displayName(), QStringLiteral("二番線"));
}

void tst_Gtfs::stopTimes()
{
    Files f = testfeeds::Line(3);
    // T3 gets no rows in stop_times, to show that such a trip is accepted, has an empty list of
    // calls and joins no pattern.
    f[QStringLiteral("trips.txt")] = "route_id,trip_id\nR1,T1\nR1,T2\nR1,T3\n";
    // Rows out of order; T2 shares T1's stops, so the pattern's boarding and alighting are
    // allowed where either trip allows them.
    f[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence,arrival_time,departure_time,pickup_type,drop_off_type,"
        "shape_dist_traveled,stop_headsign\n"
        "T1,S3,3,25:10:00,,1,0,1200.5,\n"
        "T1,S1,1,,7:05:09,0,1,0,駅前\n"
        "T1,S2,2, 07:30:00 ,07:31:00,1,1,,駅前\n"
        "T2,S1,1,08:00:00,08:00:00,0,1,,\"市役所\"\n"
        "T2,S2,2,08:10:00,08:10:00,1,1,,\n"
        "T2,S3,3,08:20:00,08:20:00,1,,,\n";
    const Feed feed = load(f);
    // Index 0 stands for no headsign. Other texts are held once: 駅前 has index 1 for two calls of
    // T1, and 市役所, quoted in the table, has index 2.
    QCOMPARE(feed.headsigns,
             std::vector<QString>({QString(), QStringLiteral("駅前"), QStringLiteral("市役所")}));
    const auto t1 = feed.stopTimes(0);
    QCOMPARE(t1.size(), size_t(3));
    // -1 marks an empty time. Arrival and departure do not fill in for each other: S1 has just a
    // departure and S3 just an arrival.
    QCOMPARE(t1[0].arrival, -1);
    QCOMPARE(t1[0].departure, 7 * 3600 + 5 * 60 + 9);
    QCOMPARE(t1[1].arrival, 7 * 3600 + 30 * 60);
    QCOMPARE(t1[1].departure, 7 * 3600 + 31 * 60);
    // Hours may go past 24 for a trip that runs beyond midnight: 25:10:00 is 25 × 3600 + 10 × 60 =
    // 90600.
    QCOMPARE(t1[2].arrival, 90600);
    QCOMPARE(t1[2].departure, -1);
    QCOMPARE(int(t1[0].pickupType), 0);
    QCOMPARE(int(t1[0].dropOffType), 1);
    QCOMPARE(int(t1[2].pickupType), 1);
    QCOMPARE(t1[0].shapeDist, 0.0f);
    // A blank distance is NaN, which keeps it apart from the real 0 given at S1. NaN does not
    // equal itself, hence isnan.
    QVERIFY(std::isnan(t1[1].shapeDist));
    QCOMPARE(t1[2].shapeDist, 1200.5f);
    QCOMPARE(t1[0].headsign, 1u);
    QCOMPARE(t1[1].headsign, 1u);
    QCOMPARE(t1[2].headsign, 0u);
    QCOMPARE(feed.stopTimes(1)[0].headsign, 2u);
    QCOMPARE(feed.stopTimes(2).size(), size_t(0)); // T3 has no calls
    // Index 3 is one past the last of the three trips, and the result is an empty list just as for
    // T3.
    QCOMPARE(feed.stopTimes(3).size(), size_t(0));
    QCOMPARE(feed.patterns.size(), size_t(1));
    const Pattern &p = feed.patterns[0];
    // S1 can be boarded as both trips have pickup type 0 there. At S3 T1 has drop-off type 0 and
    // T2 a blank, which also means allowed. At S2 both trips forbid boarding and alighting.
    QCOMPARE(p.boarding, std::vector<bool>({true, false, false}));
    QCOMPARE(p.alighting, std::vector<bool>({false, false, true}));
}

void tst_Gtfs::stopTimesInPieces_data()
{
    QTest::addColumn<QByteArray>("stopTimes");
    QTest::addColumn<QString>("expected"); // a part of what is read, in one go and in pieces

    // Eight trips over S1..S6, the calls of T5 after T7's and T3's by falling sequence, so
    // runs of a trip and the order of trips carry over from piece to piece.
    const auto table = [](const char *end, const std::function<QByteArray(int, int)> &sign,
                          const std::function<QByteArray(int, int)> &stop = {}) {
        // Trip n calls at stop k at 0n:0k:00, so expected times can be worked out: T3 at S1 is 3 ×
        // 3600 + 60 = 10860. There is no departure column, hence -1 for the departures. end closes
        // the header and each row, so one function makes the tables for several kinds of line end.
        QByteArray t = QByteArray("trip_id,stop_id,stop_sequence,arrival_time,stop_headsign") + end;
        for (int trip : {1, 2, 3, 4, 6, 7, 5, 8}) {
            for (int k = 1; k <= 6; ++k) {
                const int at = trip == 3 ? 7 - k : k;
                const QByteArray n = QByteArray::number(trip), a = QByteArray::number(at);
                t += "T" + n + "," + (stop ? stop(trip, at) : "S" + a) + "," + a + ",0" + n + ":0" +
                     a + ":00," + sign(trip, at) + end;
            }
        }
        return t;
    };
    const auto plain = [](int trip, int k) {
        return trip % 2 ? "行き先" + QByteArray::number(k) : QByteArray();
    };
    // Line ends of every kind and doubled quotes inside quoted fields.
    const auto broken = [](int trip, int k) {
        // The sign holds an LF and a CR LF, so a row covers 3 lines. The line numbers expected for
        // these tables count on that.
        return "\"行き\n先\"\"" + QByteArray::number(trip) + "\r\n" + QByteArray::number(k) + "\"";
    };
    QTest::newRow("LF") << table("\n", plain) << QStringLiteral("T3 10860 -1 [行き先1]");
    // The double line end puts a blank line after each row. T3's calls still have to sort into the
    // same stop order as the others, or it would get a pattern of its own.
    QTest::newRow("CR LF, blank lines")
        << table("\r\n\r\n", plain)
        << QStringLiteral("R1:1 S1-S2-S3-S4-S5-S6 T1,T2,T3,T4,T5,T6,T7,T8");
    QTest::newRow("CR alone") << table("\r", plain) << QStringLiteral("T8 28860 -1 []");
    QTest::newRow("BOM") << "\xEF\xBB\xBF" + table("\r\n", plain)
                         << QStringLiteral("T5 18060 -1 [行き先1]");
    QTest::newRow("quoted line ends")
        << table("\n", broken) << QStringLiteral("T2 7260 -1 [行き\n先\"2\r\n1]");
    // Replacing nine x by eight and a line end keeps the sign at 400 bytes. That is more than 300,
    // the largest piece tried, so the quoted field has to be put together from at least two
    // pieces.
    QTest::newRow("a field longer than pieces") << table("\n", [](int trip, int k) {
        return trip == 4 ? "\"" + QByteArray(400, 'x').replace("xxxxxxxxx", "xxxx\nxxxx") + "\""
                         : QByteArray::number(k);
    }) << QStringLiteral("T4 14460 -1 [xxxx\nxxxx");
    QTest::newRow("unknown stop, late")
        << table("\n", plain,
                 [](int trip, int k) {
                     return trip == 8 && k == 5 ? "S99" : "S" + QByteArray::number(k);
                 })
        << QStringLiteral(
               "stop_times.txt: 48 行目: stop_id 列: 停留所「S99」が stops.txt にありません。");
    QTest::newRow("bad time past quoted line ends")
        << table("\n", broken).replace("T7,S2,2,07:02:00", "T7,S2,2,7:2")
        << QStringLiteral("stop_times.txt: 95 行目: arrival_time 列");
    QTest::newRow("quote inside a field")
        << table("\r\n", plain).replace("T6,S3", "T6,S\"3")
        << QStringLiteral("stop_times.txt: 28 行目: 引用符が欄の途中にあります。");
    QTest::newRow("quote never closed")
        << table("\n", broken) + "T8,S6,7,,\"行き先\n\n"
        << QStringLiteral("stop_times.txt: 146 行目: 引用符が閉じられていません。");
}

void tst_Gtfs::stopTimesInPieces()
{
    QFETCH(QByteArray, stopTimes);
    QFETCH(QString, expected);
    Files f = testfeeds::Line(6);
    f[QStringLiteral("trips.txt")] = "route_id,trip_id\nR1,T1\nR1,T2\nR1,T3\nR1,T4\nR1,T5\nR1,T6\n"
                                     "R1,T7\nR1,T8\n";
    f[QStringLiteral("stop_times.txt")] = stopTimes;
    // This first reading is what the others are held to. Part of it is checked against known text,
    // or a fault common to all piece sizes would go unseen. Refusals are compared as text too,
    // with their line numbers.
    const QString whole = callsRead(f, 0);
    QVERIFY2(whole.contains(expected), qPrintable(whole));
    // Pieces of a line or less, a few lines and many: cut at every kind of place.
    for (qint64 piece : {1, 7, 40, 300})
        QCOMPARE(callsRead(f, piece), whole);
}

void tst_Gtfs::fares_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QString>("expected"); // fares S1→S2, S1→S3, S2→S3 on R1; S1→S3 on R2
    // Six different prices make it plain from the result which fare was chosen. F is the cheapest,
    // so it would show up if price alone decided.
    const QByteArray attrs = "fare_id,price\nA,100\nB,150\nC,180\nD,190\nE,170\nF,50\n";
    QTest::newRow("flat fare by route only")
        << attrs << QByteArray("fare_id,route_id\nB,R1\nA,R2\n")
        << QStringLiteral("150 150 150 100");
    // A rule that gives nothing but a fare fits any pair on either route.
    QTest::newRow("fare for everything")
        << attrs << QByteArray("fare_id\nC\n") << QStringLiteral("180 180 180 180");
    QTest::newRow("zones, the parent's for a pole")
        << attrs << QByteArray("fare_id,origin_id,destination_id\nA,Z1,Z2\nB,Z1,Z3\nC,Z2,Z3\n")
        << QStringLiteral("100 150 180 150");
    // On R1, S1 to S2 fits all five rules and takes D, which gives three fields. For S1 to S3, B
    // and A give one field each and the lower price, 100, wins. S2 to S3 takes B at 150 although F
    // costs 50, because F gives no field. On R2 just F and A fit, so it is A.
    QTest::newRow("more fields given wins over a lower price")
        << attrs
        << QByteArray("fare_id,route_id,origin_id,destination_id\n"
                      "F,,,\nB,R1,,\nC,,Z1,Z2\nD,R1,Z1,Z2\nA,,Z1,\n")
        << QStringLiteral("190 100 150 100");
    QTest::newRow("lowest price of equals")
        << attrs << QByteArray("fare_id,origin_id,destination_id\nC,Z1,Z3\nE,Z1,Z3\nD,Z1,Z3\n")
        << QStringLiteral("- 170 - 170");
    // If the rule with contains_id counted as one for everything, R2 would get F's 50 instead of
    // no fare. X has no price in the attributes, so A is what remains for R1.
    QTest::newRow("contains_id and unknown fare_id ignored")
        << attrs << QByteArray("fare_id,contains_id,route_id\nF,Z1,\nX,,R1\nA,,R1\n")
        << QStringLiteral("100 100 100 -");
    QTest::newRow("destination only") << attrs << QByteArray("fare_id,destination_id\nA,Z3\nB,Z2\n")
                                      << QStringLiteral("150 100 100 100");
    // The feed is still accepted without its fare tables; it just has no fare for any pair.
    QTest::newRow("no fare files") << QByteArray() << QByteArray() << QStringLiteral("- - - -");
}

void tst_Gtfs::fares()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QByteArray, rules);
    QFETCH(QString, expected);
    Files files = zoneFeed(attributes, rules);
    // An empty table is not the same as an absent one: CSV text without a header is refused as
    // soon as a required column is looked for. So both tables are taken out of the map.
    if (attributes.isEmpty()) {
        files.erase(QStringLiteral("fare_attributes.txt"));
        files.erase(QStringLiteral("fare_rules.txt"));
    }
    const Feed feed = load(files);
    const int s1 = stopIndex(feed, "S1"), s2 = stopIndex(feed, "S2"), s3 = stopIndex(feed, "S3");
    // Routes and stops go in by index, 0 being R1 and 1 being R2 as in routes.txt. The return
    // value tells whether there is a fare at all, so f is read only when it is true.
    const auto fare = [&](int route, int a, int b) {
        Fare f;
        return feed.fare(route, a, b, &f) ? QString::number(f.cash) : QStringLiteral("-");
    };
    QCOMPARE(QStringList({fare(0, s1, s2), fare(0, s1, s3), fare(0, s2, s3), fare(1, s1, s3)})
                 .join(u' '),
             expected);
}

void tst_Gtfs::translations_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // reading/en/zh/ko of S1, S2, S3
    // The older form finds a stop by its text. zh-Hant fills the Chinese name when there is no
    // other, and fr has no field to go to. The katakana reading is kept as it is at this stage; it
    // is BuildRoute that gives hiragana.
    QTest::newRow("older form, by text")
        << QByteArray("trans_id,lang,translation\n一丁目,ja-Hrkt,いっちょうめ\n一丁目,en,1-chome\n"
                      "二丁目,ja-Hrkt,ニチョウメ\n三丁目,zh-Hant,三丁目站\n三丁目,fr,x\n")
        << QStringLiteral("いっちょうめ/1-chome//;ニチョウメ///;//三丁目站/");
    // Language codes match in any letter case, as EN shows. S2 gets its reading through its
    // parent's id and its Korean name through the text 二丁目. S3 has two Chinese names and shows the
    // zh-CN one. The rows for stop_desc and for routes are passed over although their record_id is
    // S3.
    QTest::newRow("current form, by id and by value, the parent's for a pole")
        << QByteArray("table_name,field_name,language,translation,record_id,record_sub_id,"
                      "field_value\n"
                      "stops,stop_name,ja-Hrkt,いっちょうめ,S1,,\n"
                      "stops,stop_name,EN,First,S1,,\n"
                      "stops,stop_name,ja-Hrkt,にちょうめ,P2,,\n"
                      "stops,stop_name,ko,이초메,,,二丁目\n"
                      "stops,stop_name,zh-Hant,三丁目站,S3,,\n"
                      "stops,stop_name,zh-CN,三丁目车站,S3,,\n"
                      "stops,stop_desc,ja-Hrkt,ちがう,S3,,\n"
                      "routes,route_long_name,ja-Hrkt,ちがう,S3,,\n")
        << QStringLiteral("いっちょうめ/First//;にちょうめ///이초메;//三丁目车站/");
    // There is no record_id column at all here, so the row can match by its value alone.
    QTest::newRow("columns in another order")
        << QByteArray("language,translation,table_name,field_value,field_name\n"
                      "ja-Hrkt,さんちょうめ,stops,三丁目,stop_name\n")
        << QStringLiteral("///;///;さんちょうめ///");
}

void tst_Gtfs::translations()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    Files files = zoneFeed("fare_id,price\nA,100\n", "fare_id\nA\n");
    files[QStringLiteral("translations.txt")] = bytes;
    const Feed feed = load(files);
    QStringList got;
    for (const char *id : {"S1", "S2", "S3"}) {
        const StopNames n = feed.names(stopIndex(feed, id));
        got << QStringList({n.reading, n.en, n.zh, n.ko}).join(u'/');
    }
    QCOMPARE(got.join(u';'), expected);
}

void tst_Gtfs::stopTickets()
{
    const Feed feed = load(testfeeds::Line(5));
    const BuiltRoute r = build(feed, QStringLiteral("R1:1"));
    QCOMPARE(r.records.size(), size_t(5));
    QCOMPARE(r.ticketCount, 5);
    QVERIFY(!r.staged);
    // Value i - 1 of a stop's record is the fare from the stop that issued ticket i. For the fifth
    // stop, t = 4, ticket 1 gives 100 + 10 × 4 = 140 and ticket 4 gives 110. Ticket 5 is issued
    // there, so from it on the values are 0.
    for (int t = 0; t < 5; ++t) {
        const StopRecord &rec = r.records[size_t(t)];
        QCOMPARE(rec.name, QStringLiteral("停留所%1").arg(t + 1));
        QCOMPARE(rec.ticketNumber, qint16(t + 1));
        for (int i = 1; i <= 150; ++i) {
            const int expected = i <= t ? 100 + 10 * (t + 1 - i) : 0;
            QCOMPARE(int(rec.values[size_t(i - 1)]), expected);
        }
    }
    QCOMPARE(r.minFare, 110);
    QCOMPARE(r.maxFare, 140);
    // RecordFare takes the boarding stop first, both counted from 1. Stops 1 and 4 are three
    // apart, which makes 130; the other way round there is no fare and it gives 0.
    QCOMPARE(RecordFare(r, 1, 4), 130);
    QCOMPARE(RecordFare(r, 4, 1), 0);
}

void tst_Gtfs::stageTickets()
{
    // Zones: S1 S2 in A, S3 in B, S4 S5 in C; the fare depends on the zones only, but S2 to
    // S3 is cheaper than S1 to S3 (a section fare), so S2 is a stage of its own.
    Files f = testfeeds::Line(6);
    f[QStringLiteral("stops.txt")] = "stop_id,stop_name,zone_id\n"
                                     "S1,a,A\nS2,b,A2\nS3,c,B\nS4,d,C\nS5,e,C\nS6,f,C\n";
    f[QStringLiteral("fare_attributes.txt")] = "fare_id,price\nF1,100\nF2,150\nF3,200\nF4,120\n";
    // The first rule has no zones and gives 100 where nothing closer fits, as from S1 to S2. Where
    // a rule names both zones, that one wins.
    f[QStringLiteral("fare_rules.txt")] =
        "fare_id,origin_id,destination_id\n"
        "F1,,\nF2,A,B\nF3,A,C\nF4,A2,B\nF3,A2,C\nF1,B,C\nF4,C,C\n";
    const Feed feed = load(f);
    // Built with default options first: six stops are few enough for a ticket each, so stages have
    // to be asked for.
    const BuiltRoute stops = build(feed, QStringLiteral("R1:1"));
    QCOMPARE(stops.ticketCount, 6);
    BuildOptions o;
    o.tickets = Tickets::Stage;
    const BuiltRoute r = build(feed, QStringLiteral("R1:1"), o);
    QVERIFY(r.staged);
    // S1 | S2 | S3 | S4 S5 S6: S3 pays 100 into C, S4 120 within it; S5 has the same fares
    // as S4 to every later stop, and S6 has none after it.
    QList<int> tickets;
    for (const StopRecord &rec : r.records)
        tickets << rec.ticketNumber;
    QCOMPARE(tickets, QList<int>({1, 2, 3, 4, 4, 4}));
    QCOMPARE(r.ticketCount, 4);
    // Data value i of each stop: the fare from the stop that issued ticket i.
    QCOMPARE(int(r.records[2].values[0]), 150); // S1 → S3
    QCOMPARE(int(r.records[2].values[1]), 120); // S2 → S3
    QCOMPARE(int(r.records[5].values[0]), 200); // S1 → S6
    QCOMPARE(int(r.records[5].values[3]), 120); // S4 → S6
    QCOMPARE(int(r.records[5].values[2]), 100); // S3 → S6
    QCOMPARE(int(r.records[3].values[3]), 0);   // ticket 4 is issued at S4 itself
    // No fifth ticket is issued on this route, so its value stays 0.
    QCOMPARE(int(r.records[5].values[4]), 0);
}

void tst_Gtfs::stageTicketsAutomatically()
{
    // 100 stops in 25 zones of four: 25 stages, with a notice.
    Files f = testfeeds::Line(100);
    QByteArray stops = "stop_id,stop_name,zone_id\n";
    QByteArray times = "trip_id,stop_id,stop_sequence\n";
    for (int i = 1; i <= 100; ++i) {
        // (i + 3) / 4 puts stops 1 to 4 in zone 1, 5 to 8 in zone 2 and 97 to 100 in zone 25.
        stops += "S" + QByteArray::number(i) + ",停留所" + QByteArray::number(i) + ",Z" +
                 QByteArray::number((i + 3) / 4) + "\n";
        times += "T1,S" + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
    }
    f[QStringLiteral("stops.txt")] = stops;
    f[QStringLiteral("stop_times.txt")] = times;
    // Within a zone 100, less than to the next zone, so no zone joins the one before.
    f[QStringLiteral("fare_attributes.txt")] += "F0,100\n";
    QByteArray rules = "fare_id,origin_id,destination_id\n";
    for (int a = 1; a <= 25; ++a) {
        rules += "F0,Z" + QByteArray::number(a) + ",Z" + QByteArray::number(a) + "\n";
        for (int b = a + 1; b <= 25; ++b)
            rules += "F" + QByteArray::number(b - a) + ",Z" + QByteArray::number(a) + ",Z" +
                     QByteArray::number(b) + "\n";
    }
    f[QStringLiteral("fare_rules.txt")] = rules;
    const Feed feed = load(f);
    // No ticket option is given. 100 stops need more than the 72 tickets there is room for, so the
    // build goes over to stages by itself.
    const BuiltRoute r = build(feed, QStringLiteral("R1:1"));
    QVERIFY(r.staged);
    QCOMPARE(r.ticketCount, 25);
    QCOMPARE(r.records.size(), size_t(100));
    QCOMPARE(r.records[99].ticketNumber, qint16(25));
    QCOMPARE(r.records[4].ticketNumber, qint16(2));
    // Zones 1 and 25 are 24 apart, which makes 340. Value 24 belongs to ticket 25, issued at S97,
    // and so holds the fare within the last zone.
    QCOMPARE(int(r.records[99].values[0]), 100 + 10 * 24);
    QCOMPARE(int(r.records[99].values[24]), 100);
    QCOMPARE(int(r.records[3].values[0]), 100);
    QVERIFY(r.warnings.join(u'\n').contains(QStringLiteral("72")));
    // The panel shows a section's fares from the ticket its stop issues.
    for (int section = 1; section <= 100; ++section)
        QCOMPARE(fare::FirstFareCell(r.records, qint16(section)),
                 int(r.records[size_t(section - 1)].ticketNumber));
    // A ticket per stop keeps the section's number.
    const BuiltRoute perStop = build(load(testfeeds::Line(30)), QStringLiteral("R1:1"));
    QVERIFY(!perStop.staged);
    for (int section = 1; section <= 30; ++section)
        QCOMPARE(fare::FirstFareCell(perStop.records, qint16(section)), section);
}

void tst_Gtfs::icFares()
{
    // A has an IC price, B a blank and C -1. Blank and -1 both mean that the fare has no IC price.
    Files f = zoneFeed("fare_id,price,ic_price\nA,210,206\nB,250,\nC,300,-1\n",
                       "fare_id,origin_id,destination_id\nA,Z1,Z2\nB,Z1,Z3\nC,Z2,Z3\n");
    const Feed feed = load(f);
    // The flag belongs to the pattern and depends on the pairs it serves, so one feed can give
    // both answers.
    QVERIFY(feed.findPattern(QStringLiteral("R1:1"))->hasIcFares);
    QVERIFY(!feed.findPattern(QStringLiteral("R2:1"))->hasIcFares); // S1 → S3 only: B
    const BuiltRoute r = build(feed, QStringLiteral("R1:1"));
    QVERIFY(r.hasIcFares);
    QCOMPARE(int(r.records[1].values[0]), 210);
    // IC fares sit 72 values after the cash fares: value 0 is the cash fare for ticket 1 and value
    // 72 its IC fare. A pair without an IC price holds 0 there and not its cash fare.
    QCOMPARE(int(r.records[1].values[72]), 206);
    QCOMPARE(int(r.records[2].values[72]), 0);
    QCOMPARE(int(r.records[2].values[73]), 0);
    QVERIFY(r.summary().contains(QStringLiteral("IC")));
    const BuiltRoute r2 = build(feed, QStringLiteral("R2:1"));
    QVERIFY(!r2.hasIcFares);
    // On a route without IC fares everything from value 72 up must stay 0.
    for (const StopRecord &rec : r2.records)
        for (int i = 72; i < 150; ++i)
            QCOMPARE(int(rec.values[size_t(i)]), 0);

    Files plain = zoneFeed("fare_id,price\nA,210\n", "fare_id\nA\n");
    QVERIFY(!load(plain).patterns[0].hasIcFares);
}

void tst_Gtfs::announcementsAndNames()
{
    Files f = testfeeds::Line(4);
    f[QStringLiteral("stops.txt")] =
        "stop_id,stop_name,zone_id\nS1,本町,Z1\nS2,\"市役所前, 北\",Z2\nS3,駅,Z3\nS4,終点前,Z4\n";
    f[QStringLiteral("translations.txt")] = "trans_id,lang,translation\n"
                                            "本町,ja-Hrkt,ほんまち\n"
                                            "\"市役所前, 北\",ja-Hrkt,シヤクショマエ、キタ\n"
                                            "\"市役所前, 北\",en,\"City Hall, North\"\n"
                                            "終点前,ja-Hrkt,しゅうてんまえ\n"
                                            "駅,ja-Hrkt,ヶエキヴ\n";
    const BuiltRoute r = build(load(f), QStringLiteral("R1:1"));
    // The first stop gets no line, the other three get two each, and the last one gets a closing
    // line as well, 7 in total. A field that holds a comma is quoted. Katakana readings turn into
    // hiragana, except that ヶ and ヴ keep their form. The comparison is on code page 932 bytes, the
    // form in which announcements are held.
    const QByteArray expected = codec::toCp932(QStringLiteral(
        "\"次は、｜市役所前, 北《しやくしょまえ、きた》です。\",1,1\r\n"
        "\"まもなく、｜市役所前, 北《しやくしょまえ、きた》です。\",0,0\r\n"
        "次は、｜駅《ヶえきヴ》です。,1,1\r\n"
        "まもなく、｜駅《ヶえきヴ》です。,0,0\r\n"
        "次は、終点、｜終点前《しゅうてんまえ》です。,1,1\r\n"
        "まもなく、終点、｜終点前《しゅうてんまえ》です。,0,0\r\n"
        "終点、｜終点前《しゅうてんまえ》です。ご乗車ありがとうございました。,0,1\r\n"));
    QCOMPARE(r.announcements, expected);
    // S1 has a reading too but is not announced, so it is left out of both numbers in 3/3.
    QCOMPARE(r.readingsUsed, 3);
    QCOMPARE(r.names.size(), size_t(4));
    // The names take in the first stop as well, although it has no announcement. Languages without
    // a translation stay empty.
    QCOMPARE(r.names[0], (fare::routenames::Entry{
                             QStringLiteral("本町"), QStringLiteral("ほんまち"), {}, {}, {}}));
    QCOMPARE(r.names[1], (fare::routenames::Entry{QStringLiteral("市役所前, 北"),
                                                  QStringLiteral("しやくしょまえ、きた"),
                                                  QStringLiteral("City Hall, North"),
                                                  {},
                                                  {}}));
    QCOMPARE(r.names[2].reading, QStringLiteral("ヶえきヴ"));
    QCOMPARE(r.names[3].en, QString());
    QVERIFY(r.warnings.isEmpty());
    QVERIFY(r.summary().contains(QStringLiteral("読み 3/3")));
}

void tst_Gtfs::unencodableName()
{
    Files f = testfeeds::Line(2);
    f[QStringLiteral("stops.txt")] = "stop_id,stop_name,zone_id\nS1,\xF0\xA0\xAE\xB7野家前,Z1\n"
                                     "S2,髙島町,Z2\n";
    const BuiltRoute r = build(load(f), QStringLiteral("R1:1"));
    // The first character does not exist in code page 932, so 〓 stands in for it. The names get
    // the same stored text as the records, which keeps the two files in step.
    QCOMPARE(r.records[0].name, QStringLiteral("〓野家前"));
    QCOMPARE(r.records[1].name, QStringLiteral("髙島町")); // in code page 932's extensions
    // Exactly one warning: S1 is named in it together with the mark, and the 髙 of S2 raises none.
    QCOMPARE(r.warnings.size(), 1);
    QVERIFY(r.warnings[0].contains(QStringLiteral("S1")));
    QVERIFY(r.warnings[0].contains(QStringLiteral("〓")));
    QCOMPARE(r.names[0].name, QStringLiteral("〓野家前"));
}

void tst_Gtfs::longNamesMakeShortMessages()
{
    // Warnings and errors quote a name or reading up to 40 characters.
    Files f = testfeeds::Line(2);
    // Each repeat is one character, two UTF-16 units and four UTF-8 bytes, so name and reading are
    // 20000 bytes each.
    const QByteArray unencodable = QString(QStringLiteral("\U00020BB7")).repeated(5000).toUtf8();
    f[QStringLiteral("stops.txt")] =
        "stop_id,stop_name,zone_id\nS1," + unencodable + ",Z1\nS2,本町,Z2\n";
    f[QStringLiteral("translations.txt")] =
        "trans_id,lang,translation\n本町,ja-Hrkt," + unencodable + "\n";
    const BuiltRoute r = build(load(f), QStringLiteral("R1:1"));
    // One warning is for the name of S1 and the other for the reading of S2. The ellipsis shows
    // that the quoted text was cut and not left out.
    QCOMPARE(r.warnings.size(), 2);
    for (const QString &w : r.warnings)
        QVERIFY2(w.size() < 200 && w.contains(u'…'), qPrintable(w.left(300)));

    f[QStringLiteral("stops.txt")] =
        "stop_id,stop_name,zone_id\nS1," + QByteArray(70000, 'a') + ",Z1\nS2,本町,Z2\n";
    // A name of 70000 letters still loads; it is BuildRoute that refuses it. It is called directly
    // here, since build() would end the program on the refusal.
    const Feed feed = load(f);
    auto refused = BuildRoute(feed, feed.patterns[0], {});
    const Error *e = std::get_if<Error>(&refused);
    QVERIFY(e);
    QVERIFY2(e->message.size() < 200, qPrintable(e->message.left(300)));
}

void tst_Gtfs::announcementsReadBack_data()
{
    QTest::addColumn<QByteArray>("name");    // stop S2's, in stops.txt
    QTest::addColumn<QByteArray>("reading"); // its ja-Hrkt translation, as a CSV field
    QTest::addColumn<QString>("stored");     // the name the fare file holds
    QTest::addColumn<QString>("spoken");     // what the first entry says
    QTest::addColumn<QString>("warning");    // a part of a warning; empty: none
    // S3 has no translation in these tables, yet no warning is expected: a missing reading does
    // not raise one.
    QTest::newRow("plain") << QByteArray("中央") << QByteArray("ちゅうおう")
                           << QStringLiteral("中央") << QStringLiteral("次は、ちゅうおうです。")
                           << QString();
    // CR and LF turn into one space each. A line end left in the reading would break up the
    // announcement's line.
    QTest::newRow("a line break in the reading")
        << QByteArray("中央") << QByteArray("\"ちゅう\r\nおう\"") << QStringLiteral("中央")
        << QStringLiteral("次は、ちゅう  おうです。") << QString();
    // 《 and 》 enclose a reading in the announcement text, so a name that holds them could be taken
    // for a name with a reading. They are stored as 〈 and 〉, and a warning tells of the change.
    QTest::newRow("ruby marks in the name")
        << QByteArray("中央《ちゅうおう》") << QByteArray("ちゅうおう")
        << QStringLiteral("中央〈ちゅうおう〉") << QStringLiteral("次は、ちゅうおうです。")
        << QStringLiteral("〈〉|");
}

void tst_Gtfs::announcementsReadBack()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, reading);
    QFETCH(QString, stored);
    QFETCH(QString, spoken);
    QFETCH(QString, warning);
    Files f = testfeeds::Line(3);
    f[QStringLiteral("stops.txt")] =
        "stop_id,stop_name,zone_id\nS1,本町,Z1\nS2," + name + ",Z2\nS3,新町,Z3\n";
    // The older translations form finds the stop by its text, so name has to be the same bytes in
    // both tables. reading goes in as it is: a row that needs quotes around it brings its own.
    f[QStringLiteral("translations.txt")] =
        "trans_id,lang,translation\n" + name + ",ja-Hrkt," + reading + "\n";
    const BuiltRoute r = build(load(f), QStringLiteral("R1:1"));
    QCOMPARE(r.records[1].name, stored);

    // Read back as the program reads them: every line an entry, the names file whole.
    const auto tape = mdlM_Tape::ParseAnnouncementFile(r.announcements);
    // 0 means that no line was refused. The number of entries must also equal the number of line
    // ends, which it would not if a break had got into a field.
    QCOMPARE(tape.badLine, 0);
    QCOMPARE(qsizetype(tape.entries.size()), r.announcements.count('\n'));
    // The first entry is the one for S2, as the first stop is not announced. Spoken gives the
    // reading in place of the name it belongs to.
    QCOMPARE(codec::ruby::Spoken(tape.entries[0].AnnounceText), spoken);
    const auto names = fare::routenames::Parse(fare::routenames::Encode(r.names));
    QVERIFY(std::holds_alternative<std::vector<fare::routenames::Entry>>(names));
    QCOMPARE(std::get<std::vector<fare::routenames::Entry>>(names), r.names);
    QVERIFY(!r.names[1].reading.contains(u'\n'));

    QCOMPARE(r.warnings.isEmpty(), warning.isEmpty());
    if (!warning.isEmpty())
        QVERIFY2(r.warnings.join(u'\n').contains(warning), qPrintable(r.warnings.join(u'\n')));
}

void tst_Gtfs::buildRefused_data()
{
    QTest::addColumn<int>("stops");
    QTest::addColumn<QByteArray>("attributes"); // empty: Line's own
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("kind");
    QTest::newRow("more than 72 tickets even by stages")
        << 80 << QByteArray() << QStringLiteral("72") << int(Error::Kind::Other);
    QTest::newRow("more than 301 stops")
        << 302 << QByteArray() << QStringLiteral("301") << int(Error::Kind::Other);
    // A signed 16-bit value ends at 32767, so 32768 would come out negative if it were stored in
    // one.
    QTest::newRow("fare above 32767") << 3 << QByteArray("fare_id,price\nF1,32768\nF2,10\n")
                                      << QStringLiteral("32768") << int(Error::Kind::Other);
    QTest::newRow("ic fare above 32767")
        << 3 << QByteArray("fare_id,price,ic_price\nF1,100,40000\nF2,10,\n")
        << QStringLiteral("40000") << int(Error::Kind::Other);
    QTest::newRow("a single stop")
        << 1 << QByteArray() << QStringLiteral("2 つ以上") << int(Error::Kind::Other);
    // Without F2 the pairs two stops apart have no fare: S1 to S3 and S2 to S4. The message names
    // the first of them and gives the total, and the kind lets a caller tell this refusal from the
    // others.
    QTest::newRow("missing fares")
        << 4 << QByteArray("fare_id,price\nF1,110\nF3,130\n")
        << QStringLiteral(
               "停留所「停留所1」（stop_id S1）（1 番目）から停留所「停留所3」（stop_id S3）"
               "（3 番目）までの運賃がありません。運賃のない組は全部で 2 組です。")
        << int(Error::Kind::MissingFare);
}

void tst_Gtfs::buildRefused()
{
    QFETCH(int, stops);
    QFETCH(QByteArray, attributes);
    QFETCH(QString, needle);
    QFETCH(int, kind);
    Files f = testfeeds::Line(stops);
    if (stops > 72) {
        // Every stop's fares differ from its neighbour's: no two share a stage.
        QByteArray rules = "fare_id,origin_id\n";
        // Odd stops cost 120 by F2 and even ones 110 by F1, whatever the destination. Neighbours
        // thus never match, and 80 stops still need more than 72 stages.
        for (int i = 1; i <= stops; ++i)
            rules += "F" + QByteArray::number(i % 2 + 1) + ",Z" + QByteArray::number(i) + "\n";
        f[QStringLiteral("fare_rules.txt")] = rules;
    }
    if (!attributes.isEmpty())
        f[QStringLiteral("fare_attributes.txt")] = attributes;
    const Feed feed = load(f);
    auto r = BuildRoute(feed, feed.patterns[0], {});
    const Error *e = std::get_if<Error>(&r);
    QVERIFY(e);
    QVERIFY2(e->message.contains(needle), qPrintable(e->message));
    QCOMPARE(int(e->kind), kind);
}

void tst_Gtfs::missingFareWritten()
{
    Files f = testfeeds::Line(4);
    f[QStringLiteral("fare_attributes.txt")] = "fare_id,price\nF1,110\nF3,130\n";
    const Feed feed = load(f);
    BuildOptions o;
    // With a value given here, the gaps are filled with it and the build goes on; without one, a
    // feed with the same gaps is refused in buildRefused. -1 differs from any fare and from the 0
    // of unused values.
    o.missingFare = -1;
    const BuiltRoute r = build(feed, QStringLiteral("R1:1"), o);
    QCOMPARE(r.missingPairs, 2);
    QCOMPARE(int(r.records[2].values[0]), -1); // S1 → S3
    QCOMPARE(int(r.records[3].values[1]), -1); // S2 → S4
    QCOMPARE(int(r.records[3].values[0]), 130);
    QCOMPARE(int(r.records[1].values[0]), 110);
    QVERIFY(r.warnings.join(u'\n').contains(QStringLiteral("2 組")));
}

void tst_Gtfs::unrideablePairsNeedNoFare()
{
    // S2 only sets down and S3 only picks up: the two pairs without a fare (S1 → S3 and
    // S2 → S4) are ones nobody can ride, so the route builds without a missing fare.
    Files f = testfeeds::Line(4);
    f[QStringLiteral("fare_attributes.txt")] = "fare_id,price\nF1,110\nF3,130\n";
    // Type 1 means not allowed: no boarding at S2 and no alighting at S3. Blank fields mean
    // allowed.
    f[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence,pickup_type,drop_off_type\n"
        "T1,S1,10,,\nT1,S2,20,1,\nT1,S3,30,,1\nT1,S4,40,,\n";
    const Feed feed = load(f);
    const BuiltRoute r = build(feed, QStringLiteral("R1:1"));
    QCOMPARE(r.missingPairs, 0);
    // Pairs that nobody can ride hold 0 like the unused values, and they do not count as missing.
    QCOMPARE(int(r.records[2].values[0]), 0);   // S1 → S3: nobody alights at S3
    QCOMPARE(int(r.records[3].values[1]), 0);   // S2 → S4: nobody boards at S2
    QCOMPARE(int(r.records[3].values[0]), 130); // S1 → S4 as the feed gives it
    QCOMPARE(int(r.records[1].values[0]), 110);

    // A pair someone can ride still needs its fare.
    f[QStringLiteral("stop_times.txt")] =
        "trip_id,stop_id,stop_sequence,pickup_type,drop_off_type\n"
        "T1,S1,10,,\nT1,S2,20,1,\nT1,S3,30,,\nT1,S4,40,,\n";
    // Alighting at S3 is now allowed, so S1 to S3 can be ridden and lacks a fare, while S2 to S4
    // still cannot be ridden. One such pair is enough for a refusal.
    const Feed open = load(f);
    auto refused = BuildRoute(open, open.patterns[0], {});
    const Error *e = std::get_if<Error>(&refused);
    QVERIFY(e);
    QCOMPARE(int(e->kind), int(Error::Kind::MissingFare));
}

void tst_Gtfs::writeRoute()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("fare")));
    QDir().mkpath(dir.filePath(QStringLiteral("tape")));
    // An old announcement file under another letter case is the one replaced.
    QFile old(dir.filePath(QStringLiteral("tape/45TP.CSV")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old,0,0\r\n");
    // Closed first, so that the old text is on disk and the file is not held open while it is
    // replaced.
    old.close();
    const BuiltRoute r = build(load(testfeeds::Line(3)), QStringLiteral("R1:1"));
    // An empty text means success. The number 45 starts the file names: the fare file goes to the
    // first folder, announcements and names to the second.
    QCOMPARE(WriteRoute(r, dir.filePath(QStringLiteral("fare")),
                        dir.filePath(QStringLiteral("tape")), QStringLiteral("45")),
             QString());
    const auto read = DataIo::ReadFareFile(dir.filePath(QStringLiteral("fare/45.hy3")));
    QVERIFY(std::holds_alternative<std::vector<StopRecord>>(read));
    QCOMPARE(std::get<std::vector<StopRecord>>(read), r.records);
    QFile tape(dir.filePath(QStringLiteral("tape/45TP.CSV")));
    QVERIFY(tape.open(QIODevice::ReadOnly));
    QCOMPARE(tape.readAll(), r.announcements);
    // Where the file system tells letter cases apart, a new 45tp.csv beside the old file would
    // leave two announcement files for one route.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("tape/45tp.csv"))));
    const auto names = fare::routenames::Read(dir.filePath(QStringLiteral("tape/45names.csv")));
    QVERIFY(std::holds_alternative<std::vector<fare::routenames::Entry>>(names));
    QCOMPARE(std::get<std::vector<fare::routenames::Entry>>(names), r.names);
}

void tst_Gtfs::writeRouteFailure()
{
    QTemporaryDir dir;
    const BuiltRoute r = build(load(testfeeds::Line(3)), QStringLiteral("R1:1"));
    // The announcement folder does not exist: nothing at all is written.
    const QString error =
        WriteRoute(r, dir.path(), dir.filePath(QStringLiteral("none")), QStringLiteral("7"));
    QVERIFY(error.contains(QStringLiteral("7tp.csv")));
    // The fare file's own folder exists, so it could have been written. That it is not there shows
    // that the failure of one file holds the others back; otherwise a route could end up with new
    // fares and no announcements to go with them.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("7.hy3"))));
}

QTEST_GUILESS_MAIN(tst_Gtfs)
#include "tst_gtfs.moc"

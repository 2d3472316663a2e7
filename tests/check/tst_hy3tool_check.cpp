// hy3tool's check commands as a data maker runs them: the output's form, its order, the count
// on standard error and the exit status.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFeeds.h"
#include "common/ToolRun.h"
#include "fare/FareFile.h"

namespace {

using Run = testcommon::ToolRun;

// HY3TOOL_PATH has to be a string literal supplied by the build, because QStringLiteral cannot
// take a run-time value.
Run hy3tool(const QStringList &args)
{
    return testcommon::RunTool(QStringLiteral(HY3TOOL_PATH), args);
}

QString lastLine(const QString &text)
{
    // Trimming first drops the final newline, which would otherwise make the last piece empty.
    // Splitting empty text still gives one empty piece, so constLast() has something to return.
    return text.trimmed().split(u'\n').constLast();
}

// Columns 1..6 of each line (the message aside).
QStringList heads(const QString &out)
{
    QStringList lines;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        // A malformed line replaces the whole result, so the caller's comparison fails and shows
        // the offending line.
        if (f.size() != 7)
            return {QStringLiteral("not 7 fields: ") + line};
        // Empty columns stay visible as extra spaces: the four spaces in "duplicate-rule    F1"
        // are three empty columns, and a trailing space is an empty sixth one.
        lines << f.mid(0, 6).join(u' ');
    }
    return lines;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure. The file closes when f goes out of scope, so its bytes are
    // flushed before the tool is started on it.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_Hy3toolCheck : public QObject
{
    Q_OBJECT
private slots:
    void feed_data();
    void feed();
    void fareFile_data();
    void fareFile();
};

void tst_Hy3toolCheck::feed_data()
{
    QTest::addColumn<QByteArray>("rules"); // fare_rules.txt; empty: the clean line's
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("last"); // the last line on standard error

    QTest::newRow("clean") << QByteArray() << QStringList() << 0 << QStringList()
                           << QStringLiteral("0 errors, 0 warnings, 0 infos");
    // Z2 → Z4 lost, F2 used twice over, F3 by nothing: sorted by pattern, from, to.
    const QByteArray faulty = "fare_id,origin_id,destination_id\n"
                              "F1,Z1,Z2\nF2,Z1,Z3\nF1,Z2,Z3\nF2,Z1,Z4\nF1,Z3,Z4\nF1,Z3,Z4\n";
    // The duplicate is F1's Z3 to Z4 row, given twice. Findings about a fare as a whole have no
    // pattern, and an empty pattern sorts ahead of R1:1.
    const QStringList found = {"warning duplicate-rule    F1", "warning unused-fare    F3",
                               "error missing-fare R1:1 S2 S4 "};
    QTest::newRow("faults") << faulty << QStringList() << 1 << found
                            << QStringLiteral("1 errors, 2 warnings, 0 infos");
    // Naming a pattern does not hide the fare-wide warnings, so the result equals that of the row
    // above.
    QTest::newRow("one pattern named")
        << faulty << QStringList({QStringLiteral("--pattern"), QStringLiteral("R1:1")}) << 1
        << found << QStringLiteral("1 errors, 2 warnings, 0 infos");
    // Status 2 means the check could not be done, as against 1 for errors found; standard output
    // then stays empty.
    QTest::newRow("no such pattern")
        << QByteArray() << QStringList({QStringLiteral("--pattern"), QStringLiteral("R1:9")}) << 2
        << QStringList() << QStringLiteral("R1:9");
    // The quote before F1 is never closed, so the table cannot be split into records.
    QTest::newRow("unreadable feed") << QByteArray("fare_id,origin_id\n\"F1,Z1\n") << QStringList()
                                     << 2 << QStringList() << QStringLiteral("fare_rules.txt: ");
}

void tst_Hy3toolCheck::feed()
{
    QFETCH(QByteArray, rules);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(QString, last);
    QTemporaryDir dir;
    testfeeds::Files files = testfeeds::Line(4);
    if (!rules.isEmpty())
        files[QStringLiteral("fare_rules.txt")] = rules;
    const QString feed = dir.filePath(QStringLiteral("feed.zip"));
    QVERIFY(testfeeds::WriteZip(feed, files));
    const Run r =
        hy3tool(QStringList({QStringLiteral("gtfs"), QStringLiteral("check"), feed}) + extra);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(heads(r.out).join(u'\n'), lines.join(u'\n'));
    // A substring is enough here, since the status 2 rows give just the part of the message that
    // names the culprit.
    QVERIFY2(lastLine(r.err).contains(last), qPrintable(r.err));
}

void tst_Hy3toolCheck::fareFile_data()
{
    QTest::addColumn<bool>("planted");
    QTest::addColumn<bool>("names");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("clean") << false << false << 0 << QStringList();
    QTest::newRow("faults") << true << false << 1
                            << QStringList({"error missing-fare  1 3 v1",
                                            "warning fare-decreases  2 4 v2"});
    // An info alone leaves the exit status at 0.
    QTest::newRow("names") << false << true << 0 << QStringList({"info missing-reading  2  "});
}

void tst_Hy3toolCheck::fareFile()
{
    QFETCH(bool, planted);
    QFETCH(bool, names);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    std::vector<StopRecord> r(4);
    for (int b = 0; b < 4; ++b) {
        r[size_t(b)].name = QStringLiteral("停%1").arg(b + 1);
        r[size_t(b)].ticketNumber = qint16(b + 1);
        // Fares rise by 50 per stop ridden: the third stop (b = 2) gets 200 from ticket 1 and 150
        // from ticket 2. The first stop gets none.
        for (int t = 1; t <= b; ++t)
            r[size_t(b)].values[size_t(t - 1)] = qint16(100 + 50 * (b - t + 1));
    }
    if (planted) {
        // The zero removes the fare from 1 to 3. The 120 from 2 to 4 replaces 200 and falls below
        // the 150 from 2 to 3, so the longer ride costs less.
        r[2].values[0] = 0;
        r[3].values[1] = 120;
    }
    QTemporaryDir dir;
    const QString fare = dir.filePath(QStringLiteral("12.hy3"));
    QVERIFY(write(fare, DataIo::EncodeFareFile(r)));
    QStringList args = {QStringLiteral("check"), fare};
    if (names) {
        const QString path = dir.filePath(QStringLiteral("12names.csv"));
        // Only stop 2 lacks a reading. The en, zh and ko columns are empty throughout and are
        // expected to bring no finding.
        QVERIFY(
            write(path, "name,reading,en,zh,ko\n停1,てい,,,\n停2,,,,\n停3,てい,,,\n停4,てい,,,\n"));
        args << QStringLiteral("--names") << path;
    }
    const Run run = hy3tool(args);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(heads(run.out).join(u'\n'), lines.join(u'\n'));

    // This does not depend on the row: a fare file that does not exist gives status 2 and no
    // findings.
    const Run missing = hy3tool({QStringLiteral("check"), dir.filePath(QStringLiteral("9.hy3"))});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY(missing.out.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Hy3toolCheck)
#include "tst_hy3tool_check.moc"

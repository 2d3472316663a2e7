/*
 * Runs hy3tool as a separate process and judges it only by exit status, output, messages and the
 * files it leaves. Small builders make the same records twice, as CSV text and as binary written
 * field by field here, so the tool's two directions are held against independent expectations and
 * not just against each other. The refusal tests take a table of bad inputs, each with a fragment
 * the message has to contain. The tests share one temporary folder, and each writes the inputs it
 * needs there, apart from the sample route, which is read from the source tree.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "codec/Cp932.h"
#include "codec/LeIo.h"
#include "common/ToolRun.h"
#include "fare/FareFile.h"

namespace {

using Run = testcommon::ToolRun;

Run hy3tool(const QStringList &args)
{
    return testcommon::RunTool(QStringLiteral(HY3TOOL_PATH), args);
}

// Columns run from v1 to v150, one ahead of the zero-based index used by the builders below: the
// value at i = 5 belongs to v6.
QByteArray header()
{
    QByteArray h("name,ticket");
    for (int i = 1; i <= 150; ++i)
        h += ",v" + QByteArray::number(i);
    return h + '\n';
}

// A CSV line whose values are base, base + 1, ...
QByteArray line(const QByteArray &nameField, int ticket, int base)
{
    // The name goes in as given, so a caller whose name needs CSV quotes has to put them in, as
    // expectedCsv() does.
    QByteArray l = nameField + ',' + QByteArray::number(ticket);
    for (int i = 0; i < 150; ++i)
        l += ',' + QByteArray::number(base + i);
    return l + '\n';
}

// One record in short form: its 150 values are base to base + 149. For all of them to fit a
// qint16, base must lie between -32768 and 32618; beyond that fareFile() would wrap while line()
// would print the larger number.
struct Rec
{
    QString name;
    qint16 ticket;
    int base;
};

// The binary file for the same records, written field by field.
QByteArray fareFile(const std::vector<Rec> &records)
{
    // Layout: a 16-bit record count, then for each record a 16-bit name length in bytes (not
    // characters), the code page 932 name, the ticket and 150 values. A record therefore takes 304
    // bytes plus its name, which is what the byte positions in the tests are worked out from.
    codec::LeWriter out;
    out.writeI16(qint16(records.size()));
    for (const Rec &r : records) {
        const QByteArray name = codec::toCp932(r.name);
        out.writeU16(quint16(name.size()));
        out.writeBytes(name);
        out.writeI16(r.ticket);
        for (int i = 0; i < 150; ++i)
            out.writeI16(qint16(r.base + i));
    }
    return out.data();
}

// A file that can't be opened gives the same empty array as an empty one, so callers check the
// tool's exit code first or compare with contents that aren't empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // The file object closes on return, which flushes its buffer, so the tool started next sees
    // all the bytes.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Chosen for the edges: an empty name, characters that need CSV quotes, a line break in a name,
// spaces at either end, negative tickets, and values from -32768 up to 32617 + 149 = 32766. The
// refusal texts rely on there being 8 records.
const std::vector<Rec> kRecords = {
    {QStringLiteral("駅前"), 1, 0},
    {QString(), 0, -1},
    {QStringLiteral("本町,一丁目"), 2, 170},
    {QStringLiteral("say \"hi\""), 3, -32768},
    {QStringLiteral(" 先頭の空白"), 4, 32617},
    {QStringLiteral("末尾の全角空白　"), 5, 5},
    {QStringLiteral("改\n行"), 6, 6},
    {QStringLiteral("①㈱髙﨑ｴｷﾏｴ（北口）ー"), -1, 7},
};

QByteArray expectedCsv()
{
    // Quotes appear around a name with a comma, quote, line break or a space at its start or end,
    // the full-width space included; a quote inside is doubled. The empty name stays bare.
    return header() + line("駅前", 1, 0) + line("", 0, -1) + line("\"本町,一丁目\"", 2, 170) +
           line("\"say \"\"hi\"\"\"", 3, -32768) + line("\" 先頭の空白\"", 4, 32617) +
           line("\"末尾の全角空白　\"", 5, 5) + line("\"改\n行\"", 6, 6) +
           line("①㈱髙﨑ｴｷﾏｴ（北口）ー", -1, 7);
}

} // namespace

class tst_hy3tool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void roundTrip();
    void spreadsheetCsv();
    void dumpRefuses_data();
    void dumpRefuses();
    void buildRefuses_data();
    void buildRefuses();
    void sampleRouteIsCurrent();
    void dumpCountsUnreadBytes_data();
    void dumpCountsUnreadBytes();
    void commandLineRefused_data();
    void commandLineRefused();

private:
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Kept for the whole run and removed with the test object. File names are reused from row to
    // row, so a later row overwrites what an earlier one wrote.
    QTemporaryDir m_dir;
};

void tst_hy3tool::roundTrip()
{
    const QByteArray bytes = fareFile(kRecords);
    // The 14 extra bytes must be reported but not dumped, so the file built from the CSV below
    // equals the one without them.
    QVERIFY(writeAll(path("in.hy3"), bytes + "trailing bytes"));

    const Run dumped = hy3tool({"dump", path("in.hy3")});
    QCOMPARE(dumped.exitCode, 0);
    QCOMPARE(dumped.outBytes, expectedCsv());
    QVERIFY2(dumped.err.contains(QStringLiteral("14 バイト")), qPrintable(dumped.err));

    QVERIFY(writeAll(path("in.csv"), dumped.outBytes));
    const Run built = hy3tool({"build", path("in.csv"), "-o", path("out.hy3")});
    QCOMPARE(built.exitCode, 0);
    QVERIFY2(built.err.isEmpty(), qPrintable(built.err));
    QCOMPARE(readAll(path("out.hy3")), bytes);

    // A name only code page 932's duplicate form can hold does not come back the same.
    codec::LeWriter dup;
    dup.writeI16(2);
    dup.writeU16(1);
    dup.writeBytes("a");
    // 302 zero bytes are the ticket (2) and the 150 values (300). With the count (2), the name
    // length (2) and the name (1), the first record ends after 307 bytes, where the warning must
    // place the second.
    dup.writeBytes(QByteArray(302, '\0'));
    dup.writeU16(2);
    dup.writeBytes(QByteArray("\xed\x40", 2));
    dup.writeBytes(QByteArray(302, '\0'));
    QVERIFY(writeAll(path("dup.hy3"), dup.data()));
    const Run warned = hy3tool({"dump", path("dup.hy3")});
    QCOMPARE(warned.exitCode, 0);
    QVERIFY2(warned.err.contains(QStringLiteral("2 件目のデータ（307 バイト目から）")),
             qPrintable(warned.err));
}

void tst_hy3tool::spreadsheetCsv()
{
    QByteArray csv = "\xEF\xBB\xBF" + header() + line("駅前", 1, 0) + line("\"改\r\n行\"", 2, 3);
    // Every line end becomes CR LF, but the name already holds one, which turns into CR CR LF; the
    // next replacement brings that back to CR LF. The built name must keep its CR LF, while the
    // byte order mark must not reach the header.
    csv.replace("\n", "\r\n");
    csv.replace("\r\r\n", "\r\n");
    QVERIFY(writeAll(path("excel.csv"), csv));
    const Run built = hy3tool({"build", "-o", path("excel.hy3"), path("excel.csv")});
    QCOMPARE(built.exitCode, 0);
    QCOMPARE(readAll(path("excel.hy3")),
             fareFile({{QStringLiteral("駅前"), 1, 0}, {QStringLiteral("改\r\n行"), 2, 3}}));
}

void tst_hy3tool::dumpRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named");

    const QByteArray good = fareFile(kRecords);
    // The count is little-endian, so fe ff reads as -2. The length is given outright because the
    // 09 00 of a later row holds a zero byte.
    QTest::newRow("negative count")
        << QByteArray("\xfe\xff", 2) + good.mid(2) << QStringLiteral("-2");
    QTest::newRow("truncated record")
        << good.left(good.size() - 1) << QStringLiteral("8 件中 8 件目");
    QTest::newRow("count beyond records")
        << QByteArray("\x09\x00", 2) + good.mid(2) << QStringLiteral("9 件中 9 件目");
    std::vector<Rec> many(302, Rec{QStringLiteral("停"), 1, 0});
    QTest::newRow("302 records") << fareFile(many) << QStringLiteral("302 件");
}

void tst_hy3tool::dumpRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    QVERIFY(writeAll(path("bad.hy3"), bytes));
    const Run r = hy3tool({"dump", path("bad.hy3")});
    QVERIFY(r.exitCode > 0);
    // Even when the fault lies in the eighth record, none of the seven good ones before it may be
    // printed.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(named), qPrintable(r.err));
}

void tst_hy3tool::buildRefuses_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("named");

    const QByteArray ok = header() + line("駅前", 1, 0);
    QByteArray wide = line("x", 1, 0);
    // Goes in before the line break: 2 + 150 + 1 = 153 fields. The narrow line loses its last
    // value and has 151.
    wide.insert(wide.size() - 1, ",0");
    QByteArray narrow = line("x", 1, 0);
    narrow.chop(5); // ",149\n"
    narrow += '\n';
    QByteArray tooMany = header();
    for (int i = 0; i < 302; ++i)
        tooMany += line("停", i, 0);

    // 32619 + 149 = 32768, one more than a qint16 holds, so only the last value of the line is
    // wrong.
    QTest::newRow("value too large") << ok + line("x", 1, 32619) << QStringLiteral("3 行目");
    QTest::newRow("ticket too small") << ok + line("x", -32769, 0) << QStringLiteral("ticket");
    QTest::newRow("not a number") << ok + line("x", 1, 0).replace(",5,", ",5a,")
                                  << QStringLiteral("v6");
    QTest::newRow("decimal fraction")
        << ok + line("x", 1, 0).replace(",5,", ",5.0,") << QStringLiteral("3 行目");
    QTest::newRow("empty value") << ok + line("x", 1, 0).replace(",5,", ",,")
                                 << QStringLiteral("3 行目");
    QTest::newRow("too many fields") << ok + wide << QStringLiteral("153");
    QTest::newRow("too few fields") << ok + narrow << QStringLiteral("151");
    QTest::newRow("blank line inside") << ok + "\n" + line("x", 1, 0) << QStringLiteral("3 行目");
    // This character takes two UTF-16 units in a QString; the message has to name the whole code
    // point, not half of the pair.
    QTest::newRow("emoji in name") << ok + line("駅😀前", 1, 0) << QStringLiteral("U+1F600");
    QTest::newRow("hangul in name") << ok + line("역", 1, 0) << QStringLiteral("U+C5ED");
    QTest::newRow("wrong header") << QByteArray("name,ticket,v1\n") + line("x", 1, 0)
                                  << QStringLiteral("1 行目");
    QTest::newRow("unclosed quote") << ok + line("\"x", 1, 0) << QStringLiteral("3 行目");
    QTest::newRow("lines ended by CR alone")
        << QByteArray(ok + line("x", 1, 0)).replace('\n', '\r') << QStringLiteral("CR だけ");
    QTest::newRow("stray quote") << ok + line("x\"y", 1, 0) << QStringLiteral("3 行目");
    QTest::newRow("text after quote") << ok + line("\"x\"y", 1, 0) << QStringLiteral("3 行目");
    QTest::newRow("not UTF-8") << ok + line("\x89\x77", 1, 0) << QStringLiteral("3 行目");
    QTest::newRow("302 records") << tooMany << QStringLiteral("303 行目");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("1 行目");
}

void tst_hy3tool::buildRefuses()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, named);
    QVERIFY(writeAll(path("bad.csv"), csv));

    // Cleared first, so that a file left by an earlier row can't be taken for output of this one.
    QFile::remove(path("new.hy3"));
    const Run fresh = hy3tool({"build", path("bad.csv"), "-o", path("new.hy3")});
    QVERIFY(fresh.exitCode > 0);
    QVERIFY2(fresh.err.contains(named), qPrintable(fresh.err));
    QVERIFY(!QFile::exists(path("new.hy3")));

    // An existing output stays as it was.
    QVERIFY(writeAll(path("old.hy3"), "old contents"));
    QVERIFY(hy3tool({"build", path("bad.csv"), "-o", path("old.hy3")}).exitCode > 0);
    QCOMPARE(readAll(path("old.hy3")), QByteArray("old contents"));
}

void tst_hy3tool::sampleRouteIsCurrent()
{
    const QString csv = QStringLiteral(PERUMO_SOURCE_DIR "/samples/fare/1.csv");
    const QString hy3 = QStringLiteral(PERUMO_SOURCE_DIR "/samples/fare/1.hy3");
    const Run built = hy3tool({"build", csv, "-o", path("sample.hy3")});
    QCOMPARE(built.exitCode, 0);
    // Compared byte for byte in both directions, so a change to either sample file or to the
    // format needs the other file brought in line.
    QCOMPARE(readAll(path("sample.hy3")), readAll(hy3));
    const Run dumped = hy3tool({"dump", hy3});
    QCOMPARE(dumped.exitCode, 0);
    QCOMPARE(dumped.outBytes, readAll(csv));
}

void tst_hy3tool::dumpCountsUnreadBytes_data()
{
    QTest::addColumn<qint64>("after"); // bytes after the last record
    // The 14 bytes lie within reach of a plain read. In the next row the message must still give
    // the full number, which a count of the bytes actually read would miss: 301 records with names
    // of 65535 bytes come to 2 + 301 × 65839 = 19,817,541 bytes.
    QTest::newRow("a few") << qint64(14);
    // More than all records of the longest names could fill, so not all of it is read.
    QTest::newRow("beyond what is read") << qint64(30'000'000);
}

void tst_hy3tool::dumpCountsUnreadBytes()
{
    QFETCH(qint64, after);
    const QByteArray bytes = fareFile(kRecords);
    QVERIFY(writeAll(path("long.hy3"), bytes));
    {
        QFile f(path("long.hy3"));
        QVERIFY(f.resize(bytes.size() + after)); // zeros, without writing them
    }
    const Run dumped = hy3tool({"dump", path("long.hy3")});
    QCOMPARE(dumped.exitCode, 0);
    QCOMPARE(dumped.outBytes, expectedCsv());
    const QString says = QStringLiteral("最後のデータの後の %1 バイトは読み込みません").arg(after);
    QVERIFY2(dumped.err.contains(says), qPrintable(dumped.err));
}

// Needs no GUI application. The moc include belongs in this .cpp because the Q_OBJECT class is
// defined here; the methods after it only need their declarations in the class.
QTEST_GUILESS_MAIN(tst_hy3tool)
#include "tst_hy3tool.moc"

void tst_hy3tool::commandLineRefused_data()
{
    // Each is refused before any file is opened ("F" and "D" need not be there), with status 2.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    const QString usage = QStringLiteral("使い方: hy3tool dump FILE.hy3");
    // Complete but for --number, so a row that adds a good number and one fault is refused for
    // that fault alone. It already holds a --pattern, which makes the added --trip a conflict and
    // the added --pattern a repeat.
    const QStringList build = {"gtfs", "build", "F", "--pattern", "P", "-o", "D"};
    QTest::newRow("nothing") << QStringList() << usage;
    QTest::newRow("unknown command") << QStringList{"frob", "F"} << usage;
    QTest::newRow("dump two files") << QStringList{"dump", "F", "G"} << usage;
    // As many arguments as a correct build line, so a check of their number alone would let it
    // through.
    QTest::newRow("build without -o") << QStringList{"build", "F", "G", "H"} << usage;
    QTest::newRow("build without output") << QStringList{"build", "F", "-o"} << usage;
    QTest::newRow("list without feed") << QStringList{"gtfs", "list"} << usage;
    QTest::newRow("list two feeds") << QStringList{"gtfs", "list", "F", "G"} << usage;
    QTest::newRow("list with a build option")
        << QStringList{"gtfs", "list", "F", "--number", "1"} << usage;
    QTest::newRow("budget zero") << QStringList{"gtfs", "list", "F", "--max-text-bytes", "0"}
                                 << QStringLiteral("--max-text-bytes は 1 以上");
    QTest::newRow("budget before the command")
        << QStringList{"gtfs", "--max-text-bytes", "+5M", "list", "F"}
        << QStringLiteral("--max-text-bytes は 1 以上");
    QTest::newRow("budget without value") << QStringList{"gtfs", "list", "F", "--max-text-bytes"}
                                          << QStringLiteral("--max-text-bytes は 1 以上");
    QTest::newRow("number not a number")
        << build + QStringList{"--number", "x"} << QStringLiteral("--number は 0〜99999");
    QTest::newRow("number with plus")
        << build + QStringList{"--number", "+5"} << QStringLiteral("--number は 0〜99999");
    QTest::newRow("missing fare too low")
        << build + QStringList{"--number", "1", "--missing-fare", "-32769"}
        << QStringLiteral("--missing-fare は -32768〜32767");
    QTest::newRow("build without number") << build << usage;
    QTest::newRow("pattern and trip")
        << build + QStringList{"--number", "1", "--trip", "T"} << usage;
    QTest::newRow("pattern twice")
        << build + QStringList{"--number", "1", "--pattern", "Q"} << usage;
    QTest::newRow("tickets unknown")
        << build + QStringList{"--number", "1", "--tickets", "all"} << usage;
    QTest::newRow("unknown option") << build + QStringList{"--number", "1", "--frob", "x"} << usage;
    QTest::newRow("check two feeds") << QStringList{"gtfs", "check", "F", "G"} << usage;
    QTest::newRow("check pattern without value")
        << QStringList{"gtfs", "check", "F", "--pattern"} << usage;
    QTest::newRow("file check names twice")
        << QStringList{"check", "F", "--names", "A", "--names", "B"} << usage;
    QTest::newRow("file check without file") << QStringList{"check", "--names", "A"} << usage;
}

void tst_hy3tool::commandLineRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    const Run r = hy3tool(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
}

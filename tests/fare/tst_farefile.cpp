/*
 * Tests loading, walking, encoding and finding fare files, mostly against bytes built here rather
 * than by the code under test. The helpers turn Rec values into a file image: a count, then for
 * each record a name length, the name bytes, a ticket number and 150 values. Tests pass that
 * image, whole or cut short, to LoadFareTable, ParseFareRecords or WalkFareRecords and compare the
 * rows, errors and byte offsets that come back. The tests that load a table share m_route, which
 * is renewed before each run, so no test depends on another having run first.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "codec/Cp932.h"
#include "codec/LeIo.h"
#include "fare/FareFile.h"

using namespace DataIo;

namespace {

struct Rec
{
    // Kept encoded, so its size is the length written to the file and the layout's raw name can be
    // compared with it directly.
    QByteArray name; // code page 932 bytes as they stand in the file
    qint16 ticket = 0;
    std::array<qint16, 150> values{};
};

// Written field by field, independently of the reader's own encoder.
QByteArray fareFile(qint16 count, const std::vector<Rec> &records)
{
    // The count comes from the caller and is not checked against the records, which lets a test
    // announce 4 records and supply 3, or write -1.
    codec::LeWriter out;
    out.writeI16(count);
    for (const Rec &r : records) {
        out.writeU16(quint16(r.name.size()));
        out.writeBytes(r.name);
        out.writeI16(r.ticket);
        for (qint16 v : r.values)
            out.writeI16(v);
    }
    return out.data();
}

QByteArray fareFile(const std::vector<Rec> &records)
{
    return fareFile(qint16(records.size()), records);
}

// Builds stops numbered from 1 whose values differ by stop and column, so a shifted row or column
// shows up. The seed sets two routes apart.
std::vector<Rec> route(int stops, int seed)
{
    std::vector<Rec> records;
    for (int s = 1; s <= stops; ++s) {
        Rec r;
        r.name = codec::toCp932(QStringLiteral("停留所%1").arg(s));
        r.ticket = qint16(s);
        // The sum can pass 32767 on long routes: with seed 0, stop 164 starts at 32800, which is
        // stored as -32736. Expected values must go through the same qint16 cast.
        for (int i = 0; i < 150; ++i)
            r.values[size_t(i)] = qint16(seed + s * 200 + i);
        records.push_back(r);
    }
    return records;
}

bool isEmptyRow(const StopRecord &r)
{
    return r == StopRecord{};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // On failure the check macros return from this helper only; the failure is recorded, but the
    // calling test carries on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class tst_farefile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so every run starts
    // with a fresh table.
    void init() { m_route = fare::RouteState(); }
    void readsRecords();
    void fullTable();
    void shorterRouteLeavesNothingBehind();
    void refused_data();
    void refused();
    void existenceTest();
    void encodeMatchesFormat();
    void walkKeepsWholeRecords();

private:
    fare::RouteState m_route;
};

void tst_farefile::readsRecords()
{
    // A record with a zero-length name still has its ticket and values. The marks at 0, 71 and 149
    // check both ends and the middle of the row, and -32768 is the lowest value a qint16 holds.
    Rec empty;
    empty.ticket = 7;
    empty.values[0] = -1;
    empty.values[71] = 230;
    empty.values[149] = -32768;
    Rec named;
    // 髙 and ① exist in code page 932 but not in plain Shift_JIS, and the half-width kana take one
    // byte each, so byte length and character count differ.
    named.name = codec::toCp932(u"髙田①ﾊﾞｽ");
    named.ticket = -1;
    named.values[1] = 32767;
    named.values[2] = -1;
    // Bytes after the last record are not part of the file.
    const QByteArray bytes = fareFile({empty, named}) + QByteArray("trailing junk");

    const Result<qint16> loaded = LoadFareTable(m_route, bytes);
    QVERIFY(std::holds_alternative<qint16>(loaded));
    QCOMPARE(std::get<qint16>(loaded), qint16(2));

    // Records fill the table from row 1; row 0 stays empty.
    const StopRecord &first = m_route.FareTable[1];
    QCOMPARE(first.name, QString());
    QCOMPARE(first.ticketNumber, qint16(7));
    QCOMPARE(first.values[0], qint16(-1));
    QCOMPARE(first.values[71], qint16(230));
    QCOMPARE(first.values[149], qint16(-32768));
    const StopRecord &second = m_route.FareTable[2];
    QCOMPARE(second.name, QStringLiteral("髙田①ﾊﾞｽ"));
    QCOMPARE(second.ticketNumber, qint16(-1));
    QCOMPARE(second.values[1], qint16(32767));
    QCOMPARE(second.values[2], qint16(-1));
    QCOMPARE(second.values[3], qint16(0));
    QVERIFY(isEmptyRow(m_route.FareTable[3]));
}

void tst_farefile::fullTable()
{
    std::vector<Rec> records = route(kTableRows, 0);
    // A distinct value in the very last cell proves that the reader gets to the end of a full
    // table.
    records.back().values[149] = 4321;
    QCOMPARE(std::get<qint16>(LoadFareTable(m_route, fareFile(records))), qint16(301));
    QCOMPARE(m_route.FareTable[301].name, QStringLiteral("停留所301"));
    QCOMPARE(m_route.FareTable[301].values[149], qint16(4321));
    QCOMPARE(m_route.FareTable[300].values[149], qint16(300 * 200 + 149));

    // Column 152 is data value 150; rows and columns outside the table are ignored.
    m_route.SetFareCell(301, 152, qint16(-1));
    QCOMPARE(m_route.FareTable[301].values[149], qint16(-1));
    m_route.SetFareCell(301, 2, qint16(99));
    QCOMPARE(m_route.FareTable[301].ticketNumber, qint16(99));
    m_route.SetFareCell(301, 3, qint16(12));
    QCOMPARE(m_route.FareTable[301].values[0], qint16(12));
    m_route.SetFareCell(301, 1, QStringLiteral("終点"));
    QCOMPARE(m_route.FareTable[301].name, QStringLiteral("終点"));
    // Each of the next four writes misses by one: row 302, row 0, column 153 and column 0. The
    // snapshot shows that none of them spilled into the last row.
    const StopRecord before = m_route.FareTable[301];
    m_route.SetFareCell(302, 152, qint16(5));
    m_route.SetFareCell(0, 3, qint16(5));
    m_route.SetFareCell(301, 153, qint16(5));
    m_route.SetFareCell(301, 0, qint16(5));
    QCOMPARE(m_route.FareTable[301], before);
    QVERIFY(isEmptyRow(m_route.FareTable[0]));
}

void tst_farefile::shorterRouteLeavesNothingBehind()
{
    QCOMPARE(std::get<qint16>(LoadFareTable(m_route, fareFile(route(40, 1)))), qint16(40));
    QCOMPARE(m_route.FareTable[40].ticketNumber, qint16(40));
    QCOMPARE(std::get<qint16>(LoadFareTable(m_route, fareFile(route(5, 2)))), qint16(5));
    QCOMPARE(m_route.FareTable[5].values[0], qint16(2 + 5 * 200));
    // Rows 6 to 40 held the longer route, so they fail here unless loading also clears the rows
    // that the new file doesn't fill.
    for (int row = 6; row <= kTableRows; ++row)
        QVERIFY2(isEmptyRow(m_route.FareTable[row]), qPrintable(QString::number(row)));
}

// Each row pairs damaged bytes with the expected error. For a truncated file the offset is where
// the unreadable field starts, not where the bytes run out.
void tst_farefile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FareFileError::Kind>("kind");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<QString>("named"); // what the description must name

    using K = FareFileError::Kind;
    const std::vector<Rec> three = route(3, 0);
    const QByteArray whole = fareFile(three);
    // That makes 311 bytes, and holds only for single-digit stop numbers: three two-byte
    // characters and one digit.
    const qsizetype recordBytes = 2 + 7 + 2 + 300; // 停留所N is 7 bytes

    QTest::newRow("empty file") << QByteArray() << K::Truncated << qsizetype(0)
                                << QStringLiteral("データの数");
    QTest::newRow("half a count") << QByteArray("\x03", 1) << K::Truncated << qsizetype(0)
                                  << QStringLiteral("1 バイト");
    QTest::newRow("record missing")
        << fareFile(4, three) << K::Truncated << qsizetype(2 + 3 * recordBytes)
        << QStringLiteral("4 件中 4 件目のデータの「停名の長さ」");
    // Keeps the count, the length and 5 of the 7 name bytes; the name starts at 2 + 2 = 4.
    QTest::newRow("name cut") << whole.left(2 + 2 + 5) << K::Truncated << qsizetype(4)
                              << QStringLiteral("3 件中 1 件目のデータの「停名」");
    // Ends one byte into the second ticket number, which starts at 2 + 311 + 2 + 7 = 322.
    QTest::newRow("ticket cut") << whole.left(2 + recordBytes + 2 + 7 + 1) << K::Truncated
                                << qsizetype(2 + recordBytes + 2 + 7)
                                << QStringLiteral("2 件目のデータの「整理券番号」");
    QTest::newRow("last value one byte short")
        << whole.left(whole.size() - 1) << K::Truncated << qsizetype(whole.size() - 2)
        << QStringLiteral("3 件目のデータの「データ値 150」");
    QTest::newRow("negative count")
        << fareFile(-1, three) << K::NegativeCount << qsizetype(0) << QStringLiteral("-1");
    // All 302 records are present, so the count alone, one above the table's 301 rows, causes the
    // refusal.
    QTest::newRow("302 records") << fareFile(route(302, 0)) << K::TooManyRecords << qsizetype(0)
                                 << QStringLiteral("302 件");
}

void tst_farefile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FareFileError::Kind, kind);
    QFETCH(qsizetype, offset);
    QFETCH(QString, named);

    // Loads a valid route first, so that a table left alone can be told from one that was cleared
    // or partly overwritten.
    QVERIFY(std::holds_alternative<qint16>(LoadFareTable(m_route, fareFile(route(4, 9)))));
    const auto before = m_route.FareTable;

    const Result<qint16> loaded = LoadFareTable(m_route, bytes);
    QVERIFY(std::holds_alternative<FareFileError>(loaded));
    const FareFileError &e = std::get<FareFileError>(loaded);
    QCOMPARE(e.kind, kind);
    QCOMPARE(e.offset, offset);
    QVERIFY2(e.message.contains(named), qPrintable(e.message));
    // Offset 0 is left out; the message has to quote the position only when it lies further into
    // the file.
    if (kind == FareFileError::Kind::Truncated && offset > 0)
        QVERIFY2(e.message.contains(QString::number(offset)), qPrintable(e.message));
    QVERIFY(m_route.FareTable == before);
}

void tst_farefile::existenceTest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath("45.hy3");
    QVERIFY(!FareFileExists(missing));
    const Result<QByteArray> read = ReadFareFileBytes(missing);
    QVERIFY(std::holds_alternative<FareFileError>(read));
    QCOMPARE(std::get<FareFileError>(read).kind, FareFileError::Kind::Missing);
    // Asking for a missing file must not create it, so the directory has to be still empty.
    QVERIFY(!QFile::exists(missing));
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // Found whatever the letter case of the name on disk.
    const QByteArray bytes = fareFile(route(2, 0));
    writeFile(dir.filePath("45.HY3"), bytes);
    QVERIFY(FareFileExists(missing));
    const Result<std::vector<StopRecord>> records = ReadFareFile(missing);
    QVERIFY(std::holds_alternative<std::vector<StopRecord>>(records));
    QCOMPARE(std::get<std::vector<StopRecord>>(records).size(), size_t(2));

    // A directory with a fitting name doesn't count as a fare file.
    QVERIFY(QDir(dir.path()).mkdir("7.hy3"));
    QVERIFY(!FareFileExists(dir.filePath("7.hy3")));
}

void tst_farefile::encodeMatchesFormat()
{
    // The seed gives values of both signs: stop 1 runs from -300 to -151, stop 3 from 100 to 249.
    const std::vector<Rec> records = route(3, -500);
    const auto parsed = ParseFareRecords(fareFile(records));
    const auto &stops = std::get<std::vector<StopRecord>>(parsed);
    QCOMPARE(EncodeFareFile(stops), fareFile(records));
    QCOMPARE(EncodeFareFile({}), QByteArray("\0\0", 2));
}

void tst_farefile::walkKeepsWholeRecords()
{
    // A checker walks a broken file as far as it goes: the whole records, where the cut one
    // began, and the reader's own message for it.
    const std::vector<Rec> three = route(3, 7);
    const QByteArray whole = fareFile(three);
    const qsizetype recordBytes = 2 + 7 + 2 + 300;
    // Cuts inside the third ticket number, at 634 bytes, while the two whole records end at 2 +
    // 622 = 624.
    const QByteArray cut = whole.left(2 + 2 * recordBytes + 2 + 7 + 1);
    const auto walked = WalkFareRecords(cut);
    QVERIFY(std::holds_alternative<FareFileWalk>(walked));
    const FareFileWalk &w = std::get<FareFileWalk>(walked);
    QCOMPARE(w.count, qint16(3));
    QCOMPARE(w.records.size(), size_t(2));
    QCOMPARE(w.records[1].name, QStringLiteral("停留所2"));
    QCOMPARE(w.records[1].values[149], qint16(7 + 400 + 149));
    QCOMPARE(w.layout.records.size(), size_t(2));
    QCOMPARE(w.layout.records[1].offset, 2 + recordBytes);
    // The layout keeps the name's raw bytes, while the walked record holds the decoded text.
    QCOMPARE(w.layout.records[1].name, three[1].name);
    QCOMPARE(w.layout.end, 2 + 2 * recordBytes);
    QVERIFY(w.truncated);
    // On the same bytes the parser returns only an error, where the walk returns the two whole
    // records along with it.
    const auto parsed = ParseFareRecords(cut);
    QVERIFY(std::holds_alternative<FareFileError>(parsed));
    QCOMPARE(w.truncated->message, std::get<FareFileError>(parsed).message);
    QCOMPARE(w.truncated->offset, std::get<FareFileError>(parsed).offset);

    // Past the table's rows too; a negative count walks nothing; no count at all is an error.
    const auto many = WalkFareRecords(fareFile(route(302, 0)));
    QCOMPARE(std::get<FareFileWalk>(many).records.size(), size_t(302));
    QVERIFY(!std::get<FareFileWalk>(many).truncated);
    const auto negative = WalkFareRecords(fareFile(-1, three));
    QCOMPARE(std::get<FareFileWalk>(negative).records.size(), size_t(0));
    QCOMPARE(std::get<FareFileWalk>(negative).layout.end, qsizetype(2));
    QVERIFY(std::holds_alternative<FareFileError>(WalkFareRecords(QByteArray("\x03", 1))));
}

// Supplies a main() with no GUI application. The moc output is included below because the Q_OBJECT
// class is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(tst_farefile)
#include "tst_farefile.moc"

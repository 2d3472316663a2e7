/*
 * Checks that stop names in five columns survive the way between Entry values, CSV bytes and a
 * file on disk. Encode is held to exact bytes, Parse to tables of good and bad texts, and Write,
 * Read and FilePath to files in a temporary folder. Parse and Read give either entries or an
 * Error, while Write gives a text that is empty on success, so a test has to look at which it got
 * before it uses the result. No state passes from one test to another.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fare/RouteNames.h"

using fare::routenames::Entry;

// QTest carries table values as QVariant, so the vector needs a metatype before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(std::vector<Entry>)

class tst_RouteNames : public QObject
{
    Q_OBJECT
private slots:
    void encodeExact();
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void roundTrip();
    void fileNameIgnoresCase();
    void writeFailureIsSaid();
};

void tst_RouteNames::encodeExact()
{
    // The second entry has a comma in one field and quotes in another: both get outer quotes, and
    // the inner quotes are doubled. Empty fields stay bare, so that row ends with two commas.
    const std::vector<Entry> entries = {
        {QStringLiteral("市役所前"), QStringLiteral("しやくしょまえ"), QStringLiteral("City Hall"),
         QStringLiteral("市政府前"), QStringLiteral("시청앞")},
        {QStringLiteral("駅前, 北口"), {}, QStringLiteral("Sta. \"North\""), {}, {}},
    };
    QCOMPARE(fare::routenames::Encode(entries),
             QByteArray("name,reading,en,zh,ko\r\n"
                        "市役所前,しやくしょまえ,City Hall,市政府前,시청앞\r\n"
                        "\"駅前, 北口\",,\"Sta. \"\"North\"\"\",,\r\n"));
}

void tst_RouteNames::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::vector<Entry>>("expected");
    const Entry a{
        QStringLiteral("本町"), QStringLiteral("ほんまち"), QStringLiteral("Hommachi"), {}, {}};
    // b needs its quotes for three reasons: a comma, a line end and a quote inside a field.
    const Entry b{
        QStringLiteral("a,b"), {}, QStringLiteral("line1\nline2"), {}, QStringLiteral("x\"y")};
    QTest::newRow("crlf") << QByteArray("name,reading,en,zh,ko\r\n本町,ほんまち,Hommachi,,\r\n")
                          << std::vector<Entry>{a};
    QTest::newRow("lf, no last line end")
        << QByteArray("name,reading,en,zh,ko\n本町,ほんまち,Hommachi,,") << std::vector<Entry>{a};
    QTest::newRow("bom") << QByteArray(
                                "\xEF\xBB\xBFname,reading,en,zh,ko\n本町,ほんまち,Hommachi,,\n")
                         << std::vector<Entry>{a};
    QTest::newRow("quoted fields")
        << QByteArray("name,reading,en,zh,ko\r\n\"a,b\",\"\",\"line1\nline2\",,\"x\"\"y\"\r\n"
                      "本町,ほんまち,Hommachi,,\r\n")
        << std::vector<Entry>{b, a};
    QTest::newRow("header only") << QByteArray("name,reading,en,zh,ko\r\n") << std::vector<Entry>{};
    QTest::newRow("blank lines at the end")
        << QByteArray("name,reading,en,zh,ko\n本町,ほんまち,Hommachi,,\n\n\r\n")
        << std::vector<Entry>{a};
}

void tst_RouteNames::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::vector<Entry>, expected);
    const auto parsed = fare::routenames::Parse(bytes);
    // std::get throws on the wrong alternative, so a refusal is reported first, with its line and
    // message.
    if (const auto *e = std::get_if<fare::routenames::Error>(&parsed))
        QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(e->line).arg(e->message)));
    QCOMPARE(std::get<std::vector<Entry>>(parsed), expected);
}

void tst_RouteNames::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::newRow("empty file") << QByteArray() << 1;
    QTest::newRow("other header") << QByteArray("name,reading,en\r\n") << 1;
    QTest::newRow("header in other case") << QByteArray("Name,reading,en,zh,ko\r\n") << 1;
    QTest::newRow("too few fields") << QByteArray("name,reading,en,zh,ko\r\na,b,c\r\n") << 2;
    QTest::newRow("too many fields") << QByteArray("name,reading,en,zh,ko\r\na,b,c,d,e,f\r\n") << 2;
    QTest::newRow("unclosed quote")
        << QByteArray("name,reading,en,zh,ko\r\na,,,,\r\n\"b,,,,\r\n") << 3;
    QTest::newRow("text after closing quote")
        << QByteArray("name,reading,en,zh,ko\r\n\"a\"x,,,,\r\n") << 2;
    QTest::newRow("quote in a bare field")
        << QByteArray("name,reading,en,zh,ko\r\na\"b,,,,\r\n") << 2;
    QTest::newRow("line after a quoted line end")
        << QByteArray("name,reading,en,zh,ko\r\n\"a\nb\",,,,\r\nc,d\r\n") << 4;
    QTest::newRow("not utf-8") << QByteArray("name,reading,en,zh,ko\r\n\x96\x7B,,,,\r\n") << 2;
}

void tst_RouteNames::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    const auto parsed = fare::routenames::Parse(bytes);
    const auto *e = std::get_if<fare::routenames::Error>(&parsed);
    QVERIFY(e);
    QCOMPARE(e->line, qsizetype(line));
    QVERIFY(!e->message.isEmpty());
}

void tst_RouteNames::roundTrip()
{
    std::vector<Entry> entries;
    // i decides which fields are empty: en is given for multiples of 3, with a comma and quotes to
    // escape, and ko for odd i, with a CR LF that must come back unchanged. Entry 3 has both,
    // entry 2 neither.
    for (int i = 0; i < 301; ++i)
        entries.push_back({QStringLiteral("停留所%1").arg(i), QStringLiteral("ていりゅうじょ"),
                           i % 3 ? QString() : QStringLiteral("Stop, %1 \"x\"").arg(i),
                           QStringLiteral("站"), i % 2 ? QStringLiteral("정류장\r\n") : QString()});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12names.csv"));
    QCOMPARE(fare::routenames::Write(path, entries), QString());
    const auto read = fare::routenames::Read(path);
    QVERIFY(std::holds_alternative<std::vector<Entry>>(read));
    QCOMPARE(std::get<std::vector<Entry>>(read), entries);
}

void tst_RouteNames::fileNameIgnoresCase()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("12Names.CSV")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("name,reading,en,zh,ko\r\n");
    f.close();
    // FilePath has to give the name as it stands in the folder. For 13, where no file matches,
    // Read turns the path it gets into an Error.
    QCOMPARE(fare::routenames::FilePath(dir.path(), QStringLiteral("12")), f.fileName());
    QVERIFY(std::holds_alternative<std::vector<Entry>>(
        fare::routenames::Read(fare::routenames::FilePath(dir.path(), QStringLiteral("12")))));
    QVERIFY(std::holds_alternative<fare::routenames::Error>(
        fare::routenames::Read(fare::routenames::FilePath(dir.path(), QStringLiteral("13")))));
}

void tst_RouteNames::writeFailureIsSaid()
{
    QTemporaryDir dir;
    // A folder that does not exist: nothing can be written, and the failure is said.
    const QString path = dir.filePath(QStringLiteral("none/12names.csv"));
    QVERIFY(!fare::routenames::Write(path, {}).isEmpty());
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(tst_RouteNames)
#include "tst_routenames.moc"

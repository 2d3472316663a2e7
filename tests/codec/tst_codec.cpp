/*
 * Exercises the text and byte helpers in codec: conversion to and from CP932, lengths and ranges
 * counted in bytes, little-endian reading and writing, splitting CSV into records, and the choice
 * of a settings folder. Most tests are table-driven: Qt Test calls the function ending in _data
 * first, then runs the test once for each row, which fetches its columns by name. The reader tests
 * fix one contract throughout: a read that fails changes neither its target nor the offset. The
 * settings test is the one that touches the disk, and it switches the standard paths to test mode
 * before it deletes anything.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "codec/Cp932.h"
#include "codec/CsvRecords.h"
#include "codec/FileNames.h"
#include "codec/LeIo.h"

using namespace codec;

// The slots share no members, so each can be run alone or in another order.
class tst_codec : public QObject
{
    Q_OBJECT

private slots:
    void settingsFolderFallsBackToTheUsersConfig_data();
    void settingsFolderFallsBackToTheUsersConfig();
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void byteLength_data();
    void byteLength();
    void byteRange_data();
    void byteRange();
    void readerValues();
    void readerRunsOut();
    void writerText();
    void csvRecords_data();
    void csvRecords();
};

void tst_codec::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // Byte 0x5C must come out as a backslash, not as a yen sign.
    QTest::newRow("ascii") << QByteArray("Route 12\\") << QStringLiteral("Route 12\\");
    QTest::newRow("double-byte") << QByteArray("\x89\x77\x91\x4f", 4) << QStringLiteral("駅前");
    QTest::newRow("mixed") << QByteArray("1\x94\xd4\x90\xfc", 5) << QStringLiteral("1番線");
    // Half-width katakana take one byte each, and the voicing mark is a character of its own, so
    // four bytes give four characters.
    QTest::newRow("half-width katakana")
        << QByteArray("\xb1\xdd\xca\xde", 4) << QStringLiteral("ｱﾝﾊﾞ");
    QTest::newRow("NEC circled digit") << QByteArray("\x87\x40", 2) << QStringLiteral("①");
    QTest::newRow("NEC kabushiki") << QByteArray("\x87\x8a", 2) << QStringLiteral("㈱");
    QTest::newRow("IBM taka") << QByteArray("\xfb\xfc", 2) << QStringLiteral("髙");
    QTest::newRow("IBM saki") << QByteArray("\xfa\xb1", 2) << QStringLiteral("﨑");
    QTest::newRow("NEC-selected IBM") << QByteArray("\xed\x40", 2) << QStringLiteral("纊");
    // The expected character is the full-width tilde U+FF5E, the Windows mapping for 0x8160, and
    // not U+301C, whatever the row's name suggests.
    QTest::newRow("wave dash") << QByteArray("\x81\x60", 2) << QStringLiteral("～");
    QTest::newRow("lone lead byte at end") << QByteArray("ab\x82", 3) << QStringLiteral("ab\uFFFD");
    // Just the lead byte is replaced; the A after it survives and decoding picks up again there.
    // The literal is split because \x82A would be read as a single hex escape.
    QTest::newRow("lead byte before ascii") << QByteArray("\x82"
                                                          "A\x82\xa0",
                                                          4)
                                            << QStringLiteral("\uFFFDAあ");
    // With a trail byte outside ASCII the pair is consumed whole and gives one U+FFFD. In the next
    // row the trail is the ASCII @, which is kept after the replacement.
    QTest::newRow("unassigned double-byte")
        << QByteArray("\x85\x9f\x82\xa0", 4) << QStringLiteral("\uFFFDあ");
    QTest::newRow("unassigned with ascii trail")
        << QByteArray("\x85\x40", 2) << QStringLiteral("\uFFFD@");
    QTest::newRow("undefined single bytes") << QByteArray("\x80\xa0\xfd"
                                                          "x",
                                                          4)
                                            << QStringLiteral("\uFFFD\uFFFD\uFFFDx");
}

void tst_codec::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromCp932(bytes), text);
}

void tst_codec::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // False when some character had no CP932 form and was written as a question mark.
    QTest::addColumn<bool>("ok");

    QTest::newRow("empty") << QString() << QByteArray() << true;
    QTest::newRow("kanji and ascii") << QStringLiteral("市役所前2")
                                     << QByteArray("\x8e\x73\x96\xf0\x8f\x8a\x91\x4f"
                                                   "2",
                                                   9)
                                     << true;
    QTest::newRow("half-width katakana")
        << QStringLiteral("ｼﾞｬ") << QByteArray("\xbc\xde\xac", 3) << true;
    // These are the same codes that decode_data reads, so the four characters survive the trip in
    // both directions.
    QTest::newRow("extensions") << QStringLiteral("①㈱髙﨑")
                                << QByteArray("\x87\x40\x87\x8a\xfb\xfc\xfa\xb1", 8) << true;
    // The emoji is two UTF-16 units but must give one question mark, not two.
    QTest::newRow("emoji") << QStringLiteral("A😀B") << QByteArray("A?B") << false;
    QTest::newRow("hangul") << QStringLiteral("駅한") << QByteArray("\x89\x77?", 3) << false;
    QTest::newRow("lone surrogate") << (QString(QChar(0xD800)) + u'x') << QByteArray("?x") << false;
    // Written in a look-alike's code, read back as the look-alike (￠, ￢): not storable.
    QTest::newRow("cent sign") << QStringLiteral("¢>") << QByteArray("\x81\x91>", 3) << true;
    QTest::newRow("not sign") << QStringLiteral("¬") << QByteArray("\x81\xca", 2) << true;
}

void tst_codec::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    // Starts as the opposite of the expected value, so the test passes only if toCp932 sets the
    // flag on success as well as on failure.
    bool allOk = !ok;
    QCOMPARE(toCp932(text, &allOk), bytes);
    QCOMPARE(allOk, ok);
    // canEncodeCp932 is stricter than the flag: "¢>" encodes with ok true, yet reads back as "￠>",
    // so it must be reported as not encodable.
    QCOMPARE(canEncodeCp932(text), ok && fromCp932(bytes) == text);
}

void tst_codec::byteLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("length");

    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("ascii") << QStringLiteral("abc") << qsizetype(3);
    QTest::newRow("kanji") << QStringLiteral("中央図書館入口") << qsizetype(14);
    QTest::newRow("half-width") << QStringLiteral("ｴｷﾏｴ") << qsizetype(4);
    // Two bytes for the kanji, one for the digit and four for the half-width characters, the
    // voicing mark included, make 7.
    QTest::newRow("mixed") << QStringLiteral("第2ｹﾞｰﾄ") << qsizetype(7);
    // Agrees with toCp932, which writes one question mark for such a character.
    QTest::newRow("no form counts as ?") << QStringLiteral("😀") << qsizetype(1);
}

void tst_codec::byteLength()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, length);
    // The qualifier is needed: inside this class the plain name finds the test slot, which hides
    // the function in the namespace. The same goes for byteRange.
    QCOMPARE(codec::byteLength(text), length);
}

void tst_codec::byteRange_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Positions count from 1. A start of 0 is not moved up to 1 but gives an empty result.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray abc("abcdef");
    QTest::newRow("from first") << abc << 1 << 3 << QByteArray("abc");
    QTest::newRow("middle") << abc << 3 << 2 << QByteArray("cd");
    QTest::newRow("last byte") << abc << 6 << 1 << QByteArray("f");
    // The count is cut at the end of the data: from position 4, three of the ten bytes asked for
    // exist.
    QTest::newRow("count beyond end") << abc << 4 << 10 << QByteArray("def");
    QTest::newRow("just past end") << abc << 7 << 1 << QByteArray();
    QTest::newRow("far past end") << abc << 100 << 2 << QByteArray();
    QTest::newRow("position 0") << abc << 0 << 2 << QByteArray();
    QTest::newRow("count 0") << abc << 2 << 0 << QByteArray();
    QTest::newRow("empty text") << QByteArray() << 1 << 1 << QByteArray();
    // Byte-wise: a range may split a double-byte character.
    QTest::newRow("splits double-byte") << toCp932(u"漢字") << 2 << 2 << QByteArray("\xbf\x8e", 2);
}

void tst_codec::byteRange()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QByteArray, expected);
    QCOMPARE(codec::byteRange(bytes, start, count), expected);
}

void tst_codec::readerValues()
{
    // The layout is 2 + 2 + 4 + 4 bytes of numbers, then a text of 2 + 4 bytes and an empty one of
    // 2, together the 20 that the final offset must show.
    const QByteArray data("\xff\xff\x34\x12\x78\x56\x34\x12\xfe\xff\xff\xff"
                          "\x04\x00\x89\x77\x91\x4f\x00\x00",
                          20);
    LeReader in(data);
    qint16 i16 = 0;
    quint16 u16 = 0;
    quint32 u32 = 0;
    qint32 i32 = 0;
    QString text;
    QVERIFY(in.readI16(i16));
    QCOMPARE(i16, qint16(-1));
    QVERIFY(in.readU16(u16));
    QCOMPARE(u16, quint16(0x1234));
    QVERIFY(in.readU32(u32));
    QCOMPARE(u32, quint32(0x12345678));
    QVERIFY(in.readI32(i32));
    QCOMPARE(i32, qint32(-2));
    // A text is a 16-bit length followed by its CP932 bytes. The length counts bytes, so 4 stands
    // for two kanji.
    QVERIFY(in.readText(text));
    QCOMPARE(text, QStringLiteral("駅前"));
    // The variable still holds the previous text, so a zero length has to clear it rather than
    // leave it alone.
    QVERIFY(in.readText(text));
    QCOMPARE(text, QString());
    QVERIFY(in.atEnd());
    QCOMPARE(in.offset(), qsizetype(20));
}

void tst_codec::readerRunsOut()
{
    // Three bytes: enough for one 16-bit value, not for a 32-bit one.
    const QByteArray threeBytes("\x01\x02\x03", 3);
    LeReader in(threeBytes);
    // A starting value the data could not produce, so that a partial write by the failed read
    // would show.
    qint32 i32 = 77;
    QVERIFY(!in.readI32(i32));
    QCOMPARE(i32, 77);
    QCOMPARE(in.offset(), qsizetype(0));
    qint16 i16 = 0;
    // The failed 32-bit read must not have used up any bytes, or this smaller read would not find
    // 01 02.
    QVERIFY(in.readI16(i16));
    QCOMPARE(i16, qint16(0x0201));
    QVERIFY(!in.readI16(i16));
    QCOMPARE(i16, qint16(0x0201));
    QCOMPARE(in.offset(), qsizetype(2));
    QCOMPARE(in.remaining(), qsizetype(1));
    QByteArray bytes("kept");
    QVERIFY(!in.readBytes(2, bytes));
    // A negative count is refused like one that is too large, and neither touches the array.
    QVERIFY(!in.readBytes(-1, bytes));
    QCOMPARE(bytes, QByteArray("kept"));

    // Five bytes hold two whole values, not three.
    const QByteArray fiveBytes("\x01\x00\xff\xff\x05", 5);
    LeReader values(fiveBytes);
    qint16 three[3] = {7, 7, 7};
    // Three values need six bytes and there are five. The array read is all or nothing, so even
    // the values that would fit are not delivered.
    QVERIFY(!values.readI16Array(three, 3));
    QCOMPARE(three[0], qint16(7));
    QCOMPARE(values.offset(), qsizetype(0));
    QVERIFY(values.readI16Array(three, 2));
    QCOMPARE(three[0], qint16(1));
    QCOMPARE(three[1], qint16(-1));
    // A read of two must not write beyond its count; the third element keeps its 7.
    QCOMPARE(three[2], qint16(7));
    QCOMPARE(values.offset(), qsizetype(4));

    // A text whose length runs past the end fails as a whole.
    const QByteArray shortText("\x05\x00"
                               "abc",
                               5);
    LeReader text(shortText);
    QString out = QStringLiteral("kept");
    // The length says 5 but three bytes follow. The offset has to return to 0, in front of the
    // length that was already read.
    QVERIFY(!text.readText(out));
    QCOMPARE(out, QStringLiteral("kept"));
    QCOMPARE(text.offset(), qsizetype(0));
    const QByteArray halfLength("\x05", 1);
    LeReader half(halfLength);
    // Here the length itself is cut off after one byte.
    QVERIFY(!half.readText(out));
    QCOMPARE(half.offset(), qsizetype(0));
}

void tst_codec::writerText()
{
    LeWriter out;
    out.writeI16(-2);
    QVERIFY(out.writeText(QStringLiteral("駅前ｱ")));
    // An empty text is still written, as a length of zero, so a reader stays in step with the
    // fields.
    QVERIFY(out.writeText(QString()));
    out.writeU32(0x01020304);
    QCOMPARE(out.data(), QByteArray("\xfe\xff\x05\x00\x89\x77\x91\x4f\xb1\x00\x00"
                                    "\x04\x03\x02\x01",
                                    15));

    // Exactly 65535 bytes fit the length; one more is refused and nothing is written.
    LeWriter longest;
    QVERIFY(longest.writeText(QString(0xFFFF, u'a')));
    QCOMPARE(longest.data().size(), qsizetype(2 + 0xFFFF));
    QCOMPARE(longest.data().left(2), QByteArray("\xff\xff"));
    LeWriter tooLong;
    // 0x8000 kanji would fit if characters were counted, but they take 65536 bytes, one more than
    // the 16-bit length can hold.
    QVERIFY(!tooLong.writeText(QString(0x8000, u'駅')));
    // Not even the length may be left behind by the refused text, or the output would be out of
    // step from there on.
    QVERIFY(tooLong.data().isEmpty());
}

void tst_codec::csvRecords_data()
{
    // Records shown as "line:field|field" joined by " / "; a fault as "fault@line/record's line".
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("crAlone");
    QTest::addColumn<QString>("expected");
    // Doubled quotes inside a quoted field become one, and a comma before the line end leaves an
    // empty last field. The final newline does not start a third record.
    QTest::newRow("bare and quoted")
        << QByteArray("a,\"b,\"\"c\"\"\",\n,x\n") << false << QStringLiteral("1:a|b,\"c\"| / 2:|x");
    QTest::newRow("line end inside quotes counts")
        << QByteArray("\"a\nb\"\r\nc") << false << QStringLiteral("1:a\nb / 3:c");
    // A CR in mid-line is kept in the field, but one that ends the whole text is dropped, so the
    // last field is c.
    QTest::newRow("lone CR is text")
        << QByteArray("a\rb\r\nc\r") << false << QStringLiteral("1:a\rb / 2:c");
    QTest::newRow("lone CR ends a line")
        << QByteArray("a\rb\r\n\"c\"\rd") << true << QStringLiteral("1:a / 2:b / 3:c / 4:d");
    QTest::newRow("empty text is one empty record")
        << QByteArray() << false << QStringLiteral("1:");
    QTest::newRow("unclosed") << QByteArray("a\n\"b\nc") << false
                              << QStringLiteral("1:a / Unclosed@3/2");
    QTest::newRow("after quote") << QByteArray("\"a\n\"b") << false
                                 << QStringLiteral("AfterQuote@2/1");
    // Unlike the CR that ends a bare field at the end of the text, one after a closing quote is a
    // fault in this mode.
    QTest::newRow("CR after quote, CR not a line end")
        << QByteArray("\"a\"\r") << false << QStringLiteral("AfterQuote@1/1");
    QTest::newRow("bare quote") << QByteArray("x\na\"b") << true
                                << QStringLiteral("1:x / BareQuote@2/2");
}

void tst_codec::csvRecords()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, crAlone);
    QFETCH(QString, expected);
    CsvRecordReader in(text, crAlone ? CsvRecordReader::LineEnds::CrLfOrCr
                                     : CsvRecordReader::LineEnds::LfOrCrLf);
    QStringList got;
    std::vector<QByteArray> fields;
    // The test comes after the read because empty text still holds one record, which a check of
    // atEnd() up front could miss.
    do {
        if (!in.next(fields)) {
            // Indexed by the numeric value of the fault, so the names must stay in the order of
            // the enum.
            const char *names[] = {"None", "Unclosed", "AfterQuote", "BareQuote"};
            got << QStringLiteral("%1@%2/%3")
                       .arg(QLatin1String(names[int(in.fault())]))
                       .arg(in.line())
                       .arg(in.recordLine());
            // Nothing is read beyond a fault; it is the last entry in the result.
            break;
        }
        QStringList f;
        for (const QByteArray &b : fields)
            f << QString::fromUtf8(b);
        // Shows the line the record starts on, which differs from line() once a quoted field spans
        // lines.
        got << QString::number(in.recordLine()) + u':' + f.join(u'|');
    } while (!in.atEnd());
    QCOMPARE(got.join(QStringLiteral(" / ")), expected);
}

void tst_codec::settingsFolderFallsBackToTheUsersConfig_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("own"); // the program's folder is used
    QTest::newRow("writable folder") << QStringLiteral("folder") << true;
    QTest::newRow("missing folder") << QStringLiteral("missing") << false;
    QTest::newRow("a file, not a folder") << QStringLiteral("file") << false;
    // No file can be made there, not even by root.
    QTest::newRow("a folder that takes no files") << QStringLiteral("/proc") << false;
}

void tst_codec::settingsFolderFallsBackToTheUsersConfig()
{
    QFETCH(QString, kind);
    QFETCH(bool, own);
    // Must come before the config path is asked for: it redirects the standard locations, so the
    // recursive deletes below do not hit the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString exeFolder = dir.path();
    if (kind == u"missing") {
        exeFolder = dir.filePath(QStringLiteral("gone"));
    } else if (kind == u"file") {
        // The path exists but is a plain file, so a check for mere existence would wrongly accept
        // it.
        exeFolder = dir.filePath(QStringLiteral("perumo"));
        QFile f(exeFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind.startsWith(u'/')) {
        exeFolder = kind;
        // Platforms without such a folder skip the row instead of failing it.
        if (!QDir(kind).exists())
            QSKIP("no such folder here");
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(!config.isEmpty());
    // Starting without the folder shows that SettingsFolder creates it when it falls back, and
    // leftovers of an earlier run cannot upset the file list below.
    QDir(config).removeRecursively();

    const QString folder = SettingsFolder(exeFolder);
    QCOMPARE(folder, own ? exeFolder : config);
    // Usable at once, for reading and writing alike; the probe leaves nothing behind.
    QVERIFY(QDir(folder).exists());
    QFile settings(QDir(folder).filePath(QStringLiteral("perumo.in4")));
    // Opening a file for writing is the actual proof that the returned folder can be used.
    QVERIFY2(settings.open(QIODevice::WriteOnly), qPrintable(settings.errorString()));
    settings.close();
    // Hidden files are listed too, so a probe file left under a dotted name would also fail the
    // comparison.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("perumo.in4")});
    settings.remove();
    QDir(config).removeRecursively();
}

QTEST_GUILESS_MAIN(tst_codec)
#include "tst_codec.moc"

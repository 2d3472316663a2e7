/*
 * Checks the byte layout of a settings record and how reading copes with a file that stops early.
 * Sizes and offsets are worked out by hand for a mostly empty record, while the round-trip and
 * truncation tests start from filledRecord(), which gives the fields differing contents. Each test
 * builds its own records, so the slots share no state and can run in any order.
 */
#include <QTest>

#include "settings/SettingsFile.h"

namespace {

// A record with a distinct value in every field, so a field read into the wrong place shows.
settings::SettingsRecord filledRecord()
{
    settings::SettingsRecord r;
    int n = 100;
    // VisitSettingsFields calls the overload matching the field's type. All three draw on the same
    // counter through the reference, so it keeps rising across types.
    struct Filler
    {
        int &n;
        void text(int field, QString &t) { t = QStringLiteral("欄%1-%2").arg(field).arg(n++); }
        void i16(int, qint16 &v) { v = qint16(n++); }
        // Starting above 70000 puts the value beyond 16 bits, so losing the upper half would
        // change it.
        void i32(int, qint32 &v) { v = 70000 + n++; }
    } filler{n};
    settings::VisitSettingsFields(r, filler);
    return r;
}

// Equality is judged on the written bytes, so only what the writer puts out counts.
bool sameRecord(const settings::SettingsRecord &a, const settings::SettingsRecord &b)
{
    return settings::WriteSettingsRecord(a).bytes == settings::WriteSettingsRecord(b).bytes;
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void emptyTextsGive670Bytes()
    {
        const settings::SettingsWriteResult w =
            settings::WriteSettingsRecord(settings::SettingsRecord{});
        QCOMPARE(w.failedField, 0);
        QCOMPARE(w.bytes.size(), 670);
    }

    // Qt Test runs this slot first to supply rows for the slot of the same name without _data.
    // "extra" is the 2-byte length plus the CP932 bytes: ten full-width characters give 2 + 20 =
    // 22, five half-width kana give 2 + 5 = 7.
    void textTakesLengthAndCp932Bytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extra");
        QTest::newRow("ten full-width") << QStringLiteral("運賃データフォルダ一") << 22;
        QTest::newRow("ten ascii") << QStringLiteral("C:\\fare\\ab") << 12;
        QTest::newRow("half-width kana") << QStringLiteral("ｽｸﾛｰﾙ") << 7;
    }
    void textTakesLengthAndCp932Bytes()
    {
        QFETCH(QString, text);
        QFETCH(int, extra);
        settings::SettingsRecord r;
        r.Text2_0 = text;
        const QByteArray bytes = settings::WriteSettingsRecord(r).bytes;
        // The 670 bytes already include the empty text's 2-byte length, which extra counts again.
        QCOMPARE(bytes.size(), 670 - 2 + extra);
        QCOMPARE(quint8(bytes[0]) | (quint8(bytes[1]) << 8), extra - 2);
    }

    void knownFieldsSitAtTheirOffsets()
    {
        settings::SettingsRecord r;
        r.Check1 = 1;
        r.Command5 = {0x8000, 0xC000, 0xC000};
        r.Option3_0 = -1;
        r.CellCount = 72;
        r.Cells[0] = {1, 2, 3};
        r.Cells[71] = {-4, 5, -6};
        const QByteArray b = settings::WriteSettingsRecord(r).bytes;
        // Joins two bytes, low byte first. The quint8 casts stop bytes from 0x80 up being
        // sign-extended where char is signed.
        auto i16 = [&](int off) { return qint16(quint8(b[off]) | (quint8(b[off + 1]) << 8)); };
        QCOMPARE(i16(4), qint16(1));               // field 3 after two empty texts
        QCOMPARE(i16(6), qint16(0x8000 & 0xFFFF)); // field 4 low half
        QCOMPARE(i16(10), qint16(0x00C0 << 8));    // field 5 low half
        QCOMPARE(i16(22), qint16(-1));             // field 9
        // The tail has a fixed size: a 2-byte count plus 72 cells of three 16-bit values, 2 + 72 *
        // 6 = 434.
        QCOMPARE(i16(670 - 434), qint16(72));      // field 72
        QCOMPARE(i16(670 - 432), qint16(1));       // cell 1 Shift
        QCOMPARE(i16(670 - 428), qint16(3));       // cell 1 FillZero
        QCOMPARE(i16(670 - 6), qint16(-4));        // cell 72 Shift
        QCOMPARE(i16(670 - 2), qint16(-6));        // cell 72 FillZero
    }

    void roundTripKeepsEveryField()
    {
        const settings::SettingsRecord original = filledRecord();
        const settings::SettingsWriteResult w = settings::WriteSettingsRecord(original);
        settings::SettingsRecord back;
        const settings::SettingsReadResult r = settings::ReadSettingsRecord(w.bytes, back);
        QVERIFY(r.complete);
        QCOMPARE(r.fieldsRead, settings::kSettingsFieldCount);
        QCOMPARE(r.offset, w.bytes.size());
        QVERIFY(sameRecord(original, back));
    }

    void cellCountIsReadButAlways72Records()
    {
        settings::SettingsRecord original = filledRecord();
        original.CellCount = 3;
        settings::SettingsRecord back;
        const QByteArray bytes = settings::WriteSettingsRecord(original).bytes;
        QVERIFY(settings::ReadSettingsRecord(bytes, back).complete);
        // The filled value is nonzero, so a reader that stopped after three cells would be caught
        // here.
        QCOMPARE(back.Cells[71].FillZero, original.Cells[71].FillZero);
    }

    void truncatedFileKeepsTheRest_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("fieldsRead");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("inside first length") << 1 << 0;
        QTest::newRow("inside first text") << 5 << 0;
        QTest::newRow("inside custom colours") << 10 << 70;
        QTest::newRow("inside the cells") << 300 << 72;
        QTest::newRow("last byte missing") << -1 << 72;
    }
    void truncatedFileKeepsTheRest()
    {
        QFETCH(int, cut);
        QFETCH(int, fieldsRead);
        const settings::SettingsRecord stored = filledRecord();
        QByteArray bytes = settings::WriteSettingsRecord(stored).bytes;
        // Filled texts vary in length, so the later cuts are measured back from the end, where the
        // last 434 bytes are fixed.
        const qsizetype customColoursEnd = bytes.size() - 434;
        // 10, 300 and -1 select a position; other values are plain byte counts from the start.
        if (cut == 10)
            bytes.truncate(customColoursEnd - 10);
        else if (cut == 300)
            bytes.truncate(customColoursEnd + 2 + 300);
        else if (cut == -1)
            bytes.chop(1);
        else
            bytes.truncate(cut);

        settings::SettingsRecord current; // what the program has before reading
        // Marker values differ from the stored ones, so an untouched field can be told from one
        // that was read.
        current.CustomColors.fill(7);
        current.Cells.fill({9, 9, 9});
        settings::SettingsReadResult r = settings::ReadSettingsRecord(bytes, current);
        QVERIFY(!r.complete);
        QCOMPARE(r.fieldsRead, fieldsRead);
        QVERIFY(r.offset <= bytes.size());
        if (fieldsRead >= 2)
            QCOMPARE(current.Text2_1, stored.Text2_1);
        else
            QCOMPARE(current.Text2_0, QString());
        // A field cut in the middle is not taken at all.
        if (fieldsRead < 71)
            QCOMPARE(current.CustomColors[0], qint32(7));
        // True for every row. The 300-byte cut leaves exactly 50 whole cells, yet even the first
        // must keep its 9: the cells count as one field.
        if (fieldsRead < 73) {
            QCOMPARE(current.Cells[0].Shift, qint16(9));
            QCOMPARE(current.Cells[71].FillZero, qint16(9));
        }
    }

    void overlongTextIsReported()
    {
        settings::SettingsRecord r;
        // 40000 characters become 80000 bytes in CP932, more than a 16-bit length can express.
        r.txtSeiriPlgDir = QString(40000, u'あ');
        const settings::SettingsWriteResult w = settings::WriteSettingsRecord(r);
        QCOMPARE(w.failedField, 57);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"

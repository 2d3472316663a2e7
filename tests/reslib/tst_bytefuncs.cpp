/*
 * Checks LenB_ASCII and MidB_ASCII on text that is converted to code page 932 just before each
 * call, so the lengths and start positions in the data rows count bytes, not characters.
 */
#include <QTest>

#include "codec/Cp932.h"
#include "reslib/reslib.h"

class tst_bytefuncs : public QObject
{
    Q_OBJECT

private slots:
    void lenB_data();
    void lenB();
    void midB_data();
    void midB();
};

void tst_bytefuncs::lenB_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("ABC") << 3;
    // Each kanji takes two bytes in code page 932, so four characters give 8.
    QTest::newRow("kanji") << QStringLiteral("市役所前") << 8;
    QTest::newRow("half-width katakana") << QStringLiteral("ｼﾔｸｼｮ") << 5;
    // Two bytes for the kanji, one for the digit and one for each of the five half-width katakana:
    // 2 + 1 + 5 = 8.
    QTest::newRow("mixed") << QStringLiteral("第1ﾀｰﾐﾅﾙ") << 8;
}

void tst_bytefuncs::lenB()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(reslib::LenB_ASCII(codec::toCp932(text)), length);
}

void tst_bytefuncs::midB_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");

    // The stop-name display takes a name apart two bytes at a time.
    QTest::newRow("first character")
        << QStringLiteral("中央図書館") << 1 << 2 << QStringLiteral("中");
    // Positions start at 1, so among two-byte characters the third begins at byte 2 + 2 + 1 = 5.
    QTest::newRow("third character")
        << QStringLiteral("中央図書館") << 5 << 2 << QStringLiteral("図");
    QTest::newRow("half-width pair") << QStringLiteral("ｴｷﾏｴ") << 3 << 2 << QStringLiteral("ﾏｴ");
    // Byte 3 begins the second kanji; of the 10 bytes asked for only the 2 that exist come back.
    QTest::newRow("runs past end") << QStringLiteral("駅前") << 3 << 10 << QStringLiteral("前");
    QTest::newRow("past end") << QStringLiteral("駅前") << 5 << 2 << QString();
    // Position 0 lies before the first byte and gives an empty result, not the first character.
    QTest::newRow("position 0") << QStringLiteral("駅前") << 0 << 2 << QString();
}

void tst_bytefuncs::midB()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(reslib::MidB_ASCII(codec::toCp932(text), start, length), codec::toCp932(expected));
}

QTEST_GUILESS_MAIN(tst_bytefuncs)
#include "tst_bytefuncs.moc"

/*
 * Table-driven checks of kana-to-Latin conversion, first for a bare reading and then for a stop
 * name paired with its reading. Qt Test runs each private slot as a test and calls the slot of the
 * same name ending in _data first to fill its rows. The test body then runs once per row, fetching
 * the columns by name and comparing one call's result with the expected text. No state is shared
 * between rows.
 */
#include <QTest>

#include "lcd/Romaji.h"

using namespace Qt::StringLiterals;

class tst_Romaji : public QObject
{
    Q_OBJECT
private slots:
    void fromKana_data();
    void fromKana();
    void stopName_data();
    void stopName();
};

void tst_Romaji::fromKana_data()
{
    // Column names and types must match the QFETCH calls in fromKana(), and each row must stream
    // its values in this order.
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("latin");

    QTest::newRow("plain") << u"さくら"_s << u"Sakura"_s;
    QTest::newRow("shi chi tsu fu ji") << u"しちつふじ"_s << u"Shichitsufuji"_s;
    QTest::newRow("ou long") << u"とうきょう"_s << u"Tokyo"_s;
    QTest::newRow("oo long") << u"おおさか"_s << u"Osaka"_s;
    QTest::newRow("uu long") << u"すうじ"_s << u"Suji"_s;
    QTest::newRow("ei kept") << u"めいじ"_s << u"Meiji"_s;
    QTest::newRow("ii kept") << u"にいがた"_s << u"Niigata"_s;
    QTest::newRow("katakana long mark") << u"センター"_s << u"Senta"_s;
    // The syllabic n becomes m before b, m or p, so しんばし gives Shimbashi, while before t it stays
    // n.
    QTest::newRow("n before b") << u"しんばし"_s << u"Shimbashi"_s;
    QTest::newRow("n before m") << u"さんまい"_s << u"Sammai"_s;
    QTest::newRow("n before p") << u"かんぱち"_s << u"Kampachi"_s;
    // The apostrophe keeps n plus vowel or y apart from a single syllable: きんえん is Kin'en, not
    // Kinen.
    QTest::newRow("n before vowel") << u"きんえん"_s << u"Kin'en"_s;
    QTest::newRow("n before y") << u"しんよこはま"_s << u"Shin'yokohama"_s;
    QTest::newRow("n at end") << u"ほんまちえきなん"_s << u"Hommachiekinan"_s;
    QTest::newRow("n before t") << u"しんとみ"_s << u"Shintomi"_s;
    QTest::newRow("sokuon") << u"はっとり"_s << u"Hattori"_s;
    QTest::newRow("sokuon before ch") << u"まっちゃ"_s << u"Matcha"_s;
    QTest::newRow("youon") << u"きょうと"_s << u"Kyoto"_s;
    QTest::newRow("sha ju cho") << u"しゃじゅちょ"_s << u"Shajucho"_s;
    QTest::newRow("di foreign") << u"ディズニー"_s << u"Dizuni"_s;
    QTest::newRow("fa foreign") << u"ファミリー"_s << u"Famiri"_s;
    QTest::newRow("wo particle") << u"をか"_s << u"Oka"_s;
    QTest::newRow("dot splits words") << u"しみん・ぶんかかいかん"_s << u"Shimin Bunkakaikan"_s;
    QTest::newRow("full-width digit") << u"だい２"_s << u"Dai2"_s;
    // One character that is not kana voids the whole result, not just its own part. QCOMPARE
    // treats null and empty strings as equal, so these last two rows accept either.
    QTest::newRow("kanji refused") << u"しやく所"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_Romaji::fromKana()
{
    QFETCH(QString, reading);
    QFETCH(QString, latin);
    QCOMPARE(lcd::romaji::FromKana(reading), latin);
}

void tst_Romaji::stopName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("latin");

    // The digit comes from the name and replaces its spoken form at the end of the reading: 二
    // matches に before ちょうめ, leaving ほんちょう for Honcho, then 2-chome.
    QTest::newRow("chome kanji number")
        << u"本町二丁目"_s << u"ほんちょうにちょうめ"_s << u"Honcho 2-chome"_s;
    QTest::newRow("chome ichi small tsu")
        << u"緑町一丁目"_s << u"みどりちょういっちょうめ"_s << u"Midoricho 1-chome"_s;
    QTest::newRow("chome digits") << u"栄町3丁目"_s << u"さかえまちさんちょうめ"_s
                                  << u"Sakaemachi 3-chome"_s;
    QTest::newRow("chome twelve") << u"山手十二丁目"_s << u"やまてじゅうにちょうめ"_s
                                  << u"Yamate 12-chome"_s;
    // Ten is read here in its contracted form じゅっ, whereas twelve above uses the full じゅうに.
    QTest::newRow("chome ten") << u"北十丁目"_s << u"きたじゅっちょうめ"_s << u"Kita 10-chome"_s;
    QTest::newRow("chome katakana reading")
        << u"本町四丁目"_s << u"ホンチョウヨンチョウメ"_s << u"Honcho 4-chome"_s;
    // 五 does not match ろく, so no digit is substituted and the number stays in the word as read;
    // only the chome suffix is split off.
    QTest::newRow("chome reading not matching number")
        << u"本町五丁目"_s << u"ほんちょうろくちょうめ"_s << u"Honchoroku-chome"_s;
    QTest::newRow("chome alone") << u"一丁目"_s << u"いっちょうめ"_s << u"1-chome"_s;
    QTest::newRow("mae") << u"市役所前"_s << u"しやくしょまえ"_s << u"Shiyakusho-mae"_s;
    QTest::newRow("mae alone stays") << u"前"_s << u"まえ"_s << u"Mae"_s;
    // The name ends in 前, so only that suffix is split off and the inner number remains spelled
    // out as Ni.
    QTest::newRow("mae with chome inside")
        << u"二丁目前"_s << u"にちょうめまえ"_s << u"Nichome-mae"_s;
    QTest::newRow("plain") << u"県庁"_s << u"けんちょう"_s << u"Kencho"_s;
    QTest::newRow("no reading") << u"県庁"_s << QString() << QString();
    QTest::newRow("letters kept, katakana after")
        << u"JXTGエネルギー前"_s << u"じぇいえっくすてぃーじーえねるぎーまえ"_s
        << u"JXTG Enerugi-mae"_s;
    QTest::newRow("letters alone") << u"NHK前"_s << u"えぬえいちけーまえ"_s << u"NHK-mae"_s;
    QTest::newRow("number read out")
        << u"シンタ21前"_s << u"しんたにじゅういちまえ"_s << u"Shinta 21-mae"_s;
    QTest::newRow("full-width letters")
        << u"ＪＲ駅前"_s << u"じぇいあーるえきまえ"_s << u"JR Eki-mae"_s;
    QTest::newRow("kanji between number and kana")
        << u"第2中学校"_s << u"だいにちゅうがっこう"_s << u"Dai 2 Chugakko"_s;
    QTest::newRow("letters read out beside kanji")
        << u"JR本町"_s << u"じぇいあーるほんまち"_s << u"JR Hommachi"_s;
    // The の has no counterpart in the name, so it joins the word that follows the letters.
    QTest::newRow("letters and particle")
        << u"ABC本町"_s << u"えーびーしーのほんまち"_s << u"ABC Nohommachi"_s;
    // Nothing in the reading corresponds to JR, so the letters are dropped and the reading is
    // converted by itself.
    QTest::newRow("cannot be lined up: the reading alone")
        << u"JR本町"_s << u"ほんまち"_s << u"Hommachi"_s;
    QTest::newRow("digits in the reading too")
        << u"シンタ21前"_s << u"しんた21まえ"_s << u"Shinta 21-mae"_s;
}

void tst_Romaji::stopName()
{
    QFETCH(QString, name);
    QFETCH(QString, reading);
    QFETCH(QString, latin);
    QCOMPARE(lcd::romaji::StopName(name, reading), latin);
}

// Runs under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_Romaji)
#include "tst_romaji.moc"

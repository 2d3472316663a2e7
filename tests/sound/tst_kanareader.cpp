// Readings of announcement texts: what the voice will say, as perumo-speak prints it.

#include "sound/KanaReader.h"

#include <QTest>

class tst_kanareader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reading_data();
    void reading();
    void counters_data();
    void counters();
    void unreadableParts_data();
    void unreadableParts();
    void missingDictionaryFails_data();
    void missingDictionaryFails();

private:
    std::unique_ptr<KanaReader> m_reader;
};

void tst_kanareader::initTestCase()
{
    QString error;
    m_reader = KanaReader::Create({}, {}, &error);
    QVERIFY2(m_reader, qPrintable(error));
}

void tst_kanareader::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kana");
    // Particles は, へ, を as spoken.
    QTest::newRow("next stop") << "次は、市役所前です。"
                               << "ツギワ、シヤクショマエデス。";
    QTest::newRow("towards") << "前の方へお詰めください。"
                             << "マエノホーエオツメクダサイ。";
    QTest::newRow("object") << "整理券をお取りください。"
                            << "セイリケンオオトリクダサイ。";
    // Fixed by our user dictionary.
    QTest::newRow("getting off") << "お降りの方はお知らせください。"
                                 << "オオリノカタワオシラセクダサイ。";
    QTest::newRow("pay later") << "運賃は後払いです。"
                               << "ウンチンワアトバライデス。";
    QTest::newRow("bound for") << "このバスは、駅前経由、運動公園行きです。"
                               << "コノバスワ、エキマエケイユ、ウンドーコーエンユキデス。";
    QTest::newRow("bound for, short") << "市民病院行"
                                      << "シミンビョーインユキ";
    QTest::newRow("going, a verb") << "駅へ行きます。"
                                   << "エキエイキマス。";
    QTest::newRow("stops") << "次、停まります。"
                           << "ツギ、トマリマス。";
    QTest::newRow("boarding style") << "中乗り前降りです。"
                                    << "ナカノリマエオリデス。";
    QTest::newRow("a person") << "体の不自由な方に席をお譲りください。"
                              << "カラダノフジユーナカタニセキオオユズリクダサイ。";
    // Numbers read as numbers.
    QTest::newRow("fares")
        << "運賃は、大人180円、子供90円です。"
        << "ウンチンワ、オトナヒャクハチジュウエン、コドモキュウジュウエンデス。";
    QTest::newRow("stand") << "5番のりばから発車します。"
                           << "ゴバンノリバカラハッシャシマス。";
    QTest::newRow("full-width digits") << "１８０円"
                                       << "ヒャクハチジュウエン";
    QTest::newRow("thousands") << "1,000円札の両替はできません。"
                               << "センエンサツノリョーガエワデキマセン。";
    QTest::newRow("kanji numeral") << "次は、新町一丁目です。"
                                   << "ツギワ、シンマチイッチョウメデス。";
    QTest::newRow("decimal") << "2.5キロ"
                             << "ニテンゴキロ";
    QTest::newRow("leading zero") << "0120"
                                  << "ゼロイチニゼロ";
    // Letters by name, half-width kana, blanks and signs.
    QTest::newRow("letters") << "ICカード"
                             << "アイシーカード";
    QTest::newRow("half-width kana") << "ﾊﾞｽﾀｰﾐﾅﾙ"
                                     << "バスターミナル";
    QTest::newRow("ideographic space") << "次は　市役所前"
                                       << "ツギワ、シヤクショマエ";
    QTest::newRow("brackets are silent") << "「駅前」行き"
                                         << "エキマエユキ";
    QTest::newRow("bracketed part") << "次は、新町（東）です。"
                                    << "ツギワ、シンマチ、ヒガシデス。";
    QTest::newRow("variant kanji") << "次は、髙田町です。"
                                   << "ツギワ、タカダマチデス。";
    QTest::newRow("stop name") << "次は、東町です。"
                               << "ツギワ、ヒガシマチデス。";
    QTest::newRow("pauses merge") << "終点です。、。"
                                  << "シューテンデス。";
}

void tst_kanareader::reading()
{
    QFETCH(QString, text);
    QFETCH(QString, kana);
    const KanaReader::Reading r = m_reader->Read(text);
    QCOMPARE(r.kana, kana);
    QVERIFY(r.unreadable.isEmpty());
}

void tst_kanareader::counters_data()
{
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("kana");
    QTest::newRow("1 person") << quint64(1) << "人"
                              << "ヒトリ";
    QTest::newRow("4 people") << quint64(4) << "人"
                              << "ヨニン";
    QTest::newRow("3 min") << quint64(3) << "分"
                           << "サンプン";
    QTest::newRow("10 min") << quint64(10) << "分"
                            << "ジュップン";
    QTest::newRow("21 min") << quint64(21) << "分"
                            << "ニジュウイップン";
    QTest::newRow("5 min") << quint64(5) << "分"
                           << "ゴフン";
    QTest::newRow("4 o'clock") << quint64(4) << "時"
                               << "ヨジ";
    QTest::newRow("9 o'clock") << quint64(9) << "時"
                               << "クジ";
    QTest::newRow("104 yen") << quint64(104) << "円"
                             << "ヒャクヨエン";
    QTest::newRow("3 floors") << quint64(3) << "階"
                              << "サンガイ";
    QTest::newRow("6 times") << quint64(6) << "回"
                             << "ロッカイ";
    QTest::newRow("8 chome") << quint64(8) << "丁目"
                             << "ハッチョウメ";
    QTest::newRow("3 bottles") << quint64(3) << "本"
                               << "サンボン";
    QTest::newRow("300") << quint64(300) << "円"
                         << "サンビャクエン";
    QTest::newRow("600") << quint64(600) << "円"
                         << "ロッピャクエン";
    QTest::newRow("8000") << quint64(8000) << "円"
                          << "ハッセンエン";
    QTest::newRow("10000") << quint64(10000) << "円"
                           << "イチマンエン";
    QTest::newRow("10 million") << quint64(10000000) << "円"
                                << "イッセンマンエン";
    QTest::newRow("no counter") << quint64(45) << ""
                                << "ヨンジュウゴ";
}

void tst_kanareader::counters()
{
    QFETCH(quint64, value);
    QFETCH(QString, counter);
    QFETCH(QString, kana);
    QCOMPARE(ReadCounted(value, counter), kana);
}

void tst_kanareader::unreadableParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::newRow("hangul") << "한국어です"
                            << "한국어";
    QTest::newRow("cyrillic") << "Привет"
                              << "Привет";
}

void tst_kanareader::unreadableParts()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    QCOMPARE(m_reader->Read(text).unreadable, QStringList{part});
}

void tst_kanareader::missingDictionaryFails_data()
{
    QTest::addColumn<QString>("dicDir");
    QTest::addColumn<QString>("userDic");
    QTest::newRow("system dictionary") << "/nonexistent/ipadic-utf8"
                                       << "";
    QTest::newRow("user dictionary") << ""
                                     << "/nonexistent/perumo-bus.dic";
}

void tst_kanareader::missingDictionaryFails()
{
    QFETCH(QString, dicDir);
    QFETCH(QString, userDic);
    QString error;
    QVERIFY(!KanaReader::Create(dicDir, userDic, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_kanareader)
#include "tst_kanareader.moc"

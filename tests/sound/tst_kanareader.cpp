// Readings of announcement texts: what the voice will say, as perumo-speak prints it. espeak-ng
// is given the reading itself; Open JTalk is given the text steered by it, and says what its
// labels say.

#include "sound/KanaReader.h"
#include "sound/OpenJTalkVoice.h"
#include "sound/mdlM_Tape.h"

#include <QFile>

#include <QTest>

#include <map>

// Each slot with a matching _data slot runs once per row of the table that slot fills. The slots
// share one reader, made in initTestCase, and, when Open JTalk is found, its installation and
// steering. Most readings are checked twice: as kana against the table, then by sound through
// checkOpenJTalk. Without Open JTalk that second check passes without comparing, while the two
// slots named after Open JTalk skip and say so.
class tst_kanareader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reading_data();
    void reading();
    void counters_data();
    void counters();
    void announcementReadings_data();
    void announcementReadings();
    void unreadableParts_data();
    void unreadableParts();
    void longDigitRuns_data();
    void longDigitRuns();
    void piecesJoinToTheReading();
    void sampleAnnouncementsThroughOpenJTalk_data();
    void sampleAnnouncementsThroughOpenJTalk();
    void busPhrasesInOpenJTalksLabels_data();
    void busPhrasesInOpenJTalksLabels();
    void missingDictionaryFails_data();
    void missingDictionaryFails();

private:
    // What Open JTalk says for a text, in phonemes; empty when it is not installed.
    QString spokenByOpenJTalk(const QString &text, const sound::KanaReader::Reading &r);
    void checkOpenJTalk(const QString &text, const sound::KanaReader::Reading &r);

    // Null until initTestCase has run; the reading slots use it without checking, since Qt Test
    // runs no slot after a failed initTestCase.
    std::unique_ptr<sound::KanaReader> m_reader;
    // Filled in by Find, so it is of use only while m_steering is set.
    sound::openjtalk::Installation m_jtalk;
    // Null also serves as the sign that Open JTalk is not installed: spokenByOpenJTalk and the
    // skipping slots test this pointer.
    std::unique_ptr<sound::openjtalk::Steering> m_steering;
};

QString tst_kanareader::spokenByOpenJTalk(const QString &text, const sound::KanaReader::Reading &r)
{
    // What is spoken comes from the reading alone, through Steering::Text.
    Q_UNUSED(text);
    if (!m_steering)
        return {};
    // The fastest speech: the labels do not depend on the speed.
    sound::VoiceParams quick;
    quick.rate = 450;
    const sound::openjtalk::Rendered made =
        sound::openjtalk::Render(m_jtalk, m_steering->Text(r), quick);
    // A failed synthesis returns its message in place of the phonemes, so the comparison with
    // expected phonemes fails and shows the cause.
    return made.error.isEmpty() ? sound::openjtalk::Phonemes(made.labels) : made.error;
}

// Compares by sound: both sides become phonemes and pass through Heard. QCOMPARE returns only from
// this helper, not from the slot that called it, so the callers make this their last step.
void tst_kanareader::checkOpenJTalk(const QString &text, const sound::KanaReader::Reading &r)
{
    const QString spoken = spokenByOpenJTalk(text, r);
    // Empty means there is no Open JTalk here, and the slot then rests on its kana comparison
    // alone.
    if (spoken.isEmpty())
        return;
    QCOMPARE(sound::openjtalk::Heard(spoken),
             sound::openjtalk::Heard(sound::openjtalk::PhonemesOfKana(r.kana)));
}

void tst_kanareader::initTestCase()
{
    QString error;
    m_reader = sound::KanaReader::Create({}, {}, &error);
    QVERIFY2(m_reader, qPrintable(error));
    // Not finding Open JTalk is no failure, only a warning in the log, so the kana tests also run
    // on machines without it.
    if (sound::openjtalk::Find({}, &m_jtalk, &error)) {
        m_steering = sound::openjtalk::Steering::Create(m_jtalk.dicDir, &error);
        // Once an installation is found, its dictionary has to open; otherwise a broken
        // installation would pass for a missing one and the checks would drop out unnoticed.
        QVERIFY2(m_steering, qPrintable(error));
    } else {
        qWarning("the readings are not checked through Open JTalk: %s", qPrintable(error));
    }
}

void tst_kanareader::reading_data()
{
    // Qt Test stores a plain string literal in a row as a QString, so the columns have to be
    // declared QString and fetched as QString.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kana");
    // Particles は, へ, を as spoken.
    QTest::newRow("next stop") << "次は、市役所前です。"
                               << "ツギワ、シヤクショマエデス。";
    // 方 is ホー here, the direction, but カタ in "getting off" and "a person", where it means people.
    QTest::newRow("towards") << "前の方へお詰めください。"
                             << "マエノホーエオツメクダサイ。";
    QTest::newRow("object") << "整理券をお取りください。"
                            << "セイリケンオオトリクダサイ。";
    // Fixed by our user dictionary.
    QTest::newRow("getting off") << "お降りの方はお知らせください。"
                                 << "オオリノカタワオシラセクダサイ。";
    QTest::newRow("pay later") << "運賃は後払いです。"
                               << "ウンチンワアトバライデス。";
    // 行き after a place name is ユキ. The next two rows mark the limits: 行 without its き still reads
    // ユキ, while the verb 行きます reads イキマス.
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
    // The comma inside the number makes no pause, and 1000 on its own is セン, not イッセン.
    QTest::newRow("thousands") << "1,000円札の両替はできません。"
                               << "センエンサツノリョーガエワデキマセン。";
    // A kanji numeral goes through the same sound changes as digits: 一 before 丁目 becomes イッ.
    QTest::newRow("kanji numeral") << "次は、新町一丁目です。"
                                   << "ツギワ、シンマチイッチョウメデス。";
    QTest::newRow("decimal") << "2.5キロ"
                             << "ニテンゴキロ";
    // A leading zero marks a number that is not an amount, so its digits are read one by one.
    QTest::newRow("leading zero") << "0120"
                                  << "ゼロイチニゼロ";
    // Letters by name, half-width kana, blanks and signs.
    QTest::newRow("letters") << "ICカード"
                             << "アイシーカード";
    // In half-width kana the voicing mark is a character of its own: ﾊ and ﾞ together have to give
    // one バ.
    QTest::newRow("half-width kana") << "ﾊﾞｽﾀｰﾐﾅﾙ"
                                     << "バスターミナル";
    // The wide blank is spoken as a pause, so it turns into 、 in the kana.
    QTest::newRow("ideographic space") << "次は　市役所前"
                                       << "ツギワ、シヤクショマエ";
    QTest::newRow("brackets are silent") << "「駅前」行き"
                                         << "エキマエユキ";
    // The opening bracket turns into a pause but the closing one does not, as です follows it
    // directly.
    QTest::newRow("bracketed part") << "次は、新町（東）です。"
                                    << "ツギワ、シンマチ、ヒガシデス。";
    QTest::newRow("variant kanji") << "次は、髙田町です。"
                                   << "ツギワ、タカダマチデス。";
    QTest::newRow("stop name") << "次は、東町です。"
                               << "ツギワ、ヒガシマチデス。";
    // Three marks in a row leave one pause, and it is the full stop that stays.
    QTest::newRow("pauses merge") << "終点です。、。"
                                  << "シューテンデス。";
}

void tst_kanareader::reading()
{
    QFETCH(QString, text);
    QFETCH(QString, kana);
    const sound::KanaReader::Reading r = m_reader->Read(text);
    QCOMPARE(r.kana, kana);
    // Nothing may be left unread, even when the kana happen to match.
    QVERIFY(r.unreadable.isEmpty());
    checkOpenJTalk(text, r);
}

// Number and counter change each other's sound, so the rows pick the values where the plain number
// followed by the plain counter would be wrong. The values are cast to quint64 because the type of
// a cell has to be that of its column.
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
    // The last digit decides the change: 21 is ニジュウ followed by 1分, イップン.
    QTest::newRow("21 min") << quint64(21) << "分"
                            << "ニジュウイップン";
    QTest::newRow("5 min") << quint64(5) << "分"
                           << "ゴフン";
    QTest::newRow("4 o'clock") << quint64(4) << "時"
                               << "ヨジ";
    QTest::newRow("9 o'clock") << quint64(9) << "時"
                               << "クジ";
    // 4 is ヨ before 円 at the end of a larger number too: ヒャク, ヨ, エン.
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
    // Hundreds and thousands change inside the number, before the counter is reached: 300 is
    // サンビャク, 600 ロッピャク and 8000 ハッセン.
    QTest::newRow("300") << quint64(300) << "円"
                         << "サンビャクエン";
    QTest::newRow("600") << quint64(600) << "円"
                         << "ロッピャクエン";
    QTest::newRow("8000") << quint64(8000) << "円"
                          << "ハッセンエン";
    // 10000 keeps its one, イチマン, where a plain 1000 is just セン.
    QTest::newRow("10000") << quint64(10000) << "円"
                           << "イチマンエン";
    // 10000000 is 1000 times 10000, and 1000 before マン is イッセン, unlike the センエン of 1,000円.
    QTest::newRow("10 million") << quint64(10000000) << "円"
                                << "イッセンマンエン";
    // With no counter to change it, 4 is ヨン: 45 gives ヨンジュウゴ.
    QTest::newRow("no counter") << quint64(45) << ""
                                << "ヨンジュウゴ";
    // Days of the month.
    QTest::newRow("day 1") << quint64(1) << "日"
                           << "ツイタチ";
    QTest::newRow("day 2") << quint64(2) << "日"
                           << "フツカ";
    QTest::newRow("day 3") << quint64(3) << "日"
                           << "ミッカ";
    QTest::newRow("day 4") << quint64(4) << "日"
                           << "ヨッカ";
    QTest::newRow("day 5") << quint64(5) << "日"
                           << "イツカ";
    QTest::newRow("day 6") << quint64(6) << "日"
                           << "ムイカ";
    QTest::newRow("day 7") << quint64(7) << "日"
                           << "ナノカ";
    QTest::newRow("day 8") << quint64(8) << "日"
                           << "ヨウカ";
    QTest::newRow("day 9") << quint64(9) << "日"
                           << "ココノカ";
    QTest::newRow("day 10") << quint64(10) << "日"
                            << "トオカ";
    // From 11 on the days are the number with ニチ, except those ending in 4, which keep ヨッカ, and
    // 20, which is ハツカ.
    QTest::newRow("day 11") << quint64(11) << "日"
                            << "ジュウイチニチ";
    QTest::newRow("day 14") << quint64(14) << "日"
                            << "ジュウヨッカ";
    // Before 日 the 7 is シチ and the 9 is ク, not the ナナ and キュウ of digits read singly.
    QTest::newRow("day 17") << quint64(17) << "日"
                            << "ジュウシチニチ";
    QTest::newRow("day 19") << quint64(19) << "日"
                            << "ジュウクニチ";
    QTest::newRow("day 20") << quint64(20) << "日"
                            << "ハツカ";
    QTest::newRow("day 24") << quint64(24) << "日"
                            << "ニジュウヨッカ";
    QTest::newRow("day 31") << quint64(31) << "日"
                            << "サンジュウイチニチ";
    QTest::newRow("3 days") << quint64(3) << "日間"
                            << "ミッカカン";
    // A length of one day is イチニチカン; ツイタチ is only the first of the month. From two days on the
    // name of the day is kept, as in ミッカカン.
    QTest::newRow("1 day") << quint64(1) << "日間"
                           << "イチニチカン";
    // The native counter.
    QTest::newRow("1 tsu") << quint64(1) << "つ"
                           << "ヒトツ";
    QTest::newRow("2 tsu") << quint64(2) << "つ"
                           << "フタツ";
    QTest::newRow("3 tsu") << quint64(3) << "つ"
                           << "ミッツ";
    QTest::newRow("4 tsu") << quint64(4) << "つ"
                           << "ヨッツ";
    QTest::newRow("5 tsu") << quint64(5) << "つ"
                           << "イツツ";
    QTest::newRow("6 tsu") << quint64(6) << "つ"
                           << "ムッツ";
    QTest::newRow("7 tsu") << quint64(7) << "つ"
                           << "ナナツ";
    QTest::newRow("8 tsu") << quint64(8) << "つ"
                           << "ヤッツ";
    QTest::newRow("9 tsu") << quint64(9) << "つ"
                           << "ココノツ";
    // No native form past nine: the number alone.
    QTest::newRow("10 tsu") << quint64(10) << "つ"
                            << "ジュウ";
    // Fare sections.
    QTest::newRow("section 1") << quint64(1) << "区"
                               << "イック";
    // Only some numbers double the consonant of 区: 1 gives イック and 6 ロック, but 2 stays ニク.
    QTest::newRow("section 2") << quint64(2) << "区"
                               << "ニク";
    QTest::newRow("section 6") << quint64(6) << "区"
                               << "ロック";
}

void tst_kanareader::counters()
{
    QFETCH(quint64, value);
    QFETCH(QString, counter);
    QFETCH(QString, kana);
    // ReadCounted is called directly, without the reader or Open JTalk, so a failure here lies in
    // the number rules and not in a dictionary.
    QCOMPARE(sound::ReadCounted(value, counter), kana);
}

// Numbers, signs and readings as they stand in announcement texts.
void tst_kanareader::announcementReadings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kana");
    // After a month, 1日 is the date, ツイタチ.
    QTest::newRow("date") << "4月1日"
                          << "シガツツイタチ";
    QTest::newRow("date in a sentence") << "4月14日から運休します。"
                                        << "シガツジュウヨッカカラウンキューシマス。";
    // With no month before it, 1日 is a length of time, イチニチ, as in 1日3便 below.
    QTest::newRow("one-day ticket") << "1日乗車券"
                                    << "イチニチジョーシャケン";
    QTest::newRow("a day, then a count") << "1日3便"
                                         << "イチニチサンビン";
    // The month still decides when another number follows the day: 1日 stays ツイタチ before 10時.
    QTest::newRow("date, then a time") << "4月1日10時"
                                       << "シガツツイタチジュウジ";
    // 毎月 makes 1日 a date as a month does, although a count follows it just as in 1日3便.
    QTest::newRow("monthly date, then a count") << "毎月1日2便"
                                                << "マイツキツイタチニビン";
    QTest::newRow("days") << "5日間"
                          << "イツカカン";
    QTest::newRow("native counter, ordinal") << "3つ目"
                                             << "ミッツメ";
    QTest::newRow("native counter") << "2つ先"
                                    << "フタツサキ";
    // The sign stands before the number but is spoken after it: ¥200 becomes ニヒャク and then エン.
    QTest::newRow("yen sign") << "¥200"
                              << "ニヒャクエン";
    QTest::newRow("full-width yen sign") << "￥200"
                                         << "ニヒャクエン";
    // A yen sign from a code page 932 file decodes as a backslash.
    QTest::newRow("yen sign as backslash") << "運賃\\200"
                                           << "ウンチンニヒャクエン";
    QTest::newRow("yen sign, thousands") << "¥1,000"
                                         << "センエン";
    // The sign works as the counter 円, so 4 becomes ヨ here and not ヨン.
    QTest::newRow("yen sign, four") << "¥4"
                                    << "ヨエン";
    QTest::newRow("section") << "1区"
                             << "イック";
    QTest::newRow("section 2") << "2区"
                               << "ニク";
    QTest::newRow("roman numeral") << "Ⅱ期"
                                   << "ニキ";
    // Ⅻ is one character worth twelve, not an X followed by two ones.
    QTest::newRow("roman twelve") << "第Ⅻ期"
                                  << "ダイジュウニキ";
    QTest::newRow("small roman numeral") << "ⅲ"
                                         << "サン";
    QTest::newRow("kabushiki") << "㈱北都バス"
                               << "カブシキガイシャホクトバス";
    QTest::newRow("yugen") << "㈲"
                           << "ユウゲンガイシャ";
    QTest::newRow("clock") << "9:30"
                           << "クジサンジュップン";
    // The zero in front of the minutes is dropped, so 05 is ゴフン; the digit-by-digit reading of
    // 0120 does not apply within a time.
    QTest::newRow("clock, minutes from zero") << "10:05"
                                              << "ジュウジゴフン";
    // Minutes of 00 are left out altogether: 12:00 is just ジュウニジ.
    QTest::newRow("clock, on the hour") << "12:00発"
                                        << "ジュウニジハツ";
    QTest::newRow("clock, full-width") << "９：３０"
                                       << "クジサンジュップン";
    // 75 is no minute, so this is not a time: two plain numbers with a pause for the colon.
    QTest::newRow("no clock") << "3:75"
                              << "サン、ナナジュウゴ";
    // Readings given in the text: the reading is said for its base, the marks never.
    QTest::newRow("ruby") << "次は、｜絵鞆2丁目《えともにちょうめ》です。"
                          << "ツギワ、エトモニチョウメデス。";
    // Without the ｜ that marks its start, the base is only the kanji right before 《, here 丁目; the
    // 2 is still read from the text.
    QTest::newRow("ruby on the kanji before") << "次は絵鞆2丁目《ちょうめ》です"
                                              << "ツギワエトモニチョウメデス";
    QTest::newRow("ruby kept as written") << "｜函館《はこだて》駅前"
                                          << "ハコダテエキマエ";
    QTest::newRow("ruby in katakana") << "｜JR《ジェイアール》駅"
                                      << "ジェイアールエキ";
    // The given reading may itself hold kanji and numerals, and is then read like other text:
    // 大沢一丁目 becomes オーサワイッチョウメ.
    QTest::newRow("ruby, reading read") << "｜大沢1丁目《大沢一丁目》"
                                        << "オーサワイッチョウメ";
    // Kana stand before 《, so there is no base to replace: the part within the marks is read in
    // its place and nothing before it is lost.
    QTest::newRow("no base") << "次は《よみ》です"
                             << "ツギワヨミデス";
}

void tst_kanareader::announcementReadings()
{
    QFETCH(QString, text);
    QFETCH(QString, kana);
    const sound::KanaReader::Reading r = m_reader->Read(text);
    QCOMPARE(r.kana, kana);
    QVERIFY(r.unreadable.isEmpty());
    checkOpenJTalk(text, r);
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

// The whole list is compared, so neighbouring unreadable characters have to come as one part, and
// the readable です after the hangul must not appear.
void tst_kanareader::unreadableParts()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    QCOMPARE(m_reader->Read(text).unreadable, QStringList{part});
}

// Each row holds a block of ten digits and its reading; the test repeats both 10000 times, which
// makes a run of 100000 digits.
void tst_kanareader::longDigitRuns_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("kana");
    QTest::addColumn<QString>("after");
    QTest::newRow("half-width") << "1234567890"
                                << "イチニサンヨンゴロクナナハチキュウゼロ"
                                << "";
    // These digits take three bytes each in UTF-8, so the run is 300000 bytes long and the limit
    // on the work grows with it.
    QTest::newRow("full-width") << "９８７６５４３２１０"
                                << "キュウハチナナロクゴヨンサンニイチゼロ"
                                << "";
    // A counter after the run must neither turn it into an amount nor get lost itself.
    QTest::newRow("then a counter") << "0123456789"
                                    << "ゼロイチニサンヨンゴロクナナハチキュウ"
                                    << "円";
}

// A run of digits costs the analyser work in proportion to its length, not its square,
// and reads digit by digit as a short one of more than sixteen digits does.
void tst_kanareader::longDigitRuns()
{
    QFETCH(QString, digits);
    QFETCH(QString, kana);
    QFETCH(QString, after);
    const QString run = digits.repeated(10000);
    const sound::KanaReader::Reading r = m_reader->Read(run + after);
    const QString end = after.isEmpty() ? QString() : QStringLiteral("エン");
    // The lengths go first, so that a lost digit shows as two numbers: the first row expects 19
    // kana times 10000, or 190000.
    QCOMPARE(r.kana.size(), kana.size() * 10000 + end.size());
    QCOMPARE(r.kana, kana.repeated(10000) + end);
    // For 100000 half-width digits the limit is 6400000, far below the square of the length,
    // 10000000000. The figure actually reached is printed on failure.
    QVERIFY2(r.analysedSpan < 64 * run.toUtf8().size(),
             qPrintable(QString::number(r.analysedSpan)));
}

// What the speech engines are handed piece by piece says what the reading says.
void tst_kanareader::piecesJoinToTheReading()
{
    // One text brings together what could break the pieces apart: a reading given in marks,
    // pauses, a number with a comma, and a wide blank.
    const QString text =
        QStringLiteral("次は、｜上町《うわまち》です。お降りの方は、1,000円札の両替　できません");
    const sound::KanaReader::Reading r = m_reader->Read(text);
    QString joined, surfaces;
    QStringList ours;
    for (const sound::KanaReader::Piece &p : r.pieces) {
        joined += p.kana;
        surfaces += p.surface;
        // Pieces that stand for no text are passed over here, though their kana still count in the
        // joined reading.
        if (p.ours && !p.surface.isEmpty())
            ours << p.surface;
    }
    QCOMPARE(joined, r.kana);
    // The surfaces give back the text without ｜ and without 《うわまち》: the reading reaches the kana
    // only, the base 上町 stays.
    QCOMPARE(surfaces, QStringLiteral("次は、上町です。お降りの方は、1,000円札の両替　できません"));
    // The pieces flagged as ours are the pauses, the base with its given reading, 方, and the
    // number together with its counter; 札 after 1,000円 is not among them.
    QCOMPARE(ours, (QStringList{"、", "上町", "。", "方", "、", "1,000円", "　"}));
}

void tst_kanareader::sampleAnnouncementsThroughOpenJTalk_data()
{
    QTest::addColumn<QString>("text");
    // The path is joined from literals at compile time, so PERUMO_SOURCE_DIR has to be defined as
    // a string literal.
    QFile f(QStringLiteral(PERUMO_SOURCE_DIR "/samples/announce/1tp.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const auto file = mdlM_Tape::ParseAnnouncementFile(f.readAll());
    QCOMPARE(file.badLine, 0);
    // Guards against a sample that parses without complaint but gives hardly any rows, which would
    // leave little tested.
    QVERIFY(file.entries.size() > 10);
    int line = 0;
    // The row names count the entries from 1.
    for (const AnnouncementEntry &e : file.entries)
        QTest::addRow("line %d", ++line) << e.AnnounceText;
}

// The sample route's announcements: Open JTalk says every one as we read it.
void tst_kanareader::sampleAnnouncementsThroughOpenJTalk()
{
    QFETCH(QString, text);
    // Checked here because checkOpenJTalk would return quietly and the row would count as passed.
    if (!m_steering)
        QSKIP("Open JTalk or its voice is not installed (scripts/setup.sh installs them)");
    const sound::KanaReader::Reading r = m_reader->Read(text);
    QVERIFY(r.unreadable.isEmpty());
    checkOpenJTalk(text, r);
}

void tst_kanareader::busPhrasesInOpenJTalksLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("phonemes");
    // True where the synthesiser, given the bare text, says something else than the expected
    // phonemes; false where it is right by itself and steering must not spoil it.
    QTest::addColumn<bool>("misreadAlone");
    QTest::newRow("getting off") << "お降りの方はお知らせください。"
                                 << "o o r i n o k a t a w a o sh i r a s e k u d a s a i" << true;
    QTest::newRow("bound for") << "市役所行きです。"
                               << "sh i y a k u sh o y u k i d e s u" << true;
    QTest::newRow("change") << "千円札の両替はできません。"
                            << "s e N e N s a ts u n o ry o o g a e w a d e k i m a s e N" << false;
    QTest::newRow("ticket") << "整理券をお取りください。"
                            << "s e e r i k e N o o t o r i k u d a s a i" << false;
    // With no reading given in the text, 上町 is ウエマチ; compare the ウワマチ that the marks ask for in
    // piecesJoinToTheReading.
    QTest::newRow("stop name") << "次は上町です。"
                               << "ts u g i w a u e m a ch i d e s u" << true;
}

// Bus words that the synthesiser's dictionary reads otherwise alone are said as we read
// them: its own labels show it.
void tst_kanareader::busPhrasesInOpenJTalksLabels()
{
    QFETCH(QString, text);
    QFETCH(QString, phonemes);
    QFETCH(bool, misreadAlone);
    if (!m_steering)
        QSKIP("Open JTalk or its voice is not installed (scripts/setup.sh installs them)");
    const sound::KanaReader::Reading r = m_reader->Read(text);
    // Compared as they come, without Heard, so the phonemes in the table have to match to the
    // letter.
    QCOMPARE(spokenByOpenJTalk(text, r), phonemes);
    const sound::openjtalk::Rendered alone = sound::openjtalk::Render(m_jtalk, text, {});
    // Works both ways: a row marked true also fails if the synthesiser alone comes to say the
    // expected phonemes, which shows that the row no longer proves the steering.
    QCOMPARE(sound::openjtalk::Phonemes(alone.labels) != phonemes, misreadAlone);
}

void tst_kanareader::missingDictionaryFails_data()
{
    QTest::addColumn<QString>("dicDir");
    QTest::addColumn<QString>("userDic");
    // Each row names one dictionary that does not exist and leaves the other path empty, so each
    // of the two is seen to fail by itself.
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
    // Create has to return null and also fill in the error, as initTestCase prints that text. The
    // shared m_reader is not touched.
    QVERIFY(!sound::KanaReader::Create(dicDir, userDic, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_kanareader)
#include "tst_kanareader.moc"

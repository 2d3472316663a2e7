/*
 * Checks the LCD logic that needs no window: which language and scroll offset the name pane shows
 * at a given millisecond, and how grids, fares, labels and settings are worked out. Most tests are
 * tables, where a data slot fills rows and its partner runs once per row. The pane is tested as a
 * plain function of time, so no test here waits for a clock. The settings tests write real files,
 * each in a temporary folder of its own that goes away with the test.
 */
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>

#include "lcd/LcdModel.h"
#include "lcd/LcdSettings.h"

using namespace lcd;
using namespace Qt::StringLiterals;
using Frame = PaneCycle::Frame;
using Widths = std::array<int, kLanguages>;
using Switches = std::array<bool, kLanguages>;

// The data tables carry their values in QVariant, so addColumn and QFETCH need these types
// declared, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Frame)
Q_DECLARE_METATYPE(Widths)
Q_DECLARE_METATYPE(Switches)

namespace {

// Fixes the pane at 500 pixels and the interval at 3000 ms; the times and offsets expected in the
// tables below follow from these two numbers.
PaneCycle cycle(std::array<int, kLanguages> widths,
                std::array<bool, kLanguages> on = {true, true, true, true, true})
{
    PaneCycle c;
    c.set(widths, on, 500, 3000);
    return c;
}

} // namespace

Q_DECLARE_METATYPE(lcd::SixNine)

class tst_LcdModel : public QObject
{
    Q_OBJECT
private slots:
    void cycleFrames_data();
    void cycleFrames();
    void nextChangeIsTheFirstChange_data();
    void nextChangeIsTheFirstChange();
    void stillNameNeverWakes();
    void shapeGrid_data();
    void shapeGrid();
    void routeLanguageOrder();
    void childFares_data();
    void childFares();
    void sixNine_data();
    void sixNine();
    void settingsRoundTrip();
    void settingsOutOfRangeFallBack();
    void settingsWriteFailureIsReported();
};

void tst_LcdModel::cycleFrames_data()
{
    QTest::addColumn<Widths>("widths");
    QTest::addColumn<Switches>("on");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<Frame>("frame");

    // All five widths fit 500 pixels, so each language stands for 3000 ms and a round takes 15000
    // ms. A slot includes its first millisecond but not its last bound: 14999 is still language 4,
    // 15000 is language 0 again.
    const std::array<int, kLanguages> all{300, 400, 450, 300, 300};
    const std::array<bool, kLanguages> allOn{true, true, true, true, true};
    QTest::newRow("kanji first") << all << allOn << qint64(0) << Frame{0, 0};
    QTest::newRow("hiragana after interval") << all << allOn << qint64(3000) << Frame{1, 0};
    QTest::newRow("english third") << all << allOn << qint64(6500) << Frame{2, 0};
    QTest::newRow("korean last") << all << allOn << qint64(14999) << Frame{4, 0};
    QTest::newRow("round again") << all << allOn << qint64(15000) << Frame{0, 0};
    const std::array<int, kLanguages> noEnglish{300, 400, 0, 0, 300};
    // A width of 0 means no text. Languages 0, 1 and 4 remain, so the third slot, from 6000 ms,
    // belongs to language 4.
    QTest::newRow("empty languages left out") << noEnglish << allOn << qint64(6000) << Frame{4, 0};
    const std::array<bool, kLanguages> hiraganaOff{true, false, true, true, true};
    QTest::newRow("switched off left out") << all << hiraganaOff << qint64(3000) << Frame{2, 0};
    const std::array<bool, kLanguages> noneOn{false, false, false, false, false};
    // With text present but every switch off, the pane falls back to language 0 instead of going
    // blank.
    QTest::newRow("all off keeps kanji") << all << noneOn << qint64(9000) << Frame{0, 0};
    const std::array<int, kLanguages> nothing{};
    // Language -1 stands for nothing to show.
    QTest::newRow("no name") << nothing << allOn << qint64(0) << Frame{-1, 0};
    // 700 pixels in a 500-pixel pane: hold 1 s, 200 pixels at 40/s = 5 s, hold 1 s.
    const std::array<int, kLanguages> longKanji{700, 300, 0, 0, 0};
    QTest::newRow("long holds first") << longKanji << allOn << qint64(999) << Frame{0, 0};
    // The first second is the hold, which leaves one second of movement: 40 pixels.
    QTest::newRow("long moves") << longKanji << allOn << qint64(2000) << Frame{0, 40};
    QTest::newRow("long reaches end") << longKanji << allOn << qint64(6000) << Frame{0, 200};
    QTest::newRow("long holds at end") << longKanji << allOn << qint64(6999) << Frame{0, 200};
    // A scrolling text takes the time it needs, here 7000 ms, in place of the 3000 ms interval.
    QTest::newRow("after long slot") << longKanji << allOn << qint64(7000) << Frame{1, 0};
}

void tst_LcdModel::cycleFrames()
{
    QFETCH(Widths, widths);
    QFETCH(Switches, on);
    QFETCH(qint64, ms);
    QFETCH(Frame, frame);
    const Frame got = cycle(widths, on).at(ms);
    QCOMPARE(got.language, frame.language);
    QCOMPARE(got.offset, frame.offset);
}

void tst_LcdModel::nextChangeIsTheFirstChange_data()
{
    QTest::addColumn<Widths>("widths");
    QTest::newRow("three still languages") << std::array<int, kLanguages>{300, 300, 300, 0, 0};
    // 120 pixels too wide: 1 s hold, 3 s of movement, 1 s hold. With no other language, the jump
    // back to offset 0 after 5 s is a change too.
    QTest::newRow("one scrolling alone") << std::array<int, kLanguages>{620, 0, 0, 0, 0};
    QTest::newRow("scrolling among still") << std::array<int, kLanguages>{300, 900, 300, 0, 300};
}

// Walking millisecond by millisecond, the frame changes exactly at the moments nextChange
// names and nowhere between them: the panel's timer wakes for nothing and misses nothing.
void tst_LcdModel::nextChangeIsTheFirstChange()
{
    QFETCH(Widths, widths);
    const PaneCycle c = cycle(widths);
    // nextChange gives a moment on the same clock as at(), not a delay, which is why it can be
    // compared with ms directly.
    qint64 expected = c.nextChange(0);
    Frame last = c.at(0);
    int changes = 0;
    // The longest round in the table is 21 s (three still slots of 3 s and 12 s for the 900-pixel
    // text), so 40 s also covers the wrap into the next round.
    for (qint64 ms = 1; ms < 40000; ++ms) {
        const Frame f = c.at(ms);
        if (f == last) {
            QVERIFY2(ms != expected, qPrintable(QString::number(ms)));
            continue;
        }
        QCOMPARE(ms, expected);
        ++changes;
        last = f;
        expected = c.nextChange(ms);
    }
    // Without this, a cycle that stood still and answered -1 would pass the loop untested.
    QVERIFY(changes > 5);
}

void tst_LcdModel::stillNameNeverWakes()
{
    // -1 means that no change will ever come.
    QCOMPARE(cycle({300, 0, 0, 0, 0}).nextChange(0), -1);
    QCOMPARE(cycle({300, 300, 300, 300, 300}, {true, false, false, false, false}).nextChange(0),
             -1);
    QCOMPARE(cycle({}).nextChange(0), -1);
}

void tst_LcdModel::shapeGrid_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("72 in rows of 12") << 72 << 12 << 6;
    QTest::newRow("12 in one row") << 12 << 12 << 1;
    // 13 cells do not go into one row of 12, so they are spread over two rows of 7 with one place
    // left empty, not split into 12 and 1.
    QTest::newRow("13 in even rows") << 13 << 7 << 2;
    QTest::newRow("30 in rows of 10") << 30 << 10 << 3;
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("none") << 0 << 0 << 0;
}

void tst_LcdModel::shapeGrid()
{
    QFETCH(int, cells);
    QFETCH(int, columns);
    QFETCH(int, rows);
    const GridShape s = ShapeGrid(cells, 828, 64);
    QCOMPARE(s.columns, columns);
    QCOMPARE(s.rows, rows);
    QVERIFY(s.columns * s.rows >= cells);
}

// A route's own languages replace the switches, in their order; a language without text is
// left out all the same.
void tst_LcdModel::routeLanguageOrder()
{
    // Case and spaces do not matter, the unknown xx is dropped, and the second en is ignored, so a
    // language keeps its first place.
    QCOMPARE(ParseLanguageCodes(u"en, JA,xx,en,hira"_s), (QList<int>{2, 0, 1}));
    QCOMPARE(ParseLanguageCodes(u""_s), QList<int>{});
    PaneCycle c;
    const std::array<int, kLanguages> widths{300, 400, 450, 0, 300};
    const std::array<bool, kLanguages> off{true, false, false, false, false};
    // The switches allow language 0 alone, yet the list brings in 4 and 2; language 3 drops out
    // because its width is 0.
    c.set(widths, off, 700, 3000, {4, 2, 3, 0});
    QCOMPARE(c.languages(), (QList<int>{4, 2, 0}));
    QCOMPARE(c.at(0).language, 4);
    QCOMPARE(c.at(3000).language, 2);
    // Setting the cycle again without a list must forget the earlier one and go back to the
    // switches.
    c.set(widths, off, 700, 3000);
    QCOMPARE(c.languages(), QList<int>{0});
}

void tst_LcdModel::childFares_data()
{
    QTest::addColumn<int>("adult");
    QTest::addColumn<int>("child");
    QTest::addColumn<int>("ic");
    QTest::addColumn<int>("childIc");
    QTest::newRow("even tens") << 220 << 110 << 216 << 108;
    // Half of 170 is 85, which goes up to 90.
    QTest::newRow("odd tens round up") << 170 << 90 << 168 << 84;
    QTest::newRow("five yen rounds up") << 210 << 110 << 209 << 104; // 104.5 dropped
    QTest::newRow("smallest") << 10 << 10 << 1 << 0;
    QTest::newRow("none") << 0 << 0 << 0 << 0;
    // A negative fare must give 0, not a negative half.
    QTest::newRow("no fare (-1)") << -1 << 0 << -1 << 0;
}

// Half the adult fare rounded up to 10 yen; the IC child fare half with the fraction dropped.
void tst_LcdModel::childFares()
{
    QFETCH(int, adult);
    QFETCH(int, child);
    QFETCH(int, ic);
    QFETCH(int, childIc);
    QCOMPARE(int(ChildCashFare(qint16(adult))), child);
    QCOMPARE(int(ChildIcFare(qint16(ic))), childIc);
}

void tst_LcdModel::sixNine_data()
{
    QTest::addColumn<SixNine>("rule");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("underlined");
    QTest::newRow("plain 6") << SixNine::Plain << u"6"_s << u"6"_s << false;
    QTest::newRow("underline 6") << SixNine::Underline << u"6"_s << u"6"_s << true;
    QTest::newRow("underline 9") << SixNine::Underline << u"9"_s << u"9"_s << true;
    // Only a label that is 6 or 9 as a whole is underlined, not one that merely contains the
    // digit.
    QTest::newRow("underline 16 not") << SixNine::Underline << u"16"_s << u"16"_s << false;
    QTest::newRow("kanji 6") << SixNine::Kanji << u"6"_s << u"六"_s << false;
    QTest::newRow("kanji 9") << SixNine::Kanji << u"9"_s << u"九"_s << false;
    // The label is matched by its number, so the leading zero makes no difference.
    QTest::newRow("kanji padded 09") << SixNine::Kanji << u"09"_s << u"九"_s << false;
    QTest::newRow("skip before 9") << SixNine::SkipNine << u"8"_s << u"8"_s << false;
    QTest::newRow("skip 9") << SixNine::SkipNine << u"9"_s << u"10"_s << false;
    QTest::newRow("skip padded") << SixNine::SkipNine << u"09"_s << u"10"_s << false;
    // Only 9 itself is skipped: 72 moves up by one, with no further shift for 19, 29 and the like.
    QTest::newRow("skip 72") << SixNine::SkipNine << u"72"_s << u"73"_s << false;
    QTest::newRow("word kept") << SixNine::SkipNine << u"無券"_s << u"無券"_s << false;
}

void tst_LcdModel::sixNine()
{
    QFETCH(SixNine, rule);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(bool, underlined);
    const auto [text, line] = ApplySixNine(label, rule);
    QCOMPARE(text, shown);
    QCOMPARE(line, underlined);
}

void tst_LcdModel::settingsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perumo.display.ini"));
    // A file that does not exist gives the defaults.
    QCOMPARE(LoadSettings(path), LcdSettings{});
    LcdSettings s;
    s.style = DisplayStyle::Lcd;
    s.zoom = 3;
    s.languages = {true, false, true, false, true};
    s.intervalMs = 4500;
    s.theme = Theme::Night;
    s.nightFollowsBacklight = true;
    s.showNotice = true;
    // The text holds characters that an INI file treats specially: a leading @, a comma, quotes, a
    // line break, a control character and a final backslash. The literal is split after \x01
    // because the escape would otherwise swallow the letters a and b as hex digits.
    s.notice = QStringLiteral("@運賃は降りるときにお支払いください, \"IC\" 可\n\x01"
                              "ab\\");
    s.stopChime = QStringLiteral("sounds/other.wav");
    s.lcdPlaced = true;
    s.lcdPosition = QPoint(-20, 700);
    s.ledBitmapFace = true;
    s.pageIntervalMs = 7000;
    s.childRow = true;
    s.numbering = TicketNumbering::FromZero;
    s.sixNine = SixNine::Underline;
    s.shortForm = true;
    s.routeLanguages = {{u"16"_s, {0, 1, 2}}, {u"5"_s, {0, 2, 3, 4}}};
    // An empty string means success; a failure returns a message.
    QCOMPARE(SaveSettings(s, path), QString());
    // A field left at its default above would pass even if the file lost it, so a new setting
    // needs a different value here.
    QCOMPARE(LoadSettings(path), s);
}

void tst_LcdModel::settingsOutOfRangeFallBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Display]\nStyle=OLED\nZoom=9\n[Lcd]\nIntervalMs=5\nTheme=Pink\n");
    // Closing flushes the text to disk before LoadSettings opens the file by its path.
    f.close();
    QCOMPARE(LoadSettings(path), LcdSettings{});
}

void tst_LcdModel::settingsWriteFailureIsReported()
{
    QTemporaryDir dir;
    // The folder of the settings is a plain file: nothing can be written under it.
    const QString blocker = dir.filePath(QStringLiteral("folder"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a folder");
    f.close();
    QVERIFY(
        !SaveSettings(LcdSettings{}, blocker + QStringLiteral("/perumo.display.ini")).isEmpty());
    // The same settings do save in a real folder, so the failure above came from the path alone.
    QCOMPARE(SaveSettings(LcdSettings{}, dir.filePath(QStringLiteral("perumo.display.ini"))),
             QString());
}

// Runs with a QCoreApplication only, so nothing tested here may use fonts, pixmaps or widgets.
QTEST_GUILESS_MAIN(tst_LcdModel)
#include "tst_lcdmodel.moc"

/*
 * Feeds names to a ChimeiCtl_A and reads its canvas back as sets of dot positions, which are
 * compared with sets built here by drawing the same characters through QPainter. SetChimei cuts a
 * name into units, gives each unit a 32-pixel cell and, from seven units on, scrolls the canvas
 * upwards. Scroll tests pass time by hand through advanceScroll, so a position follows from hold
 * time, step count and speed; timerDrivesScroll alone waits for the real timer. Setting the border
 * or the background erases what is drawn, so a test does that before giving the name unless
 * erasing is what it checks.
 */
#include <QFont>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "panel/ChimeiCtl_A.h"
#include "panel/Fonts.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using DotSet = std::set<std::pair<int, int>>;

namespace {

// Both faces must resolve to the installed fonts. QFont silently substitutes another face for a
// missing family, and then the reference dots would come from the wrong glyphs.
const QString kGothic = QStringLiteral("IPAGothic");
const QString kMincho = QStringLiteral("IPAMincho");
const QString kSeven = QStringLiteral("市役所前駅東口");
// Length of one scroll step. A step moves the canvas by Speed / 200 pixels, so Speed 200 gives 1
// pixel, 2000 gives 10 and the default 5 gives 0.025. Tests pass multiples of this to
// advanceScroll to land on an exact step.
constexpr auto kStep = std::chrono::nanoseconds(1'000'000'000 / ChimeiCtl_A::kStepsPerSecond);

QRgb rgbOf(Colorref c)
{
    // A Colorref keeps red in its lowest byte, the reverse of QRgb. The default dot colour 48895
    // is 0x00BEFF, which gives red 255, green 190, blue 0.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Dots inside area, relative to its top-left corner.
DotSet dotsIn(const ChimeiCtl_A &w, const QRect &area)
{
    // A dot is whatever differs from the current background, so the result depends on BackColor at
    // the time of the call. Coordinates outside the canvas are skipped, which lets a caller pass a
    // cell that reaches past the edge. QRect's bottom() and right() are inclusive, hence the <= in
    // both loops.
    const QImage &img = w.canvas();
    const QRgb back = rgbOf(w.BackColor());
    DotSet dots;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.rect().contains(x, y) && img.pixel(x, y) != back)
                dots.insert({x - area.left(), y - area.top()});
    return dots;
}

// Coordinates here are the canvas's own, while a cell read by dotsIn starts again at 0,0. Move a
// cell's set with shifted() before comparing it with this one.
DotSet allDots(const ChimeiCtl_A &w)
{
    return dotsIn(w, w.canvas().rect());
}

// The dots a character should give: its 16 x 16 render in the given face, every second
// pixel.
DotSet referenceDots(const QString &text, const QString &family, bool bold = false)
{
    // Built independently of the element, so the two renderings can only agree if face, size,
    // weight and position all do.
    QImage raster(16, 16, QImage::Format_RGB32);
    raster.fill(Qt::white);
    QFont font(family);
    font.setPixelSize(16);
    font.setBold(bold);
    // Without this the glyph's edges would be grey, and the test for pure black below would drop
    // them.
    font.setStyleStrategy(QFont::NoAntialias);
    {
        // The painter lives in its own block so that painting has ended before the raster is read.
        // Drawing at the ascent puts the top of the font's line box at row 0.
        QPainter p(&raster);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(0, p.fontMetrics().ascent(), text);
    }
    // Raster pixel i, j becomes canvas dot 2i, 2j, so 16 pixels span the offsets 0 to 30. That is
    // why cells are read as 31 x 31 rectangles.
    DotSet dots;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            if ((raster.pixel(i, j) & 0xFFFFFF) == 0)
                dots.insert({2 * i, 2 * j});
    return dots;
}

DotSet shifted(const DotSet &dots, int dx, int dy)
{
    // Shifts are meant to be even: an odd one would put the set on rows or columns where the
    // canvas has no dots, and no comparison could succeed.
    DotSet out;
    for (const auto &[x, y] : dots)
        out.insert({x + dx, y + dy});
    return out;
}

bool timerRunning(const ChimeiCtl_A &w)
{
    // Looks at active timers among the element's children, because isScrolling() tells only
    // whether the name is a scrolling one and stays true while the element is hidden.
    for (const QTimer *t : w.findChildren<QTimer *>())
        if (t->isActive())
            return true;
    return false;
}

bool isHalfWidth(QChar c)
{
    // ASCII and the half-width kana block U+FF61 to U+FF9F. Two such characters in a row share one
    // unit; one left over gets a unit to itself.
    return c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F);
}

// A half-width character alone in its unit, drawn in the middle of the raster.
DotSet centredDots(const QString &ch)
{
    // The shift is worked out in raster pixels and then doubled, so it stays on the even dot grid.
    // An advance of 8 leaves 16 - 8 = 8 pixels, half of that is 4, and the dots move 8 canvas
    // pixels to the right.
    QFont font(kGothic);
    font.setPixelSize(16);
    const int advance = QFontMetrics(font).horizontalAdvance(ch);
    return shifted(referenceDots(ch, kGothic), 2 * ((16 - advance) / 2), 0);
}

// A one-character name sits in the cell at 2, 80.
DotSet oneCharacter(ChimeiCtl_A &w, const QString &ch)
{
    // Relies on the layout for a single unit, which the first row of layout_data pins down. The
    // call also replaces the previous name, so one element can be asked for several characters in
    // turn.
    w.SetChimei(ch);
    return dotsIn(w, QRect(2, 80, 31, 31));
}

} // namespace

// Qt Test pairs a slot with its table by the suffix _data, so both names must change together. A
// table's rows run one by one, and each test body builds its own element, so no name, speed or
// scroll position leaks from one row into the next.
class tst_Chimei : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots, so the faces are there for the element and
    // for referenceDots alike.
    void initTestCase() { panel::InstallPanelFonts(); }

    void layout_data();
    void layout();
    void halfWidthUnits_data();
    void halfWidthUnits();
    void rasterIsTwoColour_data();
    void rasterIsTwoColour();
    void specialCharacters();
    void offsetOnlyInFontMode0_data();
    void offsetOnlyInFontMode0();
    void faceByFontMode_data();
    void faceByFontMode();
    void wrap_data();
    void wrap();
    void speedZeroBecomesOne();
    void newText_data();
    void newText();
    void timerDrivesScroll();
    void colours();
    void appearance_data();
    void appearance();
    void properties();
    void paintsCanvasInsideFrame();
};

void tst_Chimei::layout_data()
{
    // The tops are spread evenly over the 192 rows of a name that fits. Five units are 38 apart
    // from 4 on, so the last cell ends at 156 + 32 = 188 and leaves 4 below as above. Mode 2 draws
    // a pair closer together, 64 apart instead of 96. From seven units on the cells touch and the
    // canvas grows: 7 * 32 = 224.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("tops");
    QTest::addColumn<int>("canvasHeight");

    QTest::newRow("1") << QStringLiteral("駅") << 0 << QList<int>{80} << 192;
    QTest::newRow("2") << QStringLiteral("本町") << 0 << QList<int>{32, 128} << 192;
    QTest::newRow("2 mode 2") << QStringLiteral("本町") << 2 << QList<int>{48, 112} << 192;
    QTest::newRow("2 mode 1") << QStringLiteral("本町") << 1 << QList<int>{32, 128} << 192;
    QTest::newRow("3") << QStringLiteral("市役所") << 0 << QList<int>{16, 80, 144} << 192;
    QTest::newRow("5") << QStringLiteral("市役所前駅") << 0 << QList<int>{4, 42, 80, 118, 156}
                       << 192;
    QTest::newRow("6") << QStringLiteral("市役所前駅東") << 0 << QList<int>{0, 32, 64, 96, 128, 160}
                       << 192;
    QTest::newRow("7") << kSeven << 0 << QList<int>{0, 32, 64, 96, 128, 160, 192} << 224;
}

void tst_Chimei::layout()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QList<int>, tops);
    QFETCH(int, canvasHeight);

    ChimeiCtl_A w;
    w.show(); // a hidden display runs no timer
    w.setMode(qint16(mode));
    w.SetChimei(text);

    QCOMPARE(w.canvas().height(), canvasHeight);
    QCOMPARE(w.canvas().width(), 37);
    QCOMPARE(w.canvasTop(), 0.0);
    // The names in this table are full-width characters of one QChar each, so size() equals the
    // number of units. halfWidthUnits covers names where it does not.
    const bool longName = text.size() >= 7;
    QCOMPARE(w.isScrolling(), longName);
    QCOMPARE(timerRunning(w), longName);

    // Every dot on an even row and column, inside one character's cell.
    const DotSet dots = allDots(w);
    // Guards the loop below, which would pass without checking anything on an empty canvas.
    QVERIFY(!dots.empty());
    for (const auto &[x, y] : dots) {
        QVERIFY2(x % 2 == 0 && y % 2 == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        // Cells start at column 2 and their last dot is 30 further on, so no dot lies beyond 32
        // although the canvas is 37 wide.
        QVERIFY(x >= 2 && x <= 32);
        QVERIFY(std::any_of(tops.begin(), tops.end(),
                            [y](int top) { return y >= top && y <= top + 30; }));
    }
    // Each cell holds its character as the gothic face draws it.
    for (int i = 0; i < tops.size(); ++i)
        QVERIFY2(dotsIn(w, QRect(2, tops[i], 31, 31)) == referenceDots(text.mid(i, 1), kGothic),
                 qPrintable(text.mid(i, 1)));
}

void tst_Chimei::halfWidthUnits_data()
{
    // Pairs are taken from the left within a run of half-width characters. "1-2-3" gives "1-",
    // "2-" and a lone "3", never "1" and "-2". A full-width character ends the run, and a
    // half-width voicing mark counts as a character of its own and joins the kana before it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QList<int>>("tops");

    QTest::newRow("digit first") << u"3丁目"_s << QStringList{u"3"_s, u"丁"_s, u"目"_s}
                                 << QList<int>{16, 80, 144};
    QTest::newRow("digit inside") << u"北3条"_s << QStringList{u"北"_s, u"3"_s, u"条"_s}
                                  << QList<int>{16, 80, 144};
    QTest::newRow("half-width kana")
        << u"ﾊﾞｽ停"_s << QStringList{u"ﾊﾞ"_s, u"ｽ"_s, u"停"_s} << QList<int>{16, 80, 144};
    QTest::newRow("half-width pair")
        << u"JR駅前"_s << QStringList{u"JR"_s, u"駅"_s, u"前"_s} << QList<int>{16, 80, 144};
    QTest::newRow("full-width letters")
        << u"ＪＲ駅前"_s << QStringList{u"Ｊ"_s, u"Ｒ"_s, u"駅"_s, u"前"_s}
        << QList<int>{8, 56, 104, 152};
    QTest::newRow("odd run") << u"1-2-3番地"_s
                             << QStringList{u"1-"_s, u"2-"_s, u"3"_s, u"番"_s, u"地"_s}
                             << QList<int>{4, 42, 80, 118, 156};
    QTest::newRow("half-width last")
        << u"駅前A"_s << QStringList{u"駅"_s, u"前"_s, u"A"_s} << QList<int>{16, 80, 144};
    QTest::newRow("half-width alone") << u"5"_s << QStringList{u"5"_s} << QList<int>{80};
    QTest::newRow("seven units scroll")
        << u"北12条西3丁目"_s
        << QStringList{u"北"_s, u"12"_s, u"条"_s, u"西"_s, u"3"_s, u"丁"_s, u"目"_s}
        << QList<int>{0, 32, 64, 96, 128, 160, 192};
}

// The dots read back from the canvas are exactly the units' glyphs in their cells.
void tst_Chimei::halfWidthUnits()
{
    QFETCH(QString, text);
    QFETCH(QStringList, units);
    QFETCH(QList<int>, tops);
    QCOMPARE(units.size(), tops.size());

    ChimeiCtl_A w;
    w.SetChimei(text);
    const bool scrolls = units.size() >= 7;
    QCOMPARE(w.canvas().height(), scrolls ? 32 * int(units.size()) : 192);
    QCOMPARE(w.isScrolling(), scrolls);

    // Collects what all the cells should hold, so that the final comparison also catches dots
    // lying between the cells, which the cell by cell checks can't see.
    DotSet expected;
    for (int i = 0; i < units.size(); ++i) {
        const QString &unit = units[i];
        const bool alone = unit.size() == 1 && isHalfWidth(unit.at(0));
        const DotSet cell = dotsIn(w, QRect(2, tops[i], 31, 31));
        const DotSet glyph = alone ? centredDots(unit) : referenceDots(unit, kGothic);
        QVERIFY(!glyph.empty());
        QVERIFY2(cell == glyph, qPrintable(unit));
        if (alone) {
            // Its ink straddles the middle of the cell rather than its left half.
            int minX = 99, maxX = -1;
            for (const auto &[x, y] : cell)
                minX = std::min(minX, x), maxX = std::max(maxX, x);
            // The cell's dots span 0 to 30, so its middle is 15. A half-width glyph drawn at the
            // left would use raster columns 0 to 7, which are dots 0 to 14, and fail the second
            // condition.
            QVERIFY2(minX < 15 && maxX > 15, qPrintable(unit));
        }
        for (const auto &p : shifted(glyph, 2, tops[i]))
            expected.insert(p);
    }
    // Nothing else on the canvas: no broken bytes drawn as stray glyphs.
    QVERIFY(allDots(w) == expected);

    // One table row comes here, with seven units and a canvas 224 high. At Speed 200 a step is one
    // pixel, so steps and pixels count alike. Time left over after the 1500 ms hold goes into
    // steps within the same call.
    if (scrolls) {
        // It wraps when its bottom edge is one frame height above the frame: 224 + 196.
        w.setSpeed(200);
        w.advanceScroll(1500ms + kStep * 419);
        QCOMPARE(w.canvasTop(), -419.0);
        w.advanceScroll(kStep);
        QCOMPARE(w.canvasTop(), 0.0);
    }
}

void tst_Chimei::rasterIsTwoColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontMode");
    QTest::addColumn<bool>("bold");
    QTest::newRow("gothic") << QStringLiteral("駅") << 0 << false;
    QTest::newRow("mincho") << QStringLiteral("駅") << 1 << false;
    QTest::newRow("bold") << QStringLiteral("駅") << 0 << true;
    QTest::newRow("bold mincho") << QStringLiteral("え") << 1 << true;
    QTest::newRow("latin") << QStringLiteral("Ab") << 0 << false;
}

void tst_Chimei::rasterIsTwoColour()
{
    QFETCH(QString, text);
    QFETCH(int, fontMode);
    QFETCH(bool, bold);
    ChimeiCtl_A w;
    w.setFontMode(qint16(fontMode));
    w.setFontBold(bold);
    // Draws one unit straight into the cell at 2, 80, with no name set and no layout run. Only
    // this unit's dots are on the canvas afterwards, so their number must equal the raster's black
    // pixels.
    w.DrawDot16(2, 80, text);
    const QImage &r = w.raster();
    QCOMPARE(r.size(), QSize(16, 16));
    int black = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The mask drops the alpha byte, which is 0xFF in an opaque pixel and would make both
            // comparisons fail.
            const QRgb p = r.pixel(x, y) & 0xFFFFFF;
            QVERIFY2(p == 0 || p == 0xFFFFFF, qPrintable(QString::number(p, 16)));
            black += p == 0;
        }
    }
    QVERIFY(black > 0);
    QCOMPARE(qsizetype(dotsIn(w, QRect(2, 80, 31, 31)).size()), qsizetype(black));
    const QString family = fontMode == 1 ? kMincho : kGothic;
    QVERIFY(dotsIn(w, QRect(2, 80, 31, 31)) == referenceDots(text, family, bold));
    // Proves that bold changes this glyph at all. Otherwise the comparison above would also pass
    // for an element that ignored the setting.
    if (bold)
        QVERIFY(dotsIn(w, QRect(2, 80, 31, 31)) != referenceDots(text, family, false));
}

void tst_Chimei::specialCharacters()
{
    ChimeiCtl_A w;

    // The long-vowel mark stands upright: one column of dots over most of the cell.
    const DotSet bar = oneCharacter(w, QStringLiteral("ー"));
    QVERIFY(!bar.empty());
    // Start values outside the possible range 0 to 30, so the first dot replaces each of them.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (const auto &[x, y] : bar) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Neighbouring dots are 2 apart, so a width of 2 still allows two columns. A height of 20
    // means at least eleven rows from the top dot to the bottom one.
    QVERIFY(maxX - minX <= 2);
    QVERIFY(maxY - minY >= 20);

    // The arrow points down: taller than wide, its head (the widest rows) at the bottom.
    const DotSet arrow = oneCharacter(w, QStringLiteral("→"));
    QVERIFY(!arrow.empty());
    // Leftmost and rightmost dot of each row, keyed by y. The map keeps rows in order from top to
    // bottom, which the search for the widest row depends on.
    std::map<int, std::pair<int, int>> rowExtent;
    minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (const auto &[x, y] : arrow) {
        auto [it, fresh] = rowExtent.try_emplace(y, x, x);
        it->second.first = std::min(it->second.first, x);
        it->second.second = std::max(it->second.second, x);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    QVERIFY(maxY - minY > maxX - minX);
    // Among equally wide rows the strict comparison keeps the topmost, so the check below holds
    // only if even the first of the widest rows lies in the lower half. Starting at -1 lets a row
    // with a single dot, whose width is 0, count too.
    int widestRow = minY, widest = -1;
    for (const auto &[y, ext] : rowExtent) {
        if (ext.second - ext.first > widest)
            widest = ext.second - ext.first, widestRow = y;
    }
    QVERIFY(widestRow > (minY + maxY) / 2);

    // The small full stop moves to the upper right of its cell.
    const DotSet stop = oneCharacter(w, QStringLiteral("。"));
    QVERIFY(!stop.empty());
    for (const auto &[x, y] : stop)
        QVERIFY(x >= 16 && y < 15);
}

void tst_Chimei::offsetOnlyInFontMode0_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("申") << QStringLiteral("申");
    QTest::newRow("山") << QStringLiteral("山");
}

void tst_Chimei::offsetOnlyInFontMode0()
{
    QFETCH(QString, text);
    ChimeiCtl_A w;
    // Modes -1 and 0 draw in the same face, so the position is the only thing that can differ. The
    // name is given again after each change of mode, and the move is one dot, which is 2 canvas
    // pixels.
    w.setFontMode(-1);
    const DotSet plain = oneCharacter(w, text);
    w.setFontMode(0);
    const DotSet moved = oneCharacter(w, text);
    QVERIFY(!plain.empty());
    QVERIFY(plain == referenceDots(text, kGothic));
    QVERIFY(moved == shifted(plain, 2, 0));
}

void tst_Chimei::faceByFontMode_data()
{
    // Mode 2 gives kanji the gothic face and kana the mincho, and mode 3 swaps them. Mode 4 keeps
    // gothic for letters, mode 1 is mincho throughout, and values outside the range, such as -1
    // and 7, fall back to gothic.
    QTest::addColumn<int>("fontMode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gothic");

    QTest::newRow("2 kanji") << 2 << QStringLiteral("駅") << true;
    QTest::newRow("2 kana") << 2 << QStringLiteral("え") << false;
    QTest::newRow("3 kanji") << 3 << QStringLiteral("駅") << false;
    QTest::newRow("3 kana") << 3 << QStringLiteral("え") << true;
    QTest::newRow("4 letter") << 4 << QStringLiteral("Ａ") << true;
    QTest::newRow("4 kanji") << 4 << QStringLiteral("駅") << false;
    QTest::newRow("4 kana") << 4 << QStringLiteral("え") << false;
    QTest::newRow("1 kanji") << 1 << QStringLiteral("駅") << false;
    QTest::newRow("0 kana") << 0 << QStringLiteral("え") << true;
    QTest::newRow("-1 kanji") << -1 << QStringLiteral("駅") << true;
    QTest::newRow("7 kana") << 7 << QStringLiteral("え") << true;
}

void tst_Chimei::faceByFontMode()
{
    QFETCH(int, fontMode);
    QFETCH(QString, text);
    QFETCH(bool, gothic);

    const DotSet inGothic = referenceDots(text, kGothic);
    const DotSet inMincho = referenceDots(text, kMincho);
    // If both faces drew the character alike, the test could not tell which one was used.
    QVERIFY(inGothic != inMincho);

    ChimeiCtl_A w;
    w.setFontMode(qint16(fontMode));
    QVERIFY(oneCharacter(w, text) == (gothic ? inGothic : inMincho));
}

void tst_Chimei::wrap_data()
{
    // The wrap comes at canvas height plus frame height: 224 + 196 = 420, or 224 + 185 = 409 with
    // the flat border. Setting Appearance 1 also changes the result, since the height goes from
    // 196 to 195; -1 in this table means the setter is not called.
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("appearance");
    QTest::addColumn<int>("wrapStep");
    QTest::addColumn<double>("wrapTop");

    // The canvas of seven characters is 224 high; the frame 196 (195 or 185 once set).
    QTest::newRow("1 px a step") << 200 << -1 << 420 << -420.0;
    QTest::newRow("10 px a step") << 2000 << -1 << 42 << -420.0;
    // 16800 steps of 0.025 leave the top a hair above -420, so the wrap comes one step later.
    QTest::newRow("default speed") << 5 << -1 << 16801 << -420.0;
    QTest::newRow("flat frame") << 200 << 0 << 409 << -409.0;
    QTest::newRow("sunken frame set") << 200 << 1 << 419 << -419.0;
}

void tst_Chimei::wrap()
{
    QFETCH(int, speed);
    QFETCH(int, appearance);
    QFETCH(int, wrapStep);
    QFETCH(double, wrapTop);

    ChimeiCtl_A w;
    w.setSpeed(qint16(speed));
    if (appearance >= 0)
        w.setAppearance(qint16(appearance));
    w.SetChimei(kSeven);
    QVERIFY(w.isScrolling());

    // Held for ScrollStartWait first.
    w.advanceScroll(1499ms);
    QCOMPARE(w.canvasTop(), 0.0);
    w.advanceScroll(1ms);
    QCOMPARE(w.canvasTop(), 0.0);

    // One step short of the wrap, in a single call. At Speed 2000 that is 41 steps of 10 pixels,
    // so the top is at -410. The tolerance is for rounding that builds up over thousands of small
    // steps.
    w.advanceScroll(kStep * (wrapStep - 1));
    const double expected = -(wrapStep - 1) * speed / 200.0;
    QVERIFY2(qAbs(w.canvasTop() - expected) < 1e-6, qPrintable(QString::number(w.canvasTop())));
    QVERIFY(w.canvasTop() > wrapTop);

    // The next step reaches the wrap: back at the top and held again, then moving once more.
    w.advanceScroll(kStep);
    QCOMPARE(w.canvasTop(), 0.0);
    w.advanceScroll(1499ms);
    QCOMPARE(w.canvasTop(), 0.0);
    w.advanceScroll(1ms);
    QCOMPARE(w.canvasTop(), 0.0);
    w.advanceScroll(kStep);
    QCOMPARE(w.canvasTop(), -speed / 200.0);
    QVERIFY(w.isScrolling());
}

void tst_Chimei::speedZeroBecomesOne()
{
    ChimeiCtl_A w;
    w.setSpeed(0);
    w.SetChimei(kSeven);
    // Speed 0 would never move the name. By the end of the hold it has become 1, which is 0.005
    // pixels a step, so the 200 steps below add up to one pixel.
    w.advanceScroll(1500ms);
    QCOMPARE(w.Speed(), qint16(1));
    w.advanceScroll(kStep * 200);
    QVERIFY(qAbs(w.canvasTop() + 1.0) < 1e-9);

    // A short name does not scroll, so it leaves Speed alone.
    ChimeiCtl_A s;
    s.setSpeed(0);
    s.SetChimei(QStringLiteral("駅前"));
    s.advanceScroll(2000ms);
    QCOMPARE(s.Speed(), qint16(0));
}

void tst_Chimei::newText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<int>("canvasHeight");
    QTest::newRow("short") << QStringLiteral("駅前") << false << 192;
    QTest::newRow("long") << QStringLiteral("市民会館前バス停") << true << 256;
    QTest::newRow("empty") << QString() << false << 224;
}

void tst_Chimei::newText()
{
    QFETCH(QString, text);
    QFETCH(bool, scrolls);
    QFETCH(int, canvasHeight);

    // Shown, so that the timer checks mean something. Nothing here runs the event loop, so the
    // timer can't fire and the position changes through advanceScroll alone.
    ChimeiCtl_A w;
    w.show();
    w.setSpeed(200);
    w.SetChimei(kSeven);
    w.advanceScroll(1500ms + kStep * 100);
    QCOMPARE(w.canvasTop(), -100.0);

    w.SetChimei(text);
    QCOMPARE(w.canvasTop(), 0.0);
    QCOMPARE(w.isScrolling(), scrolls);
    QCOMPARE(timerRunning(w), scrolls);
    // An empty name clears the dots but leaves the canvas at the 224 rows of the name before it,
    // while a non-empty one sizes it afresh: 192 for a name that fits, 8 * 32 = 256 for eight
    // units.
    QCOMPARE(w.canvas().height(), canvasHeight);
    if (text.isEmpty()) {
        QVERIFY(allDots(w).empty());
    } else {
        QVERIFY(dotsIn(w, QRect(2, text.size() == 2 ? 32 : 0, 31, 31)) ==
                referenceDots(text.left(1), kGothic));
    }

    // The old scroll is gone: nothing moves, or the new one starts with its own hold.
    w.advanceScroll(1499ms);
    QCOMPARE(w.canvasTop(), 0.0);
    w.advanceScroll(1ms + kStep * 10);
    QCOMPARE(w.canvasTop(), scrolls ? -10.0 : 0.0);
}

void tst_Chimei::timerDrivesScroll()
{
    ChimeiCtl_A w;
    w.show();
    w.setScrollStartWait(0);
    w.setSpeed(2000);
    w.SetChimei(kSeven);
    QVERIFY(timerRunning(w));
    // This wait runs the event loop, which lets the timer fire. With no hold and 10 pixels a step
    // the first tick is enough.
    QTRY_VERIFY_WITH_TIMEOUT(w.canvasTop() < 0, 2000);
    // Hidden, it holds no timer but keeps its name; shown again, it goes on.
    w.hide();
    QVERIFY(!timerRunning(w));
    QVERIFY(w.isScrolling());
    w.show();
    QVERIFY(timerRunning(w));
    w.SetChimei(QStringLiteral("駅"));
    QVERIFY(!timerRunning(w));
    QCOMPARE(w.canvasTop(), 0.0);
}

void tst_Chimei::colours()
{
    ChimeiCtl_A w;
    QCOMPARE(w.BackColor(), Colorref(8421504));
    QCOMPARE(w.ForeColor(), Colorref(48895));

    w.SetChimei(QStringLiteral("駅"));
    // Taken once and used again below, because the same character must light the same places each
    // time. Pixels are then compared by colour at these positions.
    const DotSet dots = allDots(w);
    QVERIFY(!dots.empty());
    for (const auto &[x, y] : dots)
        QCOMPARE(w.canvas().pixel(x, y), qRgb(255, 190, 0));

    // Dots already drawn keep their colour; later ones take the new one.
    w.setForeColor(0x0000FF);
    for (const auto &[x, y] : dots)
        QCOMPARE(w.canvas().pixel(x, y), qRgb(255, 190, 0));
    w.SetChimei(QStringLiteral("駅"));
    for (const auto &[x, y] : dots)
        QCOMPARE(w.canvas().pixel(x, y), qRgb(255, 0, 0));

    // A new background erases the dots.
    w.setBackColor(0x400000);
    QCOMPARE(w.BackColor(), Colorref(0x400000));
    // dotsIn already compares with the new background, so an empty result means the whole canvas
    // was filled anew. Any pixel left in the old grey would count as a dot.
    QVERIFY(allDots(w).empty());
    QCOMPARE(w.canvas().pixel(0, 0), qRgb(0, 0, 0x40));
}

void tst_Chimei::appearance_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("flat") << 0 << QSize(35, 185) << QPoint(1, 1);
    QTest::newRow("sunken") << 1 << QSize(37, 195) << QPoint(2, 2);
    QTest::newRow("other") << 5 << QSize(37, 195) << QPoint(2, 2);
}

void tst_Chimei::appearance()
{
    QFETCH(int, value);
    QFETCH(QSize, size);
    QFETCH(QPoint, origin);

    ChimeiCtl_A w;
    QCOMPARE(w.size(), QSize(37, 196));
    QCOMPARE(w.canvasOrigin(), QPoint(2, 2));
    // Gives the border change some dots to erase; without a name the last check would hold
    // trivially.
    w.SetChimei(QStringLiteral("駅"));
    w.setAppearance(qint16(value));
    QCOMPARE(w.Appearance(), qint16(value));
    QCOMPARE(w.size(), size);
    QCOMPARE(w.canvasOrigin(), origin);
    QVERIFY(allDots(w).empty());
}

void tst_Chimei::properties()
{
    panel::PropertyBag empty;
    ChimeiCtl_A fresh;
    fresh.WriteProperties(empty);
    // Values equal to their defaults are left out of the bag. Each of the eight values set below
    // therefore has to differ from its default for the count to come out.
    QCOMPARE(empty.size(), 0);

    ChimeiCtl_A a;
    a.setBackColor(0x102030);
    a.setForeColor(0x00FF00);
    a.setSpeed(300);
    a.setScrollStartWait(2500);
    a.setMode(2);
    a.setAppearance(0);
    a.setFontMode(3);
    a.setFontBold(true);
    panel::PropertyBag bag;
    a.WriteProperties(bag);
    QCOMPARE(bag.size(), 8);

    ChimeiCtl_A b;
    b.ReadProperties(bag);
    QCOMPARE(b.BackColor(), Colorref(0x102030));
    QCOMPARE(b.ForeColor(), Colorref(0x00FF00));
    QCOMPARE(b.Speed(), qint16(300));
    QCOMPARE(b.ScrollStartWait(), 2500);
    QCOMPARE(b.Mode(), qint16(2));
    QCOMPARE(b.Appearance(), qint16(0));
    QCOMPARE(b.FontMode(), qint16(3));
    QCOMPARE(b.FontBold(), true);
    // The stored border does not resize the element.
    QCOMPARE(b.size(), QSize(37, 196));
    QCOMPARE(b.canvas().pixel(0, 0), qRgb(0x30, 0x20, 0x10));

    // Keys in any letter case; missing keys give the defaults.
    panel::PropertyBag odd;
    odd.WriteProperty(QStringLiteral("scrollstartwait"), 700, 1500);
    odd.WriteProperty(QStringLiteral("FONTMODE"), qint16(4), qint16(0));
    ChimeiCtl_A c;
    // A value other than the default, to show that a missing key resets the property to 5 and does
    // not leave it as it was.
    c.setSpeed(99);
    c.ReadProperties(odd);
    QCOMPARE(c.ScrollStartWait(), 700);
    QCOMPARE(c.FontMode(), qint16(4));
    QCOMPARE(c.Speed(), qint16(5));
    QCOMPARE(c.BackColor(), Colorref(8421504));
}

void tst_Chimei::paintsCanvasInsideFrame()
{
    // Black can't be mistaken for the border's colours in the checks at the end. The border is 2
    // wide on each side, which leaves 37 - 4 = 33 columns and 196 - 4 = 192 rows for the canvas.
    ChimeiCtl_A w;
    w.setBackColor(0x000000);
    w.setSpeed(200);
    w.SetChimei(kSeven);
    w.advanceScroll(1500ms + kStep * 10);
    QCOMPARE(w.canvasTop(), -10.0);

    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(37, 196));
    // The frame's inner area shows canvas columns 0..32 from canvas row 10 on.
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 33; ++x)
            QCOMPARE(shown.pixel(2 + x, 2 + y), w.canvas().pixel(x, y + 10));
    // The sunken border is drawn around it.
    QVERIFY(shown.pixel(0, 0) != qRgb(0, 0, 0));
    // The bottom right corner, then the column just right of the inner area, at 2 + 33 = 35.
    QVERIFY(shown.pixel(36, 195) != qRgb(0, 0, 0));
    QVERIFY(shown.pixel(35, 100) != qRgb(0, 0, 0));
}

// QTEST_MAIN supplies the QApplication that widgets and fonts need. The moc file is included
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_Chimei)
#include "tst_chimei.moc"

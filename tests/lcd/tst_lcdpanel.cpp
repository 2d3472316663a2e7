#include <QPainter>
#include <QScreen>
#include <QTest>

#include "lcd/LcdPanel.h"

using namespace Qt::StringLiterals;
using namespace lcd;

Q_DECLARE_METATYPE(lcd::Theme)
Q_DECLARE_METATYPE(fare::RunningState)

namespace {

// Reads back what a band of a grid cell shows, place by place, by comparing each place with
// a place of the same font, pitch and colours holding one known character; a kanji takes
// two places. Returns "?" when no reading explains every pixel of the band.
class GridReader
{
public:
    GridReader(const LcdPanel &panel, const QImage &frame)
        : m_layout(panel.layout())
        , m_frame(frame)
        , m_palette(ThemePalette(panel.theme()))
    {}

    QString read(int cell, int band) const
    {
        const QRect r = inner(m_layout.cellBand(cell, band));
        const QFont font = CellFont(CellFontPixels(m_layout, band, cell));
        const int pitch = CellPitch(font);
        const Band kind = m_layout.bandKind(band);
        const QColor back = kind == Band::Label ? m_palette.labelBack : m_palette.back;
        const QColor ink = kind == Band::Label   ? m_palette.labelText
                           : kind == Band::Cash  ? m_palette.cashText
                           : kind == Band::Child ? m_palette.lampOn
                                                 : m_palette.icText;
        const QString glyphs = u"0123456789無券なし"_s;
        for (int places = 0; places <= 8; ++places) {
            const int x0 = m_layout.cellBand(cell, band).x() +
                           (m_layout.cellBand(cell, band).width() - places * pitch) / 2;
            QString text;
            if (parse(r, x0, places, pitch, font, back, ink, glyphs, text) &&
                outsideIsBlank(r, x0, x0 + places * pitch, back))
                return text;
        }
        return u"?"_s;
    }

private:
    // The band without the grid lines drawn along the cell's right and bottom edges.
    static QRect inner(const QRect &band) { return band.adjusted(0, 0, -1, -1); }

    QImage glyph(QChar c, int width, int height, const QFont &font, const QColor &back,
                 const QColor &ink) const
    {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(back);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, QString(c));
        return img;
    }

    bool parse(const QRect &r, int x, int places, int pitch, const QFont &font, const QColor &back,
               const QColor &ink, const QString &glyphs, QString &text) const
    {
        if (places == 0)
            return true;
        // The glyph is drawn in the whole band height; compare all but the last row and
        // column, where the grid lines lie.
        const int h = m_layout.cellBand(0, 0).height();
        Q_UNUSED(h)
        for (const QChar c : glyphs) {
            const int w = c.unicode() < 0x100 ? 1 : 2;
            if (w > places)
                continue;
            const QRect band(x, r.y(), w * pitch, r.height() + 1);
            const QImage ref = glyph(c, band.width(), band.height(), font, back, ink)
                                   .copy(0, 0, band.width(), r.height());
            if (m_frame.copy(x, r.y(), band.width(), r.height()) != ref)
                continue;
            QString rest;
            if (parse(r, x + w * pitch, places - w, pitch, font, back, ink, glyphs, rest)) {
                text = c + rest;
                return true;
            }
        }
        return false;
    }

    bool outsideIsBlank(const QRect &r, int x0, int x1, const QColor &back) const
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if ((x < x0 || x >= x1) && m_frame.pixelColor(x, y) != back)
                    return false;
        return true;
    }

    LcdLayout m_layout;
    QImage m_frame;
    Palette m_palette;
};

// Pixel for pixel but for the rounding of anti-aliased edges, which differs by a unit or two
// between glyph caches; a text moved by one pixel differs by far more.
bool nearlyEqual(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 12 || std::abs(qGreen(p) - qGreen(q)) > 12 ||
                std::abs(qBlue(p) - qBlue(q)) > 12)
                return false;
        }
    return true;
}

// Whether the name pane shows text in the language's face, moved left by offset pixels (or
// centred when it fits), pixel for pixel.
bool paneShows(const LcdPanel &panel, const QImage &frame, int language, const QString &text,
               int offset)
{
    const LcdLayout &l = panel.layout();
    const QFont font = NameFont(language, LcdPanel::NamePixels());
    const int w = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    QImage ref(l.pane.width(), l.pane.height(), QImage::Format_RGB32);
    const Palette c = ThemePalette(panel.theme());
    ref.fill(c.band);
    QPainter p(&ref);
    p.setFont(font);
    p.setPen(c.bandText);
    const int x = w <= l.pane.width() ? (l.pane.width() - w) / 2 : -offset;
    QImage strip(w + 2, l.pane.height(), QImage::Format_RGB32);
    strip.fill(c.band);
    QPainter sp(&strip);
    sp.setFont(font);
    sp.setPen(c.bandText);
    sp.drawText(QRect(0, 0, w + 2, l.pane.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    sp.end();
    p.drawImage(x, 0, strip);
    p.end();
    return nearlyEqual(frame.copy(l.pane), ref);
}

QList<FareCell> cells(int n, bool ic)
{
    QList<FareCell> out;
    for (int i = 1; i <= n; ++i)
        out.append(
            {QString::number(i), qint16(i == 3 ? 0 : 140 + 10 * i), qint16(ic ? 136 + 10 * i : 0)});
    return out;
}

// Where two pictures first differ, for the message of a failed comparison.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return u"sizes differ"_s;
    QRect box;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q)
                continue;
            box |= QRect(x, y, 1, 1);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return u"differences within %1,%2 %3x%4, by up to %5"_s.arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height())
        .arg(most);
}

const std::array<QString, kLanguages> kNames = {u"市役所前"_s, u"しやくしょまえ"_s,
                                                u"Shiyakusho-mae"_s, u"市政府前"_s, u"시청 앞"_s};

} // namespace

class tst_LcdPanel : public QObject
{
    Q_OBJECT
private slots:
    void gridReadsBack_data();
    void gridReadsBack();
    void wordLabelReadsBack();
    void stateLabels_data();
    void stateLabels();
    void paneCyclesLanguages_data();
    void paneCyclesLanguages();
    void longNameScrollsAndShortDoesNot();
    void idleWhenNothingMoves();
    void pagesTurnOnTheirOwn();
    void flatFareScreen();
    void headerFollowsLanguage();
    void shortForm();
    void timerDrivesTheCycle();
    void stopLampLights();
    void zoomScalesTheScreen();
    void nameStripIsDrawText_data();
    void nameStripIsDrawText();
    void stopsDrawnInPartsAsWhole_data();
    void stopsDrawnInPartsAsWhole();
};

void tst_LcdPanel::gridReadsBack_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ic");
    QTest::addColumn<Theme>("theme");
    QTest::addColumn<bool>("children");
    QTest::addColumn<int>("pages"); // pairs of fare pages
    QTest::newRow("72 cash white") << 72 << false << Theme::White << false << 1;
    QTest::newRow("72 with IC black, paged") << 72 << true << Theme::Black << false << 2;
    QTest::newRow("72 with IC and children, paged") << 72 << true << Theme::White << true << 3;
    QTest::newRow("20 with IC night") << 20 << true << Theme::Night << false << 1;
    QTest::newRow("20 cash and children") << 20 << false << Theme::White << true << 1;
    QTest::newRow("5 cash white") << 5 << false << Theme::White << false << 1;
}

void tst_LcdPanel::gridReadsBack()
{
    QFETCH(int, count);
    QFETCH(bool, ic);
    QFETCH(Theme, theme);
    QFETCH(bool, children);
    QFETCH(int, pages);
    LcdPanel panel;
    panel.setTheme(theme);
    LcdContent content;
    content.cells = cells(count, ic);
    for (FareCell &c : content.cells) {
        c.childCash = ChildCashFare(c.cash);
        c.childIc = ChildIcFare(c.ic);
    }
    content.icRow = ic;
    content.childRow = children;
    panel.setContent(content);
    QCOMPARE(panel.layout().pages, pages);
    const auto text = [](qint16 fare) { return fare > 0 ? QString::number(fare) : QString(); };
    // Every cell is read once, on the page that holds it, at no less than the smallest size.
    QList<int> seen(count, 0);
    for (int page = 0; page < pages; ++page) {
        panel.showPage(page);
        const QImage frame = panel.frame();
        const GridReader reader(panel, frame);
        for (int i = 0; i < count; ++i) {
            if (panel.layout().cell(i).isEmpty())
                continue;
            ++seen[i];
            const FareCell &c = content.cells[i];
            for (int b = 0; b < panel.layout().rowsPerCell; ++b) {
                QVERIFY(b == 0 ||
                        panel.layout().cellBand(i, b).height() >= LcdLayout::kMinFareBand);
                const Band kind = panel.layout().bandKind(b);
                const QString want = kind == Band::Label   ? c.label
                                     : kind == Band::Cash  ? text(c.cash)
                                     : kind == Band::Ic    ? text(c.ic)
                                     : kind == Band::Child ? text(c.childCash)
                                                           : text(c.childIc);
                QCOMPARE(reader.read(i, b), want);
            }
        }
    }
    QCOMPARE(seen, QList<int>(count, 1));
    if (!ic && !children) // no further band: the cash band reaches the cell's bottom
        QCOMPARE(panel.layout().cellBand(0, 1).bottom(), panel.layout().cell(0).bottom());
}

void tst_LcdPanel::wordLabelReadsBack()
{
    LcdPanel panel;
    LcdContent content;
    content.cells = cells(3, false);
    content.cells[0].label = u"無券"_s;
    panel.setContent(content);
    const GridReader reader(panel, panel.frame());
    QCOMPARE(reader.read(0, 0), u"無券"_s);
    QCOMPARE(reader.read(1, 0), u"2"_s);
}

void tst_LcdPanel::paneCyclesLanguages_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("language");
    QTest::newRow("kanji") << 0 << 0;
    QTest::newRow("hiragana") << 3100 << 1;
    QTest::newRow("english") << 6100 << 2;
    QTest::newRow("chinese") << 9100 << 3;
    QTest::newRow("korean") << 12100 << 4;
    QTest::newRow("kanji again") << 15100 << 0;
}

void tst_LcdPanel::paneCyclesLanguages()
{
    QFETCH(int, ms);
    QFETCH(int, language);
    LcdPanel panel;
    LcdContent content;
    content.names = kNames;
    panel.setContent(content);
    panel.seekPane(ms);
    const QImage frame = panel.frame();
    for (int l = 0; l < kLanguages; ++l)
        QCOMPARE(paneShows(panel, frame, l, kNames[size_t(l)], 0), l == language);
}

void tst_LcdPanel::stateLabels_data()
{
    QTest::addColumn<fare::RunningState>("state");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("word");
    QTest::newRow("next, kanji") << fare::RunningState::Next << 0 << u"次は"_s;
    QTest::newRow("next, Korean") << fare::RunningState::Next << 4 << u"다음은"_s;
    QTest::newRow("soon, kanji") << fare::RunningState::Soon << 0 << u"まもなく"_s;
    QTest::newRow("soon, Chinese") << fare::RunningState::Soon << 3 << u"即将到达"_s;
    QTest::newRow("arrived, hiragana") << fare::RunningState::Arrived << 1 << u"ただいま"_s;
    QTest::newRow("arrived, English") << fare::RunningState::Arrived << 2 << u"Now at"_s;
    QTest::newRow("terminus, kanji") << fare::RunningState::Terminus << 0 << u"終点"_s;
    QTest::newRow("terminus, English") << fare::RunningState::Terminus << 2 << u"Last stop"_s;
}

// The label before the name says the running state in the language the name is shown in.
void tst_LcdPanel::stateLabels()
{
    QFETCH(fare::RunningState, state);
    QFETCH(int, language);
    QFETCH(QString, word);
    QCOMPARE(StateWord(state, language), word);
    LcdPanel panel;
    LcdContent content;
    content.names = kNames;
    content.state = state;
    panel.setContent(content);
    qint64 ms = 0;
    while (panel.cycle().at(ms).language != language)
        ms += 100;
    panel.seekPane(ms);
    const QImage frame = panel.frame();
    const LcdLayout &l = panel.layout();
    const Palette c = ThemePalette(panel.theme());
    QImage ref(l.nextLabel.size(), QImage::Format_RGB32);
    ref.fill(c.band);
    QPainter p(&ref);
    p.setPen(c.bandText);
    p.translate(-l.nextLabel.topLeft());
    DrawLabel(p, l.nextLabel, language, word, language == 0 ? 40 : language == 2 ? 34 : 36);
    p.end();
    QVERIFY(nearlyEqual(frame.copy(l.nextLabel), ref));
    // Nothing but the word: the label of another state does not match.
    QImage other(l.nextLabel.size(), QImage::Format_RGB32);
    other.fill(c.band);
    QPainter q(&other);
    q.setPen(c.bandText);
    q.translate(-l.nextLabel.topLeft());
    DrawLabel(q, l.nextLabel, language,
              StateWord(fare::RunningState((int(state) + 1) % 4), language), 36);
    q.end();
    QVERIFY(!nearlyEqual(frame.copy(l.nextLabel), other));
}

void tst_LcdPanel::longNameScrollsAndShortDoesNot()
{
    LcdPanel panel;
    LcdContent content;
    content.names[0] = u"県立中央病院前北口東通り三丁目"_s;
    panel.setContent(content);
    QVERIFY(panel.textWidth(0) > panel.layout().pane.width());
    QVERIFY(paneShows(panel, panel.frame(), 0, content.names[0], 0));
    panel.seekPane(PaneCycle::kHoldMs + 2000); // two seconds of moving
    const int moved = 2 * PaneCycle::kPixelsPerSecond;
    QCOMPARE(panel.paneFrame().offset, moved);
    QVERIFY(paneShows(panel, panel.frame(), 0, content.names[0], moved));
    QVERIFY(!paneShows(panel, panel.frame(), 0, content.names[0], 0));
}

void tst_LcdPanel::idleWhenNothingMoves()
{
    LcdPanel panel;
    panel.show();
    LcdContent content;
    content.names[0] = u"市役所前"_s;
    panel.setContent(content);
    QVERIFY(!panel.animating());
    content.names[1] = u"しやくしょまえ"_s;
    panel.setContent(content);
    QVERIFY(panel.animating());
    // Hidden (the LED style shown), it waits for nothing; shown again, it goes on.
    panel.hide();
    QVERIFY(!panel.animating());
    panel.show();
    QVERIFY(panel.animating());
    panel.setLanguages({true, false, true, true, true});
    QVERIFY(!panel.animating());
    panel.setContent(LcdContent{});
    QVERIFY(!panel.animating());
}

// Past two screens the pairs of pages take turns at their own interval, only while shown; a
// table that fits two screens stays, and turns repaint the grids alone.
void tst_LcdPanel::pagesTurnOnTheirOwn()
{
    LcdPanel panel;
    panel.setPageInterval(1000);
    LcdContent content;
    content.cells = cells(72, true);
    content.icRow = true;
    panel.setContent(content);
    QCOMPARE(panel.layout().pages, 2);
    QVERIFY(!panel.animating()); // hidden
    panel.show();
    QVERIFY(panel.animating());
    QCOMPARE(panel.page(), 0);
    const QImage first = panel.frame();
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), 1, 3000);
    const QImage second = panel.frame();
    // The band and the right pane's top are as they were; the grids are not.
    const QRect band(0, 0, 890, 120), lamp = panel.layout().stopLamp;
    QVERIFY(nearlyEqual(second.copy(band), first.copy(band)));
    QVERIFY(nearlyEqual(second.copy(lamp), first.copy(lamp)));
    QVERIFY(!nearlyEqual(second.copy(panel.layout().grid), first.copy(panel.layout().grid)));
    QVERIFY(
        !nearlyEqual(second.copy(panel.layout().rightGrid), first.copy(panel.layout().rightGrid)));
    // The last pair fits the left screen: the right pane shows the next stops again.
    QVERIFY(panel.layout().rightInUse() == false);
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), 0, 3000); // round again
    QVERIFY(panel.layout().rightInUse());
    panel.showPage(1);
    content.cells[0].cash = 990; // another stop: its fares from the first page
    panel.setContent(content);
    QCOMPARE(panel.page(), 0);
    panel.hide();
    QVERIFY(!panel.animating());

    // A turn paints the grids alone; at a zoom too, the picture is the one drawn whole.
    LcdContent children = content;
    children.childRow = true;
    for (FareCell &c : children.cells)
        c.childCash = ChildCashFare(c.cash);
    LcdPanel zoomed, fresh;
    for (LcdPanel *p : {&zoomed, &fresh}) {
        p->setZoom(2);
        p->setContent(children);
    }
    QCOMPARE(zoomed.layout().pages, 3);
    zoomed.frame();
    zoomed.showPage(1); // both grids in use before and after: the turn paints them alone
    QVERIFY(zoomed.layout().rightInUse());
    fresh.showPage(1);
    QVERIFY(nearlyEqual(zoomed.frame(), fresh.frame()));

    // Without IC the same 72 cells fit the left screen: no pages, the next stops stay.
    content.icRow = false;
    for (FareCell &c : content.cells)
        c.ic = 0;
    panel.show();
    panel.setContent(content);
    QCOMPARE(panel.layout().pages, 1);
    QVERIFY(!panel.layout().paged);
    QVERIFY(!panel.animating());
}

// Every fare the same: the fare in large type for adults and children, and a clock that
// wakes once a minute.
void tst_LcdPanel::flatFareScreen()
{
    LcdPanel panel;
    panel.setTimeSource([] { return QTime(9, 5, 59, 500); });
    LcdContent content;
    content.cells = cells(5, false);
    content.flat = true;
    content.flatCash = 220;
    panel.setContent(content);
    QVERIFY(panel.layout().flat);
    const QImage a = panel.frame();
    panel.setTimeSource([] { return QTime(9, 6, 0); });
    const QImage b = panel.frame();
    // The clock alone changed.
    QVERIFY(!nearlyEqual(a.copy(panel.layout().clock), b.copy(panel.layout().clock)));
    QVERIFY(nearlyEqual(a.copy(panel.layout().flatFares), b.copy(panel.layout().flatFares)));
    content.flatCash = 230;
    panel.setContent(content);
    QVERIFY(!nearlyEqual(panel.frame().copy(panel.layout().flatFares),
                         b.copy(panel.layout().flatFares)));
    QVERIFY(!panel.animating());
    panel.show();
    QVERIFY(panel.animating()); // the minute
    content.flat = false;
    panel.setContent(content);
    QVERIFY(!panel.animating());
}

// The route header at the top of the right pane speaks the language of the name.
void tst_LcdPanel::headerFollowsLanguage()
{
    LcdPanel panel;
    LcdContent content;
    content.names = kNames;
    content.header = {u"16 資料館前 行"_s, u"16 しりょうかんまえ ゆき"_s, u"16 for Shiryokan-mae"_s,
                      QString(), QString()};
    panel.setContent(content);
    const QRect h = panel.layout().header;
    const auto headerAt = [&](int language) {
        qint64 ms = 0;
        while (panel.cycle().at(ms).language != language)
            ms += 100;
        panel.seekPane(ms);
        return panel.frame().copy(h);
    };
    const QImage kanji = headerAt(0), english = headerAt(2), chinese = headerAt(3);
    QVERIFY(!nearlyEqual(kanji, english));
    QVERIFY(nearlyEqual(chinese, kanji)); // none of its own: the Japanese stands
    const Palette c = ThemePalette(panel.theme());
    QImage blank(h.size(), QImage::Format_RGB32);
    blank.fill(c.rightBack);
    QVERIFY(kanji != blank);
}

// The short form says the label with the name in English, Chinese and Korean; the label box
// keeps the Japanese one.
void tst_LcdPanel::shortForm()
{
    LcdPanel panel;
    LcdContent content;
    content.names = kNames;
    content.state = fare::RunningState::Soon;
    content.shortForm = true;
    QCOMPARE(PaneText(content, 0), kNames[0]);
    QCOMPARE(PaneText(content, 2), u"Soon: Shiyakusho-mae"_s);
    QCOMPARE(PaneText(content, 3), u"即将到达：市政府前"_s);
    panel.setContent(content);
    qint64 english = 0;
    while (panel.cycle().at(english).language != 2)
        english += 100;
    panel.seekPane(0);
    const QImage kanji = panel.frame();
    panel.seekPane(english);
    const QImage en = panel.frame();
    QVERIFY(paneShows(panel, en, 2, PaneText(content, 2), 0));
    const QRect label = panel.layout().nextLabel;
    QVERIFY(nearlyEqual(en.copy(label), kanji.copy(label)));
}

void tst_LcdPanel::timerDrivesTheCycle()
{
    LcdPanel panel;
    panel.setInterval(1000);
    LcdContent content;
    content.names[0] = kNames[0];
    content.names[2] = kNames[2];
    panel.setContent(content);
    panel.show();
    QCOMPARE(panel.paneFrame().language, 0);
    QTRY_COMPARE_WITH_TIMEOUT(panel.paneFrame().language, 2, 3000);
    QVERIFY(paneShows(panel, panel.frame(), 2, kNames[2], 0));
    QTRY_COMPARE_WITH_TIMEOUT(panel.paneFrame().language, 0, 3000);
}

void tst_LcdPanel::stopLampLights()
{
    LcdPanel panel;
    LcdContent content;
    panel.setContent(content);
    const QRect lamp = panel.layout().stopLamp;
    const Palette c = ThemePalette(Theme::White);
    QCOMPARE(panel.frame().pixelColor(lamp.topLeft() + QPoint(2, 2)), c.lampOff);
    content.stopRequested = true;
    panel.setContent(content);
    const QImage lit = panel.frame().copy(lamp);
    QCOMPARE(lit.pixelColor(2, 2), c.lampOn);
    // The words are written in the lamp: the lamp holds ink of the text colour.
    int ink = 0;
    for (int y = 0; y < lit.height(); ++y)
        for (int x = 0; x < lit.width(); ++x)
            ink += lit.pixelColor(x, y) == c.lampOnText;
    QVERIFY(ink > 200);
}

void tst_LcdPanel::zoomScalesTheScreen()
{
    LcdPanel panel;
    LcdContent content;
    content.cells = cells(12, true);
    content.icRow = true;
    content.names = kNames;
    panel.setContent(content);
    for (int z = 1; z <= 4; ++z) {
        panel.setZoom(z);
        QCOMPARE(panel.size(), QSize(LcdLayout::kWidth * z, LcdLayout::kHeight * z));
        const QImage f = panel.frame();
        QCOMPARE(f.size(), panel.size());
        // The still parts keep their colours at every zoom: the middle of the lamp, the band.
        const Palette c = ThemePalette(Theme::White);
        QCOMPARE(f.pixelColor(panel.layout().stopLamp.center() * z), c.lampOff);
        QCOMPARE(f.pixelColor(QPoint(3, 3) * z), c.band);
    }
}

void tst_LcdPanel::nameStripIsDrawText_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("zoom");
    const QList<std::pair<int, QString>> texts = {
        {0, u"県立中央病院前東口"_s},
        {1, u"けんりつちゅうおうびょういんまえ"_s},
        // Letters that touch or kern into each other, a space, digits.
        {2, u"Kenritsu Chuo Byoin-mae AVAWAY ffi 2-chome"_s},
        {3, u"下一站：县立中央医院前东口"_s},
        {4, u"현립 중앙병원 앞 동쪽"_s},
        // Scripts mixed in one name, full-width signs and a face's fallback.
        {0, u"ＪＲ駅前（北口）・バスターミナル Ⅱ"_s},
        {2, u"Next: 市役所前 Café"_s},
        // Dashes and rules that run into the next glyph.
        {0, u"バス停――ターミナル━━━"_s},
        {2, u"Bus ___ stop ---- ==== ————"_s},
    };
    for (int zoom : {1, 4})
        for (const auto &[language, text] : texts)
            QTest::addRow("%d %s %dx", language, qPrintable(text.left(6)), zoom)
                << language << text << zoom;
}

// The strip, drawn glyph group by glyph group, is the one drawText draws, pixel for pixel.
void tst_LcdPanel::nameStripIsDrawText()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(int, zoom);
    const Palette c = ThemePalette(Theme::White);
    const QImage strip = DrawNameStrip(language, text, 104, zoom, c.band, c.bandText);
    const QFont font = NameFont(language, LcdPanel::NamePixels());
    const int w = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    QImage ref((w + 2) * zoom, 104 * zoom, QImage::Format_RGB32);
    ref.fill(c.band);
    QPainter p(&ref);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(zoom, zoom);
    p.setFont(font);
    p.setPen(c.bandText);
    p.drawText(QRect(0, 0, w + 2, 104), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.end();
    if (strip != ref)
        QFAIL(qPrintable(firstDifference(strip, ref)));
}

void tst_LcdPanel::stopsDrawnInPartsAsWhole_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("cellCount");
    QTest::addColumn<bool>("ic");
    QTest::addColumn<bool>("children");
    QTest::newRow("72 cells with IC, paged, 1x") << 1 << 72 << true << false;
    QTest::newRow("72 cells with IC, paged, 4x") << 4 << 72 << true << false;
    QTest::newRow("20 cells and the next stops, 4x") << 4 << 20 << false << false;
    QTest::newRow("child rows, 1x") << 1 << 30 << true << true;
}

// Stop after stop, each changing other parts of the screen, drawn over only where it
// differs: the window shows the picture pixel for pixel, and the picture is the screen drawn
// whole.
void tst_LcdPanel::stopsDrawnInPartsAsWhole()
{
    QFETCH(int, zoom);
    QFETCH(int, cellCount);
    QFETCH(bool, ic);
    QFETCH(bool, children);
    const std::array<QString, kLanguages> longNames = {
        u"県立中央病院前東口"_s, u"けんりつちゅうおうびょういんまえひがしぐち"_s,
        u"Kenritsu Chuo Byoin-mae Higashiguchi"_s, u"县立中央医院前东口"_s,
        u"현립 중앙병원 앞 동쪽"_s};
    LcdContent c;
    c.cells = cells(cellCount, ic);
    c.icRow = ic;
    c.childRow = children;
    for (FareCell &cell : c.cells)
        cell.childCash = ChildCashFare(cell.cash);
    c.names = kNames;
    c.header = {u"16 資料館前 行"_s, {}, u"16 for Shiryokan-mae"_s, {}, {}};
    c.nextStops = {{u"市役所前"_s, 180, 178}, {u"本町二丁目"_s, 200, 198}, {u"駅前"_s, 220, 0}};

    const auto nextStop = [](LcdContent &c) {
        for (FareCell &cell : c.cells) {
            cell.cash = cell.cash > 0 ? qint16(cell.cash + 10) : qint16(0);
            cell.ic = cell.ic > 0 ? qint16(cell.ic + 10) : qint16(0);
            cell.childCash = ChildCashFare(cell.cash);
        }
        c.nextStops.removeFirst();
        c.nextStops.append({u"終点前"_s, qint16(c.nextStops.last().cash + 20), 0});
    };
    const std::vector<std::pair<const char *, std::function<void(LcdContent &)>>> steps = {
        {"next stop, long name",
         [&](LcdContent &c) {
             nextStop(c);
             c.names = longNames;
         }},
        {"soon", [](LcdContent &c) { c.state = fare::RunningState::Soon; }},
        {"arrived, stop requested",
         [](LcdContent &c) {
             c.state = fare::RunningState::Arrived;
             c.stopRequested = true;
         }},
        {"next stop, short name",
         [&](LcdContent &c) {
             nextStop(c);
             c.names = kNames;
             c.state = fare::RunningState::Next;
             c.stopRequested = false;
         }},
        {"a fare too wide for its cell, a label underlined",
         [](LcdContent &c) {
             c.cells[1].cash = 12345;
             c.cells[5].label = u"6"_s;
             c.cells[5].underlined = true;
         }},
        {"the wide fare gone", [](LcdContent &c) { c.cells[1].cash = 150; }},
        {"a fare gone, another back",
         [](LcdContent &c) {
             c.cells[2].cash = 0;
             c.cells[3].cash = 1990;
         }},
        {"towards the end", [](LcdContent &c) { c.terminal = true; }},
        {"at the end", [](LcdContent &c) { c.state = fare::RunningState::Terminus; }},
        {"another route", [](LcdContent &c) { c.header[0] = u"7 駅前 行"_s; }},
        {"a notice",
         [](LcdContent &c) {
             c.showNotice = true;
             c.notice = u"この先 工事のため 迂回します"_s;
         }},
        {"the notice gone", [](LcdContent &c) { c.showNotice = false; }},
        {"the long name alone", [&](LcdContent &c) { c.names = longNames; }},
        {"the short name alone", [](LcdContent &c) { c.names = kNames; }},
        {"fewer cells",
         [&](LcdContent &c) {
             c.cells = cells(cellCount / 2, c.icRow);
             c.terminal = false;
             c.state = fare::RunningState::Next;
         }},
        {"one fare",
         [](LcdContent &c) {
             c.flat = true;
             c.flatCash = 210;
             c.flatIc = 208;
         }},
        {"another fare", [](LcdContent &c) { c.flatCash = 230; }},
        {"the grid again",
         [&](LcdContent &c) {
             c.flat = false;
             c.cells = cells(cellCount, c.icRow);
         }},
        {"a jump past the stop drawn ahead",
         [](LcdContent &c) {
             c.names = {u"本町二丁目"_s, u"ほんまちにちょうめ"_s, u"Honmachi 2-chome"_s, {}, {}};
         }},
        {"the long name again, drawn ahead", [&](LcdContent &c) { c.names = longNames; }},
    };

    // The font engine lays out a face's glyphs a shade differently once other sizes of it are
    // cached: every screen is drawn once first, so that the pictures compared below are drawn
    // with the same caches.
    {
        LcdContent warm = c;
        for (const auto &[what, change] : steps) {
            change(warm);
            LcdPanel whole;
            whole.setZoom(zoom);
            whole.setContent(warm);
            whole.frame();
        }
    }

    LcdPanel panel;
    panel.setZoom(zoom);
    panel.setTimeSource([] { return QTime(10, 30); });
    panel.show();
    panel.setContent(c);
    QCoreApplication::processEvents();
    for (const auto &[what, change] : steps) {
        // Each stop's name is drawn ahead, but for a jump, where the guess was another stop.
        LcdContent guess = c;
        change(c);
        if (!QLatin1String(what).startsWith(QLatin1String("a jump")))
            guess = c;
        panel.expectNext({guess});
        panel.finishAhead();
        panel.setContent(c);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        // A page turn or a step of the scrolling may have come due meanwhile on a slow
        // machine: its painting is done before the window is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        // What the window shows is the picture: every part that changed was painted again.
        const QImage shown = panel.frame();
        const QImage window =
            panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(shown.format());
        if (window != shown)
            QFAIL(qPrintable(
                u"%1: the window, %2"_s.arg(QLatin1String(what), firstDifference(window, shown))));

        // And the picture, the name at its start, is the one drawn whole but for the rounding
        // of anti-aliased edges (a part left as it was differs by far more).
        panel.seekPane(0);
        LcdPanel whole;
        whole.setZoom(zoom);
        whole.setTimeSource([] { return QTime(10, 30); });
        whole.setContent(c);
        // The fare pages turn by the clock: the one drawn whole shows the page shown.
        whole.showPage(panel.page());
        whole.seekPane(0);
        const QImage expected = whole.frame();
        const QImage picture = panel.frame();
        if (picture != expected && !nearlyEqual(picture, expected))
            QFAIL(qPrintable(u"%1: the picture, %2"_s.arg(QLatin1String(what),
                                                          firstDifference(picture, expected))));
        // The seek's own painting is done before the next stop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
}

QTEST_MAIN(tst_LcdPanel)
#include "tst_lcdpanel.moc"

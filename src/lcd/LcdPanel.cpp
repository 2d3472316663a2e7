#include "LcdPanel.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "panel/Fonts.h"

namespace lcd {
namespace {

// By running state: 次は after leaving the stop before, まもなく approaching, ただいま at the
// stop with the doors open, 終点 at the end of the route.
constexpr const char16_t *kStateWords[4][kLanguages] = {
    {u"次は", u"つぎは", u"Next", u"下一站", u"다음은"},
    {u"まもなく", u"まもなく", u"Soon", u"即将到达", u"곧 도착"},
    {u"ただいま", u"ただいま", u"Now at", u"本站", u"이번 정류장"},
    {u"終点", u"しゅうてん", u"Last stop", u"终点", u"종점"},
};
constexpr const char16_t *kTerminalWords[kLanguages] = {u"終点", u"しゅうてん", u"Last stop",
                                                        u"终点", u"종점"};
constexpr const char16_t *kBandHeads[5] = {u"整理券", u"現金", u"IC", u"こども", u"こどもIC"};

QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString fareText(qint16 fare)
{
    // Fares of 0 vanish as on the LED panel; the -1 of no fare shows nothing either.
    return fare > 0 ? QString::number(fare) : QString();
}

// The width of a language's text in the name pane at 1x.
int NameWidth(int language, const QString &text)
{
    if (text.isEmpty())
        return 0;
    return std::max(
        1, int(std::ceil(
               QFontMetricsF(NameFont(language, LcdPanel::NamePixels())).horizontalAdvance(text))));
}

} // namespace

QImage DrawNameStrip(int language, const QString &text, int height, int zoom, const QColor &band,
                     const QColor &ink)
{
    const int w = NameWidth(language, text);
    // Opaque on the band's colour: the pane is that colour, and blitting needs no blending.
    QImage strip((w + 2) * zoom, height * zoom, QImage::Format_RGB32);
    strip.fill(band);
    QPainter p(&strip);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (zoom > 1)
        p.scale(zoom, zoom);
    const QFont font = NameFont(language, LcdPanel::NamePixels());
    p.setFont(font);
    p.setPen(ink);
    // Where drawText would lay the line out in the strip.
    const QPointF origin =
        p.boundingRect(QRectF(0, 0, w + 2, height), Qt::AlignLeft | Qt::AlignVCenter, text)
            .topLeft();
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // Glyphs this large are filled as outlines, and the rasterizer walks every outline of a
    // fill once for each band of rows its memory holds: one fill of a whole name costs several
    // times the fills of its glyphs. Glyphs that come within two pixels of each other are
    // filled together, so that no pixel is blended twice and the strip stays as drawText
    // draws it.
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        const auto fill = [&](qsizetype from, qsizetype to) {
            QGlyphRun part = run;
            part.setGlyphIndexes(glyphs.mid(from, to - from));
            part.setPositions(at.mid(from, to - from));
            p.drawGlyphRun(origin, part);
        };
        qsizetype first = 0;
        qreal reach = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            // The metrics' box holds the outline, in whole pixels at 1x.
            const QRectF box = raw.boundingRect(glyphs[i]).translated(at[i]);
            if (i > first && box.left() - 2 > reach) {
                fill(first, i);
                first = i;
                reach = box.right();
            } else {
                reach = i == first ? box.right() : std::max(reach, box.right());
            }
        }
        if (first < glyphs.size())
            fill(first, glyphs.size());
    }
    p.end();
    return strip;
}

// The short form of the label, said with the name: "Next: …".
constexpr const char16_t *kShortWords[4][3] = {
    {u"Next: ", u"下一站：", u"다음: "},
    {u"Soon: ", u"即将到达：", u"곧: "},
    {u"Now at: ", u"本站：", u"이번: "},
    {u"Last stop: ", u"终点：", u"종점: "},
};

QString PaneText(const LcdContent &content, int language)
{
    const QString &name = content.names[size_t(language)];
    if (!content.shortForm || language < 2 || name.isEmpty())
        return name;
    return S(kShortWords[int(content.state)][language - 2]) + name;
}

QString StateWord(fare::RunningState state, int language)
{
    return S(kStateWords[int(state)][std::clamp(language, 0, kLanguages - 1)]);
}

void DrawLabel(QPainter &p, const QRect &rect, int language, const QString &text, int pixelSize)
{
    const QFont f = NameFont(language, pixelSize);
    p.setFont(f);
    // Longer words (即将到达, Last stop) are narrowed into the box rather than spill out of
    // it; the face keeps its size, so every label shares one glyph cache.
    const int room = rect.width() - 6;
    const qreal w = QFontMetricsF(f).horizontalAdvance(text);
    if (w <= room) {
        p.drawText(rect, Qt::AlignCenter, text);
        return;
    }
    const qreal k = room / w;
    p.save();
    p.translate(rect.center().x() + 0.5, 0);
    p.scale(k, 1);
    const int wide = int(std::ceil(w)) + 2;
    p.drawText(QRect(-wide / 2, rect.y(), wide, rect.height()), Qt::AlignCenter, text);
    p.restore();
}

namespace {

QRect gridCell(const QRect &grid, const GridShape &shape, int i)
{
    if (shape.columns <= 0 || i < 0 || i >= shape.columns * shape.rows)
        return {};
    const int row = i / shape.columns, col = i % shape.columns;
    const int x0 = grid.x() + grid.width() * col / shape.columns;
    const int x1 = grid.x() + grid.width() * (col + 1) / shape.columns;
    const int y0 = grid.y() + grid.height() * row / shape.rows;
    const int y1 = grid.y() + grid.height() * (row + 1) / shape.rows;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// The ticket number takes two units of a cell's height, every fare three.
int bandUnits(int rowsPerCell)
{
    return 2 + 3 * (rowsPerCell - 1);
}

QRect bandOf(const QRect &c, int rowsPerCell, int band)
{
    if (c.isEmpty())
        return {};
    const int labelH = c.height() * 2 / bandUnits(rowsPerCell);
    if (band == 0)
        return QRect(c.x(), c.y(), c.width(), labelH);
    const int fareH = (c.height() - labelH) / (rowsPerCell - 1);
    return QRect(c.x(), c.y() + labelH + fareH * (band - 1), c.width(), fareH);
}

// What a fare band of a cell shows.
QString bandText(const FareCell &cell, Band kind)
{
    switch (kind) {
    case Band::Label:
        return cell.label;
    case Band::Cash:
        return fareText(cell.cash);
    case Band::Ic:
        return fareText(cell.ic);
    case Band::Child:
        return fareText(cell.childCash);
    case Band::ChildIc:
        return fareText(cell.childIc);
    }
    return {};
}

// Where the characters of text stand in rect, one place each as LcdPanel::drawPlaces puts
// them (a kanji two wide).
struct Place
{
    int x, width;
    QChar c;
    bool operator==(const Place &) const = default;
};

QList<Place> placesOf(const QRect &rect, const QString &text, int pitch)
{
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() < 0x100 ? 1 : 2;
    int x = rect.x() + (rect.width() - n * pitch) / 2;
    QList<Place> out;
    for (const QChar c : text) {
        const int w = c.unicode() < 0x100 ? pitch : 2 * pitch;
        out.append({x, w, c});
        x += w;
    }
    return out;
}

// The places of a band that show something else when its text changes from was to is.
QRect changedPlaces(const QRect &rect, const QString &was, const QString &is, int pitch)
{
    const QList<Place> a = placesOf(rect, was, pitch), b = placesOf(rect, is, pitch);
    QRect out;
    for (const Place &p : a)
        if (!b.contains(p))
            out |= QRect(p.x, rect.y(), p.width, rect.height());
    for (const Place &p : b)
        if (!a.contains(p))
            out |= QRect(p.x, rect.y(), p.width, rect.height());
    return out;
}

// Where a band's text is drawn: the band, and past its sides a number too wide for it.
QRect textExtent(const QRect &rect, const QString &text, int pitch)
{
    const QList<Place> places = placesOf(rect, text, pitch);
    if (places.isEmpty())
        return rect;
    const int x0 = places.first().x, x1 = places.last().x + places.last().width;
    return rect.united(QRect(x0, rect.y(), x1 - x0, rect.height()));
}

// The band across the top with its line below, and the left grid with its heads and page
// mark (or the flat fare and the clock): each is drawn over whole when it changes.
QRect bandArea(const LcdLayout &l)
{
    return QRect(0, 0, l.right.x() - 6, 122);
}

QRect gridArea(const LcdLayout &l)
{
    // With the pixel around it that the lines' pens reach at a zoom.
    return QRect(l.rowHeads.x() - 1, 125, l.grid.right() - l.rowHeads.x() + 3, 270);
}

GridShape fullShape(const QRect &grid, int minHeight)
{
    return {std::max(1, grid.width() / LcdLayout::kMinCellWidth),
            std::max(1, grid.height() / minHeight)};
}

} // namespace

int LcdLayout::perPair() const
{
    return shape.columns * shape.rows + (paged ? rightShape.columns * rightShape.rows : 0);
}

bool LcdLayout::rightInUse() const
{
    return paged && !rightGrid.isEmpty() &&
           cellCount > page * perPair() + shape.columns * shape.rows;
}

bool LcdLayout::onRightGrid(int i) const
{
    if (!paged)
        return false;
    return i - page * perPair() >= shape.columns * shape.rows;
}

QRect LcdLayout::cell(int i) const
{
    if (!paged)
        return gridCell(grid, shape, i);
    const int k = i - page * perPair();
    const int left = shape.columns * shape.rows;
    if (k < 0 || k >= perPair())
        return {};
    return k < left ? gridCell(grid, shape, k) : gridCell(rightGrid, rightShape, k - left);
}

QRect LcdLayout::cellBand(int i, int band) const
{
    return bandOf(cell(i), rowsPerCell, band);
}

QRect LcdLayout::nextStopName(int r) const
{
    const int top = right.y() + 110 + r * 96;
    return QRect(right.x() + 12, top, right.width() - 24, 50);
}

QRect LcdLayout::nextStopFares(int r) const
{
    const QRect n = nextStopName(r);
    return QRect(n.x(), n.bottom() + 1, n.width(), 34);
}

LcdLayout LayOut(const LcdContent &content, int page)
{
    LcdLayout l;
    l.nextLabel = QRect(10, 14, 112, 92);
    l.terminal = QRect(132, 24, 132, 72);
    // At the end itself the label says 終点; before it, 終点 stands beside the label.
    l.terminalShown = content.terminal && content.state != fare::RunningState::Terminus;
    l.pane = l.terminalShown ? QRect(276, 8, 618, 104) : QRect(132, 8, 762, 104);
    l.rowHeads = QRect(6, 126, 58, 268);
    l.grid = QRect(66, 126, 828, 268);
    l.right = QRect(906, 0, 374, 400);
    l.header = QRect(918, 6, 350, 40);
    l.stopLamp = QRect(918, 50, 350, 46);
    l.bands = {Band::Label, Band::Cash};
    if (content.icRow)
        l.bands.append(Band::Ic);
    if (content.childRow) {
        l.bands.append(Band::Child);
        if (content.icRow)
            l.bands.append(Band::ChildIc);
    }
    l.rowsPerCell = int(l.bands.size());
    const int n = int(content.cells.size());
    l.cellCount = n;
    l.flat = content.flat && n > 0;
    if (l.flat) {
        l.flatFares = QRect(6, 126, 620, 268);
        l.clock = QRect(634, 126, 260, 268);
        return l;
    }

    const int minHeight = LcdLayout::kMinFareBand * bandUnits(l.rowsPerCell) / 3;
    l.shape = ShapeGrid(n, l.grid.width(), LcdLayout::kMinCellWidth);
    if (l.shape.rows * minHeight <= l.grid.height())
        return l;

    // Pages: the left grid full, then the right pane's grid, pair after pair.
    l.paged = true;
    l.grid.setHeight(l.grid.height() - 20);
    l.rowHeads.setHeight(l.grid.height());
    l.pageMark = QRect(66, l.grid.bottom() + 2, 828, 18);
    l.shape = fullShape(l.grid, minHeight);
    if (!content.showNotice) {
        l.rightHeads = QRect(l.right.x() + 8, 102, 50, 292);
        l.rightGrid = QRect(l.right.x() + 60, 102, l.right.width() - 68, 292);
        l.rightShape = fullShape(l.rightGrid, minHeight);
    }
    l.pages = (n + l.perPair() - 1) / l.perPair();
    l.page = std::clamp(page, 0, l.pages - 1);
    return l;
}

Palette ThemePalette(Theme theme)
{
    switch (theme) {
    case Theme::White:
        return {QColor(QRgb(0xFFFFFF)), QColor(QRgb(0x101010)), QColor(QRgb(0x1F4E9C)),
                QColor(QRgb(0xFFFFFF)), QColor(QRgb(0xA8B4C4)), QColor(QRgb(0xE4EAF3)),
                QColor(QRgb(0x1F2F4F)), QColor(QRgb(0x101010)), QColor(QRgb(0x0B7A3E)),
                QColor(QRgb(0xD8261C)), QColor(QRgb(0xFFFFFF)), QColor(QRgb(0xEDEDED)),
                QColor(QRgb(0xD8261C)), QColor(QRgb(0xFFFFFF)), QColor(QRgb(0xF2F5FA)),
                QColor(QRgb(0x101010))};
    case Theme::Black:
        return {QColor(QRgb(0x000000)), QColor(QRgb(0xFFFFFF)), QColor(QRgb(0x2A2A2A)),
                QColor(QRgb(0xFFC21A)), QColor(QRgb(0x4A4A4A)), QColor(QRgb(0x1A1A1A)),
                QColor(QRgb(0xFFC21A)), QColor(QRgb(0xFFFFFF)), QColor(QRgb(0x4CE08A)),
                QColor(QRgb(0xE8302A)), QColor(QRgb(0xFFFFFF)), QColor(QRgb(0x161616)),
                QColor(QRgb(0xE8302A)), QColor(QRgb(0xFFFFFF)), QColor(QRgb(0x0E0E0E)),
                QColor(QRgb(0xFFFFFF))};
    case Theme::Night:
        // Dim and warm, so the driver's view of the road is not dazzled.
        return {QColor(QRgb(0x06080E)), QColor(QRgb(0x9C9C9C)), QColor(QRgb(0x10182A)),
                QColor(QRgb(0xA88A3C)), QColor(QRgb(0x262C38)), QColor(QRgb(0x0C101A)),
                QColor(QRgb(0x8C7A4C)), QColor(QRgb(0xA8A8A8)), QColor(QRgb(0x3C8C5C)),
                QColor(QRgb(0x8C2018)), QColor(QRgb(0xC8B8B0)), QColor(QRgb(0x0C0E14)),
                QColor(QRgb(0x7A1C16)), QColor(QRgb(0xC8B8B0)), QColor(QRgb(0x080A10)),
                QColor(QRgb(0x9C9C9C))};
    }
    return {};
}

QFont NameFont(int language, int pixelSize)
{
    QFont f;
    switch (Language(language)) {
    case Language::Kanji:
    case Language::Hiragana:
        f.setFamilies({QStringLiteral("Noto Sans CJK JP"),
                       panel::SystemFace(QStringLiteral("ＭＳ Ｐゴシック"))});
        break;
    case Language::English:
        f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")});
        break;
    case Language::Chinese:
        f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK JP")});
        break;
    case Language::Korean:
        f.setFamilies({QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans CJK JP")});
        break;
    }
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont CellFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(std::max(pixelSize, 6));
    f.setBold(true);
    return f;
}

int CellFontPixels(const LcdLayout &layout, int band, int cell)
{
    if (layout.shape.columns <= 0)
        return 0;
    const bool right = cell >= 0 && layout.onRightGrid(cell);
    const QRect b = bandOf(right ? gridCell(layout.rightGrid, layout.rightShape, 0)
                                 : gridCell(layout.grid, layout.shape, 0),
                           layout.rowsPerCell, band);
    // Four digits across the cell, one band high.
    const int byHeight = b.height() * (band == 0 ? 78 : 80) / 100;
    const int byWidth = b.width() * 100 / (4 * 66);
    return std::max(6, std::min(byHeight, byWidth));
}

int CellPitch(const QFont &font)
{
    const QFontMetrics fm(font);
    int pitch = 0;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        pitch = std::max(pitch, fm.horizontalAdvance(QChar(c)));
    return pitch + 1;
}

void DrawPitched(QPainter &p, const QRect &rect, const QString &text, const QFont &font, int pitch)
{
    if (text.isEmpty())
        return;
    p.setFont(font);
    const QFontMetrics fm(font);
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() < 0x100 ? 1 : 2; // a kanji takes two places
    int x = rect.x() + (rect.width() - n * pitch) / 2;
    for (const QChar c : text) {
        const int w = c.unicode() < 0x100 ? pitch : 2 * pitch;
        p.drawText(QRect(x, rect.y(), w, rect.height()), Qt::AlignCenter, QString(c));
        x += w;
    }
}

LcdPanel::LcdPanel(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("LCD"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &LcdPanel::tick);
    m_pageTimer = new QTimer(this);
    m_pageTimer->setInterval(m_pageIntervalMs);
    connect(m_pageTimer, &QTimer::timeout, this, [this] { showPage(m_page + 1); });
    m_minuteTimer = new QTimer(this);
    m_minuteTimer->setSingleShot(true);
    connect(m_minuteTimer, &QTimer::timeout, this, &LcdPanel::minuteTick);
    m_baseTimer = new QTimer(this);
    m_baseTimer->setSingleShot(true);
    m_baseTimer->setInterval(0);
    connect(m_baseTimer, &QTimer::timeout, this, &LcdPanel::ensureBase);
    m_aheadTimer = new QTimer(this);
    m_aheadTimer->setSingleShot(true);
    m_aheadTimer->setInterval(0);
    connect(m_aheadTimer, &QTimer::timeout, this, &LcdPanel::drawAhead);
    m_clock.start();
    setFixedSize(LcdLayout::kWidth, LcdLayout::kHeight);
    rebuild();
}

LcdPanel::~LcdPanel() = default;

void LcdPanel::setContent(const LcdContent &content)
{
    const bool namesChanged = content.names != m_content.names ||
                              content.terminal != m_content.terminal ||
                              (content.state == fare::RunningState::Terminus) !=
                                  (m_content.state == fare::RunningState::Terminus) ||
                              content.languageOrder != m_content.languageOrder ||
                              content.shortForm != m_content.shortForm ||
                              (content.shortForm && content.state != m_content.state);
    // Another stop's fares start again at the first page; the stop lamp or a label keeps it.
    if (content.cells != m_content.cells) {
        m_page = 0;
        m_pageTimer->stop();
    }
    const LcdContent before = m_content;
    const LcdLayout layoutBefore = m_layout;
    const QRect coverBefore = stripCover();
    // The picture catches up with the stop before if no idle time came between: what waits to
    // be drawn is one change, never a pile of them. A picture never drawn (a display not yet
    // shown, a new zoom) is drawn whole when it is first painted, not here: at start-up that
    // was a whole picture drawn for a window that may never show.
    if (!m_baseDirty)
        ensureBase();
    m_content = content;
    m_layout = LayOut(m_content, m_page);
    m_page = m_layout.page;
    // Only what differs from the stop before is drawn again: at zoom 4 the whole picture is
    // 5120 x 1600 pixels.
    invalidate(changedAreas(before, layoutBefore));
    schedulePages();
    if (namesChanged) {
        const int shownBefore = m_frame.language;
        measureNames();
        m_stripStale.fill(true);
        restartCycle();
        // The pane shows another name where either name stood, the rest of it the band; in
        // another language than the picture's, its label and the header were drawn over the
        // picture or are now.
        update(coverBefore);
        update(stripCover());
        if (shownBefore > 0 || m_frame.language > 0) {
            update(QRect(0, 0, m_layout.right.x() * m_zoom, 122 * m_zoom));
            update(QRect(m_layout.header.topLeft() * m_zoom, m_layout.header.size() * m_zoom));
        }
    }
    if (isVisible())
        ensureRendered();
    emit frameChanged();
}

void LcdPanel::setLanguages(const std::array<bool, kLanguages> &on)
{
    if (on == m_on)
        return;
    m_on = on;
    restartCycle();
    update();
    emit frameChanged();
}

void LcdPanel::setInterval(int ms)
{
    if (ms == m_intervalMs)
        return;
    m_intervalMs = ms;
    restartCycle();
}

void LcdPanel::setTheme(Theme theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    m_places.clear();
    m_baseDirty = true;
    m_stripStale.fill(true);
    update();
    emit frameChanged();
}

void LcdPanel::setZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, 4);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    m_places.clear();
    setFixedSize(LcdLayout::kWidth * m_zoom, LcdLayout::kHeight * m_zoom);
    rebuild();
}

void LcdPanel::setPageInterval(int ms)
{
    ms = std::clamp(ms, 1000, 60000);
    if (ms == m_pageIntervalMs)
        return;
    m_pageIntervalMs = ms;
    m_pageTimer->setInterval(ms);
}

void LcdPanel::setTimeSource(std::function<QTime()> now)
{
    m_now = std::move(now);
    m_baseDirty = true;
    update();
}

QTime LcdPanel::currentTime() const
{
    return m_now ? m_now() : QTime::currentTime();
}

void LcdPanel::showPage(int page)
{
    if (m_layout.pages <= 1)
        return;
    m_page = ((page % m_layout.pages) + m_layout.pages) % m_layout.pages;
    const bool rightBefore = m_layout.rightInUse();
    m_layout = LayOut(m_content, m_page);
    // A page turn repaints the two grids alone; the right pane whole when it changes between
    // a page and the next stops.
    QRegion area = gridArea(m_layout);
    area += m_layout.rightInUse() != rightBefore
                ? m_layout.right
                : m_layout.rightHeads.united(m_layout.rightGrid).adjusted(-1, -1, 1, 1);
    invalidate(area);
    if (isVisible())
        ensureRendered();
    emit frameChanged();
}

void LcdPanel::schedulePages()
{
    // Pages turn only while there are more pairs than one and somebody sees them; a clock
    // wakes once a minute, on the minute, and only on a flat-fare screen.
    if (m_layout.pages > 1 && isVisible()) {
        if (!m_pageTimer->isActive())
            m_pageTimer->start(m_pageIntervalMs);
    } else {
        m_pageTimer->stop();
    }
    if (m_layout.flat && isVisible()) {
        const QTime now = currentTime();
        const int ms = 60000 - (now.second() * 1000 + now.msec());
        m_minuteTimer->start(std::max(ms, 1));
    } else {
        m_minuteTimer->stop();
    }
}

void LcdPanel::minuteTick()
{
    invalidate(m_layout.clock);
    emit frameChanged();
    schedulePages();
}

void LcdPanel::rebuild()
{
    m_layout = LayOut(m_content, m_page);
    measureNames();
    m_baseDirty = true;
    m_stripStale.fill(true);
    restartCycle();
    update();
    emit frameChanged();
}

void LcdPanel::ensureRendered() const
{
    // The picture is drawn whole after a new zoom or theme. The parts a stop changes wait: the
    // paint draws them straight into the window, and the picture catches up while idle.
    if (m_baseDirty)
        renderBase();
    // The other languages' strips wait until the cycle comes to them.
    const int language = m_frame.language;
    if (language >= 0 && m_stripStale[size_t(language)])
        renderStrip(language);
}

void LcdPanel::ensureBase() const
{
    if (m_baseDirty || !m_stale.isEmpty())
        renderBase();
}

void LcdPanel::invalidate(const QRegion &area)
{
    if (area.isEmpty())
        return;
    if (!m_baseDirty)
        m_stale += area;
    for (const QRect &r : area)
        update(QRect(r.topLeft() * m_zoom, r.size() * m_zoom));
}

QRegion LcdPanel::changedAreas(const LcdContent &before, const LcdLayout &was) const
{
    const LcdContent &now = m_content;
    const LcdLayout &l = m_layout;
    QRegion area;
    // The band: the label of the running state, 終点 beside it, where the pane lies.
    if (before.state != now.state || was.terminalShown != l.terminalShown)
        area += bandArea(l);
    // The header follows the language of the name: every language's text counts.
    if (before.header != now.header)
        area += l.header;
    if (before.stopRequested != now.stopRequested)
        area += l.stopLamp;
    const bool sameGrid =
        was.flat == l.flat && was.paged == l.paged && was.grid == l.grid &&
        was.shape.columns == l.shape.columns && was.shape.rows == l.shape.rows &&
        was.rowHeads == l.rowHeads && was.bands == l.bands && was.rightGrid == l.rightGrid &&
        was.rightHeads == l.rightHeads && was.rightShape.columns == l.rightShape.columns &&
        was.rightShape.rows == l.rightShape.rows && was.pages == l.pages && was.page == l.page &&
        was.cellCount == l.cellCount && was.rightInUse() == l.rightInUse();
    const bool rightSame =
        was.rightInUse() == l.rightInUse() &&
        (l.rightInUse() || (before.showNotice == now.showNotice && before.notice == now.notice &&
                            before.nextStops == now.nextStops));
    if (!rightSame)
        area += l.right;
    if (!sameGrid) {
        area += gridArea(l);
        if (l.rightInUse() || was.rightInUse())
            area += l.right;
        return area;
    }
    if (l.flat) {
        if (before.flatCash != now.flatCash || before.flatIc != now.flatIc)
            area += l.flatFares;
        // The clock, as every stop shown draws it, says the time now.
        area += l.clock;
        return area;
    }
    // The places of the cells on the page shown whose character differs: between two stops
    // most fares change a digit or two, the labels not at all.
    const int first = l.paged ? l.page * l.perPair() : 0;
    const int last = l.paged ? std::min(l.cellCount, first + l.perPair()) : l.cellCount;
    const int leftCount = l.shape.columns * l.shape.rows;
    std::array<std::array<int, 5>, 2> pitches{};
    for (int i = first; i < last; ++i) {
        const FareCell &a = before.cells[i], &b = now.cells[i];
        if (a == b)
            continue;
        const int side = l.paged && i - first >= leftCount ? 1 : 0;
        // One rectangle a cell, around its changed places: few rectangles to draw again.
        QRect changed;
        for (int band = 0; band < l.rowsPerCell; ++band) {
            const Band kind = l.bandKind(band);
            if (kind == Band::Label) {
                if (a.label != b.label || a.underlined != b.underlined)
                    changed |= l.cellBand(i, band);
                continue;
            }
            const QString was = bandText(a, kind), is = bandText(b, kind);
            if (was == is)
                continue;
            int &pitch = pitches[size_t(side)][size_t(band)];
            if (pitch == 0)
                pitch = cellFace(CellFontPixels(l, band, i)).pitch;
            changed |= changedPlaces(l.cellBand(i, band), was, is, pitch);
        }
        area += changed;
    }
    return area;
}

void LcdPanel::measureNames()
{
    for (int l = 0; l < kLanguages; ++l)
        m_widths[size_t(l)] = NameWidth(l, PaneText(m_content, l));
}

void LcdPanel::renderBase() const
{
    const Palette c = ThemePalette(m_theme);
    const QRect whole(0, 0, LcdLayout::kWidth, LcdLayout::kHeight);
    const QRegion area = m_baseDirty ? QRegion(whole) : m_stale;
    if (m_baseDirty) {
        m_base =
            QImage(LcdLayout::kWidth * m_zoom, LcdLayout::kHeight * m_zoom, QImage::Format_RGB32);
        m_base.fill(c.back);
    }
    m_baseDirty = false;
    m_stale = QRegion();
    QPainter p(&m_base);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (m_zoom > 1)
        p.scale(m_zoom, m_zoom);
    if (area == QRegion(whole)) {
        paintBase(p, area);
        return;
    }
    p.end();
    renderParts(area);
}

void LcdPanel::renderParts(const QRegion &area) const
{
    const Palette c = ThemePalette(m_theme);
    m_stale -= area;
    QPainter p(&m_base);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (m_zoom > 1)
        p.scale(m_zoom, m_zoom);
    // The same drawing in the same order, clipped to each rectangle (a clip of one rectangle
    // keeps the painter's plain copies and fills), and the parts clear of it left out.
    for (const QRect &r : area) {
        p.setClipRect(r);
        p.fillRect(r, c.back);
        paintBase(p, QRegion(r));
    }
}

bool LcdPanel::onlyCells(const QRect &r) const
{
    // Inside a grid paintBase draws fills, lines and the places' pictures, and no text.
    const LcdLayout &l = m_layout;
    return !l.flat && (l.grid.contains(r) || (l.rightInUse() && l.rightGrid.contains(r)));
}

void LcdPanel::paintBase(QPainter &p, const QRegion &area) const
{
    const Palette c = ThemePalette(m_theme);
    const LcdLayout &l = m_layout;
    const bool band = area.intersects(bandArea(l));

    // The next-stop band with 「次は」 or the label of the running state (and 終点 beside it
    // towards the end of the route).
    p.fillRect(QRect(0, 0, l.right.x() - 6, 120), c.band);
    p.setPen(c.bandText);
    if (band)
        DrawLabel(p, l.nextLabel, 0, StateWord(m_content.state, 0), 40);
    p.fillRect(QRect(0, 120, l.right.x() - 6, 2), c.gridLine);
    if (band && l.terminalShown) {
        p.fillRect(l.terminal, c.terminalBack);
        p.setPen(c.terminalText);
        p.setFont(NameFont(0, 40));
        p.drawText(l.terminal, Qt::AlignCenter, S(kTerminalWords[0]));
    }

    // The right pane: the route, the lamp, then the next stops, the notice or a page of the
    // fares.
    p.fillRect(l.right, c.rightBack);
    p.fillRect(QRect(l.right.x(), 0, 2, l.right.height()), c.gridLine);
    if (area.intersects(l.header))
        paintHeader(p, 0);
    p.fillRect(l.stopLamp, m_content.stopRequested ? c.lampOn : c.lampOff);
    if (m_content.stopRequested && area.intersects(l.stopLamp)) {
        p.setPen(c.lampOnText);
        p.setFont(NameFont(0, 38));
        p.drawText(l.stopLamp, Qt::AlignCenter, QStringLiteral("次とまります"));
    }
    const QRect below(l.right.x() + 12, 100, l.right.width() - 24, 290);
    if (l.rightInUse() || !area.intersects(l.right)) {
        // The right grid is painted with the left one.
    } else if (m_content.showNotice) {
        p.setPen(c.rightText);
        p.setFont(NameFont(0, 26));
        p.drawText(below, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_content.notice);
    } else {
        const int shown = std::min<int>(3, int(m_content.nextStops.size()));
        QFont nameFont = NameFont(0, 34);
        const QFont fareFont = CellFont(22);
        for (int r = 0; r < shown; ++r) {
            const NextStop &s = m_content.nextStops[r];
            const QRect nr = l.nextStopName(r);
            if (r == 0)
                p.fillRect(nr.adjusted(-6, -2, 6, 36), c.labelBack);
            p.setPen(c.rightText);
            nameFont.setPixelSize(34);
            const QFontMetrics fm(nameFont);
            if (fm.horizontalAdvance(s.name) > nr.width())
                nameFont.setPixelSize(std::max(12, 34 * nr.width() / fm.horizontalAdvance(s.name)));
            p.setFont(nameFont);
            p.drawText(nr, Qt::AlignLeft | Qt::AlignVCenter, s.name);
            const QRect fr = l.nextStopFares(r);
            const int pitch = CellPitch(fareFont);
            const QRect cashRect(fr.x() + fr.width() / 2 - 8 * pitch, fr.y(), 6 * pitch,
                                 fr.height());
            const QRect icRect(fr.right() - 6 * pitch, fr.y(), 6 * pitch, fr.height());
            p.setFont(NameFont(0, 18));
            p.setPen(c.labelText);
            if (s.cash > 0) {
                p.drawText(QRect(cashRect.x() - 50, fr.y(), 48, fr.height()),
                           Qt::AlignRight | Qt::AlignVCenter, S(kBandHeads[1]));
                p.setPen(c.cashText);
                DrawPitched(p, cashRect, fareText(s.cash), fareFont, pitch);
            }
            if (s.ic > 0) {
                p.setFont(NameFont(0, 18));
                p.setPen(c.icText);
                p.drawText(QRect(icRect.x() - 34, fr.y(), 32, fr.height()),
                           Qt::AlignRight | Qt::AlignVCenter, S(kBandHeads[2]));
                DrawPitched(p, icRect, fareText(s.ic), fareFont, pitch);
            }
        }
    }

    if (l.flat) {
        if (area.intersects(l.flatFares))
            paintFlatFare(p);
        if (area.intersects(l.clock))
            paintClock(p);
    } else {
        paintGrids(p, area);
    }
}

void LcdPanel::paintHeads(QPainter &p, const QRect &heads, const QRect &grid,
                          const GridShape &shape) const
{
    const Palette c = ThemePalette(m_theme);
    const LcdLayout &l = m_layout;
    QFont headFont = NameFont(0, 15);
    for (int row = 0; row < shape.rows; ++row) {
        const QRect first = gridCell(grid, shape, row * shape.columns);
        for (int b = 0; b < l.rowsPerCell; ++b) {
            const QRect band = bandOf(first, l.rowsPerCell, b);
            const QRect headRect(heads.x(), band.y(), heads.width(), band.height());
            const Band kind = l.bandKind(b);
            if (kind == Band::Label)
                p.fillRect(headRect, c.labelBack);
            p.setPen(kind == Band::Ic || kind == Band::ChildIc ? c.icText
                     : kind == Band::Child                     ? c.lampOn
                                                               : c.labelText);
            const QString word = S(kBandHeads[int(kind)]);
            const int byWidth = heads.width() * 95 / 100 / std::max<int>(1, int(word.size()));
            headFont.setPixelSize(std::clamp(std::min(band.height() * 7 / 10, byWidth), 8, 22));
            p.setFont(headFont);
            p.drawText(headRect, Qt::AlignCenter, word);
        }
    }
}

void LcdPanel::paintGrids(QPainter &p, const QRegion &area) const
{
    const Palette c = ThemePalette(m_theme);
    const LcdLayout &l = m_layout;
    const bool rightGrid = l.rightInUse();
    // Every page paints its own background: a page turn repaints these regions alone.
    p.fillRect(QRect(l.rowHeads.x(), 126, l.grid.right() - l.rowHeads.x() + 1, 268), c.back);
    if (rightGrid)
        p.fillRect(l.rightHeads.united(l.rightGrid), c.back);
    const int n = int(m_content.cells.size());
    if (n == 0)
        return;
    if (area.intersects(l.rowHeads))
        paintHeads(p, l.rowHeads, l.grid, l.shape);
    if (rightGrid && area.intersects(l.rightHeads))
        paintHeads(p, l.rightHeads, l.rightGrid, l.rightShape);

    struct Fonts
    {
        QFont font[5];
        int pitch[5];
    };
    const auto fontsOf = [&](int cell) {
        Fonts f;
        for (int b = 0; b < l.rowsPerCell; ++b) {
            const CellFace &face = cellFace(CellFontPixels(l, b, cell));
            f.font[b] = face.font;
            f.pitch[b] = face.pitch;
        }
        return f;
    };
    const int first = l.paged ? l.page * l.perPair() : 0;
    const int last = l.paged ? std::min(n, first + l.perPair()) : n;
    const int leftCount = l.shape.columns * l.shape.rows;
    const Fonts left = fontsOf(first);
    const Fonts right = rightGrid && last > first + leftCount ? fontsOf(first + leftCount) : left;
    for (int i = first; i < last; ++i) {
        // A number too wide for its cell spills into the next: those count as well.
        const QRect cellRect = l.cell(i);
        if (!area.intersects(cellRect.adjusted(-cellRect.width(), 0, cellRect.width(), 0)))
            continue;
        const FareCell &cell = m_content.cells[i];
        const Fonts &f = l.onRightGrid(i) ? right : left;
        for (int b = 0; b < l.rowsPerCell; ++b) {
            const QRect r = l.cellBand(i, b);
            if (!area.intersects(textExtent(r, bandText(cell, l.bandKind(b)), f.pitch[b])))
                continue;
            switch (l.bandKind(b)) {
            case Band::Label:
                p.fillRect(r, c.labelBack);
                drawPlaces(p, r, cell.label, f.font[b], f.pitch[b], c.labelBack, c.labelText, 0);
                if (cell.underlined) {
                    // Under the number, as wide as it is, clear of the cell's edge.
                    const int w = int(cell.label.size()) * f.pitch[b];
                    const int thick = std::max(1, r.height() / 12);
                    p.fillRect(QRect(r.x() + (r.width() - w) / 2, r.bottom() - 1 - thick, w, thick),
                               c.labelText);
                }
                break;
            case Band::Cash:
                drawPlaces(p, r, fareText(cell.cash), f.font[b], f.pitch[b], c.back, c.cashText, 1);
                break;
            case Band::Ic:
                drawPlaces(p, r, fareText(cell.ic), f.font[b], f.pitch[b], c.back, c.icText, 2);
                break;
            case Band::Child:
                drawPlaces(p, r, fareText(cell.childCash), f.font[b], f.pitch[b], c.back, c.lampOn,
                           3);
                break;
            case Band::ChildIc:
                drawPlaces(p, r, fareText(cell.childIc), f.font[b], f.pitch[b], c.back, c.icText,
                           4);
                break;
            }
        }
    }
    // Lines between the cells, on top of their bands.
    p.setPen(c.gridLine);
    const auto lines = [&p, &area](const QRect &grid, const GridShape &shape) {
        for (int i = 0; i < shape.rows * shape.columns; ++i) {
            // A line's pen reaches half its width past the cell at a zoom.
            const QRect r = gridCell(grid, shape, i);
            if (!area.intersects(r.adjusted(-1, -1, 1, 1)))
                continue;
            p.drawLine(r.topRight(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (area.intersects(QRect(grid.x() - 2, grid.y() - 1, 3, grid.height() + 2)))
            p.drawLine(grid.topLeft() + QPoint(-1, 0), grid.bottomLeft() + QPoint(-1, 0));
    };
    lines(l.grid, l.shape);
    if (rightGrid)
        lines(l.rightGrid, l.rightShape);

    if (l.paged && area.intersects(l.pageMark)) {
        // The page indicator: a dot per page pair, the one shown filled, and its number.
        const QRect m = l.pageMark;
        p.setPen(c.labelText);
        p.setFont(NameFont(0, 14));
        const QString text = QStringLiteral("運賃表 %1/%2").arg(l.page + 1).arg(l.pages);
        p.drawText(m.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        const int textW = QFontMetrics(p.font()).horizontalAdvance(text);
        for (int k = 0; k < l.pages; ++k) {
            const QRect dot(m.right() - textW - 16 - (l.pages - k) * 14, m.y() + 5, 8, 8);
            if (k == l.page)
                p.fillRect(dot, c.labelText);
            else
                p.fillRect(dot.adjusted(2, 2, -2, -2), c.gridLine);
        }
    }
}

void LcdPanel::paintFlatFare(QPainter &p) const
{
    const Palette c = ThemePalette(m_theme);
    const LcdLayout &l = m_layout;
    const QRect r = l.flatFares;
    p.fillRect(r.united(l.clock), c.back);
    p.fillRect(QRect(r.x(), r.y(), 120, 44), c.labelBack);
    p.setPen(c.labelText);
    p.setFont(NameFont(0, 30));
    p.drawText(QRect(r.x(), r.y(), 120, 44), Qt::AlignCenter, QStringLiteral("運賃"));
    const auto line = [&](int top, const QString &who, qint16 fare, const QColor &ink) {
        p.setPen(c.labelText);
        p.setFont(NameFont(0, 44));
        p.drawText(QRect(r.x() + 30, top, 170, 90), Qt::AlignLeft | Qt::AlignVCenter, who);
        p.setPen(ink);
        const QFont big = CellFont(84);
        DrawPitched(p, QRect(r.x() + 200, top, 330, 90), QString::number(fare), big,
                    CellPitch(big));
        p.setPen(c.labelText);
        p.setFont(NameFont(0, 44));
        p.drawText(QRect(r.x() + 530, top, 80, 90), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("円"));
    };
    line(r.y() + 46, QStringLiteral("おとな"), m_content.flatCash, c.cashText);
    line(r.y() + 136, QStringLiteral("こども"), ChildCashFare(m_content.flatCash), c.lampOn);
    if (m_content.flatIc > 0) {
        p.setPen(c.icText);
        p.setFont(NameFont(0, 24));
        p.drawText(QRect(r.x() + 30, r.y() + 228, r.width() - 40, 36),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("IC　おとな %1円　こども %2円")
                       .arg(m_content.flatIc)
                       .arg(ChildIcFare(m_content.flatIc)));
    }
}

void LcdPanel::paintClock(QPainter &p) const
{
    const Palette c = ThemePalette(m_theme);
    const QRect r = m_layout.clock;
    p.fillRect(r, c.back);
    p.fillRect(QRect(r.x(), r.y() + 40, 2, r.height() - 80), c.gridLine);
    const QTime now = currentTime();
    p.setPen(c.text);
    const QFont f = CellFont(64);
    DrawPitched(p, QRect(r.x() + 10, r.y() + 60, r.width() - 10, 100),
                QStringLiteral("%1:%2").arg(now.hour()).arg(now.minute(), 2, 10, QLatin1Char('0')),
                f, CellPitch(f));
}

void LcdPanel::paintHeader(QPainter &p, int language) const
{
    const Palette c = ThemePalette(m_theme);
    const QRect r = m_layout.header;
    p.fillRect(r, c.rightBack);
    language = std::clamp(language, 0, kLanguages - 1);
    QString text = m_content.header[size_t(language)];
    if (text.isEmpty()) {
        // None of its own: the Japanese stands, in its own face.
        text = m_content.header[0];
        language = 0;
    }
    if (text.isEmpty())
        return;
    p.setPen(c.rightText);
    DrawLabel(p, r, language, text, 28);
}

const LcdPanel::CellFace &LcdPanel::cellFace(int pixels) const
{
    auto it = m_faces.find(pixels);
    if (it == m_faces.end()) {
        const QFont f = CellFont(pixels);
        it = m_faces.insert(pixels, {f, CellPitch(f)});
    }
    return *it;
}

void LcdPanel::drawPlaces(QPainter &p, const QRect &rect, const QString &text, const QFont &font,
                          int pitch, const QColor &back, const QColor &ink, int role) const
{
    if (text.isEmpty())
        return;
    p.save();
    p.resetTransform();
    for (const Place &place : placesOf(rect, text, pitch)) {
        const QChar c = place.c;
        const int w = place.width;
        const quint64 key = quint64(c.unicode()) << 44 | quint64(w & 0xFFF) << 32 |
                            quint64(rect.height() & 0xFFF) << 20 |
                            quint64(font.pixelSize() & 0xFFF) << 8 | quint64(m_zoom) << 4 |
                            quint64(role);
        auto it = m_places.find(key);
        if (it == m_places.end()) {
            QImage place(w * m_zoom, rect.height() * m_zoom, QImage::Format_RGB32);
            place.fill(back);
            QPainter pp(&place);
            if (m_zoom > 1)
                pp.scale(m_zoom, m_zoom);
            pp.setFont(font);
            pp.setPen(ink);
            pp.drawText(QRect(0, 0, w, rect.height()), Qt::AlignCenter, QString(c));
            pp.end();
            it = m_places.insert(key, place);
        }
        p.drawImage(QPoint(place.x * m_zoom, rect.y() * m_zoom), *it);
    }
    p.restore();
}

void LcdPanel::renderStrip(int l) const
{
    m_stripStale[size_t(l)] = false;
    const QString text = PaneText(m_content, l);
    if (text.isEmpty()) {
        m_strips[size_t(l)] = QImage();
        return;
    }
    const QString key = stripKey(l, text);
    if (const auto ready = m_ahead.find(key); ready != m_ahead.end()) {
        m_strips[size_t(l)] = ready.value();
        m_ahead.erase(ready);
        return;
    }
    m_aheadQueue.removeIf([&](const AheadStrip &a) { return a.key == key; });
    const Palette c = ThemePalette(m_theme);
    m_strips[size_t(l)] =
        DrawNameStrip(l, text, m_layout.pane.height(), m_zoom, c.band, c.bandText);
}

QString LcdPanel::stripKey(int language, const QString &text) const
{
    const Palette c = ThemePalette(m_theme);
    return QStringLiteral("%1 %2 %3 %4 %5 ")
               .arg(language)
               .arg(m_zoom)
               .arg(m_layout.pane.height())
               .arg(c.band.rgba())
               .arg(c.bandText.rgba()) +
           text;
}

void LcdPanel::expectNext(const QList<LcdContent> &next)
{
    QList<std::pair<int, QString>> wanted;
    // A hidden screen draws nothing ahead, as it draws nothing else.
    if (isVisible()) {
        for (const LcdContent &c : next) {
            std::array<int, kLanguages> present{};
            for (int l = 0; l < kLanguages; ++l)
                present[size_t(l)] = PaneText(c, l).isEmpty() ? 0 : 1;
            PaneCycle cycle;
            cycle.set(present, m_on, m_layout.pane.width(), m_intervalMs, c.languageOrder);
            const int first = cycle.at(0).language;
            if (first >= 0)
                wanted.append({first, PaneText(c, first)});
        }
        for (int l : m_cycle.languages()) {
            if (m_stripStale[size_t(l)])
                wanted.append({l, PaneText(m_content, l)});
        }
    }
    QHash<QString, QImage> kept;
    m_aheadQueue.clear();
    for (const auto &[language, text] : wanted) {
        const QString key = stripKey(language, text);
        if (kept.contains(key) || std::any_of(m_aheadQueue.cbegin(), m_aheadQueue.cend(),
                                              [&](const AheadStrip &a) { return a.key == key; }))
            continue;
        if (const auto ready = m_ahead.find(key); ready != m_ahead.end())
            kept.insert(key, ready.value());
        else
            m_aheadQueue.append({key, language, text});
    }
    m_ahead = kept;
    if (m_aheadQueue.isEmpty())
        m_aheadTimer->stop();
    else
        m_aheadTimer->start();
}

void LcdPanel::drawAhead()
{
    if (m_aheadQueue.isEmpty())
        return;
    const AheadStrip a = m_aheadQueue.takeFirst();
    const Palette c = ThemePalette(m_theme);
    m_ahead.insert(a.key, DrawNameStrip(a.language, a.text, m_layout.pane.height(), m_zoom, c.band,
                                        c.bandText));
    // One strip at a time, so that a step of the scrolling never waits for more than one.
    if (!m_aheadQueue.isEmpty())
        m_aheadTimer->start();
}

void LcdPanel::finishAhead()
{
    while (!m_aheadQueue.isEmpty())
        drawAhead();
    m_aheadTimer->stop();
}

void LcdPanel::restartCycle()
{
    m_cycle.set(m_widths, m_on, m_layout.pane.width(), m_intervalMs, m_content.languageOrder);
    m_clockOffset = 0;
    m_clock.restart();
    m_frame = m_cycle.at(0);
    schedule();
}

void LcdPanel::seekPane(qint64 ms)
{
    m_clockOffset = ms;
    m_clock.restart();
    m_frame = m_cycle.at(ms);
    schedule();
    update(m_layout.pane.x() * m_zoom, 0, (m_layout.right.x() - m_layout.pane.x()) * m_zoom,
           m_layout.pane.bottom() * m_zoom + 8);
    emit frameChanged();
}

void LcdPanel::schedule()
{
    const qint64 now = m_clockOffset + m_clock.elapsed();
    const qint64 next = m_cycle.nextChange(now);
    // Nothing wakes for a screen nobody sees; showing it picks up where the clock is.
    if (next < 0 || !isVisible()) {
        m_timer->stop();
        return;
    }
    m_timer->start(int(std::max<qint64>(next - now, 1)));
}

void LcdPanel::tick()
{
    const PaneCycle::Frame f = m_cycle.at(m_clockOffset + m_clock.elapsed());
    if (!(f == m_frame)) {
        // A step of the scrolling changes the name pane alone; a new language its label too.
        if (f.language == m_frame.language)
            update(QRect(m_layout.pane.topLeft() * m_zoom, m_layout.pane.size() * m_zoom));
        else {
            update(0, 0, (m_layout.right.x() - 6) * m_zoom, 120 * m_zoom);
            update(QRect(m_layout.header.topLeft() * m_zoom, m_layout.header.size() * m_zoom));
        }
        m_frame = f;
        emit frameChanged();
    }
    schedule();
}

bool LcdPanel::animating() const
{
    return m_timer->isActive() || m_pageTimer->isActive() || m_minuteTimer->isActive();
}

void LcdPanel::paintPane(QPainter &p, const QRect &dirty) const
{
    if (m_frame.language < 0)
        return;
    const QImage &strip = m_strips[size_t(m_frame.language)];
    if (strip.isNull())
        return;
    const Palette c = ThemePalette(m_theme);
    const QRect pane(m_layout.pane.topLeft() * m_zoom, m_layout.pane.size() * m_zoom);
    const int w = m_widths[size_t(m_frame.language)];
    int x = pane.x();
    if (w <= m_layout.pane.width())
        x += (m_layout.pane.width() - w) / 2 * m_zoom; // a name that fits stands centred
    else
        x -= m_frame.offset * m_zoom;
    // Only the part of the strip in the pane and in the region being painted.
    const QRect shown = pane.intersected(dirty);
    if (!shown.isEmpty()) {
        p.save();
        p.setClipRect(shown);
        p.drawImage(shown.topLeft(), strip, shown.translated(-x, -pane.y()));
        p.restore();
    }
    // The route header follows the language of the name too.
    const QRect header(m_layout.header.topLeft() * m_zoom, m_layout.header.size() * m_zoom);
    if (m_frame.language != 0 && dirty.intersects(header)) {
        p.save();
        if (m_zoom > 1)
            p.scale(m_zoom, m_zoom);
        paintHeader(p, m_frame.language);
        p.restore();
    }
    // The label follows the language of the name; a step of the scrolling leaves it be.
    const QRect label(m_layout.nextLabel.topLeft() * m_zoom, m_layout.nextLabel.size() * m_zoom);
    const QRect terminal(m_layout.terminal.topLeft() * m_zoom, m_layout.terminal.size() * m_zoom);
    // In the short form the name says its label itself; the box keeps the Japanese one.
    const bool ownLabel = !(m_content.shortForm && m_frame.language >= 2);
    if (m_frame.language != 0 && ownLabel &&
        (dirty.intersects(label) || (m_layout.terminalShown && dirty.intersects(terminal)))) {
        p.fillRect(label, c.band);
        p.save();
        if (m_zoom > 1)
            p.scale(m_zoom, m_zoom);
        p.setPen(c.bandText);
        DrawLabel(p, m_layout.nextLabel, m_frame.language,
                  StateWord(m_content.state, m_frame.language), m_frame.language == 2 ? 34 : 36);
        if (m_layout.terminalShown) {
            p.fillRect(m_layout.terminal, c.terminalBack);
            p.setPen(c.terminalText);
            QFont f = NameFont(m_frame.language, 28);
            p.setFont(f);
            p.drawText(m_layout.terminal, Qt::AlignCenter | Qt::TextWordWrap,
                       S(kTerminalWords[m_frame.language]));
        }
        p.restore();
    }
}

QImage LcdPanel::frame() const
{
    ensureRendered();
    ensureBase();
    QImage out = m_base.copy();
    QPainter p(&out);
    paintPane(p, out.rect());
    return out;
}

void LcdPanel::showEvent(QShowEvent *)
{
    ensureRendered();
    m_frame = m_cycle.at(m_clockOffset + m_clock.elapsed());
    schedule();
    schedulePages();
}

void LcdPanel::hideEvent(QHideEvent *)
{
    m_aheadTimer->stop();
    m_aheadQueue.clear();
    m_timer->stop();
    m_pageTimer->stop();
    m_minuteTimer->stop();
    m_baseTimer->stop();
}

QRect LcdPanel::stripCover() const
{
    // From the text's width, as the strip is drawn: it may not be drawn yet.
    if (m_frame.language < 0 || m_widths[size_t(m_frame.language)] <= 0)
        return {};
    const QRect pane(m_layout.pane.topLeft() * m_zoom, m_layout.pane.size() * m_zoom);
    const int w = m_widths[size_t(m_frame.language)];
    const QSize strip((w + 2) * m_zoom, pane.height());
    int x = pane.x();
    if (w <= m_layout.pane.width())
        x += (m_layout.pane.width() - w) / 2 * m_zoom;
    else
        x -= m_frame.offset * m_zoom;
    return QRect(QPoint(x, pane.y()), strip).intersected(pane);
}

void LcdPanel::paintEvent(QPaintEvent *event)
{
    ensureRendered();
    QPainter p(this);
    const QRect dirty = event->rect();
    // The opaque name strip is drawn over its part of the pane: no background copied under it.
    // The region, not its bounding rectangle: a stop shown changes places all over the grid.
    // Each rectangle clipped to itself: under a clip of many rectangles the painter copies
    // line by line, handing the lines to other threads and waiting for them.
    const QRegion background = event->region() - QRegion(stripCover());
    // Where the picture is behind, the cells are drawn here as the picture will draw them:
    // copying a part drawn a moment before from a 5120 x 1600 picture at zoom 4 cost more
    // than drawing it. Parts with text go into the picture first: text drawn into the
    // window's buffer comes out a shade different from text drawn into the picture.
    QRegion withText;
    for (const QRect &r : m_stale)
        if (!onlyCells(r))
            withText += r;
    if (!withText.isEmpty())
        renderParts(withText);
    QList<QRect> drawn;
    QRegion fresh;
    for (const QRect &r : m_stale) {
        const QRect shown(r.topLeft() * m_zoom, r.size() * m_zoom);
        if (background.intersects(shown)) {
            drawn.append(r);
            fresh += shown;
        }
    }
    for (const QRect &r : background - fresh) {
        p.setClipRect(r);
        p.drawImage(r.topLeft(), m_base, r);
    }
    if (!drawn.isEmpty()) {
        // The state renderBase's painter starts with.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(QPen());
        p.setBrush(QBrush());
        p.setFont(QFont());
        if (m_zoom > 1)
            p.scale(m_zoom, m_zoom);
        const Palette c = ThemePalette(m_theme);
        for (const QRect &r : drawn) {
            p.setClipRect(r);
            p.fillRect(r, c.back);
            paintBase(p, QRegion(r));
        }
        p.restore();
        m_baseTimer->start();
    }
    p.setClipping(false);
    paintPane(p, dirty);
}

void LcdPanel::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
}

void LcdPanel::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
}

void LcdPanel::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}

void LcdPanel::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuAsked(event->globalPos());
}

} // namespace lcd

#include "LcdPanel.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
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
constexpr const char16_t *kBandHeads[3] = {u"整理券", u"現金", u"IC"};
constexpr int kMinCellWidth = 64;

QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString fareText(qint16 fare)
{
    // Fares of 0 vanish as on the LED panel; the -1 of no fare shows nothing either.
    return fare > 0 ? QString::number(fare) : QString();
}

} // namespace

QString StateWord(RunningState state, int language)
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

QRect LcdLayout::cell(int i) const
{
    if (shape.columns <= 0)
        return {};
    const int row = i / shape.columns, col = i % shape.columns;
    const int x0 = grid.x() + grid.width() * col / shape.columns;
    const int x1 = grid.x() + grid.width() * (col + 1) / shape.columns;
    const int y0 = grid.y() + grid.height() * row / shape.rows;
    const int y1 = grid.y() + grid.height() * (row + 1) / shape.rows;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

QRect LcdLayout::cellBand(int i, int band) const
{
    const QRect c = cell(i);
    // The ticket number takes a third less height than a fare.
    const int units = rowsPerCell == 3 ? 8 : 5;
    const int labelH = c.height() * 2 / units;
    if (band == 0)
        return QRect(c.x(), c.y(), c.width(), labelH);
    const int fareH = (c.height() - labelH) / (rowsPerCell - 1);
    return QRect(c.x(), c.y() + labelH + fareH * (band - 1), c.width(), fareH);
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

LcdLayout LayOut(const LcdContent &content)
{
    LcdLayout l;
    l.nextLabel = QRect(10, 14, 112, 92);
    l.terminal = QRect(132, 24, 132, 72);
    // At the end itself the label says 終点; before it, 終点 stands beside the label.
    l.terminalShown = content.terminal && content.state != RunningState::Terminus;
    l.pane = l.terminalShown ? QRect(276, 8, 618, 104) : QRect(132, 8, 762, 104);
    l.rowHeads = QRect(6, 126, 58, 268);
    l.grid = QRect(66, 126, 828, 268);
    l.right = QRect(906, 0, 374, 400);
    l.stopLamp = QRect(918, 12, 350, 76);
    l.shape = ShapeGrid(int(content.cells.size()), l.grid.width(), kMinCellWidth);
    l.rowsPerCell = content.icRow ? 3 : 2;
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
        f.setFamilies(
            {QStringLiteral("Noto Sans CJK JP"), SystemFace(QStringLiteral("ＭＳ Ｐゴシック"))});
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

int CellFontPixels(const LcdLayout &layout, int band)
{
    if (layout.shape.columns <= 0)
        return 0;
    const QRect b = layout.cellBand(0, band);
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
    m_clock.start();
    setFixedSize(LcdLayout::kWidth, LcdLayout::kHeight);
    rebuild();
}

LcdPanel::~LcdPanel() = default;

void LcdPanel::setContent(const LcdContent &content)
{
    const bool namesChanged =
        content.names != m_content.names || content.terminal != m_content.terminal ||
        (content.state == RunningState::Terminus) != (m_content.state == RunningState::Terminus);
    m_content = content;
    m_layout = LayOut(m_content);
    m_baseDirty = true;
    if (namesChanged) {
        measureNames();
        m_stripsDirty = true;
        restartCycle();
    }
    if (isVisible())
        ensureRendered();
    update();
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
    m_baseDirty = m_stripsDirty = true;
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

void LcdPanel::rebuild()
{
    m_layout = LayOut(m_content);
    measureNames();
    m_baseDirty = m_stripsDirty = true;
    restartCycle();
    update();
    emit frameChanged();
}

void LcdPanel::ensureRendered() const
{
    if (m_baseDirty)
        renderBase();
    if (m_stripsDirty)
        renderStrips();
}

void LcdPanel::measureNames()
{
    for (int l = 0; l < kLanguages; ++l) {
        const QString &text = m_content.names[size_t(l)];
        m_widths[size_t(l)] =
            text.isEmpty()
                ? 0
                : std::max(1,
                           int(std::ceil(
                               QFontMetricsF(NameFont(l, NamePixels())).horizontalAdvance(text))));
    }
}

void LcdPanel::renderBase() const
{
    m_baseDirty = false;
    const Palette c = ThemePalette(m_theme);
    const LcdLayout &l = m_layout;
    m_base = QImage(LcdLayout::kWidth * m_zoom, LcdLayout::kHeight * m_zoom, QImage::Format_RGB32);
    m_base.fill(c.back);
    QPainter p(&m_base);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (m_zoom > 1)
        p.scale(m_zoom, m_zoom);

    // The next-stop band with 「次は」 or the label of the running state (and 終点 beside it
    // towards the end of the route).
    p.fillRect(QRect(0, 0, l.right.x() - 6, 120), c.band);
    p.setPen(c.bandText);
    DrawLabel(p, l.nextLabel, 0, StateWord(m_content.state, 0), 40);
    p.fillRect(QRect(0, 120, l.right.x() - 6, 2), c.gridLine);
    if (l.terminalShown) {
        p.fillRect(l.terminal, c.terminalBack);
        p.setPen(c.terminalText);
        p.setFont(NameFont(0, 40));
        p.drawText(l.terminal, Qt::AlignCenter, S(kTerminalWords[0]));
    }

    // The grid: ticket numbers over the cash fares and, where the route has them, IC fares.
    const int n = int(m_content.cells.size());
    if (n > 0) {
        const int bands = l.rowsPerCell;
        QFont headFont = NameFont(0, 15);
        for (int row = 0; row < l.shape.rows; ++row) {
            const QRect first = l.cell(row * l.shape.columns);
            for (int b = 0; b < bands; ++b) {
                const QRect band = l.cellBand(row * l.shape.columns, b);
                const QRect headRect(l.rowHeads.x(), band.y(), l.rowHeads.width(), band.height());
                if (b == 0)
                    p.fillRect(headRect, c.labelBack);
                p.setPen(b == 2 ? c.icText : c.labelText);
                headFont.setPixelSize(std::clamp(band.height() * 7 / 10, 8, 22));
                p.setFont(headFont);
                p.drawText(headRect, Qt::AlignCenter, S(kBandHeads[b]));
            }
            Q_UNUSED(first)
        }
        const QFont fonts[3] = {CellFont(CellFontPixels(l, 0)), CellFont(CellFontPixels(l, 1)),
                                CellFont(CellFontPixels(l, 2))};
        const int pitches[3] = {CellPitch(fonts[0]), CellPitch(fonts[1]), CellPitch(fonts[2])};
        for (int i = 0; i < n; ++i) {
            const FareCell &cell = m_content.cells[i];
            p.fillRect(l.cellBand(i, 0), c.labelBack);
            drawPlaces(p, l.cellBand(i, 0), cell.label, fonts[0], pitches[0], c.labelBack,
                       c.labelText, 0);
            drawPlaces(p, l.cellBand(i, 1), fareText(cell.cash), fonts[1], pitches[1], c.back,
                       c.cashText, 1);
            if (bands == 3)
                drawPlaces(p, l.cellBand(i, 2), fareText(cell.ic), fonts[2], pitches[2], c.back,
                           c.icText, 2);
        }
        // Lines between the cells, on top of their bands.
        p.setPen(c.gridLine);
        for (int i = 0; i < l.shape.rows * l.shape.columns; ++i) {
            const QRect r = l.cell(i);
            p.drawLine(r.topRight(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        p.drawLine(l.grid.topLeft() + QPoint(-1, 0), l.grid.bottomLeft() + QPoint(-1, 0));
    }

    // The right pane: the lamp, then the next stops or the notice.
    p.fillRect(l.right, c.rightBack);
    p.fillRect(QRect(l.right.x(), 0, 2, l.right.height()), c.gridLine);
    p.fillRect(l.stopLamp, m_content.stopRequested ? c.lampOn : c.lampOff);
    if (m_content.stopRequested) {
        p.setPen(c.lampOnText);
        p.setFont(NameFont(0, 44));
        p.drawText(l.stopLamp, Qt::AlignCenter, QStringLiteral("次とまります"));
    }
    const QRect below(l.right.x() + 12, 100, l.right.width() - 24, 290);
    if (m_content.showNotice) {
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
}

void LcdPanel::drawPlaces(QPainter &p, const QRect &rect, const QString &text, const QFont &font,
                          int pitch, const QColor &back, const QColor &ink, int role) const
{
    if (text.isEmpty())
        return;
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() < 0x100 ? 1 : 2;
    int x = rect.x() + (rect.width() - n * pitch) / 2;
    p.save();
    p.resetTransform();
    for (const QChar c : text) {
        const int w = c.unicode() < 0x100 ? pitch : 2 * pitch;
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
        p.drawImage(QPoint(x * m_zoom, rect.y() * m_zoom), *it);
        x += w;
    }
    p.restore();
}

void LcdPanel::renderStrips() const
{
    m_stripsDirty = false;
    const Palette c = ThemePalette(m_theme);
    for (int l = 0; l < kLanguages; ++l) {
        const QString &text = m_content.names[size_t(l)];
        if (text.isEmpty()) {
            m_strips[size_t(l)] = QImage();
            continue;
        }
        const QFont f = NameFont(l, NamePixels());
        const int w = m_widths[size_t(l)];
        // Opaque on the band's colour: the pane is that colour, and blitting needs no blending.
        QImage strip((w + 2) * m_zoom, m_layout.pane.height() * m_zoom, QImage::Format_RGB32);
        strip.fill(c.band);
        QPainter p(&strip);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        if (m_zoom > 1)
            p.scale(m_zoom, m_zoom);
        p.setFont(f);
        p.setPen(c.bandText);
        p.drawText(QRect(0, 0, w + 2, m_layout.pane.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text);
        m_strips[size_t(l)] = strip;
    }
}

void LcdPanel::restartCycle()
{
    m_cycle.set(m_widths, m_on, m_layout.pane.width(), m_intervalMs);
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
        else
            update(0, 0, (m_layout.right.x() - 6) * m_zoom, 120 * m_zoom);
        m_frame = f;
        emit frameChanged();
    }
    schedule();
}

bool LcdPanel::animating() const
{
    return m_timer->isActive();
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
    if (!shown.isEmpty())
        p.drawImage(shown.topLeft(), strip, shown.translated(-x, -pane.y()));
    // The label follows the language of the name; a step of the scrolling leaves it be.
    const QRect label(m_layout.nextLabel.topLeft() * m_zoom, m_layout.nextLabel.size() * m_zoom);
    const QRect terminal(m_layout.terminal.topLeft() * m_zoom, m_layout.terminal.size() * m_zoom);
    if (m_frame.language != 0 &&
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
}

void LcdPanel::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

void LcdPanel::paintEvent(QPaintEvent *event)
{
    ensureRendered();
    QPainter p(this);
    const QRect dirty = event->rect();
    p.drawImage(dirty.topLeft(), m_base, dirty);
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

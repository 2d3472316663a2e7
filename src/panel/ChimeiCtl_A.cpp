#include "ChimeiCtl_A.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

#include "DotFont.h"
#include "Fonts.h"
#include "codec/Cp932.h"

namespace {

constexpr int kCanvasWidth = 37;
constexpr int kCanvasHeight = 192;
constexpr int kRasterSize = 16;
constexpr qint64 kStepNs = 1'000'000'000 / ChimeiCtl_A::kStepsPerSecond;
// Frames: no faster than the screen needs, no slower than one frame per pixel of movement
// at the slowest Speed.
constexpr qint64 kMinFrameNs = 16'000'000;
constexpr qint64 kMaxFrameNs = 50'000'000;
// A blocking wait elsewhere (a waiting sound, the lamp test) halts the scroll, as it always
// has, instead of making it jump ahead afterwards.
constexpr qint64 kMaxLateNs = 100'000'000;

QColor qcolor(Colorref c)
{
    return QColor::fromRgb(codec::ToArgb(c));
}

// First character's top and the pitch between characters, by character count.
struct Layout
{
    int y0;
    int step;
};

constexpr Layout kLayouts[] = {
    {0, 0}, {80, 0}, {32, 96}, {16, 64}, {8, 48}, {4, 38}, {0, 32},
};
constexpr Layout kCloseTwo = {48, 64};
constexpr Layout kLong = {0, 32};

constexpr Layout layoutFor(int c, qint16 mode)
{
    if (c == 2 && mode == 2)
        return kCloseTwo;
    if (c >= 7)
        return kLong;
    return kLayouts[c];
}

enum class Face { Gothic, Mincho };

// FontMode 0..4: codes k in [lo, hi] take `inside`, all others `outside`. Double-byte codes
// are read as signed 16-bit: 0x8000..0x889E (symbols, kana, full-width letters and digits)
// are the lowest, kanji follow from 0x889F, single-byte characters are 0..255.
struct FaceRule
{
    qint16 lo;
    qint16 hi;
    Face inside;
    Face outside;
};

constexpr FaceRule kFaceRules[] = {
    {SHRT_MIN, SHRT_MAX, Face::Gothic, Face::Gothic}, // ゴシック体
    {SHRT_MIN, SHRT_MAX, Face::Mincho, Face::Mincho}, // 明朝体
    {SHRT_MIN, -30562, Face::Mincho, Face::Gothic}, // 漢字はゴシック、それ以外は明朝
    {SHRT_MIN, -30562, Face::Gothic, Face::Mincho}, // 漢字は明朝、それ以外はゴシック
    {-32177, -32102, Face::Gothic, Face::Mincho}, // 英数字はゴシック、それ以外は明朝
};

constexpr Face faceFor(qint16 fontMode, qint16 k)
{
    const FaceRule &r = fontMode >= 0 && fontMode <= 4 ? kFaceRules[fontMode] : kFaceRules[0];
    return k >= r.lo && k <= r.hi ? r.inside : r.outside;
}

// Characters drawn differently from their plain glyph: the long-vowel mark becomes a
// vertical stroke, the small punctuation marks move to the upper right as vertical writing
// has them, and under FontMode 0 申 and 山 are drawn one pixel to the right.
struct Special
{
    char16_t ch;
    char16_t drawAs;
    int dx;
    int dy;
    bool offsetInFontMode0Only;
};

constexpr Special kSpecials[] = {
    {u'ー', u'丨', 0, 0, false},    {u'申', u'申', 1, 0, true},     {u'山', u'山', 1, 0, true},
    {u'。', u'。', 10, -10, false}, {u'、', u'、', 10, -10, false},
};

// Brackets, dashes and arrows are mirrored across the diagonal so that they stand turned,
// as vertical writing has them.
constexpr std::u16string_view kTransposed = u"（）『』〔〕「」［］＜＞｛｝〈〉《》【】～＝→←⇒⇔－";

const Special *findSpecial(char16_t ch)
{
    for (const Special &s : kSpecials)
        if (s.ch == ch)
            return &s;
    return nullptr;
}

bool isLeadByte(char c)
{
    const uchar b = uchar(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Length in bytes of the code page 932 character starting at i.
qsizetype charLength(const QByteArray &b, qsizetype i)
{
    return isLeadByte(b[i]) && i + 1 < b.size() ? 2 : 1;
}

// The code page 932 code of the first character: lead byte x 256 + trail byte for a
// double-byte character, the byte itself for a single-byte one.
qint16 firstCode(const QByteArray &b)
{
    if (b.isEmpty())
        return 0;
    if (charLength(b, 0) == 2)
        return qint16(quint16((uchar(b[0]) << 8) | uchar(b[1])));
    return qint16(uchar(b[0]));
}

// The name cut into character units at character boundaries: a double-byte character is a
// unit; two single-byte characters in a row share one, as "JR" always has; a single-byte
// character before a double-byte one or at the end stands alone. Cutting blindly into two
// bytes would split the kanji after a lone digit (3丁目, 北3条).
QStringList characterUnits(const QByteArray &b)
{
    QStringList units;
    qsizetype i = 0;
    while (i < b.size()) {
        qsizetype len = charLength(b, i);
        if (len == 1 && i + 1 < b.size() && charLength(b, i + 1) == 1)
            len = 2;
        units.append(codec::fromCp932(QByteArrayView(b).sliced(i, len)));
        i += len;
    }
    return units;
}

QFont rasterFont(const QString &family, bool bold)
{
    QFont f(panel::SystemFace(family));
    // 12 points at 96 dots per inch, whatever the screen.
    f.setPixelSize(16);
    f.setBold(bold);
    // Only exactly black pixels become dots, so the glyph must come out in two colours.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

} // namespace

ChimeiCtl_A::ChimeiCtl_A(QWidget *parent)
    : QWidget(parent)
    , m_canvas(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32)
    , m_raster(kRasterSize, kRasterSize, QImage::Format_RGB32)
    , m_timer(new QTimer(this))
{
    setFixedSize(37, 196);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_canvas.fill(qcolor(m_backColor));
    m_raster.fill(Qt::white);
    updateFonts();
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ChimeiCtl_A::scrollTick);
}

void ChimeiCtl_A::setBackColor(Colorref c)
{
    m_backColor = c;
    clearCanvas();
}

void ChimeiCtl_A::setForeColor(Colorref c)
{
    m_foreColor = c;
}

void ChimeiCtl_A::Refresh()
{
    update();
}

void ChimeiCtl_A::setSpeed(qint16 v)
{
    m_speed = v;
}

void ChimeiCtl_A::setScrollStartWait(qint32 v)
{
    m_scrollStartWait = v;
}

void ChimeiCtl_A::setMode(qint16 v)
{
    m_mode = v;
}

void ChimeiCtl_A::setAppearance(qint16 v)
{
    m_appearance = v;
    clearCanvas();
    if (v == 0)
        setFixedSize(35, 185);
    else
        setFixedSize(37, 195);
}

void ChimeiCtl_A::setFontMode(qint16 v)
{
    m_fontMode = v;
}

void ChimeiCtl_A::setFontBold(bool v)
{
    m_fontBold = v;
    updateFonts();
}

void ChimeiCtl_A::setBitmapFace(bool on)
{
    m_bitmapFace = on;
}

void ChimeiCtl_A::clearCanvas()
{
    m_canvas.fill(qcolor(m_backColor));
    update();
}

void ChimeiCtl_A::updateFonts()
{
    m_gothic = rasterFont(QStringLiteral("ＭＳ ゴシック"), m_fontBold);
    m_mincho = rasterFont(QStringLiteral("ＭＳ 明朝"), m_fontBold);
}

QPoint ChimeiCtl_A::canvasOrigin() const
{
    const int border = m_appearance == 0 ? 1 : 2;
    return {border, border};
}

QRect ChimeiCtl_A::inside() const
{
    const int border = canvasOrigin().x();
    return rect().adjusted(border, border, -border, -border);
}

void ChimeiCtl_A::DrawDot16(qint32 X, qint32 Y, const QString &strText)
{
    m_raster.fill(Qt::white);
    if (strText.isEmpty())
        return;

    QString drawn = strText;
    int dx = 0, dy = 0;
    bool transposed = false;
    const QByteArray bytes = codec::toCp932(strText);
    const bool mincho = faceFor(m_fontMode, firstCode(bytes)) == Face::Mincho;
    bool fromBitmap = false;
    // Compared as a whole: a unit of two single-byte characters is never special.
    if (strText.size() == 1) {
        const char16_t ch = strText.at(0).unicode();
        // The bitmap faces have no 丨 (it is not in JIS X 0208): their own long-vowel mark
        // turned across the diagonal is the vertical stroke that vertical writing uses.
        if (m_bitmapFace && ch == u'ー' && rasterFromBitmap(strText, 0, 0, mincho)) {
            fromBitmap = true;
            transposed = true;
        } else if (const Special *s = findSpecial(ch)) {
            drawn = QString(QChar(s->drawAs));
            if (!s->offsetInFontMode0Only || m_fontMode == 0) {
                dx = s->dx;
                dy = s->dy;
            }
        }
        transposed = transposed || kTransposed.find(ch) != std::u16string_view::npos;
    }

    if (!fromBitmap && m_bitmapFace)
        fromBitmap = rasterFromBitmap(drawn, dx, dy, mincho);
    if (!fromBitmap) {
        const QFont &font = mincho ? m_mincho : m_gothic;
        QPainter p(&m_raster);
        p.setFont(font);
        p.setPen(Qt::black);
        // A single-byte character alone fills half the cell: centre it.
        if (bytes.size() == 1)
            dx += (kRasterSize - p.fontMetrics().horizontalAdvance(drawn)) / 2;
        // The text's cell starts at the offset; its baseline lies one ascent below.
        p.drawText(dx, dy + p.fontMetrics().ascent(), drawn);
    }

    const QRgb fore = qcolor(m_foreColor).rgb();
    const int w = m_canvas.width(), h = m_canvas.height();
    for (int j = 0; j < kRasterSize; ++j) {
        const auto *line = reinterpret_cast<const QRgb *>(m_raster.constScanLine(j));
        for (int i = 0; i < kRasterSize; ++i) {
            if ((line[i] & 0xFFFFFF) != 0)
                continue;
            const int cx = X + 2 * (transposed ? j : i);
            const int cy = Y + 2 * (transposed ? i : j);
            if (cx >= 0 && cx < w && cy >= 0 && cy < h)
                reinterpret_cast<QRgb *>(m_canvas.scanLine(cy))[cx] = fore;
        }
    }
}

bool ChimeiCtl_A::rasterFromBitmap(const QString &drawn, int dx, int dy, bool mincho)
{
    const panel::dotfont::StopNameFaces &faces = panel::dotfont::StopNameFaces::Installed();
    bool encoded = false;
    const QByteArray bytes = codec::toCp932(drawn, &encoded);
    if (!encoded)
        return false;
    const panel::dotfont::Glyph *glyphs[2] = {};
    int count = 0, advance = 0;
    for (qsizetype i = 0; i < bytes.size() && count < 2; ++count) {
        const qsizetype len = charLength(bytes, i);
        glyphs[count] = faces.find(QByteArrayView(bytes).sliced(i, len), mincho, m_fontBold);
        if (!glyphs[count])
            return false;
        advance += glyphs[count]->advance;
        i += len;
    }
    if (count == 0)
        return false;
    // As with the outline face: a single-byte character alone stands in the middle.
    if (bytes.size() == 1)
        dx += (kRasterSize - advance) / 2;
    // The face's cell starts at the offset; its baseline lies one ascent below.
    int pen = dx;
    for (int g = 0; g < count; ++g) {
        const panel::dotfont::Glyph &glyph = *glyphs[g];
        const int top = dy + glyph.faceAscent - glyph.ascent;
        for (int y = 0; y < int(glyph.rows.size()); ++y) {
            const int ry = top + y;
            if (ry < 0 || ry >= kRasterSize)
                continue;
            auto *line = reinterpret_cast<QRgb *>(m_raster.scanLine(ry));
            for (int x = 0; x < glyph.width; ++x) {
                const int rx = pen + glyph.left + x;
                if (rx >= 0 && rx < kRasterSize && glyph.pixel(x, y))
                    line[rx] = qRgb(0, 0, 0);
            }
        }
        pen += glyph.advance;
    }
    return true;
}

void ChimeiCtl_A::SetChimei(const QString &strText)
{
    // A new text always takes the display over; an empty one also ends a running scroll,
    // which would only move a blank canvas and keep the timer waking.
    stopScroll();
    clearCanvas();
    if (strText.isEmpty())
        return;

    const QStringList units = characterUnits(codec::toCp932(strText));
    const int c = int(units.size());
    const Layout layout = layoutFor(c, m_mode);
    const int height = c >= 7 ? 32 * c : kCanvasHeight;
    if (m_canvas.height() != height) {
        m_canvas = QImage(kCanvasWidth, height, QImage::Format_RGB32);
        m_canvas.fill(qcolor(m_backColor));
    }

    for (int i = 0; i < c; ++i)
        DrawDot16(2, layout.y0 + layout.step * i, units[i]);

    if (c >= 7)
        startScroll();
}

// The scroll runs in steps of Speed / 200 pixels at kStepsPerSecond steps per second, so
// Speed 5 moves 100 pixels a second: a ten-character name (320 pixels) leaves the view in
// about 3 seconds and comes back after 5, plus the holds. The timer wakes once per frame,
// or once at the end of a hold, and applies the steps that the elapsed time calls for.
void ChimeiCtl_A::startScroll()
{
    m_scrolling = true;
    m_phase = ScrollPhase::FirstHold;
    m_holdLeftNs = holdNs();
    m_pendingNs = 0;
    m_canvasTop = 0;
    m_clock.start();
    m_lastTickNs = 0;
    scheduleTick();
}

void ChimeiCtl_A::stopScroll()
{
    m_timer->stop();
    m_scrolling = false;
    m_pendingNs = 0;
    if (m_canvasTop != 0) {
        m_canvasTop = 0;
        update();
    }
}

qint64 ChimeiCtl_A::holdNs() const
{
    // A negative wait holds not at all rather than for ever.
    return qint64(std::max(m_scrollStartWait, 0)) * 1'000'000;
}

void ChimeiCtl_A::scheduleTick()
{
    // Nobody sees a hidden display: showing it takes up the time that has passed.
    if (!isVisible()) {
        m_timer->stop();
        return;
    }
    qint64 ns;
    if (m_phase != ScrollPhase::Move) {
        ns = m_holdLeftNs;
    } else {
        const int speed = std::abs(int(m_speed));
        const qint64 perPixel = speed == 0 ? kMaxFrameNs : kStepNs * 200 / speed;
        ns = std::clamp(perPixel, kMinFrameNs, kMaxFrameNs);
    }
    const qint64 ms = (ns + 999'999) / 1'000'000;
    m_scheduledNs = ms * 1'000'000;
    m_timer->start(int(ms));
}

void ChimeiCtl_A::scrollTick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 dt = std::min(now - m_lastTickNs, m_scheduledNs + kMaxLateNs);
    m_lastTickNs = now;
    advanceScroll(std::chrono::nanoseconds(dt));
    if (m_scrolling)
        scheduleTick();
}

qint64 ChimeiCtl_A::cycleNs() const
{
    if (m_speed <= 0) // a name going down never comes back
        return 0;
    // The same arithmetic as scrollStep, from a jump back until the next.
    double top = 0;
    qint64 steps = 0;
    do {
        top -= m_speed / 200.0;
        ++steps;
    } while (-height() < top + m_canvas.height());
    return steps * kStepNs + holdNs();
}

void ChimeiCtl_A::showEvent(QShowEvent *)
{
    if (!m_scrolling)
        return;
    const qint64 now = m_clock.nsecsElapsed();
    qint64 dt = now - m_lastTickNs;
    m_lastTickNs = now;
    // Past the first hold the scroll repeats itself: whole turns change nothing.
    if (m_phase != ScrollPhase::FirstHold) {
        if (const qint64 cycle = cycleNs(); cycle > 0)
            dt %= cycle;
    }
    advanceScroll(std::chrono::nanoseconds(dt));
    if (m_scrolling)
        scheduleTick();
}

void ChimeiCtl_A::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

void ChimeiCtl_A::advanceScroll(std::chrono::nanoseconds dt)
{
    if (!m_scrolling)
        return;
    const long long shownBefore = std::llround(m_canvasTop);
    m_pendingNs += dt.count();
    for (;;) {
        if (m_phase != ScrollPhase::Move) {
            if (m_pendingNs < m_holdLeftNs) {
                m_holdLeftNs -= m_pendingNs;
                m_pendingNs = 0;
                break;
            }
            m_pendingNs -= m_holdLeftNs;
            m_holdLeftNs = 0;
            if (m_phase == ScrollPhase::FirstHold && m_speed == 0)
                setSpeed(1);
            m_phase = ScrollPhase::Move;
        }
        if (m_pendingNs < kStepNs)
            break;
        m_pendingNs -= kStepNs;
        scrollStep();
    }
    const long long shownAfter = std::llround(m_canvasTop);
    if (shownAfter == shownBefore)
        return;
    // Only the rows the canvas covers, before or now, change; the border and the blank
    // beyond the canvas stay as they are.
    const QRect in = inside();
    const long long top = std::min(shownBefore, shownAfter);
    const long long bottom = std::max(shownBefore, shownAfter) + m_canvas.height();
    const int from =
        int(std::clamp<long long>(canvasOrigin().y() + top, in.top(), in.bottom() + 1));
    const int to = int(std::clamp<long long>(canvasOrigin().y() + bottom, from, in.bottom() + 1));
    if (to > from)
        update(QRect(in.left(), from, in.width(), to - from));
}

void ChimeiCtl_A::scrollStep()
{
    m_canvasTop -= m_speed / 200.0;
    // Wrap once the canvas's bottom edge is one frame height above the frame.
    if (-height() >= m_canvasTop + m_canvas.height()) {
        m_canvasTop = 0;
        m_phase = ScrollPhase::Hold;
        m_holdLeftNs = holdNs();
    }
}

void ChimeiCtl_A::ReadProperties(const panel::PropertyBag &bag)
{
    m_backColor = Colorref(bag.ReadProperty(QStringLiteral("BackColor"), 8421504).toLongLong());
    m_foreColor = Colorref(bag.ReadProperty(QStringLiteral("ForeColor"), 48895).toLongLong());
    m_speed = qint16(bag.ReadProperty(QStringLiteral("Speed"), 5).toInt());
    m_scrollStartWait = bag.ReadProperty(QStringLiteral("ScrollStartWait"), 1500).toInt();
    m_mode = qint16(bag.ReadProperty(QStringLiteral("Mode"), 0).toInt());
    // The border only: the stored layout keeps the element's size.
    m_appearance = qint16(bag.ReadProperty(QStringLiteral("Appearance"), 1).toInt());
    m_fontMode = qint16(bag.ReadProperty(QStringLiteral("FontMode"), 0).toInt());
    m_fontBold = bag.ReadProperty(QStringLiteral("FontBold"), false).toBool();
    updateFonts();
    clearCanvas();
}

void ChimeiCtl_A::WriteProperties(panel::PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("BackColor"), qint32(m_backColor), 8421504);
    bag.WriteProperty(QStringLiteral("ForeColor"), qint32(m_foreColor), 48895);
    bag.WriteProperty(QStringLiteral("Speed"), m_speed, qint16(5));
    bag.WriteProperty(QStringLiteral("ScrollStartWait"), m_scrollStartWait, 1500);
    bag.WriteProperty(QStringLiteral("Mode"), m_mode, qint16(0));
    bag.WriteProperty(QStringLiteral("Appearance"), m_appearance, qint16(1));
    bag.WriteProperty(QStringLiteral("FontMode"), m_fontMode, qint16(0));
    bag.WriteProperty(QStringLiteral("FontBold"), m_fontBold, false);
}

void ChimeiCtl_A::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect inner = inside();
    // A scroll step asks for the inside alone; the border's lines cost more than the dots.
    const bool border = !inner.contains(event->rect());
    p.fillRect(border ? rect() : inner, qcolor(m_backColor));

    const QPoint origin = canvasOrigin();
    p.save();
    p.setClipRect(inner);
    p.drawImage(origin.x(), origin.y() + int(std::lround(m_canvasTop)), m_canvas);
    p.restore();
    if (!border)
        return;

    const int r = width() - 1, b = height() - 1;
    if (m_appearance == 0) {
        p.setPen(Qt::black);
        p.drawRect(0, 0, r, b);
        return;
    }
    // Sunken edge: shadow and dark shadow above and left, highlight and light below and
    // right.
    auto edge = [&](int inset, const QColor &topLeft, const QColor &bottomRight) {
        p.setPen(topLeft);
        p.drawLine(inset, inset, r - inset - 1, inset);
        p.drawLine(inset, inset, inset, b - inset - 1);
        p.setPen(bottomRight);
        p.drawLine(inset, b - inset, r - inset, b - inset);
        p.drawLine(r - inset, inset, r - inset, b - inset);
    };
    edge(0, QColor(128, 128, 128), QColor(255, 255, 255));
    edge(1, QColor(64, 64, 64), QColor(212, 208, 200));
}

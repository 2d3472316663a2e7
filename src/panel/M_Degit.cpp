#include "M_Degit.h"

#include <QGlyphRun>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Fonts.h"
#include "reslib/reslib.h"

namespace panel {

QColor ToQColor(Colorref c)
{
    return QColor::fromRgb(codec::ToArgb(c));
}

Colorref FromQColor(const QColor &c)
{
    return codec::FromArgb(c.rgb());
}

} // namespace panel

namespace {

struct SizeClass
{
    int width;  // of one digit position, pixels
    int height; // of the element, pixels
    int points; // font size
};
// Indexed by DegitSize; any other value draws as class 0.
constexpr SizeClass kSizeClasses[] = {{13, 20, 18}, {17, 26, 24}, {19, 29, 27}, {11, 15, 14}};

constexpr const char *kFaces[] = {"M_DegitA", "M_DegitB", "M_DegitC"};

// Fonts are sized as at 96 dpi (18 pt = 24 px) so that the digits fill their positions on
// any screen; the half pixel rounds up as a point size does when turned into a font height.
constexpr int PixelsOfPoints(int points)
{
    return (points * 96 + 36) / 72;
}

int SizeIndex(qint16 degitSize)
{
    return degitSize >= 1 && degitSize <= 3 ? degitSize : 0;
}
int FaceIndex(qint16 degitStyle)
{
    return degitStyle == 1 ? 1 : degitStyle == 2 ? 2 : 0;
}

// What zero, the empty text and -1 become under each zero mode.
enum class Shown { Keep, Blank, Zero };
struct ZeroRule
{
    Shown zero;
    Shown empty;
    Shown minusOne;
};
constexpr ZeroRule kZeroRules[] = {
    {Shown::Blank, Shown::Blank, Shown::Keep}, // 0: fares of 0 vanish, -1 shows as -1
    {Shown::Zero, Shown::Zero, Shown::Keep},   // 1: 0 always shows
    {Shown::Blank, Shown::Keep, Shown::Zero},  // 2: -1 shows as 0, 0 vanishes
    {Shown::Zero, Shown::Zero, Shown::Zero},   // 3: all three show as 0
};

// Numbers are the arithmetic types a host assigns; a text is never one, even "0": a
// route-number text such as "00000" is shown as keyed instead of vanishing like a fare of 0.
std::optional<double> NumberOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

bool IsEmptyText(const QVariant &v)
{
    return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

QString TextOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.isValid() ? v.toString() : QString();
    }
}

// A number, or a text that reads as one (blanks around it allowed).
std::optional<double> NumericValueOf(const QVariant &v)
{
    if (auto n = NumberOf(v))
        return n;
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const double d = QLocale::c().toDouble(v.toString().trimmed(), &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

QVariant ApplyZeroRule(const QVariant &v, qint16 zeroMode)
{
    if (zeroMode < 0 || zeroMode > 3)
        return v;
    const ZeroRule &rule = kZeroRules[zeroMode];
    const auto n = NumberOf(v);
    const Shown shown = n && *n == -1    ? rule.minusOne
                        : n && *n == 0   ? rule.zero
                        : IsEmptyText(v) ? rule.empty
                                         : Shown::Keep;
    switch (shown) {
    case Shown::Keep:
        return v;
    case Shown::Blank:
        return QString();
    case Shown::Zero:
        return QVariant::fromValue<qint16>(0);
    }
    return v;
}

// The integer with at least `digits` digits, the minus sign in front of the zeros.
QString ZeroFilled(double d, int digits)
{
    const double r = std::round(d);
    QString text = QString::number(std::fabs(r), 'f', 0);
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), u'0'));
    return r < 0 ? u'-' + text : text;
}

} // namespace

M_Degit::M_Degit(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resizeToKeta();
}

int M_Degit::ShowSetDlg()
{
    qint16 z = m_zeroMode, s = m_shift, f = m_fillZero;
    int r = reslib::Call_dlg100(this, m_keta, &z, &s, &f);
    m_zeroMode = z;
    m_shift = s;
    m_fillZero = f;
    DrawValue();
    return r;
}

void M_Degit::setBaseForeColor(Colorref c)
{
    m_baseForeColor = c;
    DrawValue();
}

void M_Degit::setDegitForeColor(Colorref c)
{
    m_degitForeColor = c;
    DrawValue();
}

// Negative values pass: they draw as no fill at all.
void M_Degit::setFillZero(qint16 v)
{
    m_fillZero = std::min(v, m_keta);
}

void M_Degit::setZeroMode(qint16 v)
{
    m_zeroMode = v < 4 ? v : 0;
}

void M_Degit::setShift(qint16 v)
{
    m_shift = qint16(std::max(0, std::min<int>(v, m_keta - 1)));
}

void M_Degit::setKeta(qint16 v)
{
    m_keta = (v < 1 || v > 15) ? 4 : v;
    resizeToKeta();
    DrawValue();
}

void M_Degit::setDegitSize(qint16 v)
{
    m_degitSize = (v >= 1 && v <= 3) ? v : 0;
    resizeToKeta();
    DrawValue();
}

void M_Degit::setDegitStyle(qint16 v)
{
    m_degitStyle = v;
    DrawValue();
}

void M_Degit::setValue(const QVariant &v)
{
    m_value = v;
    DrawValue();
}

void M_Degit::ResetDegit(bool nMode)
{
    const qint16 shift = m_shift, zeroMode = m_zeroMode, fillZero = m_fillZero;
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    setValue(nMode ? QString(std::max<qsizetype>(m_keta, 0), u'8') : QString());
    setShift(shift);
    setZeroMode(zeroMode);
    setFillZero(fillZero);
}

void M_Degit::setUserSet(bool v)
{
    m_userSet = v;
}

void M_Degit::setBackColor(Colorref c)
{
    m_backColor = c;
    DrawValue();
}

namespace {
constexpr Colorref kBaseForeColor = 9868950;
constexpr Colorref kDegitForeColor = 7525112;
constexpr Colorref kBackColor = 8421504;

QVariant Color(Colorref c)
{
    return QVariant::fromValue<qint32>(qint32(c));
}
QVariant Short(qint16 v)
{
    return QVariant::fromValue<qint16>(v);
}
Colorref ReadColor(const panel::PropertyBag &bag, const char *key, Colorref def)
{
    return Colorref(bag.ReadProperty(QLatin1String(key), Color(def)).toLongLong());
}
qint16 ReadShort(const panel::PropertyBag &bag, const char *key, qint16 def)
{
    return qint16(bag.ReadProperty(QLatin1String(key), Short(def)).toInt());
}
} // namespace

void M_Degit::ReadProperties(const panel::PropertyBag &bag)
{
    m_baseForeColor = ReadColor(bag, "BaseForeColor", kBaseForeColor);
    m_degitForeColor = ReadColor(bag, "DegitForeColor", kDegitForeColor);
    m_fillZero = ReadShort(bag, "FillZero", 0);
    m_zeroMode = ReadShort(bag, "ZeroMode", 0);
    m_shift = ReadShort(bag, "Shift", 0);
    m_keta = ReadShort(bag, "Keta", 4);
    m_degitSize = ReadShort(bag, "DegitSize", 0);
    m_degitStyle = ReadShort(bag, "DegitStyle", 0);
    m_value = bag.ReadProperty(QStringLiteral("Value"), Short(0));
    m_userSet = bag.ReadProperty(QStringLiteral("UserSet"), true).toBool();
    m_backColor = ReadColor(bag, "BackColor", kBackColor);
}

void M_Degit::WriteProperties(panel::PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("BaseForeColor"), Color(m_baseForeColor),
                      Color(kBaseForeColor));
    bag.WriteProperty(QStringLiteral("DegitForeColor"), Color(m_degitForeColor),
                      Color(kDegitForeColor));
    bag.WriteProperty(QStringLiteral("FillZero"), Short(m_fillZero), Short(0));
    bag.WriteProperty(QStringLiteral("ZeroMode"), Short(m_zeroMode), Short(0));
    bag.WriteProperty(QStringLiteral("Shift"), Short(m_shift), Short(0));
    bag.WriteProperty(QStringLiteral("Keta"), Short(m_keta), Short(4));
    bag.WriteProperty(QStringLiteral("DegitSize"), Short(m_degitSize), Short(0));
    bag.WriteProperty(QStringLiteral("DegitStyle"), Short(m_degitStyle), Short(0));
    bag.WriteProperty(QStringLiteral("Value"), m_value, Short(0));
    bag.WriteProperty(QStringLiteral("UserSet"), m_userSet, true);
    bag.WriteProperty(QStringLiteral("BackColor"), Color(m_backColor), Color(kBackColor));
}

const QRawFont &M_Degit::digitFont(qint16 degitSize, qint16 degitStyle) const
{
    const int size = SizeIndex(degitSize), face = FaceIndex(degitStyle);
    const int key = face * 4 + size;
    if (key != m_fontKey) {
        panel::InstallPanelFonts();
        QFont font(QString::fromLatin1(kFaces[face]));
        font.setPixelSize(PixelsOfPoints(kSizeClasses[size].points));
        font.setBold(true);
        // Unhinted, so that every glyph keeps the exact outline of its part of the "8";
        // no merging, so that a character the face lacks draws nothing.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::NoFontMerging);
        m_font = QRawFont::fromFont(font);
        m_fontKey = key;
    }
    return m_font;
}

// The text is right-aligned over Keta unlit "8"s, cut to its rightmost Keta characters.
// Every character goes to the left edge of its own position, so lit segments land exactly
// on the unlit ones whatever the font engine would round an advance to.
void M_Degit::DrawValue()
{
    m_renderPending = false; // this drawing covers the whole picture
    fitImage();
    m_drawing = Drawing{m_value,     m_zeroMode,   m_fillZero,  m_shift,         m_keta,
                        m_degitSize, m_degitStyle, m_backColor, m_baseForeColor, m_degitForeColor};
    m_renderPending = true;
    update();
}

const QImage &M_Degit::image() const
{
    if (m_renderPending)
        render();
    return m_image;
}

void M_Degit::render() const
{
    m_renderPending = false;
    const Drawing &d = m_drawing;
    QVariant v = ApplyZeroRule(d.value, d.zeroMode);
    if (d.fillZero > 0) {
        if (const auto n = NumericValueOf(v))
            v = ZeroFilled(*n, d.fillZero);
    }
    QString text = TextOf(v);
    const int keta = std::max<int>(d.keta, 0);
    if (d.shift >= 1) // spaces beyond Keta would be cut off anyway
        text += QString(std::min<int>(d.shift, keta), u' ');
    text = keta > 0 ? text.right(keta) : QString();

    m_image.fill(panel::ToQColor(d.backColor));
    if (m_image.isNull() || keta == 0)
        return;
    const QRawFont &font = digitFont(d.degitSize, d.degitStyle);
    const int cell = kSizeClasses[SizeIndex(d.degitSize)].width;
    const qreal baseline = -1 + qRound(font.ascent());
    const int visible = std::min(keta, m_image.width() / cell + 1);

    QPainter p(&m_image);
    QGlyphRun run;
    run.setRawFont(font);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    const auto eight = font.glyphIndexesForString(QStringLiteral("8"));
    glyphs.fill(eight.value(0), visible);
    for (int i = 0; i < visible; ++i)
        positions.append(QPointF(i * cell, baseline));
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.setPen(panel::ToQColor(d.baseForeColor));
    p.drawGlyphRun(QPointF(), run);

    glyphs = font.glyphIndexesForString(text);
    positions.clear();
    const int left = m_image.width() - int(text.size()) * cell;
    qsizetype used = 0;
    for (qsizetype i = 0; i < glyphs.size() && i < text.size(); ++i) {
        if (text[i] == u' ')
            continue;
        glyphs[used++] = glyphs[i];
        positions.append(QPointF(left + i * cell, baseline));
    }
    glyphs.resize(used);
    if (used > 0) {
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.setPen(panel::ToQColor(d.degitForeColor));
        p.drawGlyphRun(QPointF(), run);
    }
}

void M_Degit::resizeToKeta()
{
    const SizeClass &size = kSizeClasses[SizeIndex(m_degitSize)];
    setFixedSize(size.width * std::max<int>(m_keta, 0), size.height);
    fitImage();
}

// The image follows the element's size, whoever set it (a stored layout sizes the element
// itself); what was drawn stays in place until the next redraw.
void M_Degit::fitImage()
{
    if (m_image.size() == size())
        return;
    if (m_renderPending) // the picture asked for, at the size it was asked for
        render();
    QImage image(size(), QImage::Format_RGB32);
    image.fill(panel::ToQColor(m_backColor));
    if (!m_image.isNull() && !image.isNull()) {
        QPainter p(&image);
        p.drawImage(0, 0, m_image);
    }
    m_image = image;
}

void M_Degit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, image());
}

void M_Degit::resizeEvent(QResizeEvent *)
{
    fitImage();
}

void M_Degit::mouseDoubleClickEvent(QMouseEvent *)
{
    emit DblClick();
}

#include "M_Degit.h"

#include <QPainter>

#include "reslib/reslib.h"

// Placeholder element: stores its fields and paints its background. The digit drawing is
// built with the digit fonts.

QColor ToQColor(Colorref c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

Colorref FromQColor(const QColor &c)
{
    return Colorref(c.red()) | (Colorref(c.green()) << 8) | (Colorref(c.blue()) << 16);
}

M_Degit::M_Degit(QWidget *parent) : QWidget(parent)
{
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

void M_Degit::setBaseForeColor(Colorref c) { m_baseForeColor = c; DrawValue(); }
void M_Degit::setDegitForeColor(Colorref c) { m_degitForeColor = c; DrawValue(); }
void M_Degit::setFillZero(qint16 v) { m_fillZero = std::min(v, m_keta); }
void M_Degit::setZeroMode(qint16 v) { m_zeroMode = v < 4 ? v : 0; }
void M_Degit::setShift(qint16 v) { m_shift = qint16(std::clamp<int>(v, 0, m_keta - 1)); }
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
void M_Degit::setDegitStyle(qint16 v) { m_degitStyle = v; DrawValue(); }
void M_Degit::setValue(const QVariant &v) { m_value = v; DrawValue(); }
void M_Degit::ResetDegit(bool nMode)
{
    setValue(nMode ? QString(m_keta, u'8') : QString());
}
void M_Degit::setUserSet(bool v) { m_userSet = v; }
void M_Degit::setBackColor(Colorref c) { m_backColor = c; DrawValue(); }

void M_Degit::ReadProperties(const PropertyBag &) {}
void M_Degit::WriteProperties(PropertyBag &) const {}

void M_Degit::DrawValue()
{
    m_image.fill(ToQColor(m_backColor));
    update();
}

void M_Degit::resizeToKeta()
{
    static constexpr int widths[] = {13, 17, 19, 11};
    static constexpr int heights[] = {20, 26, 29, 15};
    const int w = widths[m_degitSize] * m_keta;
    const int h = heights[m_degitSize];
    setFixedSize(w, h);
    m_image = QImage(w, h, QImage::Format_RGB32);
    m_image.fill(ToQColor(m_backColor));
}

void M_Degit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

void M_Degit::mouseDoubleClickEvent(QMouseEvent *)
{
    emit DblClick();
}

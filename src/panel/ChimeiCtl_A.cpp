#include "ChimeiCtl_A.h"

#include <QPainter>

#include "M_Degit.h"

// Placeholder display: keeps its fields and shows its background. The dot rendering and the
// scrolling are built with the stop-name display.

ChimeiCtl_A::ChimeiCtl_A(QWidget *parent) : QWidget(parent)
{
    setFixedSize(37, 196);
    m_canvas = QImage(37, 192, QImage::Format_RGB32);
    m_canvas.fill(ToQColor(m_backColor));
}

void ChimeiCtl_A::setBackColor(Colorref c) { m_backColor = c; m_canvas.fill(ToQColor(c)); update(); }
void ChimeiCtl_A::setForeColor(Colorref c) { m_foreColor = c; }
void ChimeiCtl_A::Refresh() { update(); }
void ChimeiCtl_A::setSpeed(qint16 v) { m_speed = v; }
void ChimeiCtl_A::setScrollStartWait(qint32 v) { m_scrollStartWait = v; }
void ChimeiCtl_A::DrawDot16(qint32, qint32, const QString &) {}
void ChimeiCtl_A::SetChimei(const QString &) { m_canvas.fill(ToQColor(m_backColor)); update(); }
void ChimeiCtl_A::setMode(qint16 v) { m_mode = v; }
void ChimeiCtl_A::setAppearance(qint16 v) { m_appearance = v; }
void ChimeiCtl_A::setFontMode(qint16 v) { m_fontMode = v; }
void ChimeiCtl_A::setFontBold(bool v) { m_fontBold = v; }
void ChimeiCtl_A::ReadProperties(const PropertyBag &) {}
void ChimeiCtl_A::WriteProperties(PropertyBag &) const {}

void ChimeiCtl_A::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(m_backColor));
    p.drawImage(2, 2 + int(m_canvasTop), m_canvas);
}

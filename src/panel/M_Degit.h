#pragma once
// Fare display panel: the seven-segment digit element, the stop-name dot-matrix display and
// the panel window that holds 72 of the first and one of the second. The elements paint a
// QImage of their own and show it; the panel's behaviour (labels, backlight, drag, the cell
// settings double-click) lives in Form1. Fares reach the cells from the route operation,
// colours and fonts from the options dialog's SetProp.

#include <QImage>
#include <QRawFont>
#include <QVariant>
#include <QWidget>

#include "PropertyBag.h"
#include "codec/Colorref.h"

class M_Degit : public QWidget
{
    Q_OBJECT
public:
    explicit M_Degit(QWidget *parent = nullptr);

    int ShowSetDlg();

    Colorref BaseForeColor() const { return m_baseForeColor; }
    void setBaseForeColor(Colorref c);
    Colorref DegitForeColor() const { return m_degitForeColor; }
    void setDegitForeColor(Colorref c);
    qint16 FillZero() const { return m_fillZero; }
    void setFillZero(qint16 v);
    qint16 ZeroMode() const { return m_zeroMode; }
    void setZeroMode(qint16 v);
    qint16 Shift() const { return m_shift; }
    void setShift(qint16 v);
    qint16 Keta() const { return m_keta; }
    void setKeta(qint16 v);
    qint16 DegitSize() const { return m_degitSize; }
    void setDegitSize(qint16 v);
    qint16 DegitStyle() const { return m_degitStyle; }
    void setDegitStyle(qint16 v);
    // Kept exactly as assigned: a number (qint16, qint32 or double) or a text.
    QVariant Value() const { return m_value; }
    void setValue(const QVariant &v);
    void ResetDegit(bool nMode);
    bool UserSet() const { return m_userSet; }
    void setUserSet(bool v);
    Colorref BackColor() const { return m_backColor; }
    void setBackColor(Colorref c);

    // What the element shows, for tests and the clipboard of a host.
    const QImage &image() const;

    void ReadProperties(const panel::PropertyBag &bag);
    void WriteProperties(panel::PropertyBag &bag) const;

signals:
    void DblClick();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;

private:
    // What a redraw draws: the element's state when the redraw was asked for.
    struct Drawing
    {
        QVariant value;
        qint16 zeroMode = 0, fillZero = 0, shift = 0, keta = 4, degitSize = 0, degitStyle = 0;
        Colorref backColor = 0, baseForeColor = 0, degitForeColor = 0;
    };

    // Takes the state to draw; the drawing itself waits until the picture is next needed,
    // so that the many writes of one update (colours, then the value) draw once.
    void DrawValue();
    void render() const;
    void resizeToKeta();
    void fitImage();
    const QRawFont &digitFont(qint16 degitSize, qint16 degitStyle) const;

    bool m_userSet = true;
    Colorref m_baseForeColor = 0x969696;
    Colorref m_degitForeColor = 0x72D2F8;
    qint16 m_fillZero = 0;
    qint16 m_zeroMode = 0;
    qint16 m_shift = 0;
    qint16 m_keta = 4;
    qint16 m_degitSize = 0;
    qint16 m_degitStyle = 0;
    QVariant m_value = QVariant::fromValue<qint16>(0);
    Colorref m_backColor = 0x808080;
    mutable QImage m_image;
    Drawing m_drawing;
    mutable bool m_renderPending = false;
    mutable QRawFont m_font; // the face of m_fontKey, kept while face, size and bold stay
    mutable int m_fontKey = -1;
};

namespace panel {

// Qt colour of a 0x00BBGGRR value, and back.
QColor ToQColor(Colorref c);
Colorref FromQColor(const QColor &c);

} // namespace panel

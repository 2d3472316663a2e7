#pragma once
// The stop-name display: a tall, narrow dot matrix showing a name in vertical writing. Each
// character unit (a full-width character, or one or two half-width ones) is rendered once
// into a 16 x 16 raster and copied as dots onto a canvas; names of seven or more units
// scroll upwards in a loop driven by a timer, so a call to SetChimei returns at once and a
// later call takes over the display.
//
// The canvas image and its top inside the frame are the whole of what is shown; painting
// only copies them into the frame.

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <chrono>

#include "PropertyBag.h"
#include "codec/Colorref.h"

class QTimer;

class ChimeiCtl_A : public QWidget
{
    Q_OBJECT
public:
    // Scroll steps per second; each step moves the canvas up by Speed / 200 pixels.
    static constexpr int kStepsPerSecond = 4000;

    explicit ChimeiCtl_A(QWidget *parent = nullptr);

    Colorref BackColor() const { return m_backColor; }
    void setBackColor(Colorref c);
    Colorref ForeColor() const { return m_foreColor; }
    void setForeColor(Colorref c);
    void Refresh();
    qint16 Speed() const { return m_speed; }
    void setSpeed(qint16 v);
    qint32 ScrollStartWait() const { return m_scrollStartWait; }
    void setScrollStartWait(qint32 v);
    void DrawDot16(qint32 X, qint32 Y, const QString &strText);
    void SetChimei(const QString &strText);
    qint16 Mode() const { return m_mode; }
    void setMode(qint16 v);
    qint16 Appearance() const { return m_appearance; }
    void setAppearance(qint16 v);
    qint16 FontMode() const { return m_fontMode; }
    void setFontMode(qint16 v);
    bool FontBold() const { return m_fontBold; }
    void setFontBold(bool v);
    // Characters from the 16-dot bitmap faces instead of the outline faces; a character they
    // lack is still drawn from the outline face. Not a stored property: the display styles'
    // settings keep it.
    bool BitmapFace() const { return m_bitmapFace; }
    void setBitmapFace(bool on);

    // The dot canvas and where it sits inside the frame, for tests.
    const QImage &canvas() const { return m_canvas; }
    double canvasTop() const { return m_canvasTop; }
    bool isScrolling() const { return m_scrolling; }
    // The glyph raster of the last DrawDot16.
    const QImage &raster() const { return m_raster; }
    // Where the canvas's top-left corner lies in the widget: inside the border.
    QPoint canvasOrigin() const;
    // The area inside the border: all that a scroll step repaints. It shows the canvas at
    // canvasOrigin() moved by the rounded canvasTop(), over BackColor where the canvas ends.
    QRect inside() const;

    // Moves a running scroll on by dt, exactly as that much time passing would; the timer
    // calls it with the time elapsed since its last tick.
    void advanceScroll(std::chrono::nanoseconds dt);

    void ReadProperties(const panel::PropertyBag &bag);
    void WriteProperties(panel::PropertyBag &bag) const;

protected:
    void paintEvent(QPaintEvent *) override;
    // Hidden, the scroll holds no timer; shown again, it stands where its clock says.
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    enum class ScrollPhase { FirstHold, Move, Hold };

    void clearCanvas();
    // Draws a character unit from the bitmap faces into the raster; false when a character of
    // it has no bitmap glyph.
    bool rasterFromBitmap(const QString &drawn, int dx, int dy, bool mincho);
    void updateFonts();
    void startScroll();
    void stopScroll();
    void scrollTick();
    void scheduleTick();
    void scrollStep();
    qint64 holdNs() const;
    // One turn of the scroll from a jump back to the next, in ns; 0 while speed is 0.
    qint64 cycleNs() const;

    Colorref m_backColor = 0x808080;
    Colorref m_foreColor = 0x00BEFF;
    qint16 m_speed = 5;
    qint32 m_scrollStartWait = 1500;
    qint16 m_mode = 0;
    qint16 m_appearance = 1;
    qint16 m_fontMode = 0;
    bool m_fontBold = false;
    bool m_bitmapFace = false;
    QImage m_canvas;
    QImage m_raster;
    QFont m_gothic;
    QFont m_mincho;
    double m_canvasTop = 0;

    bool m_scrolling = false;
    ScrollPhase m_phase = ScrollPhase::FirstHold;
    qint64 m_holdLeftNs = 0;
    qint64 m_pendingNs = 0;
    qint64 m_scheduledNs = 0;
    qint64 m_lastTickNs = 0;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
};

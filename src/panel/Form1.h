#pragma once
// The fare-display panel window: a borderless 827 x 284 window with 72 fare cells, their
// ticket-number labels, the stop-name display and a hidden two-cell clock over the panel
// picture of the backlight mode.

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <array>

#include "ChimeiCtl_A.h"
#include "M_Degit.h"
#include "WindowDrag.h"

class QLabel;
class QTimer;

class Form1 : public QWidget
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    // Index 0 is the hidden template of each array; 1..72 are the fare cells and labels.
    std::array<M_Degit *, 73> Degit{};
    std::array<QLabel *, 73> lblSeiriNum{};
    ChimeiCtl_A *ChimeiCtl = nullptr;
    std::array<M_Degit *, 2> TimeDegit{};
    QTimer *Timer1 = nullptr;
    // The three panel pictures, one per backlight mode. Slot 0 holds the built-in face from
    // creation on; the start-up defaults copy it into the other two.
    std::array<QImage, 3> imgRes;

    // Captions of the ticket-number labels. style: numbering style 0..11, -1 for none;
    // padFlag non-zero writes single-digit numbers with a leading zero.
    void SeirikenNumSet(qint16 style, qint16 padFlag);

    // The text colour of the 72 ticket-number labels. Labels already in it are left alone:
    // a palette change costs each label a round of change events.
    void setTicketNumberColor(const QColor &color);

    // The lamp of a stop asked for ("次とまります"), in the strip above the first row of labels,
    // right of the clock, where no cell, label or the stop name lies. Hidden until lit.
    void setStopLamp(bool lit);
    QLabel *stopLamp() const { return m_stopLamp; }

    const QImage &Picture() const { return m_picture; }
    void setPicture(const QImage &picture);

    // The clock tick: hours and minutes of the present time into the two clock cells.
    void Timer1_Timer();
    // The clock cells' timer; while the panel is hidden it waits, and showing the panel
    // brings the clock up to the present time.
    void startClock();
    void stopClock();

    // The built-in face, as bundled.
    static QImage BuiltInPicture();

signals:
    // A right click on the panel: the display styles' menu is Startup's to connect.
    void contextMenuAsked(const QPoint &globalPos);
    // A paint of the panel or one of its elements (rect in the element's own coordinates), as
    // it begins: for whoever copies what the panel shows. Watched from the first connection on.
    void painted(QWidget *element, const QRect &rect);

protected:
    void connectNotify(const QMetaMethod &signal) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Degit_DblClick(int index);

    QImage m_picture;
    QLabel *m_stopLamp = nullptr;
    bool m_clockHeld = false;
    bool m_paintsWatched = false;
    // Dragging by hand where the platform cannot move the window itself.
    panel::WindowDrag m_drag;
};

#pragma once
// Moving a frameless display window by dragging its surface: the window system moves it
// where it can (so the drag stays smooth and knows the screen edges), and the window follows
// the mouse itself where it cannot.

#include <QPoint>

class QMouseEvent;
class QWidget;

class WindowDrag
{
public:
    // A left press on the window's own surface starts a move.
    void press(QWidget *window, QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event);
    void release(QMouseEvent *event);

private:
    bool m_dragging = false;
    QPoint m_startGlobal;
    QPoint m_startPos;
};

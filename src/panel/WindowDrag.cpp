#include "WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace panel {

WindowDrag::WindowDrag()
    : WindowDrag([](QWindow *w) { return w->startSystemMove(); })
{}

WindowDrag::WindowDrag(SystemMove systemMove)
    : m_systemMove(std::move(systemMove))
{}

void WindowDrag::press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_catching = m_dragging = false;
    m_startGlobal = event->globalPosition().toPoint();
    m_startPos = window->pos();
}

void WindowDrag::move(QWidget *window, QMouseEvent *event)
{
    const QPoint at = event->globalPosition().toPoint();
    const QPoint follow = m_startPos + at - m_startGlobal;
    if (m_pressed || m_catching) {
        // A release we never saw (the press went to a menu) ends it here.
        if (!(event->buttons() & Qt::LeftButton)) {
            m_pressed = m_catching = false;
            return;
        }
        if (m_pressed) {
            if ((at - m_startGlobal).manhattanLength() < QApplication::startDragDistance())
                return;
            m_pressed = false;
            m_catching = true;
        } else if (window->pos() == m_asked) {
            // The window stands where the pointer was a moment ago: the window system takes
            // over from here, so the point pressed stays (nearly) under the pointer.
            m_catching = false;
            if (window->windowHandle() && m_systemMove(window->windowHandle()))
                return;
            m_dragging = true;
        }
        if (m_catching) {
            // The window system would move it from where the pointer is now: until it stands
            // where it was asked, it follows the mouse by hand.
            m_asked = follow;
            window->move(follow);
            return;
        }
    }
    if (m_dragging)
        window->move(follow);
}

void WindowDrag::release(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = m_catching = m_dragging = false;
}

} // namespace panel

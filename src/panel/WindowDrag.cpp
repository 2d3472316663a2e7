#include "WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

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
    m_dragging = false;
    m_startGlobal = event->globalPosition().toPoint();
    m_startPos = window->pos();
}

void WindowDrag::move(QWidget *window, QMouseEvent *event)
{
    const QPoint at = event->globalPosition().toPoint();
    if (m_pressed) {
        // A release we never saw (the press went to a menu) ends it here.
        if (!(event->buttons() & Qt::LeftButton)) {
            m_pressed = false;
            return;
        }
        if ((at - m_startGlobal).manhattanLength() < QApplication::startDragDistance())
            return;
        m_pressed = false;
        if (window->windowHandle() && m_systemMove(window->windowHandle()))
            return;
        m_dragging = true;
    }
    if (m_dragging)
        window->move(m_startPos + at - m_startGlobal);
}

void WindowDrag::release(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_dragging = false;
    }
}

#include "WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void WindowDrag::press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (window->windowHandle() && window->windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_startGlobal = event->globalPosition().toPoint();
    m_startPos = window->pos();
}

void WindowDrag::move(QWidget *window, QMouseEvent *event)
{
    if (m_dragging)
        window->move(m_startPos + event->globalPosition().toPoint() - m_startGlobal);
}

void WindowDrag::release(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

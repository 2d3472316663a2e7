#include "InputHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QObject *parent)
    : QObject(parent)
{}

InputHold::~InputHold()
{
    if (m_held)
        QCoreApplication::instance()->removeEventFilter(this);
}

void InputHold::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held) {
        QCoreApplication::instance()->installEventFilter(this);
        return;
    }
    QCoreApplication::instance()->removeEventFilter(this);
    // Posted, so each runs as a fresh event; one that starts another hold holds the rest.
    for (Held &h : std::exchange(m_events, {}))
        if (h.receiver)
            QCoreApplication::postEvent(h.receiver, h.event.release());
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    // What the window system delivers: to a window, or straight to a widget as a spontaneous
    // key; shortcuts are taken from the key before it reaches a window.
    const bool input =
        event->type() == QEvent::Shortcut ||
        (IsUserInput(event->type()) &&
         (watched->isWindowType() ||
          (event->spontaneous() && watched->isWidgetType() &&
           (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))));
    if (!input)
        return false;
    m_events.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

/*
 * Watches show and hide events across the application and disables the registered windows while a
 * modal dialog stands elsewhere. eventFilter keeps the list of open dialogs; a change to that
 * list, a dialog's deletion or a newly registered window runs update, which works out afresh which
 * windows to hold. The filter returns false throughout, so the events still reach their receivers.
 */
#include "ModalHold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

ModalHold::ModalHold(QObject *parent)
    : QObject(parent)
{
    // Every window's dialogs: a box of the console, a cell's dialog of the panel, the options.
    qApp->installEventFilter(this);
}

ModalHold::~ModalHold()
{
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget> &w : m_disabled)
        if (w)
            w->setEnabled(true);
}

void ModalHold::hold(QWidget *window)
{
    m_windows.emplace_back(window);
    update();
}

bool ModalHold::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Spontaneous shows and hides come from the window system, as on minimising, and neither open
    // nor close a dialog.
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() ||
        !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    const auto at = std::find(m_dialogs.begin(), m_dialogs.end(), w);
    if (type == QEvent::Hide) {
        // Its modality may be taken back after the hide; it was modal when it came.
        if (at == m_dialogs.end())
            return false;
        m_dialogs.erase(at);
    } else {
        if (at != m_dialogs.end() || !w->isWindow() || !w->isModal())
            return false;
        m_dialogs.emplace_back(w);
        // One deleted while open is gone all the same.
        connect(w, &QObject::destroyed, this, &ModalHold::update, Qt::UniqueConnection);
    }
    update();
    return false;
}

void ModalHold::update()
{
    // A deleted dialog's QPointer is already null when destroyed arrives; dropping it here keeps
    // the d-> below valid.
    std::erase_if(m_dialogs, [](const QPointer<QWidget> &d) { return d.isNull(); });
    for (const QPointer<QWidget> &window : m_windows) {
        if (!window)
            continue;
        bool other = false;
        bool own = false;
        for (const QPointer<QWidget> &d : m_dialogs) {
            const QWidget *owner = d->parentWidget() ? d->parentWidget()->window() : nullptr;
            (owner == window ? own : other) = true;
        }
        // A window's own dialog outweighs the others: with one box over the console, the panel is
        // held; with one over each, neither is.
        const bool hold = other && !own;
        const auto at = std::find(m_disabled.begin(), m_disabled.end(), window);
        if (hold && at == m_disabled.end()) {
            m_disabled.emplace_back(window);
            window->setEnabled(false);
        } else if (!hold && at != m_disabled.end()) {
            m_disabled.erase(at);
            window->setEnabled(true);
        }
    }
}

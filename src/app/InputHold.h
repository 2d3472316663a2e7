#pragma once
// While the session runs a timed state (the lamp test), the user's clicks and keys wait and
// are handled in their order once it ends, as they would be behind a blocking wait; painting
// and timers go on.

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;

class InputHold : public QObject
{
public:
    explicit InputHold(QObject *parent = nullptr);
    ~InputHold() override;

    // Holds from now on (true) or lets what was held through, in order (false).
    void setHeld(bool held);
    bool held() const { return m_held; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    bool m_held = false;
    std::vector<Held> m_events;
};

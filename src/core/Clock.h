#pragma once
// Time for the session: when a timed state ends (the lamp test) and what the ticket prints.
// The program runs on the system's clock; tests, and anything that runs a ride faster than
// real time, give a ManualClock and move it on themselves.

#include <QDateTime>
#include <QObject>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>

namespace core {

class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds on a steady scale that only moves forward.
    virtual qint64 elapsedMs() const = 0;
    // The date and time that a ticket prints.
    virtual QDateTime currentDateTime() const = 0;
    // Calls fn once, ms from now (at once for ms <= 0 is not promised: never from inside
    // this call). Returns an id for cancel().
    virtual int callAfter(int ms, std::function<void()> fn) = 0;
    // A call not made yet is dropped; an id already run or unknown is ignored.
    virtual void cancel(int id) = 0;
};

// The system's clock; calls are made from the event loop of the thread it lives in.
class SystemClock final : public Clock
{
public:
    SystemClock();
    ~SystemClock() override;

    qint64 elapsedMs() const override;
    QDateTime currentDateTime() const override;
    int callAfter(int ms, std::function<void()> fn) override;
    void cancel(int id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A clock that moves only when told: advance() runs what falls due, in the order of due time,
// then of calling callAfter.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2009, 2, 3), QTime(14, 5, 9)));

    qint64 elapsedMs() const override { return m_now; }
    QDateTime currentDateTime() const override { return m_start.addMSecs(m_now); }
    int callAfter(int ms, std::function<void()> fn) override;
    void cancel(int id) override;

    // Moves the clock ms on, running every call that falls due on the way (including those
    // that the calls themselves make within the span).
    void advance(qint64 ms);
    // How many calls wait.
    int pending() const { return int(m_due.size()); }

private:
    QDateTime m_start;
    qint64 m_now = 0;
    int m_nextId = 1;
    // (due time, id) -> call; ids grow, so equal times run in the order they were asked for.
    std::map<std::pair<qint64, int>, std::function<void()>> m_due;
};

} // namespace core

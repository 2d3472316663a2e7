/*
 * Delayed calls kept by id, once over Qt timers and once over an ordered map moved by hand. In
 * both, callAfter files the function under a fresh id, and the entry leaves the map before the
 * function runs. The function may therefore call callAfter or cancel freely, even with its own id.
 */
#include "Clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <unordered_map>

namespace core {

struct SystemClock::Impl
{
    QElapsedTimer elapsed;
    // Parent of the timers and receiver of their signals, so calls still waiting go with the
    // clock.
    QObject context;
    int nextId = 1;
    std::unordered_map<int, QTimer *> timers;
};

SystemClock::SystemClock()
    : d(std::make_unique<Impl>())
{
    d->elapsed.start();
}

SystemClock::~SystemClock() = default;

qint64 SystemClock::elapsedMs() const
{
    return d->elapsed.elapsed();
}

QDateTime SystemClock::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

int SystemClock::callAfter(int ms, std::function<void()> fn)
{
    const int id = d->nextId++;
    auto *timer = new QTimer(&d->context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &d->context, [this, id, fn = std::move(fn)] {
        const auto it = d->timers.find(id);
        if (it == d->timers.end())
            return;
        // The timer is still emitting the signal that runs this, so it cannot be deleted on the
        // spot.
        it->second->deleteLater();
        d->timers.erase(it);
        fn();
    });
    d->timers.emplace(id, timer);
    timer->start(std::max(ms, 0));
    return id;
}

void SystemClock::cancel(int id)
{
    const auto it = d->timers.find(id);
    if (it == d->timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    d->timers.erase(it);
}

ManualClock::ManualClock(QDateTime start)
    : m_start(std::move(start))
{}

int ManualClock::callAfter(int ms, std::function<void()> fn)
{
    const int id = m_nextId++;
    m_due.emplace(std::pair{m_now + std::max(ms, 0), id}, std::move(fn));
    return id;
}

void ManualClock::cancel(int id)
{
    std::erase_if(m_due, [id](const auto &entry) { return entry.first.second == id; });
}

void ManualClock::advance(qint64 ms)
{
    const qint64 end = m_now + std::max<qint64>(ms, 0);
    while (!m_due.empty() && m_due.begin()->first.first <= end) {
        auto node = m_due.extract(m_due.begin());
        // Time stands at the due moment during the call: in advance(100) from 0, a call due at 30
        // that asks for 50 more gets 80 and runs in this same loop.
        m_now = std::max(m_now, node.key().first);
        node.mapped()();
    }
    m_now = end;
}

} // namespace core

#pragma once
// What the benchmarks share: the process's CPU time, and a filter that counts the timer and
// paint events a widget gets, so idle and scrolling costs are figures, not impressions.

#include <QEvent>
#include <QObject>

#include <ctime>

// CPU time of the whole process so far, all threads, in seconds.
inline double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Installed as an event filter: counts, lets everything through.
class EventCounter : public QObject
{
public:
    int timers = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Timer)
            ++timers;
        else if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// What the benchmarks of the window's pauses share: the clocks (the children's
// CPU too), a meter of the window thread's longest pause, and a wait that
// handles the window's events.
#ifndef KELVRIX_BENCH_WINDOWPAUSE_H
#define KELVRIX_BENCH_WINDOWPAUSE_H

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The CPU time of a clock (a thread's, the process's) in milliseconds; -1
// when it cannot be read (a thread that has just ended).
inline double cpuMs(clockid_t clock)
{
    timespec t {};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The CPU time of the child processes reaped so far (user and system), in
// milliseconds: a process's own clock ends with it, its rusage stays.
inline double childrenCpuMs()
{
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return 0;
    return (static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_stime.tv_sec)) * 1e3
           + (static_cast<double>(usage.ru_utime.tv_usec) + static_cast<double>(usage.ru_stime.tv_usec)) / 1e3;
}

// The longest gap between the ticks of a 1 ms timer on this thread, from
// start(): a free window ticks it every millisecond, so a longer gap is a
// pause. (A zero timer would keep the window thread busy, and its CPU
// figure with it.)
class PauseMeter {
public:
    PauseMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_last = Clock::now();
        m_longest = 0;
        m_timer.start();
    }
    // The longest gap, the one still open included.
    double stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, msBetween(m_last, now));
        m_last = now;
    }
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

// Handles events, waiting for them, until done() holds or ms have passed;
// whether it held.
template <typename Done>
bool handleEventsUntil(Done done, double ms)
{
    QTimer deadline;  // wakes the wait at the end
    deadline.setSingleShot(true);
    deadline.start(static_cast<int>(ms));
    while (!done() && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

inline void handleEventsFor(double ms)
{
    handleEventsUntil([] { return false; }, ms);
}

#endif

/*
 * Runs a tick function on its own thread, either on a steady-clock beat or once for each requested
 * step. start() builds a fresh shared State and hands a copy to the static loop, which holds
 * State's mutex except while the tick runs. stop(), setPeriod(), step() and running() reach the
 * same State through a copy taken under m_guard. Because the thread holds its own reference, a
 * thread detached by a stop() from inside its tick still finishes on live State.
 */
#include "framepump.h"

#include <algorithm>
#include <condition_variable>

namespace simcam {

// Shared by the pump and its thread, so that a thread told to end from inside
// its own tick (and then left to finish alone) never touches a destroyed pump.
struct FramePump::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> tick;
    bool manual = false;
    Period period {33333};
    bool stopping = false;
    bool busy = false;
    unsigned steps = 0;
    std::thread::id thread;
};

FramePump::~FramePump()
{
    stop();
}

void FramePump::start(std::function<void()> tick, bool manual, Period period)
{
    // Any earlier thread is ended first, so a pump runs one loop at a time.
    stop();
    auto state = std::make_shared<State>();
    state->tick = std::move(tick);
    state->manual = manual;
    // A zero or negative period is raised to 1 µs, so the deadline last + period keeps moving
    // forward.
    state->period = std::max(period, Period(1));
    std::lock_guard<std::mutex> guard(m_guard);
    m_state = state;
    // The loop gets its own shared_ptr, which keeps State alive after stop() empties m_state.
    m_thread = std::thread(&FramePump::loop, state);
}

std::shared_ptr<FramePump::State> FramePump::state() const
{
    std::lock_guard<std::mutex> guard(m_guard);
    return m_state;
}

void FramePump::loop(std::shared_ptr<State> s)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(s->mutex);
    s->thread = std::this_thread::get_id();
    // Starting one period in the past makes the first real-time tick due at once.
    Clock::time_point last = Clock::now() - s->period;
    for (;;) {
        if (s->manual) {
            s->wake.wait(lock, [&] { return s->stopping || s->steps > 0; });
            if (s->stopping)
                break;
            // Each step is consumed before its tick; step() waits for the count to reach 0 with
            // busy clear.
            --s->steps;
        } else {
            // Wait out the period, reading it again whenever it changes.
            while (!s->stopping && Clock::now() < last + s->period)
                s->wake.wait_until(lock, last + s->period);
            if (s->stopping)
                break;
            // A late tick starts a new beat instead of a burst of catch-up ticks.
            last = std::max(last + s->period, Clock::now() - s->period);
        }
        s->busy = true;
        // The lock is released so that stop(), setPeriod() and step() can proceed during a long
        // tick, and a tick that calls them does not deadlock on its own mutex.
        lock.unlock();
        s->tick();
        lock.lock();
        s->busy = false;
        // Wakes step() callers waiting for busy to clear.
        s->wake.notify_all();
    }
    s->wake.notify_all();
}

void FramePump::stop()
{
    std::shared_ptr<State> s;
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_guard);
        // Moving both out leaves the pump empty, so a later stop() or the destructor returns at
        // once.
        s = std::move(m_state);
        thread = std::move(m_thread);
    }
    if (!s)
        return;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->stopping = true;
    }
    s->wake.notify_all();
    // A stop() from inside the tick runs on the pump's own thread, which cannot join itself; it is
    // detached and ends after this tick, holding its own State.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

bool FramePump::running() const
{
    const std::shared_ptr<State> s = state();
    if (!s)
        return false;
    std::lock_guard<std::mutex> lock(s->mutex);
    return !s->stopping;
}

void FramePump::setPeriod(Period period)
{
    const std::shared_ptr<State> s = state();
    if (!s)
        return;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->period = std::max(period, Period(1));
    }
    s->wake.notify_all();
}

bool FramePump::step(unsigned n)
{
    const std::shared_ptr<State> s = state();
    if (!s)
        return false;
    std::unique_lock<std::mutex> lock(s->mutex);
    // A step from the pump's thread would wait for ticks that thread itself must run, so it is
    // refused.
    if (!s->manual || s->stopping || s->thread == std::this_thread::get_id())
        return false;
    s->steps += n;
    s->wake.notify_all();
    // E.g. step(3) returns once the count has gone 3, 2, 1, 0 and the third tick has finished; a
    // concurrent step() adds to the same count.
    s->wake.wait(lock, [&] { return s->stopping || (s->steps == 0 && !s->busy); });
    return !s->stopping;
}

}  // namespace simcam

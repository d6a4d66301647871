/*
 * Runs one job per channel on threads that persist across calls. run publishes the job, the
 * channel count and a new round number under the mutex, wakes the workers and waits until the
 * pending count reaches zero. Each worker waits for a round it has not seen, runs its channel's
 * job unlocked, records any exception and counts itself done.
 */
#include "imagepro/liveedf/channelworkers.h"

#include <algorithm>

CChannelWorkers::~CChannelWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void CChannelWorkers::run(int channels, const std::function<void(int)>& job)
{
    channels = std::clamp(channels, 0, kMaxChannels);
    // Each new thread is given the current round, so it runs only the round begun at the increment
    // below, not one already past.
    while (static_cast<int>(m_threads.size()) < channels)
        m_threads.emplace_back(&CChannelWorkers::loop, this, static_cast<int>(m_threads.size()), m_round);
    if (channels == 0)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_job = &job;
    m_channels = channels;
    m_pending = channels;
    for (std::exception_ptr& e : m_errors)
        e = nullptr;
    ++m_round;
    m_start.notify_all();
    m_finished.wait(lock, [this] { return m_pending == 0; });
    m_job = nullptr;
    // Checked in channel order, so the lowest failing channel's exception is rethrown.
    for (int c = 0; c < channels; ++c) {
        if (m_errors[c])
            std::rethrow_exception(m_errors[c]);
    }
}

void CChannelWorkers::loop(int channel, unsigned long long seen)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_start.wait(lock, [&] { return m_quit || m_round != seen; });
        if (m_quit)
            return;
        seen = m_round;
        // Channels beyond this round's count skip it without touching m_pending.
        if (channel >= m_channels)
            continue;
        const std::function<void(int)>* job = m_job;
        // Unlocked so channels run in parallel; the job pointer was copied first because run
        // clears m_job once all finish.
        lock.unlock();
        std::exception_ptr error;
        try {
            (*job)(channel);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_errors[channel] = error;
        if (--m_pending == 0)
            m_finished.notify_one();
    }
}

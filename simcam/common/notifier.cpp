/*
 * Runs each notice on one lazily started worker thread and blocks the caller until it has
 * finished. m_callers lets one caller at a time hand a notice over in m_notice; the worker clears
 * m_notice after running it, and run() waits for that. A notice that calls run() itself executes
 * inline, since waiting on the worker from the worker would never return.
 */
#include "notifier.h"

namespace simcam {

Notifier::~Notifier()
{
    stop();
}

void Notifier::run(const std::function<void()>& notice)
{
    if (std::this_thread::get_id() == m_id) {
        notice();
        return;
    }
    std::lock_guard<std::mutex> caller(m_callers);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Started again after a stop(), since join leaves the thread not joinable.
    if (!m_thread.joinable()) {
        m_stopping = false;
        m_thread = std::thread(&Notifier::loop, this);
        m_id = m_thread.get_id();
    }
    m_notice = notice;
    m_wake.notify_all();
    m_wake.wait(lock, [&] { return !m_notice; });
}

void Notifier::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || m_notice; });
        // Ends only when stopping with no notice pending, so a notice already handed over still
        // runs.
        if (!m_notice)
            return;
        const std::function<void()> notice = m_notice;
        lock.unlock();
        notice();
        lock.lock();
        m_notice = nullptr;
        m_wake.notify_all();
    }
}

void Notifier::stop()
{
    // On the worker itself stop() returns at once, since joining there would wait on its own
    // thread.
    if (std::this_thread::get_id() == m_id)
        return;
    std::lock_guard<std::mutex> caller(m_callers);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Cleared so that a later thread with a reused id is not taken for the worker.
    m_id = std::thread::id();
}

}  // namespace simcam

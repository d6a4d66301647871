/*
 * Hands each posted frame to the write function on a thread of its own, one frame at a time.
 * post() on the GUI thread and run() on the writer's thread share one waiting slot (m_waiting with
 * its time) under m_mutex. m_changed wakes each side when the slot fills, empties or a stop
 * begins. start() must come before post(); stop(), also called by the destructor, lets the thread
 * write the frame still waiting and then joins it.
 */
#include "lxcamerawriter.h"

#include <utility>

LxCameraWriter::~LxCameraWriter()
{
    // The thread runs on this object's members, so it is joined here before they are destroyed.
    stop();
}

void LxCameraWriter::start(Write write, std::function<void()> failed)
{
    if (running())
        return;
    m_write = std::move(write);
    m_failed = std::move(failed);
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void LxCameraWriter::post(const QImage& frame, unsigned ms)
{
    if (!running() || frame.isNull())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Blocks the GUI thread while the slot still holds a frame; a stop under way releases it and
    // drops the frame.
    m_changed.wait(lock, [this] { return m_waiting.isNull() || m_stopping; });
    if (m_stopping)
        return;
    m_waiting = frame;
    m_waitingMs = ms;
    m_changed.notify_all();
}

void LxCameraWriter::stop()
{
    if (!running())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    m_waiting = QImage();
}

void LxCameraWriter::run()
{
    bool failed = false;
    for (;;) {
        QImage frame;
        unsigned ms = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_waiting.isNull() || m_stopping; });
            if (m_waiting.isNull())
                return;  // stopping, and nothing waits
            std::swap(frame, m_waiting);
            ms = m_waitingMs;
        }
        m_changed.notify_all();  // the GUI thread may post the next one
        // After a failure frames are still taken from the slot, so post() never waits on a thread
        // that stopped writing.
        if (failed)
            continue;
        if (!m_write(frame, ms)) {
            failed = true;
            if (m_failed)
                m_failed();
        }
    }
}

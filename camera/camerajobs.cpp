/*
 * Runs posted jobs in order on one worker thread, started by the first post, and sends each
 * follow-up back to the owner's thread as a queued call. Follow-ups and their ids stay in m_posted
 * on the owner's side, while jobs wait in m_queue under the mutex. Ids count up from 1 and
 * m_doneId holds the last one finished, which finishAll waits on. followUp runs only the front
 * entry with a matching id, so follow-ups keep post order and a queued call for one finishAll
 * already ran does nothing.
 */
#include "camerajobs.h"

#include "camera/camlog.h"

#include <QObject>

#include <system_error>
#include <utility>

CameraJobs::CameraJobs(QObject* owner)
    : m_owner(owner)
{
}

CameraJobs::~CameraJobs()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CameraJobs::post(std::function<void()> job, std::function<void()> followUp)
{
    // The follow-up is listed before its job is queued, so no job can finish without its entry.
    const uint64_t id = ++m_lastId;
    m_posted.push_back({id, std::move(followUp)});
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({id, std::move(job)});
    }
    m_changed.notify_all();
    // Later posts only wake the running thread.
    if (m_thread.joinable())
        return;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        // No thread: the job waits here, in order, as it would have there.
        qCWarning(lcCamera, "no thread for the camera's jobs (%s): they run on the window's", error.what());
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_queue.empty())
            runNext(lock);
    }
}

void CameraJobs::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        // Returns only once the queue is empty, so when ending is set the jobs left still run.
        if (m_queue.empty())
            return;
        runNext(lock);
    }
}

void CameraJobs::runNext(std::unique_lock<std::mutex>& lock)
{
    Queued next = std::move(m_queue.front());
    m_queue.pop_front();
    // Unlocked so that posts and finishAll are not held up while the job runs.
    lock.unlock();
    next.job();
    next.job = nullptr;  // what it holds goes on this thread, before the follow-up
    done(next.id);
    lock.lock();
}

void CameraJobs::done(uint64_t id)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_doneId = id;
    }
    m_changed.notify_all();
    QMetaObject::invokeMethod(m_owner, [this, id] { followUp(id); }, Qt::QueuedConnection);
}

void CameraJobs::followUp(uint64_t id)
{
    if (m_posted.empty() || m_posted.front().id != id)
        return;  // run already, by finishAll
    const std::function<void()> then = std::move(m_posted.front().followUp);
    m_posted.pop_front();
    if (then)
        then();
}

void CameraJobs::finishAll()
{
    while (!m_posted.empty()) {
        const uint64_t id = m_posted.front().id;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waiting on m_doneId >= id works because jobs finish in id order.
            m_changed.wait(lock, [this, id] { return m_doneId >= id; });
        }
        followUp(id);
    }
}

// A camera's work that may wait (for the disk, for a library's own thread):
// completing a stopped recording's file, stopping and closing the device.
// Jobs run one after another, in the order posted, on one thread of their
// own, so that the window never waits for them and no two of them meet in a
// library; what follows each job runs on the owner's thread.
//
// Threads: everything but the jobs themselves belongs to the owner's thread.
#ifndef KELVRIX_CAMERAJOBS_H
#define KELVRIX_CAMERAJOBS_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QObject;

class CameraJobs {
public:
    explicit CameraJobs(QObject* owner);
    // Lets the jobs left run and ends the thread; their follow-ups do not run.
    ~CameraJobs();
    CameraJobs(const CameraJobs&) = delete;
    CameraJobs& operator=(const CameraJobs&) = delete;

    // Runs job on the thread once the jobs posted before it are done, then
    // followUp on the owner's thread, in the order posted (not once the owner
    // is gone). Without a thread to be had, the job runs here and now.
    void post(std::function<void()> job, std::function<void()> followUp);
    // Jobs posted whose follow-up has not run yet.
    bool pending() const { return !m_posted.empty(); }
    // Waits for every job and runs the follow-ups left, in order: for the
    // owner's destructor.
    void finishAll();

private:
    struct Posted {
        uint64_t id;
        std::function<void()> followUp;
    };
    struct Queued {
        uint64_t id;
        std::function<void()> job;
    };
    void run();
    // Runs the first queued job with lock released, then tells it done; lock held before and after.
    void runNext(std::unique_lock<std::mutex>& lock);
    // Marks the job done and has its follow-up run on the owner's thread.
    void done(uint64_t id);
    // The follow-up of that job, unless it has run already.
    void followUp(uint64_t id);

    QObject* const m_owner;
    std::deque<Posted> m_posted;  // owner's thread
    uint64_t m_lastId = 0;        // owner's thread

    std::mutex m_mutex;  // the members below
    std::condition_variable m_changed;
    std::deque<Queued> m_queue;
    uint64_t m_doneId = 0;  // the last job done; jobs end in order
    bool m_ending = false;
    std::thread m_thread;
};

#endif

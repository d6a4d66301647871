// A library thread for notices that are not frames: hot-plug callbacks and
// the network library's list-changed events. A notice runs on that thread
// and the caller waits for it, so a test knows it has arrived.
#ifndef KELVRIX_SIMCAM_NOTIFIER_H
#define KELVRIX_SIMCAM_NOTIFIER_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace simcam {

class Notifier {
public:
    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;
    ~Notifier();

    // Runs the notice on the notifier's thread (started on first use) and
    // returns after it; asked from that thread itself, runs it at once.
    void run(const std::function<void()>& notice);
    // Ends the thread; after it returns no notice runs until the next run().
    void stop();

private:
    void loop();

    std::mutex m_callers;  // one notice at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_notice;
    bool m_stopping = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_id {};  // the thread's, readable without a lock
};

}  // namespace simcam

#endif

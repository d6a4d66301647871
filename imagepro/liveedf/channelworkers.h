// A fixed team of threads, one per colour channel, that live as long as their
// owner and run one job per channel on request, so a frame's channels are
// worked on in parallel without starting threads for every frame.
#ifndef KELVRIX_CHANNELWORKERS_H
#define KELVRIX_CHANNELWORKERS_H

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threading: run is called by one thread at a time (the owner's) and returns
// when every channel's job has ended; the threads are started on the first
// run and joined by the destructor. An exception thrown by a job is kept and
// the first channel's one is rethrown by run after all jobs ended, so none
// escapes a worker thread.
class CChannelWorkers {
public:
    static constexpr int kMaxChannels = 3;

    CChannelWorkers() = default;
    ~CChannelWorkers();
    CChannelWorkers(const CChannelWorkers&) = delete;
    CChannelWorkers& operator=(const CChannelWorkers&) = delete;

    // Runs job(c) for c = 0 .. channels - 1, each on its own worker. A worker
    // that cannot be started raises the standard library's error.
    void run(int channels, const std::function<void(int)>& job);

private:
    // seen: the last round started before this worker was.
    void loop(int channel, unsigned long long seen);

    std::mutex m_mutex;
    std::condition_variable m_start;     // a new round of jobs is ready
    std::condition_variable m_finished;  // the last job of a round ended
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_job = nullptr;
    int m_channels = 0;
    int m_pending = 0;
    unsigned long long m_round = 0;  // written by the owner under the lock
    bool m_quit = false;
    std::exception_ptr m_errors[kMaxChannels];
};

#endif

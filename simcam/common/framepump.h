// The library thread of one streaming camera: it runs the camera's frame tick
// once per frame period, or, with the manual clock that tests use, only when
// stepped, so that frames come in a known number without waiting on time.
//
// Threads: every operation may be called from any thread, start and stop not
// concurrently with each other. The tick runs on the pump's thread with no lock
// of the pump held.
#ifndef KELVRIX_SIMCAM_FRAMEPUMP_H
#define KELVRIX_SIMCAM_FRAMEPUMP_H

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace simcam {

class FramePump {
public:
    using Period = std::chrono::microseconds;

    FramePump() = default;
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;
    ~FramePump();

    // The first tick comes at once (real time) or with the first step (manual).
    void start(std::function<void()> tick, bool manual, Period period);
    // Ends the ticks. Called from another thread it returns after the last tick
    // has finished, so nothing the tick calls back arrives after it; called from
    // inside a tick it only tells the thread to end after this tick.
    void stop();
    bool running() const;
    void setPeriod(Period period);
    // Manual clock: runs n ticks on the pump's thread and returns once they are
    // done. False when the pump is not running manually or is asked from its own thread.
    bool step(unsigned n);

private:
    struct State;
    static void loop(std::shared_ptr<State> state);
    std::shared_ptr<State> state() const;

    mutable std::mutex m_guard;  // the two members below
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace simcam

#endif

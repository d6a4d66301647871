// Hands the live frames of a recording to the video writer on a thread of
// its own. The writer keeps a copy of each frame it is given; made on this
// thread, that copy no longer holds up the GUI thread, which handles and
// shows the frames. Frames go over shared, not copied: a live frame that is
// shared is written by nobody (see LxCameraFrames), so the frame stays as it
// was until the writer has its copy.
//
// At most one frame waits. A frame that comes while one still waits waits in
// post() until the thread has taken that one: every frame reaches the writer,
// in order, and a writer that falls behind drops frames by its own rules.
//
// Threads: post() and stop() on one thread (the GUI thread); the write
// function runs on the writer's thread, which start() makes.
#ifndef KELVRIX_LXCAMERAWRITER_H
#define KELVRIX_LXCAMERAWRITER_H

#include <QImage>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class LxCameraWriter {
public:
    // Writes one frame with its time in milliseconds; false when the file
    // takes no more frames: then the thread drops every later frame and
    // calls failed once, on its own thread.
    using Write = std::function<bool(const QImage& frame, unsigned ms)>;

    LxCameraWriter() = default;
    LxCameraWriter(const LxCameraWriter&) = delete;
    LxCameraWriter& operator=(const LxCameraWriter&) = delete;
    ~LxCameraWriter();

    // Starts the thread unless it runs.
    void start(Write write, std::function<void()> failed);
    bool running() const { return m_thread.joinable(); }
    // Queues the frame for the thread (see above); dropped when it does not run.
    void post(const QImage& frame, unsigned ms);
    // Writes the frame still waiting, then ends the thread.
    void stop();

private:
    void run();

    Write m_write;
    std::function<void()> m_failed;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QImage m_waiting;  // null when no frame waits
    unsigned m_waitingMs = 0;
    bool m_stopping = false;
};

#endif

// Hands the newest frame from the thread that receives frames to the GUI
// thread without a second copy and without a buffer that both threads touch
// at once: the receiving thread fills its own back buffer and publishes it,
// which swaps it with the waiting one; the GUI thread takes the waiting one
// by swapping it with the buffer it read last. A frame the GUI thread had no
// time for is replaced by the next one.
//
// Threads: back(), publish() on the receiving thread; take(), reset() and
// release() on the GUI thread. The caller keeps the filling of the back
// buffer and reset()/release() apart (reset frees the back buffer).
#ifndef KELVRIX_FRAMEHANDOVER_H
#define KELVRIX_FRAMEHANDOVER_H

#include <QMutex>

#include <cstddef>
#include <cstdint>

class FrameHandOver {
public:
    FrameHandOver() = default;
    FrameHandOver(const FrameHandOver&) = delete;
    FrameHandOver& operator=(const FrameHandOver&) = delete;
    ~FrameHandOver();

    // The buffer to fill next; null when there are no buffers.
    unsigned char* back() const { return m_back; }
    // The back buffer becomes the waiting frame, the frame number-th since
    // the buffers were made. True when the GUI thread is to be called: no
    // call is due yet.
    bool publish(uint32_t number);
    // Swaps the waiting frame with *front (a malloc'd buffer of the same
    // size, which this object keeps) and gives its number; false when no new
    // frame waits.
    bool take(unsigned char** front, uint32_t* number);
    // Zeroed buffers for frames of that many bytes; a waiting frame is dropped.
    // False when memory ran out (then there are none).
    bool reset(size_t bytes);
    void release();

private:
    QMutex m_lock;  // the waiting buffer and its flags
    unsigned char* m_back = nullptr;
    unsigned char* m_waiting = nullptr;
    uint32_t m_number = 0;
    bool m_fresh = false;  // the waiting buffer holds a frame not taken yet
    bool m_callDue = false;  // the GUI thread has been called and has not taken yet
};

#endif

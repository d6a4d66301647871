// Hands the newest frame from the thread that receives frames to the GUI
// thread without a copy and without an image that both threads write: the
// receiving thread fills its own back image and publishes it, which swaps it
// with the waiting one; the GUI thread takes the waiting one by swapping it
// with the frame it showed last. A frame the GUI thread had no time for is
// replaced by the next one.
//
// The images are shared, not copied: a page may go on showing a frame the
// GUI thread handed back. The back image is only written while nobody else
// holds it (LxCameraFrames::writable); one still held is left to its holder
// and a new one takes its place. So a run of frames of one size reuses the
// same few images, and a size change makes new ones.
//
// Threads: back(), publish() on the receiving thread; take() and reset() on
// the GUI thread; release() only while no thread receives frames.
#ifndef KELVRIX_FRAMEHANDOVER_H
#define KELVRIX_FRAMEHANDOVER_H

#include <QImage>
#include <QMutex>

#include <cstdint>

class FrameHandOver {
public:
    FrameHandOver() = default;
    FrameHandOver(const FrameHandOver&) = delete;
    FrameHandOver& operator=(const FrameHandOver&) = delete;

    // The pixels of the back image, made writable at that size (24-bit RGB,
    // rows padded to 4 bytes), to fill next; null when memory ran out.
    unsigned char* back(const QSize& size);
    // The back image, filled since back(), becomes the waiting frame, the
    // frame number-th since the last reset. True when the GUI thread is to be
    // called: no call is due yet. False, and nothing published, without a
    // back image.
    bool publish(uint32_t number);
    // Swaps the waiting frame with *front and gives its number; false when no
    // new frame waits.
    bool take(QImage* front, uint32_t* number);
    // Drops a waiting frame.
    void reset();
    // Drops every image.
    void release();

private:
    QImage m_back;  // the receiving thread's, but for release()
    QMutex m_lock;  // the waiting image and its flags
    QImage m_waiting;
    uint32_t m_number = 0;
    bool m_fresh = false;  // the waiting image holds a frame not taken yet
    bool m_callDue = false;  // the GUI thread has been called and has not taken yet
};

#endif

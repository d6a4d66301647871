// The live extended-depth-of-field engine: keeps a short queue of the
// camera's frames and, on its own worker thread, folds each into one image in
// which every part of the scene is at its sharpest.
#ifndef KELVRIX_EDFPRO_H
#define KELVRIX_EDFPRO_H

#include "imagepro/engine/framefmt.h"
#include "imagepro/engine/framepool.h"
#include "imagepro/liveedf/edftypes.h"
#include "imagepro/liveedf/lxprocess.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// result is always 0; data is the result's first byte, valid until the next
// result replaces it (copy it with readData); stride = width x bytes per
// pixel (rows are not padded); type is the image library's element type.
typedef void (*EdfResultCallback)(void* user, int result, void* data, int stride, int width, int height,
                                  int type);
typedef void (*EdfEventCallback)(void* user, eImageproEdfEvent event);

// Threading contract:
// - pushBack may be called from any one frame thread at a time. It copies
//   the frame before it returns, so the caller may reuse its buffer at once.
// - readData may be called from any thread; it copies under the result lock.
// - Both callbacks run on the worker thread with no engine lock held. They
//   must not destroy the engine (the destructor joins the worker); post them
//   to another thread instead.
// - startProcess, stopProcess and the destructor belong to the owner's
//   thread; the destructor returns after the frame in progress and discards
//   the queued ones.
// - The worker waits on a condition variable while the queue is empty:
//   pushBack and a stop wake it at once.
// - sceneChanged and processBuffer run on the calling thread, which must not
//   use them concurrently; processBuffer only while the worker is not running.
// No exception leaves the worker: errors end it with event 1, or 2 when
// memory ran out.
class CEdfPro {
public:
    static constexpr size_t kQueueLimit = 3;

    CEdfPro(eImageproEdfMethod method, EdfResultCallback resultCallback, EdfEventCallback eventCallback,
            void* user, eImageproFormat format);
    ~CEdfPro();
    CEdfPro(const CEdfPro&) = delete;
    CEdfPro& operator=(const CEdfPro&) = delete;

    // Starts the worker; false when it is already started or could not be.
    bool startProcess();
    void stopProcess();

    // Queues a copy of one frame (stride 0: rows padded to 4 bytes); ignored
    // unless running. With 3 frames queued the oldest is dropped. bits is not
    // used: the engine's format gives the layout.
    void pushBack(void* data, int width, int height, int bits, int stride);
    // Copies the first rowBytes bytes of every row of the current result
    // (at most the result's own row length) into dest, rows rowBytes apart.
    // Writes nothing before the first result.
    void readData(void* dest, int rowBytes);

    // True when frame differs from the stored scene reference in more than a
    // little of the picture, or has another size; it then becomes the reference.
    bool sceneChanged(const cv::Mat& frame);
    // Handles one frame on the calling thread; errors reach the caller.
    void processBuffer(cv::Mat& frame);

    // Frames dropped from a full queue or that could not be copied.
    long long droppedFrames() const { return m_dropped; }
    // Frames whose size differs from the run's first frame; they are skipped.
    long long rejectedFrames() const { return m_rejected; }

private:
    static void sthreadProcess(void* engine);
    void threadProcess();
    void doEdfCallBack(cv::Mat& frame);
    void doEventCallBack(eImageproEdfEvent event);

    const eImageproFormat m_format;
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;  // a frame queued or the run stopped
    std::mutex m_resultMutex;
    std::thread m_worker;
    std::deque<cv::Mat> m_queue;
    EdfResultCallback m_resultCallback;
    EdfEventCallback m_eventCallback;
    void* m_user;
    std::atomic<bool> m_running{false};
    cv::Mat m_result;  // written by the worker under m_resultMutex
    cv::Mat m_spare;   // worker only: a picture buffer no result uses any more
    cv::Mat m_sceneRef;
    CLxProcess m_step;
    CFramePool m_frames{kQueueLimit + 1};  // copies of pushed frames, reused once fused
    std::atomic<long long> m_dropped{0};
    std::atomic<long long> m_rejected{0};
};

#endif

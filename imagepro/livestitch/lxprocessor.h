// The live-stitching engine: frames are queued, a worker thread picks the
// sharpest recent one, registers it against a reference frame, reports where
// it lies and how good the match was, and hands well placed frames to the
// canvas, which blends them on a thread of its own.
//
// Threading contract:
// - Construct, startProcess, stopProcess and destroy from one controlling
//   thread. The constructor makes nothing large and starts no thread.
//   startProcess starts the worker, which first makes the canvas (many
//   frames large: the controlling thread, a window's, goes on meanwhile) and
//   starts the canvas's blending thread, then reports event 6 and takes
//   frames. Until then m_blend has no canvas to read, and of the frames
//   pushed only the newest waits.
// - pushBack may be called from any one frame thread at any time; it copies the
//   frame before it returns, so the caller may reuse its buffer at once. Frames
//   are ignored before startProcess, after stopProcess and after a failure.
// - The repair and restart operations (setMRepairMode, setRefPos, doMRepair,
//   setRestartMode, doRestart) may be called from one controlling thread at
//   any time; their events (9, 10, 13, 14, 22, 23, 25) arrive on that thread.
//   A reference set by setRefPos takes effect with the worker's next frame.
// - The stitch callback runs on the worker after every processed frame; the
//   event callback runs on the worker (events 1 to 8, 10, 24; 2 or 1 when the
//   canvas cannot be made, after which the engine stays inert), on the
//   blending thread (1 and 2 for a failed blend), or on the controlling thread
//   inside startProcess (1: no thread). Both get the user pointer and are
//   called with no engine lock held. Receivers read pixels only through
//   m_blend.getData (any thread), never through the canvas pointer.
// - stopProcess joins the worker and returns once every frame already queued
//   for blending is on the canvas; then getCropParams and getData give the
//   final mosaic. The destructor joins both threads, dropping what is queued.
//   Either, while the canvas is being made, ends that within a band of rows:
//   nothing is kept and no callback follows.
// - No exception leaves the engine's threads: a failure ends the worker with
//   event 2 (out of memory) or 1.
#ifndef KELVRIX_LIVESTITCH_LXPROCESSOR_H
#define KELVRIX_LIVESTITCH_LXPROCESSOR_H

#include "imagepro/engine/framefmt.h"
#include "imagepro/engine/framepool.h"
#include "imagepro/livestitch/framequeue.h"
#include "imagepro/livestitch/lxblend.h"
#include "imagepro/livestitch/lxregister.h"
#include "imagepro/livestitch/stitchtypes.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class CLxProcessor
{
public:
    // Frames of frameW x frameH on a canvas of canvasW x canvasH whose centre
    // holds the first frame's top-left corner, made once started.
    CLxProcessor(int frameW, int frameH, long long canvasW, long long canvasH, StitchCallback stitchCallback,
                 StitchEventCallback eventCallback, void* user, eImageproFormat format);
    virtual ~CLxProcessor();
    CLxProcessor(const CLxProcessor&) = delete;
    CLxProcessor& operator=(const CLxProcessor&) = delete;

    void startProcess();
    // buffer: height rows in the engine's format; stride 0 means rows padded to
    // 4 bytes; bits is not used. Frames of another size than the run's are
    // dropped and counted.
    void pushBack(void* buffer, int width, int height, int bits, int stride);
    void stopProcess();
    void getCropParams(int& x, int& y, int& w, int& h);

    // Repair: frames are reported as lost (3) at the last position until a
    // requested attempt (doMRepair) places one against the reference, which
    // setRefPos takes from the canvas. Entering sends 9, leaving 10.
    void setMRepairMode(bool on);
    void doMRepair(bool request);
    // Canvas coordinates. In repair mode the frame-sized canvas patch there
    // becomes the reference (22; 23 and false when it leaves the canvas); in
    // restart mode the position is where the next reference goes (25). False
    // in other modes.
    bool setRefPos(int x, int y);
    // Restart: every frame is first reported as placed where the camera was
    // last seen (a report only: it is not blended there); doRestart(true) makes the next frame a new reference at the
    // position set by setRefPos. Entering sends 13, leaving 14.
    void setRestartMode(bool on);
    void doRestart(bool request);
    // 1 normal, 2 tracking lost, 3 repair, 5 restart; 0 before startProcess.
    int mode() const { return m_mode; }

    // Seeds the registration's random sampling; call before startProcess.
    void setSeedSource(std::function<unsigned()> seed);
    // Frames dropped for a size other than the run's, or unreadable.
    int badFrameCount() const { return m_badFrames; }
    // For measurements: the worker's thread while it runs (its CPU clock).
    std::thread::native_handle_type workerThread() { return m_thread.native_handle(); }
    // Frames the worker has finished with, reports and events sent.
    int processedCount() const { return m_processed; }
    // Frames dropped because the worker fell behind.
    int queueDropCount() const { return m_queue.dropped(); }

private:
    // Buffers of pushed frames, reused once the worker, the reference and the
    // canvas are done with them; made before the canvas, which hands back
    // what it blended.
    static constexpr size_t kKeptFrames = 4;
    CFramePool m_frames{kKeptFrames};

public:
    CLxBlend m_blend;

private:

    static void sthreadProcess(CLxProcessor* self);
    // Worker: makes the canvas unless stopped meanwhile; reports the start, or
    // the failure that leaves the engine inert.
    bool makeCanvas();
    static void blendCallBack(void* user, eImageproStitchEvent event);
    void threadProcess();
    void processBuffer(const cv::Mat& frame);
    // The 8-bit grey image of a frame, into grey's own buffer.
    void toGrey(const cv::Mat& frame, cv::Mat& grey);
    void setReferenceFrame(const cv::Mat& frame);
    void takePendingReference();
    bool relocate(const cv::Mat& grey);
    void useCanvasReference(const cv::Mat& patch, cv::Point offset);
    // grey: the frame's grey image; it becomes the reference's by a swap.
    void renewReference(const cv::Mat& frame, cv::Mat& grey, double dx, double dy);
    // blend false: a report only; nothing is queued and the canvas does not grow.
    void doStitchCallBack(const cv::Mat& frame, int x, int y, eImageproStitchQuality quality, double sharpness,
                          bool blend = true);
    void doEventCallBack(eImageproStitchEvent event);

    int m_frameW, m_frameH;
    eImageproFormat m_format;
    CLxFrameQueue m_queue;
    std::thread m_thread;
    CLxRegister m_register;
    StitchCallback m_stitchCallback;
    StitchEventCallback m_eventCallback;
    void* m_user;
    std::atomic<int> m_mode{0};         // 1 normal, 2 tracking lost, 3 repair, 5 restart; 0 before startProcess
    std::atomic<bool> m_repairRequest{false};
    std::atomic<bool> m_restartRequest{false};
    // A reference set by the controlling thread, taken over by the worker.
    struct PendingReference
    {
        bool set = false;
        cv::Point position;  // offset from the first frame
        cv::Mat frame;       // a canvas patch (repair); empty for a restart position
    };
    std::mutex m_pendingMutex;
    PendingReference m_pending;         // guarded by m_pendingMutex
    cv::Point2d m_curPos;               // worker only, like everything below up to the atomics
    cv::Point2d m_refPos;
    cv::Mat m_refFrame;
    cv::Mat m_refGray;                  // its grey image; swapped with the next, never shared
    cv::Mat m_curGray;                  // the frame's grey image, written in place
    cv::Mat m_greyBytes;                // the overview's grey image before it is widened
    double m_refSharpness = 0.0;
    double m_curSharpness = 0.0;
    bool m_firstPushed = false;
    bool m_far = false;
    int m_unplacedRun = 0;              // frames in a row not placed
    int m_overviewBlends = -1;          // blends the overview below was made after
    cv::Mat m_overview;                 // the stitched area at 1/10 scale, grey, 32-bit float
    cv::Mat m_overviewCoverage;         // 1 where that area is wholly covered, 32-bit float
    cv::Point m_overviewCorner;         // its top-left corner as an offset
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_canvasMade{false};
    std::atomic<bool> m_sizeChanged{true};
    std::atomic<bool> m_canvasUpdated{false};
    std::atomic<int> m_badFrames{0};
    std::atomic<int> m_processed{0};
};

#endif

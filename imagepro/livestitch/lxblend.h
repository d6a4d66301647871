// The stitched picture: the canvas, its coverage mask and the blending thread
// that writes queued frames into it.
//
// Threading contract:
// - The engine's worker thread (one thread) calls start, offsetToView,
//   offsetFromView, setSharp, pushFrameToBlend, expandImg, jumpTo and
//   coveredOverview; it alone writes the coordinate fields (shift, canvas
//   size, bounding box, last positions). Once the worker has stopped,
//   offsetFromView may be called from any thread. getRoiImg and viewToOffset
//   work on any thread, under the lock.
// - The constructor makes nothing. start() makes the canvas and the mask
//   (many frames large: the slow part of starting, kept off the thread that
//   built the engine) and then starts the blending thread. Until the canvas
//   exists the readers find nothing: getData, getCoverage, getRoiImg and
//   coveredOverview fail and canvasInfo gives a null canvas.
// - The blending thread takes queued frames and blends them; it is the only
//   caller of blend and readAndWrite.
// - Any thread may call getData, canvasInfo, waitIdle and the counters; they
//   take the canvas lock. getCropParams reads the bounding box without the lock:
//   call it after the engine's worker has stopped.
// - A frame given to pushFrameToBlend is shared, not copied: the caller must not
//   write it afterwards (the engine hands over its own copy).
// - Queued positions are kept independent of the shift, so a frame queued, or
//   being blended, while the canvas grows to the left or top is written where
//   its content belongs on the grown canvas.
// - The relay is called on the blending thread with no lock held.
#ifndef KELVRIX_LIVESTITCH_LXBLEND_H
#define KELVRIX_LIVESTITCH_LXBLEND_H

#include "imagepro/engine/framefmt.h"
#include "imagepro/engine/framepool.h"
#include "imagepro/livestitch/lxoverlap.h"
#include "imagepro/livestitch/stitchtypes.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class CLxBlend
{
public:
    typedef void (*Relay)(void* user, eImageproStitchEvent event);

    // A canvas of cw x ch for frames of fw x fh, made by start(). Frames
    // blended or dropped from the queue go back to frames, when given.
    CLxBlend(eImageproFormat format, const int& fw, const int& fh, const int& cw, const int& ch,
             cv::Point origin, Relay relay, void* user, CFramePool* frames = nullptr);
    ~CLxBlend();
    CLxBlend(const CLxBlend&) = delete;
    CLxBlend& operator=(const CLxBlend&) = delete;

    // Worker thread: allocates the canvas and the mask and fills them band by
    // band, then starts the blending thread; true once it runs (at once when
    // it already does). False when carryOn, looked at between bands, went
    // false (nothing is kept, startError() stays 0), or on a failure, which
    // startError() tells.
    bool start(const std::atomic<bool>* carryOn = nullptr);
    // 0 unless start() failed; then the event that reports the failure
    // (eStitchNoMemory or eStitchError).
    eImageproStitchEvent startError() const { return m_startError; }

    // Worker thread. Turns an offset from the first frame into canvas
    // coordinates, widens the bounding box and tells whether the frame is worth
    // placing; far: more than a frame size from the last queued frame;
    // outside: the frame leaves the canvas (only ever set here).
    bool offsetToView(int& x, int& y, bool& far, bool& outside);
    void offsetFromView(int& x, int& y) const;
    void setSharp(bool sharp) { m_sharp = sharp; }
    // Queues a frame at canvas position (x, y) unless it barely moved since the
    // last queued one (and the last blend succeeded).
    bool pushFrameToBlend(const cv::Mat& frame, int& x, int& y);
    // Grows the canvas by four frame sizes towards a frame that lies outside
    // and moves (x, y) into the grown canvas. Throws on failure (cv::Exception
    // or std::exception) and then leaves the canvas as it was.
    void expandImg(int& x, int& y);
    // Worker thread, for a deliberate jump (a restart, a repair reference):
    // frames near the offset (x, y) count as near the last queued frame, and
    // a frame right there as moved.
    void jumpTo(int x, int y);

    // Any thread. A deep copy of the frame-sized canvas patch at canvas
    // position (x, y) when it lies inside the canvas; offset, when given,
    // receives that position as an offset from the first frame, both taken
    // under one lock so that a growth cannot come between them.
    bool getRoiImg(const int& x, const int& y, cv::Mat& out, cv::Point* offset = nullptr);
    // Worker thread: the stitched area reduced by scale (INTER_AREA), with its
    // coverage reduced likewise; corner receives the area's top-left corner as
    // an offset from the first frame. False while nothing is stitched.
    bool coveredOverview(int scale, cv::Mat& image, cv::Mat& coverage, cv::Point& corner);
    // Any thread: a canvas position turned into an offset against the canvas
    // as it is now.
    cv::Point viewToOffset(int x, int y);
    // True when a frame at canvas position (x, y) would not fit the canvas
    // with a pixel to spare on the right and at the bottom.
    bool isOffsetInValid(const int& x, const int& y) const;
    // Worker thread: widens the bounding box by a frame at the unshifted
    // position (x, y).
    void calTexSize(const int& x, const int& y);
    // Worker thread, as part of a growth only: grows the canvas size and shift
    // fields by dw (dh) towards a frame at canvas position (x, y) that leaves
    // the canvas; outDx (outDy) receives the growth on the left (top). The
    // images are not touched: expandImg brings them in line.
    void calExtraOffset(int& outDx, int& outDy, const int& x, const int& y, const int& dw, const int& dh);

    // Copies the canvas, or its part (x, y, rw, rh) when rw is not 0, resized
    // into dst: h rows of w pixels, rows padded to 4 bytes, 3 bytes per pixel
    // (4 for formats other than 0). False during a growth, for a null or empty
    // target and for a source rectangle that is empty or leaves the canvas.
    bool getData(void* dst, int w, int h, int x = 0, int y = 0, int rw = 0, int rh = 0);
    // The coverage of the same part, resized the same way into dst: h rows of
    // w bytes, rows padded to 4 bytes, 0 where no frame was blended and 255
    // where one was. False in the same cases as getData.
    bool getCoverage(void* dst, int w, int h, int x = 0, int y = 0, int rw = 0, int rh = 0);
    // The bounding box of all reported frames, clipped to the canvas; an empty
    // box (w = h = 0) while nothing has been blended.
    void getCropParams(int& x, int& y, int& w, int& h) const;
    // First byte, row step and size of the canvas, for reports; the pixels are
    // read through getData only.
    void canvasInfo(void*& data, int& step, int& w, int& h);
    // Blocks until every queued frame has been blended.
    void waitIdle();
    // Ends and joins the blending thread, dropping what is queued; the
    // destructor does it too.
    void stop();

    int blendedCount() const { return m_blended; }
    // For measurements: the blending thread while it runs (its CPU clock).
    std::thread::native_handle_type blendThread() { return m_thread.native_handle(); }
    int failedBlendCount() const { return m_failedBlends; }

private:
    struct BlendFrame
    {
        cv::Mat image;
        int x, y;  // canvas position minus the shift at the time of queueing
    };

    static void sthreadProcess(CLxBlend* self);
    void threadProcess();
    bool isValidFrame(const int& x, const int& y);
    // The background pattern on the rows firstRow up to endRow (all rows
    // when endRow is -1).
    void fillPattern(cv::Mat& img, int firstRow = 0, int endRow = -1) const;
    bool fitsCanvas(int x, int y, const cv::Mat& canvas) const;
    // Blends a frame at a shift-free position (canvas position minus shift).
    bool blend(const cv::Mat& frame, int& x, int& y);
    // Reads or writes the frame-sized region at a shift-free position.
    bool readAndWrite(cv::Mat& img, cv::Mat& mask, const int& x, const int& y, bool read);
    // getData and getCoverage: the part of plane (the canvas or the mask)
    // resized into target with the interpolation the caller picks for the scale.
    bool readResized(const cv::Mat& plane, cv::Mat& target, int x, int y, int rw, int rh, bool nearest);
    void reportFailure(const std::exception& e);
    // Hands a frame the canvas is done with back to the frame pool.
    void recycle(cv::Mat& frame);

    eImageproFormat m_format;
    int m_frameW, m_frameH;
    int m_originX, m_originY;
    int m_travelX = 0, m_travelY = 0;
    int m_halfW, m_halfH;
    int m_lastX, m_lastY;
    int m_lastDx = -1, m_lastDy = -1;
    int m_shiftX = 0, m_shiftY = 0;
    int m_cropRight, m_cropLeft, m_cropBottom, m_cropTop;
    int m_canvasW, m_canvasH;
    cv::Mat m_canvas;
    cv::Mat m_mask;
    std::mutex m_mutex;
    std::condition_variable m_changed;  // queue, busy or running changed
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    int m_lastPushX = -1, m_lastPushY = -1;
    Relay m_relay;
    void* m_user;
    int m_maxLevels;
    CLxOverlap m_overlap;
    std::deque<BlendFrame> m_queue;    // guarded by m_mutex
    cv::Point m_lockedShift;           // the shift of the canvas image, guarded by m_mutex
    bool m_busy = false;               // a frame is being blended, guarded by m_mutex
    std::atomic<bool> m_blendFailed{false};
    std::atomic<bool> m_sharp{true};
    std::atomic<bool> m_expanding{false};
    std::atomic<int> m_blended{0};
    std::atomic<int> m_failedBlends{0};
    std::atomic<eImageproStitchEvent> m_startError{eStitchBlendDone};
    CFramePool* m_frames;
    // The blending thread's canvas part, its coverage and the composed result,
    // kept so that blends of one size allocate nothing.
    cv::Mat m_old, m_oldMask, m_out;
};

#endif

#include "imagepro/livestitch/lxprocessor.h"

#include "imagepro/livestitch/focusvalue.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {

const std::chrono::milliseconds kIdleWait(20);
// Frames in a row that registration matched without placing, or failed, after
// which the engine looks for the camera on the canvas.
const int kStuckFrames = 8;
// Reduction of the canvas overview, its least correlation for a relocation,
// and how far the best peak must stand above any other.
const int kOverviewScale = 10;
const double kRelocateScore = 0.8;
const double kRelocateMargin = 0.1;

int roundPos(double v)
{
    return static_cast<int>(std::round(v));
}

}  // namespace

CLxProcessor::CLxProcessor(int frameW, int frameH, long long canvasW, long long canvasH,
                           StitchCallback stitchCallback, StitchEventCallback eventCallback, void* user,
                           eImageproFormat format)
    : m_blend(format, frameW, frameH, static_cast<int>(canvasW), static_cast<int>(canvasH),
              cv::Point(static_cast<int>(canvasW / 2), static_cast<int>(canvasH / 2)), &CLxProcessor::blendCallBack,
              this, &m_frames),
      m_frameW(frameW),
      m_frameH(frameH),
      m_format(format),
      m_queue(&m_frames),
      m_register(frameW, frameH),
      m_stitchCallback(stitchCallback),
      m_eventCallback(eventCallback),
      m_user(user)
{
}

CLxProcessor::~CLxProcessor()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    m_blend.stop();  // its relay reaches into this engine
}

void CLxProcessor::startProcess()
{
    if (m_running)
        return;
    if (m_thread.joinable())
        m_thread.join();  // a worker that ended on a failure
    // Without a canvas the engine stays inert: startProcess and pushBack do nothing.
    if (m_blend.startError() != eStitchBlendDone)
        return;
    m_running = true;
    m_mode = 1;
    try {
        m_thread = std::thread(&CLxProcessor::sthreadProcess, this);
    } catch (const std::system_error&) {
        m_running = false;
        doEventCallBack(eStitchError);
    }
}

void CLxProcessor::pushBack(void* buffer, int width, int height, int bits, int stride)
{
    if (!m_running)
        return;
    if (!buffer || width != m_frameW || height != m_frameH) {
        ++m_badFrames;
        return;
    }
    cv::Mat frame;
    try {
        // The caller may reuse its buffer at once.
        frame = m_frames.copyIn(m_format, buffer, width, height, stride, true);
    } catch (const std::exception&) {
        ++m_badFrames;
        return;
    }
    // Until the canvas is made the worker takes no frame: only the newest
    // waits, so that the caller does not fill the queue with fresh buffers.
    m_queue.push(frame, m_canvasMade ? CLxFrameQueue::kCapacity : 1);
}

void CLxProcessor::stopProcess()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    m_blend.waitIdle();
}

void CLxProcessor::getCropParams(int& x, int& y, int& w, int& h)
{
    m_blend.getCropParams(x, y, w, h);
}

void CLxProcessor::setSeedSource(std::function<unsigned()> seed)
{
    m_register.setSeedSource(std::move(seed));
}

void CLxProcessor::doEventCallBack(eImageproStitchEvent event)
{
    if (m_eventCallback)
        m_eventCallback(m_user, event);
}

void CLxProcessor::blendCallBack(void* user, eImageproStitchEvent event)
{
    auto* self = static_cast<CLxProcessor*>(user);
    self->m_canvasUpdated = true;
    if (event == eStitchGrowing)
        self->m_sizeChanged = true;
    if (event >= eStitchError && event <= eStitchGrown)
        self->doEventCallBack(event);
}

void CLxProcessor::sthreadProcess(CLxProcessor* self)
{
    self->threadProcess();
}

bool CLxProcessor::makeCanvas()
{
    if (m_blend.start(&m_running)) {
        m_canvasMade = true;
        doEventCallBack(eStitchStarted);
        return true;
    }
    // A failure leaves the engine inert; a stop meanwhile has nothing to tell.
    if (m_running.exchange(false))
        doEventCallBack(m_blend.startError());
    return false;
}

void CLxProcessor::threadProcess()
{
    if (!makeCanvas())
        return;
    while (m_running) {
        try {
            double sharpness = 0.0;
            cv::Mat frame = m_queue.takeSharpest(sharpness);
            if (frame.empty()) {
                m_queue.waitForFrame(kIdleWait);
                continue;
            }
            m_curSharpness = sharpness;
            processBuffer(frame);
            m_frames.recycle(frame);
            ++m_processed;
        } catch (const std::exception& e) {
            m_running = false;
            doEventCallBack(isOutOfMemory(e) ? eStitchNoMemory : eStitchError);
            return;
        }
    }
}

void CLxProcessor::setMRepairMode(bool on)
{
    if (on) {
        m_repairRequest = false;
        m_mode = 3;
        doEventCallBack(eStitchRepairOn);
        return;
    }
    int repairing = 3;
    if (m_mode.compare_exchange_strong(repairing, 1))
        doEventCallBack(eStitchRepairOff);
}

void CLxProcessor::doMRepair(bool request)
{
    if (m_mode == 3)
        m_repairRequest = request;
}

bool CLxProcessor::setRefPos(int x, int y)
{
    PendingReference next;
    eImageproStitchEvent event;
    if (m_mode == 5) {
        next.position = m_blend.viewToOffset(x, y);
        event = eStitchRestartRefSet;
    } else if (m_mode == 3) {
        if (!m_blend.getRoiImg(x, y, next.frame, &next.position)) {
            doEventCallBack(eStitchRepairRefOutside);
            return false;
        }
        event = eStitchRepairRefTaken;
    } else {
        return false;
    }
    next.set = true;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pending = next;
    }
    doEventCallBack(event);
    return true;
}

void CLxProcessor::setRestartMode(bool on)
{
    if (on) {
        m_mode = 5;
        doEventCallBack(eStitchRestartOn);
        return;
    }
    int restarting = 5;
    if (m_mode.compare_exchange_strong(restarting, 1))
        doEventCallBack(eStitchRestartOff);
}

void CLxProcessor::doRestart(bool request)
{
    int restarting = 5;
    if (!m_mode.compare_exchange_strong(restarting, 1))
        return;
    m_restartRequest = request;
    doEventCallBack(eStitchRestartOff);
}

void CLxProcessor::takePendingReference()
{
    PendingReference next;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        if (!m_pending.set)
            return;
        next = m_pending;
        m_pending = PendingReference();
    }
    m_refPos = cv::Point2d(next.position);
    // A repair registers against the canvas patch itself, grey image included,
    // so that the next frames are placed relative to what the canvas shows there.
    if (!next.frame.empty())
        useCanvasReference(next.frame, next.position);
}

void CLxProcessor::toGrey(const cv::Mat& frame, cv::Mat& grey)
{
    if (frame.channels() > 1)
        cv::cvtColor(frame, grey, cv::COLOR_RGB2GRAY);
    else
        frame.copyTo(grey);
}

void CLxProcessor::setReferenceFrame(const cv::Mat& frame)
{
    if (m_refFrame.data != frame.data)
        m_frames.recycle(m_refFrame);
    m_refFrame = frame;
}

void CLxProcessor::useCanvasReference(const cv::Mat& patch, cv::Point offset)
{
    setReferenceFrame(patch);
    toGrey(patch, m_refGray);
    m_refPos = m_curPos = cv::Point2d(offset);
    m_blend.jumpTo(offset.x, offset.y);
    m_far = false;
    m_unplacedRun = 0;
}

bool CLxProcessor::relocate(const cv::Mat& grey)
{
    // The overview changes only when a blend finished.
    if (m_overviewBlends != m_blend.blendedCount()) {
        m_overviewBlends = m_blend.blendedCount();
        cv::Mat colour, coverage;
        if (!m_blend.coveredOverview(kOverviewScale, colour, coverage, m_overviewCorner)) {
            m_overview.release();
            return false;
        }
        toGrey(colour, m_greyBytes);
        m_greyBytes.convertTo(m_overview, CV_32F);
        cv::Mat whole = coverage == 255;
        whole.convertTo(m_overviewCoverage, CV_32F, 1.0 / 255.0);
    }
    if (m_overview.empty())
        return false;
    cv::Mat greyF, small;
    grey.convertTo(greyF, CV_32F);  // reduced as the overview was, in floating point
    cv::resize(greyF, small, cv::Size(grey.cols / kOverviewScale, grey.rows / kOverviewScale), 0, 0, cv::INTER_AREA);
    if (small.cols < 2 || small.rows < 2 || m_overview.cols < small.cols || m_overview.rows < small.rows)
        return false;

    cv::Mat score, covered;
    cv::matchTemplate(m_overview, small, score, cv::TM_CCOEFF_NORMED);
    // Only windows that lie wholly on stitched content count.
    cv::boxFilter(m_overviewCoverage, covered, CV_32F, small.size(), cv::Point(0, 0), true, cv::BORDER_CONSTANT);
    score.setTo(-1.0f, covered(cv::Rect(0, 0, score.cols, score.rows)) < 0.999f);
    score.setTo(-1.0f, score != score);  // flat windows correlate to nothing
    double best = 0.0;
    cv::Point peak;
    cv::minMaxLoc(score, nullptr, &best, nullptr, &peak);
    if (best < kRelocateScore)
        return false;
    // Unique: no other place of the canvas, beyond half a frame, matches about as well.
    const cv::Rect near(peak.x - small.cols / 2, peak.y - small.rows / 2, small.cols + 1, small.rows + 1);
    score(near & cv::Rect(0, 0, score.cols, score.rows)).setTo(-1.0f);
    double second = 0.0;
    cv::minMaxLoc(score, nullptr, &second);
    if (best - second < kRelocateMargin)
        return false;

    const cv::Point offset = m_overviewCorner + kOverviewScale * peak;
    const cv::Point canvas = offset - m_blend.viewToOffset(0, 0);
    cv::Mat patch;
    if (!m_blend.getRoiImg(canvas.x, canvas.y, patch))
        return false;
    useCanvasReference(patch, offset);
    return true;
}

void CLxProcessor::processBuffer(const cv::Mat& frame)
{
    if (frame.empty())
        return;
    takePendingReference();
    toGrey(frame, m_curGray);
    const cv::Mat& grey = m_curGray;

    if (m_refFrame.empty() || m_restartRequest) {
        const bool restart = !m_refFrame.empty();
        setReferenceFrame(frame);
        std::swap(m_refGray, m_curGray);
        const int pw = m_register.patchW(), ph = m_register.patchH();
        m_refSharpness = calFV(frame(cv::Rect((frame.cols - pw) / 2, (frame.rows - ph) / 2, pw, ph)));
        const int x = roundPos(m_refPos.x + 0.05), y = roundPos(m_refPos.y + 0.05);
        if (restart) {
            // A new start where the caller said: not a jump away from the mosaic.
            m_curPos = m_refPos;
            m_blend.jumpTo(x, y);
        }
        doStitchCallBack(frame, x, y, eStitchPlaced, m_refSharpness);
        m_restartRequest = false;
        return;
    }

    const int modeBefore = m_mode;
    // The camera may have moved since it was last seen: these reports show
    // where it was, and write nothing there.
    if (modeBefore == 5)
        doStitchCallBack(frame, roundPos(m_curPos.x), roundPos(m_curPos.y), eStitchPlaced, m_curSharpness, false);
    else if (modeBefore == 3 && !m_repairRequest)
        doStitchCallBack(frame, roundPos(m_curPos.x), roundPos(m_curPos.y), eStitchLost, m_curSharpness, false);

    double dx = 0.0, dy = 0.0;
    eImageproStitchQuality quality = m_register.doRegister(grey, m_refGray, m_curSharpness, dx, dy);
    m_unplacedRun = quality == eStitchPlaced ? 0 : m_unplacedRun + 1;
    // Lost, or matched but never placed for a while (the reference patch may
    // sit where the true match cannot be found): when the camera is over
    // stitched ground, the canvas there becomes the reference.
    const bool stuck = m_unplacedRun > kStuckFrames || modeBefore == 2;
    if (quality != eStitchPlaced && stuck && m_mode != 3 && relocate(grey))
        quality = m_register.doRegister(grey, m_refGray, m_curSharpness, dx, dy);
    if (quality == eStitchPlaced || quality == eStitchMatched) {
        m_curPos = m_refPos + cv::Point2d(dx, dy);
    } else if (quality == eStitchLost) {
        // Lost in normal or restart mode; repair mode stays.
        int mode = m_mode;
        if ((mode == 1 || mode == 5) && m_mode.compare_exchange_strong(mode, 2))
            doEventCallBack(eStitchTrackLost);
    }

    if (m_far) {
        // Too far from the last blended frame to trust: report, never place.
        doStitchCallBack(frame, roundPos(m_curPos.x), roundPos(m_curPos.y), eStitchLost, m_curSharpness);
        quality = eStitchLost;
    } else {
        doStitchCallBack(frame, roundPos(m_curPos.x), roundPos(m_curPos.y), quality, m_curSharpness);
        if (quality == eStitchPlaced)
            renewReference(frame, m_curGray, dx, dy);
    }

    int lost = 2;
    if (quality == eStitchPlaced && modeBefore == 2 && m_mode.compare_exchange_strong(lost, 1))
        doEventCallBack(eStitchTrackRegained);

    if (m_mode == 3 && m_repairRequest.exchange(false)) {
        int repairing = 3;
        if (quality != eStitchPlaced)
            doEventCallBack(eStitchRepairFailed);
        else if (m_mode.compare_exchange_strong(repairing, 1))
            doEventCallBack(eStitchRepairOff);
    }
}

void CLxProcessor::renewReference(const cv::Mat& frame, cv::Mat& grey, double dx, double dy)
{
    // A frame that has moved far enough, and is at least as sharp where it
    // overlaps the reference, becomes the new reference.
    const int cols = frame.cols, rows = frame.rows;
    const int ix = static_cast<int>(dx), iy = static_cast<int>(dy);
    // Renew before the overlap gets too small for the registration patch and
    // its search margin (for 640 x 480 frames that comes before 0.3 rows).
    const double reach = 2.0 * (CLxRegister::kMargin + CLxRegister::kScale);
    const double limitX = std::min(0.3 * cols, cols - m_register.patchW() - reach);
    const double limitY = std::min(0.3 * rows, rows - m_register.patchH() - reach);
    if (std::abs(ix) <= limitX && std::abs(iy) <= limitY)
        return;
    if (std::abs(ix) >= cols || std::abs(iy) >= rows)
        return;
    const int w = cols - std::abs(ix), h = rows - std::abs(iy);
    const cv::Rect refPart(std::max(ix, 0), std::max(iy, 0), w, h);
    const cv::Rect curPart(ix > 0 ? 0 : -ix, iy > 0 ? 0 : -iy, w, h);
    cv::Mat refQuarter, curQuarter;
    cv::resize(m_refFrame(refPart), refQuarter, cv::Size(w / 4, h / 4), 0, 0, cv::INTER_LINEAR);
    cv::resize(frame(curPart), curQuarter, cv::Size(w / 4, h / 4), 0, 0, cv::INTER_LINEAR);
    if (calFV(curQuarter) > 0.75 * calFV(refQuarter) && m_curSharpness > 0.1) {
        setReferenceFrame(frame);
        std::swap(m_refGray, grey);  // the next frame's grey image goes into the old reference's buffer
        m_refPos = m_curPos;
    }
}

void CLxProcessor::doStitchCallBack(const cv::Mat& frame, int x, int y, eImageproStitchQuality quality,
                                    double sharpness, bool blend)
{
    if (frame.empty())
        return;
    bool outside = false;
    const bool valid = m_blend.offsetToView(x, y, m_far, outside);

    bool sharp = true;
    if (quality == eStitchPlaced && valid && blend) {
        // Blend only frames at least about as sharp as the reference where they overlap it.
        int px = x, py = y;
        m_blend.offsetFromView(px, py);
        px = static_cast<int>(px - m_refPos.x);
        py = static_cast<int>(py - m_refPos.y);
        const int w = std::min(m_register.patchW(), frame.cols - std::abs(px));
        const int h = std::min(m_register.patchH(), frame.rows - std::abs(py));
        if (w > 0 && h > 0) {
            const double fr = calFV(m_refFrame(cv::Rect(std::max(px, 0), std::max(py, 0), w, h)));
            const double fc = calFV(frame(cv::Rect(px > 0 ? 0 : -px, py > 0 ? 0 : -py, w, h)));
            const bool wide = std::abs(px) > 0.8 * frame.cols || std::abs(py) > 0.8 * frame.rows;
            sharp = fc > 0.95 * fr || (wide && fc > 0.9 * fr);
        }
        m_blend.setSharp(sharp);
    }

    if (!m_firstPushed) {
        m_firstPushed = true;
        m_blend.pushFrameToBlend(frame, x, y);
        m_register.resetGoodCount();
        setReferenceFrame(frame);
        m_refPos = m_curPos;
    } else if (!m_far && blend) {
        if (outside) {
            doEventCallBack(eStitchGrowing);
            m_sizeChanged = true;
            try {
                m_blend.expandImg(x, y);
                doEventCallBack(eStitchGrown);
            } catch (const std::exception& e) {
                doEventCallBack(isOutOfMemory(e) ? eStitchNoMemory : eStitchGrowFailed);
            }
        }
        if (quality == eStitchPlaced && valid && sharp)
            m_blend.pushFrameToBlend(frame, x, y);
    }

    void* canvas = nullptr;
    int step = 0, canvasW = 0, canvasH = 0;
    m_blend.canvasInfo(canvas, step, canvasW, canvasH);
    const bool updated = m_canvasUpdated.exchange(false);
    const bool resized = m_sizeChanged.exchange(false);
    m_stitchCallback(m_user, canvas, step, canvasW, canvasH, frame.cols, frame.rows, frame.type(), x, y, quality,
                     static_cast<float>(sharpness), updated, resized);
}

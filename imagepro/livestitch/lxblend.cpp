/*
 * Keeps a growing mosaic canvas and a coverage mask, and blends frames into them on a worker
 * thread. The caller maps each offset through offsetToView, which also grows the crop box and
 * decides whether the frame counts as new, then queues the frame with pushFrameToBlend.
 * threadProcess pops frames; blend reads the canvas patch under each one, lets m_overlap merge it,
 * and writes it back marked covered. Positions carry two shifts: m_shiftX/Y, changed by
 * calExtraOffset without the lock, and m_lockedShift, changed under m_mutex and used by the
 * readers.
 */
#include "imagepro/livestitch/lxblend.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rows of the canvas made at a time: a stop meanwhile waits for one band at most.
const int kFillBand = 64;

int maxLevelsFor(int fw, int fh)
{
    // Example: a 640 × 480 frame gives log2(480) − 4 ≈ 4.9, truncated to 4 levels; sides up to 31
    // give 0 or fewer.
    const int side = std::max(std::min(fw, fh), 1);
    return std::min(7, static_cast<int>(std::log2(static_cast<double>(side)) - 4.0));
}

}  // namespace

// Offsets are relative to origin. The crop box starts as the frame's rectangle at origin, and
// m_lastX/Y start there, so the first motion is measured from origin.
CLxBlend::CLxBlend(eImageproFormat format, const int& fw, const int& fh, const int& cw, const int& ch,
                   cv::Point origin, Relay relay, void* user, CFramePool* frames)
    : m_format(format),
      m_frameW(fw),
      m_frameH(fh),
      m_originX(origin.x),
      m_originY(origin.y),
      m_halfW(fw / 2),
      m_halfH(fh / 2),
      m_lastX(origin.x),
      m_lastY(origin.y),
      m_cropRight(origin.x + fw),
      m_cropLeft(origin.x),
      m_cropBottom(origin.y + fh),
      m_cropTop(origin.y),
      m_canvasW(cw),
      m_canvasH(ch),
      m_relay(relay),
      m_user(user),
      m_maxLevels(maxLevelsFor(fw, fh)),
      m_overlap(m_maxLevels),
      m_frames(frames)
{
}

bool CLxBlend::start(const std::atomic<bool>* carryOn)
{
    // A second start while running keeps the existing thread and canvas.
    if (m_running)
        return true;
    // The pictures exist before the thread does, so a failed allocation leaves
    // nothing running. Allocating takes no time; writing every page does.
    try {
        cv::Mat mask(m_canvasH, m_canvasW, CV_8U);
        cv::Mat canvas(m_canvasH, m_canvasW, m_format == eFmtRgb24 ? CV_8UC3 : CV_8UC4);
        for (int top = 0; top < m_canvasH; top += kFillBand) {
            // Checked once per band: a stop request returns false, keeps nothing and leaves
            // m_startError untouched.
            if (carryOn && !*carryOn)
                return false;
            const int end = std::min(top + kFillBand, m_canvasH);
            mask.rowRange(top, end).setTo(0);
            fillPattern(canvas, top, end);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_canvas = canvas;
            m_mask = mask;
        }
        // Set before the thread exists; otherwise its wait predicate would see !m_running and the
        // thread would return at once.
        m_running = true;
        m_thread = std::thread(&CLxBlend::sthreadProcess, this);
    } catch (const std::exception& e) {
        m_running = false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_canvas.release();
        m_mask.release();
        m_startError = isOutOfMemory(e) ? eStitchNoMemory : eStitchError;
        return false;
    }
    return true;
}

CLxBlend::~CLxBlend()
{
    stop();
}

void CLxBlend::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Changed under the lock, so the worker cannot test its predicate and then miss this
        // notification.
        m_running = false;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CLxBlend::offsetToView(int& x, int& y, bool& far, bool& outside)
{
    x += m_originX;
    y += m_originY;
    calTexSize(x, y);
    const bool valid = isValidFrame(x, y);
    if (m_lastPushX == -1 && m_lastPushY == -1) {
        // The first frame counts as moved.
        m_lastPushX = x + m_frameW / 10 + 1;
        m_lastPushY = y + m_frameH / 10 + 1;
    }
    x += m_shiftX;
    y += m_shiftY;
    const double stepsX = std::abs(m_lastPushX - x) / static_cast<double>(m_frameW);
    const double stepsY = std::abs(m_lastPushY - y) / static_cast<double>(m_frameH);
    // Far means more than one frame size from the last push on either axis: 700 pixels with a
    // 640-wide frame is 1.09.
    far = static_cast<float>(stepsX) > 1.0f || static_cast<float>(stepsY) > 1.0f;
    if (x < 0 || x + m_frameW > m_canvasW || y < 0 || y + m_frameH > m_canvasH)
        outside = true;
    return valid;
}

void CLxBlend::calTexSize(const int& x, const int& y)
{
    m_cropLeft = std::min(m_cropLeft, x);
    m_cropRight = std::max(m_cropRight, x + m_frameW);
    m_cropTop = std::min(m_cropTop, y);
    m_cropBottom = std::max(m_cropBottom, y + m_frameH);
}

bool CLxBlend::isOffsetInValid(const int& x, const int& y) const
{
    return x < 0 || y < 0 || x + m_frameW >= m_canvasW || y + m_frameH >= m_canvasH;
}

void CLxBlend::jumpTo(int x, int y)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The same offset-plus-a-tenth as for the first frame, so a frame at exactly this position is
    // accepted next.
    m_lastPushX = x + m_originX + m_shiftX + m_frameW / 10 + 1;
    m_lastPushY = y + m_originY + m_shiftY + m_frameH / 10 + 1;
}

// x and y are canvas positions, shift included. A patch reaching the last row or column is
// refused, and a 4-channel canvas comes back as 3-channel BGR.
bool CLxBlend::getRoiImg(const int& x, const int& y, cv::Mat& out, cv::Point* offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The canvas image and its shift as they are under the lock, not the
    // worker's fields, which a growth may be changing.
    if (m_canvas.empty() || x < 0 || y < 0 || x + m_frameW >= m_canvas.cols || y + m_frameH >= m_canvas.rows)
        return false;
    cv::Mat patch;
    if (m_format == eFmtRgb24)
        patch = m_canvas(cv::Rect(x, y, m_frameW, m_frameH)).clone();
    else
        cv::cvtColor(m_canvas(cv::Rect(x, y, m_frameW, m_frameH)), patch, cv::COLOR_BGRA2BGR);
    out = patch;
    // Removing the locked shift and the origin turns the position back into the caller's frame
    // offset.
    if (offset)
        *offset = cv::Point(x - m_lockedShift.x - m_originX, y - m_lockedShift.y - m_originY);
    return true;
}

bool CLxBlend::coveredOverview(int scale, cv::Mat& image, cv::Mat& coverage, cv::Point& corner)
{
    // The bounding box is unshifted; the canvas image under the lock carries
    // its own shift.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_canvas.empty() || m_blended == 0)
        return false;
    const cv::Rect box = cv::Rect(m_cropLeft + m_lockedShift.x, m_cropTop + m_lockedShift.y, m_cropRight - m_cropLeft,
                                  m_cropBottom - m_cropTop) &
                         cv::Rect(0, 0, m_canvas.cols, m_canvas.rows);
    if (box.width < scale || box.height < scale)
        return false;
    // Integer division: a 1000 × 700 box at scale 4 gives 250 × 175, dropping any remainder.
    const cv::Size small(box.width / scale, box.height / scale);
    if (m_format == eFmtRgb24) {
        cv::resize(m_canvas(box), image, small, 0, 0, cv::INTER_AREA);
    } else {
        cv::Mat rgb;
        cv::cvtColor(m_canvas(box), rgb, cv::COLOR_BGRA2BGR);
        cv::resize(rgb, image, small, 0, 0, cv::INTER_AREA);
    }
    cv::resize(m_mask(box), coverage, small, 0, 0, cv::INTER_AREA);
    corner = cv::Point(box.x - m_lockedShift.x - m_originX, box.y - m_lockedShift.y - m_originY);
    return true;
}

cv::Point CLxBlend::viewToOffset(int x, int y)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return cv::Point(x - m_lockedShift.x - m_originX, y - m_lockedShift.y - m_originY);
}

void CLxBlend::offsetFromView(int& x, int& y) const
{
    // Uses m_shiftX/Y, the fields offsetToView adds, so it undoes that mapping; viewToOffset uses
    // the locked shift instead.
    x -= m_shiftX + m_originX;
    y -= m_shiftY + m_originY;
}

bool CLxBlend::isValidFrame(const int& x, const int& y)
{
    // Travel adds up the absolute step on each axis, and half a frame on either axis makes the
    // frame valid and resets that axis. With a 640-wide frame and steps of 100, the total goes
    // 100, 200, 300, then 400 passes 320.
    const int dx = x - m_lastX, dy = y - m_lastY;
    m_lastX = x;
    m_lastY = y;
    m_travelX += std::abs(dx);
    m_travelY += std::abs(dy);
    bool valid;
    if (m_travelX >= m_halfW) {
        m_travelX = 0;
        if (m_travelY >= m_halfH)
            m_travelY = 0;
        valid = true;
    } else if (m_travelY >= m_halfH) {
        m_travelY = 0;
        valid = true;
    } else if (dx == 0 && dy == 0 && (m_lastDx != 0 || m_lastDy != 0)) {
        valid = true;  // the frame has just stopped moving
    } else {
        // Otherwise a still or slow frame counts only after a failed blend or while m_sharp is
        // false.
        valid = m_blendFailed || !m_sharp;
    }
    m_lastDx = dx;
    m_lastDy = dy;
    return valid;
}

bool CLxBlend::pushFrameToBlend(const cv::Mat& frame, int& x, int& y)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Full at 11: the oldest frame is dropped before the new one is considered, even when the
        // new one is then refused.
        if (m_queue.size() >= 11) {
            recycle(m_queue.front().image);
            m_queue.pop_front();
        }
        // A position within a tenth of a frame of the last push on both axes counts as no
        // movement, unless the last blend failed.
        if (!m_blendFailed && std::abs(x - m_lastPushX) <= m_frameW / 10 &&
            std::abs(y - m_lastPushY) <= m_frameH / 10)
            return false;
        m_blendFailed = false;
        // Stored without m_shiftX/Y; readAndWrite adds m_lockedShift, so a queued position stays
        // right if the canvas grows before the frame is blended.
        m_queue.push_back({frame, x - m_shiftX, y - m_shiftY});
        m_lastPushX = x;
        m_lastPushY = y;
    }
    m_changed.notify_all();
    return true;
}

void CLxBlend::calExtraOffset(int& outDx, int& outDy, const int& x, const int& y, const int& dw, const int& dh)
{
    outDx = outDy = 0;
    // A frame sticking out on the left widens the canvas by dw and moves every existing position
    // right by dw, reported in outDx; a frame sticking out on the right only widens it.
    if (x < 0) {
        m_canvasW += dw;
        m_shiftX += dw;
        outDx = dw;
    } else if (x + m_frameW > m_canvasW) {
        m_canvasW += dw;
    }
    if (y < 0) {
        m_canvasH += dh;
        m_shiftY += dh;
        outDy = dh;
    } else if (y + m_frameH > m_canvasH) {
        m_canvasH += dh;
    }
}

void CLxBlend::expandImg(int& x, int& y)
{
    m_expanding = true;
    const int oldW = m_canvasW, oldH = m_canvasH, oldShiftX = m_shiftX, oldShiftY = m_shiftY;
    int gl = 0, gt = 0;
    // Four frame sizes on each side that needs room: a 640 × 480 frame adds 2560 columns or 1920
    // rows.
    calExtraOffset(gl, gt, x, y, 4 * m_frameW, 4 * m_frameH);
    try {
        // Allocate first: a failure leaves the old canvas as it was.
        cv::Mat mask = cv::Mat::zeros(m_canvasH, m_canvasW, CV_8U);
        cv::Mat canvas(m_canvasH, m_canvasW, m_canvas.type());
        fillPattern(canvas);
        // Only the copy and the swap hold the lock; readers keep using the old canvas while the
        // new one is filled.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_canvas.copyTo(canvas(cv::Rect(gl, gt, m_canvas.cols, m_canvas.rows)));
        m_mask.copyTo(mask(cv::Rect(gl, gt, m_mask.cols, m_mask.rows)));
        m_canvas = canvas;
        m_mask = mask;
        m_lockedShift += cv::Point(gl, gt);
        m_lastPushX += gl;
        m_lastPushY += gt;
    } catch (...) {
        m_canvasW = oldW;
        m_canvasH = oldH;
        m_shiftX = oldShiftX;
        m_shiftY = oldShiftY;
        m_expanding = false;
        throw;
    }
    m_expanding = false;
    x += gl;
    y += gt;
}

bool CLxBlend::getData(void* dst, int w, int h, int x, int y, int rw, int rh)
{
    if (m_expanding || !dst || w <= 0 || h <= 0)
        return false;
    const bool rgb = m_format == eFmtRgb24;
    // Wraps the caller's buffer; target already has the size and type resize asks for, so resize
    // writes straight into dst.
    cv::Mat target(h, w, rgb ? CV_8UC3 : CV_8UC4, dst, paddedStride(w, rgb ? 24 : 32));
    return readResized(m_canvas, target, x, y, rw, rh, false);
}

bool CLxBlend::getCoverage(void* dst, int w, int h, int x, int y, int rw, int rh)
{
    if (m_expanding || !dst || w <= 0 || h <= 0)
        return false;
    cv::Mat target(h, w, CV_8UC1, dst, paddedStride(w, 8));
    // Nearest-neighbour keeps mask values as they are, and the threshold then turns any covered
    // sample into 255.
    if (!readResized(m_mask, target, x, y, rw, rh, true))
        return false;
    cv::threshold(target, target, 0, 255, cv::THRESH_BINARY);
    return true;
}

bool CLxBlend::readResized(const cv::Mat& plane, cv::Mat& target, int x, int y, int rw, int rh, bool nearest)
{
    // rw 0 means the whole plane, and rh is then ignored; otherwise the rectangle must lie wholly
    // inside the plane.
    if (rw != 0 && (rw < 0 || rh <= 0))
        return false;
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (plane.empty())
            return false;
        // plane refers to a member, so reading it under the lock gives the canvas current at that
        // moment, even after a growth.
        cv::Mat source = plane;
        if (rw != 0) {
            const cv::Rect rect(x, y, rw, rh);
            if ((rect & cv::Rect(0, 0, plane.cols, plane.rows)) != rect)
                return false;
            source = plane(rect);
        }
        const double area = static_cast<double>(plane.rows) * plane.cols;
        const int interpolation = nearest ? cv::INTER_NEAREST
                                  : static_cast<double>(target.cols) * target.rows >= area ? cv::INTER_AREA
                                                                                           : cv::INTER_CUBIC;
        cv::resize(source, target, target.size(), 0, 0, interpolation);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CLxBlend::getCropParams(int& x, int& y, int& w, int& h) const
{
    x = y = w = h = 0;
    if (m_blended == 0)
        return;  // nothing was ever written: an empty result
    const int left = std::max(m_shiftX + m_cropLeft, 0);
    const int top = std::max(m_shiftY + m_cropTop, 0);
    const int right = std::min(m_shiftX + m_cropRight, m_canvasW);
    const int bottom = std::min(m_shiftY + m_cropBottom, m_canvasH);
    if (right <= left || bottom <= top)
        return;
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
}

void CLxBlend::canvasInfo(void*& data, int& step, int& w, int& h)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A bare pointer: it refers to the canvas only until expandImg swaps in a new one.
    data = m_canvas.data;
    step = static_cast<int>(m_canvas.step);
    w = m_canvas.cols;
    h = m_canvas.rows;
}

void CLxBlend::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_busy is set under this lock as a frame leaves the queue, so an unfinished frame is never
    // in neither place.
    m_changed.wait(lock, [this] { return !m_running || (m_queue.empty() && !m_busy); });
}

void CLxBlend::fillPattern(cv::Mat& img, int firstRow, int endRow) const
{
    if (endRow < 0)
        endRow = img.rows;
    if (img.empty() || firstRow >= endRow)
        return;
    // Only rows firstRow to endRow change, so filling band by band gives the same pattern as
    // filling all at once.
    img.rowRange(firstRow, endRow).setTo(cv::Scalar::all(255));
    // Grey squares of 128 pixels, counted from the bottom-left corner.
    const int side = 128;
    for (int band = 0; side * band < img.rows; ++band) {
        // Bands count up from the bottom: with 300 rows, band 0 is rows 172–299, band 1 rows
        // 44–171 and band 2 rows 0–43.
        const int bottom = std::min(img.rows - side * band, endRow);  // exclusive
        const int top = std::max({img.rows - side * (band + 1), 0, firstRow});
        if (top >= bottom)
            continue;
        for (int left = (band % 2) * side; left < img.cols; left += 2 * side) {
            const int width = std::min(side, img.cols - left);
            img(cv::Rect(left, top, width, bottom - top)).setTo(cv::Scalar::all(204));
        }
    }
}

bool CLxBlend::fitsCanvas(int x, int y, const cv::Mat& canvas) const
{
    return x >= 0 && y >= 0 && x + m_frameW <= canvas.cols && y + m_frameH <= canvas.rows;
}

void CLxBlend::sthreadProcess(CLxBlend* self)
{
    self->threadProcess();
}

void CLxBlend::threadProcess()
{
    for (;;) {
        BlendFrame next;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waits for a frame or a stop; a stop ends the thread even with frames still queued.
            m_changed.wait(lock, [this] { return !m_running || !m_queue.empty(); });
            if (!m_running)
                return;
            next = m_queue.front();
            m_queue.pop_front();
            m_busy = true;
        }
        bool written = false;
        try {
            // Outside the lock: readAndWrite takes it only for its reads and writes, so readers
            // are not held up while frames blend.
            written = blend(next.image, next.x, next.y);
        } catch (const std::exception& e) {
            reportFailure(e);
        }
        recycle(next.image);
        // A failure lets the next frame through isValidFrame and pushFrameToBlend even without
        // movement.
        m_blendFailed = !written;
        if (written)
            ++m_blended;
        else
            ++m_failedBlends;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = false;
        }
        m_changed.notify_all();
        try {
            m_relay(m_user, eStitchBlendDone);
        } catch (const std::exception&) {
            // A receiver's failure must not end the thread.
        }
    }
}

void CLxBlend::reportFailure(const std::exception& e)
{
    try {
        m_relay(m_user, isOutOfMemory(e) ? eStitchNoMemory : eStitchError);
    } catch (const std::exception&) {
    }
}

void CLxBlend::recycle(cv::Mat& frame)
{
    if (m_frames)
        m_frames->recycle(frame);
}

bool CLxBlend::blend(const cv::Mat& frame, int& x, int& y)
{
    if (frame.empty())
        return false;
    // Reads the canvas patch and mask under the frame into m_old and m_oldMask; false when the
    // frame does not fit the canvas.
    if (!readAndWrite(m_old, m_oldMask, x, y, true))
        return false;
    bool moved = true;
    // When reCheck returns true with moved set, the patch is read again at x and y before merging.
    if (m_overlap.reCheck(m_old, frame, m_oldMask, x, y, moved)) {
        if (!moved)
            return false;  // the flow is unreliable
        if (!readAndWrite(m_old, m_oldMask, x, y, true))
            return false;
    }
    m_overlap.fillOverlapArea(m_old, m_oldMask, frame, m_out);
    m_oldMask.setTo(255);
    return readAndWrite(m_out, m_oldMask, x, y, false);
}

bool CLxBlend::readAndWrite(cv::Mat& img, cv::Mat& mask, const int& x, const int& y, bool read)
{
    // A 4-channel canvas always holds 8-bit samples, whatever the caller's layout.
    const cv::Mat pixels = read ? cv::Mat() : outfmtmat(m_format == eFmtRgb24 ? eFmtRgb24 : eFmtRgba32, img, true);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_canvas.empty() || m_mask.empty())
        return false;
    const int cx = x + m_lockedShift.x, cy = y + m_lockedShift.y;
    if (!fitsCanvas(cx, cy, m_canvas))
        return false;
    const cv::Rect r(cx, cy, m_frameW, m_frameH);
    if (read) {
        // Into the caller's buffers (the blending thread keeps them).
        if (m_format == eFmtRgb24)
            m_canvas(r).copyTo(img);
        else
            cv::cvtColor(m_canvas(r), img, cv::COLOR_BGRA2BGR);
        m_mask(r).copyTo(mask);
    } else {
        pixels.copyTo(m_canvas(r));
        mask.copyTo(m_mask(r));
    }
    return true;
}

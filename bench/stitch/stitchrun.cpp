/*
 * Logs the stitching engine's callbacks so test threads can wait on them, and reads the stitched
 * area back afterwards. Both callbacks run on the engine's worker with the Recorder as user
 * pointer, append under m_mutex and notify m_changed, which the wait methods sleep on. onStitch
 * needs attach first, as it dereferences m_engine.
 */
#include "bench/stitch/stitchrun.h"

#include <limits>

namespace stitchrun {

void Recorder::onStitch(void* user, void* canvas, int, int canvasW, int canvasH, int, int, int, int x, int y,
                        eImageproStitchQuality quality, float, bool updated, bool resized)
{
    auto* self = static_cast<Recorder*>(user);
    Report r;
    r.canvasPos = cv::Point(x, y);
    // offsetFromView rewrites x and y in place, so the canvas position is saved before the call
    // and the offset is read after it.
    self->m_engine->m_blend.offsetFromView(x, y);  // allowed: this is the engine's worker
    r.offset = cv::Point2d(x, y);
    r.quality = quality;
    r.canvasSize = cv::Size(canvasW, canvasH);
    r.canvas = canvas != nullptr;
    r.updated = updated;
    r.resized = resized;
    r.when = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_reports.push_back(r);
    self->m_changed.notify_all();
}

void Recorder::onEvent(void* user, eImageproStitchEvent event)
{
    auto* self = static_cast<Recorder*>(user);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    // The start event only sets m_started and is not listed; error and no-memory both set
    // m_failed, which ends every wait early.
    if (event == eStitchStarted)
        self->m_started = true;
    else
        self->m_events.push_back(event);
    if (event == eStitchError || event == eStitchNoMemory)
        self->m_failed = true;
    self->m_changed.notify_all();
}

bool Recorder::waitFor(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate also turns true on failure, so the trailing !m_failed makes a failure, like a
    // time-out, return false even when count was reached.
    return m_changed.wait_for(lock, timeout, [&] { return m_reports.size() >= count || m_failed; }) && !m_failed;
}

bool Recorder::waitStarted(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_started || m_failed; }) && !m_failed;
}

std::vector<Report> Recorder::reports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

std::vector<eImageproStitchEvent> Recorder::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

bool Recorder::started() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

std::vector<cv::Point2d> placedOffsets(const std::vector<Report>& reports)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<cv::Point2d> offsets;
    for (const Report& r : reports)
        offsets.push_back(r.quality == eStitchPlaced ? r.offset : cv::Point2d(nan, nan));
    return offsets;
}

Mosaic readMosaic(CLxProcessor& engine)
{
    Mosaic m;
    int x, y, w, h;
    engine.getCropParams(x, y, w, h);
    if (w <= 0 || h <= 0)
        return m;
    const int stride = paddedStride(w, 24);
    std::vector<unsigned char> bytes(static_cast<size_t>(stride) * h);
    if (!engine.m_blend.getData(bytes.data(), w, h, x, y, w, h))
        return m;
    // The rows carry padding, so the Mat gets the stride as its step; clone copies the pixels out
    // before bytes is freed.
    m.image = cv::Mat(h, w, CV_8UC3, bytes.data(), static_cast<size_t>(stride)).clone();
    engine.m_blend.offsetFromView(x, y);  // the worker has stopped
    m.offset = cv::Point(x, y);
    return m;
}

}  // namespace stitchrun

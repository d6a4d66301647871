// Drives the stitching engine for tests and the benchmark: records what its
// callbacks report and reads the finished mosaic back.
#ifndef KELVRIX_BENCH_STITCHRUN_H
#define KELVRIX_BENCH_STITCHRUN_H

#include "imagepro/livestitch/lxprocessor.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace stitchrun {

struct Report
{
    cv::Point canvasPos;    // as reported
    cv::Point2d offset;     // relative to the first frame
    eImageproStitchQuality quality;
    cv::Size canvasSize;
    bool canvas = false;    // a canvas pointer came with it
    bool updated = false;
    bool resized = false;
    std::chrono::steady_clock::time_point when;
};

// Give &Recorder as the engine's user pointer with its two callbacks, then
// attach the engine before starting it.
class Recorder
{
public:
    void attach(CLxProcessor* engine) { m_engine = engine; }
    static void onStitch(void* user, void* canvas, int step, int canvasW, int canvasH, int frameW, int frameH,
                         int type, int x, int y, eImageproStitchQuality quality, float sharpness, bool updated,
                         bool resized);
    static void onEvent(void* user, eImageproStitchEvent event);

    // Waits until count reports arrived; false on time-out or after event 1 or 2.
    bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<Report> reports() const;
    // Every event but the start's (6), which started() tells.
    std::vector<eImageproStitchEvent> events() const;
    bool started() const;
    // Waits until the engine has made its canvas; false on time-out or after event 1 or 2.
    bool waitStarted(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    CLxProcessor* m_engine = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
    std::vector<eImageproStitchEvent> m_events;
    bool m_failed = false;
    bool m_started = false;
};

// Offsets of the placed frames; NaN for frames reported otherwise.
std::vector<cv::Point2d> placedOffsets(const std::vector<Report>& reports);

struct Mosaic
{
    cv::Mat image;      // the stitched area, 1:1
    cv::Point offset;   // its top-left corner relative to the first frame
};

// The stitched area after stopProcess; empty when nothing was stitched.
Mosaic readMosaic(CLxProcessor& engine);

}  // namespace stitchrun

#endif

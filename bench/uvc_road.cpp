// The road of live frames through a UVC camera, from the capture thread's
// decode to the live page on the window thread: the software flips where the
// device cannot flip, the hand-over of the newest frame and its presenting on
// the page, which shares the frame as the main window's host has it, at
// 1920 x 1080 and 3840 x 2160, against a plain copy of the same frame
// measured in the same run.
//
// The frames come from a stand-in driver that, on a capture thread of its
// own, writes one prepared, already decoded frame per iteration where the
// driver decodes: into the buffer the camera gives for it, or, as the
// reference road (copied 1), into a buffer of its own that the camera then
// copies, as it does with a frame decoded elsewhere. Decoding proper is
// bench_uvc_decode's; recording is not part of this road's figures
// (bench_frame_road measures the writer).
//
// BM_UvcRoad/<height>/<flips>/<copied>: flips 0 none, 1 both done here.
// Each iteration marks a pixel, has the capture thread send the frame and
// waits until the live page shows the mark. Counters, per frame:
//   road_ms              wall time from the send to the page showing it
//   median_ms, p95_ms    its median and 95th percentile, and p95_over_median
//   faults_per_frame     page faults of the process (all threads) per frame
//   decode_cpu_ms        CPU of the stand-in writing the decoded frame
//   capture_cpu_ms       the rest of the capture thread's CPU (copy where the
//                        frame was decoded elsewhere, flips, hand-over)
//   window_cpu_ms        CPU of the window thread (hand-over, presenting)
//   ratio                road_ms / copy_ms (copy_ms: memcpy of one frame)
#include "benchwindow.h"
#include "copytime.h"

#include "base/maploader.h"
#include "camera/capturehost.h"
#include "camera/lxscamera.h"
#include "camera/lxscameraf.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// Page faults of the whole process so far, minor and major.
long processFaults()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A device of one size that cannot flip: every frame it sends comes from the
// prepared buffer, on its own capture thread, when asked.
class StandInDriver : public LxKAMLO {
public:
    explicit StandInDriver(QSize size)
        : m_size(size)
        , m_frame(static_cast<size_t>(LxCamera::frameBytes(size.width(), size.height())), 90)
        , m_thread([this] { run(); })
    {
    }
    ~StandInDriver() override { stopKAMLOCamera(); }

    unsigned char* frame() { return m_frame.data(); }
    // Frames are written into a buffer of the driver's, not the camera's.
    void decodeIntoOwnBuffer(bool own) { m_own = own; }
    // Sends the frame once and waits for the send to return; the CPU of its
    // writing (decodeMs) and of the rest of the send, in ms.
    double send(double* decodeMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_asked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_asked; });
        *decodeMs = m_decodeCpuMs;
        return m_sendCpuMs - m_decodeCpuMs;
    }

    bool startKAMLOCamera() override { return true; }
    void stopKAMLOCamera() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    QList<QSize> getSupportResolution() override { return {m_size}; }
    void setPreviewResolution(int) override {}
    QSize getResolution() override { return m_size; }
    bool isAutoExposureSupport() override { return false; }
    void setAutoExposure(bool) override {}
    bool isBacklightCompensationSupport() override { return false; }
    void setBacklightCompensation() override {}
    void getDefaultTarget(long*, long*, long*) override {}
    void setTarget(long) override {}
    long getExposureTime() override { return 0; }
    void setExpROI(const QRect&) override {}
    QRect getExpROI() override { return QRect(); }
    long getGain() override { return 0; }
    void getDefaultExposureTime(long*, long*, long*) override {}
    void setExposureTime(long) override {}
    void getDefaultGain(long*, long*, long*) override {}
    void setGain(long) override {}
    bool isWBSupp() override { return false; }
    void setWBMode(eWBMode) override {}
    void setAWBOnePush() override {}
    void getDefaultWBRed(long*, long*, long*) override {}
    void setWBRed(long) override {}
    long getWBRed() override { return 0; }
    void getDefaultWBGreen(long*, long*, long*) override {}
    void setWBGreen(long) override {}
    long getWBGreen() override { return 0; }
    void getDefaultWBBlue(long*, long*, long*) override {}
    void setWBBlue(long) override {}
    long getWBBlue() override { return 0; }
    bool isAutoWhiteBalanceSupport() override { return false; }
    void setAutoWhiteBalance(int) override {}
    void getDefaultColorTempture(long*, long*, long*) override {}
    void setColorTempture(long) override {}
    long getColorTempture() override { return 0; }
    void setROI(const QRectF&) override {}
    void getDefaultHue(long*, long*, long*) override {}
    void setHue(long) override {}
    void getDefaultSaturation(long*, long*, long*) override {}
    void setSaturation(long) override {}
    void getDefaultBrightness(long*, long*, long*) override {}
    void setBrightness(long) override {}
    void getDefaultContrast(long*, long*, long*) override {}
    void setContrast(long) override {}
    void getDefaultGamma(long*, long*, long*) override {}
    void setGamma(long) override {}
    ePower getPowerFrequency() override { return POWER_AC50; }
    void setPowerFrequency(ePower) override {}
    void setColorMode(eColor) override {}
    bool isSupportFlip(eFlip) override { return false; }
    void setFlipMode(eFlip, int) override {}
    void getDefaultSharpness(long*, long*, long*) override {}
    void setSharpness(long) override {}
    void getDefaultDenoise(long*, long*, long*) override {}
    void setDenoise(long) override {}
    int deviceType() const override { return 3; }
    bool hasXuModel() const override { return false; }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [&] { return m_asked || m_stopping; });
            if (m_stopping)
                return;
            lock.unlock();
            const double cpu0 = threadCpuMs();
            unsigned char* target = m_own ? nullptr : bufferCallback(this, m_size.width(), m_size.height());
            if (!target) {
                m_decoded.resize(m_frame.size());
                target = m_decoded.data();
            }
            std::memcpy(target, m_frame.data(), m_frame.size());
            const double cpu1 = threadCpuMs();
            emit imageCome(target, m_size.width(), m_size.height());
            const double cpu = threadCpuMs() - cpu0;
            lock.lock();
            m_decodeCpuMs = cpu1 - cpu0;
            m_sendCpuMs = cpu;
            m_asked = false;
            m_changed.notify_all();
        }
    }

    QSize m_size;
    std::vector<unsigned char> m_frame;
    std::vector<unsigned char> m_decoded;  // the capture thread's
    bool m_own = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_stopping = false;
    double m_sendCpuMs = 0;
    double m_decodeCpuMs = 0;
    std::thread m_thread;
};

class StandInEnumerator : public LXKAMLOCAMERA {
public:
    QVector<tagLXKAMLODev> enumKAMLODevice() override { return {}; }
    LxKAMLO* createKAMLOCamera(const QString&, const QString&) override
    {
        last = new StandInDriver(size);
        return last;
    }
    QSize size;
    StandInDriver* last = nullptr;
};

// Frames go to the live page, as the main window's host sends them: the
// camera's live frame shared, any other copied.
class LivePageHost : public LxCaptureHost {
public:
    void showFrame(const void* frame, int width, int height) override { page->present(frame, width, height); }
    void showLiveFrame(const QImage& frame) override { page->presentFrame(frame); }
    LxVideoView* page = nullptr;
};

void BM_UvcRoad(benchmark::State& state)
{
    benchApplication();
    BenchWindowSetup settings;
    static MapLoader texts;  // the page's region captions
    const QSize size = state.range(0) == 1080 ? QSize(1920, 1080) : QSize(3840, 2160);
    const bool flips = state.range(1) != 0;
    const bool copied = state.range(2) != 0;
    StandInEnumerator enumerator;
    enumerator.size = size;
    LxSCameraF::setEnumerator(&enumerator);
    LivePageHost host;
    LxVideoView live;
    live.setInitSize(size.width(), size.height());
    host.page = &live;
    LxCaptureHost::install(&host);

    auto cam = std::make_unique<LxSCamera>(tagLXKAMLODev {QStringLiteral("0c45636b"), QStringLiteral("bench"), QString()});
    if (cam->openDevice() != 0) {
        state.SkipWithError("the camera did not open");
        return;
    }
    cam->onHFlipClicked(flips);
    cam->onVFlipClicked(flips);
    StandInDriver& driver = *enumerator.last;
    driver.decodeIntoOwnBuffer(copied);
    LxPresentWidget* canvas = live.findChild<LxPresentWidget*>();
    const size_t bytes = static_cast<size_t>(LxCamera::frameBytes(size.width(), size.height()));
    const double copy = copyMs(bytes);
    // The mark goes where the page's first pixel comes from.
    const size_t stride = static_cast<size_t>(LxCamera::frameBytes(size.width(), 1));
    unsigned char* marked = flips ? driver.frame() + bytes - stride + 3 * static_cast<size_t>(size.width() - 1)
                                  : driver.frame();
    double roadMs = 0, captureCpuMs = 0, decodeCpuMs = 0, windowCpuMs = 0;
    std::vector<double> times;
    unsigned char mark = 0;
    const long faults0 = processFaults();
    for (auto _ : state) {
        ++mark;
        marked[0] = mark;
        const double cpu0 = threadCpuMs();
        const auto t0 = Clock::now();
        double decodeMs = 0;
        captureCpuMs += driver.send(&decodeMs);
        decodeCpuMs += decodeMs;
        // The camera's monitor ticks every 500 ms, so the wait for events ends.
        while (qRed(canvas->image().pixel(0, 0)) != mark && std::chrono::duration<double>(Clock::now() - t0).count() < 5)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        windowCpuMs += threadCpuMs() - cpu0;
        roadMs += ms;
        times.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        if (qRed(canvas->image().pixel(0, 0)) != mark) {
            state.SkipWithError("a frame did not reach the live page");
            break;
        }
        if (canvas->image().constBits() != cam->frameData()) {
            state.SkipWithError("the live page copied the frame instead of sharing it");
            break;
        }
    }
    const long faults = processFaults() - faults0;
    cam->closeDevice();
    LxCaptureHost::install(nullptr);
    LxSCameraF::setEnumerator(nullptr);

    const double n = static_cast<double>(state.iterations());
    if (n > 0 && copy > 0) {
        state.counters["road_ms"] = roadMs / n;
        state.counters["decode_cpu_ms"] = decodeCpuMs / n;
        state.counters["capture_cpu_ms"] = captureCpuMs / n;
        state.counters["window_cpu_ms"] = windowCpuMs / n;
        state.counters["copy_ms"] = copy;
        state.counters["ratio"] = roadMs / n / copy;
        state.counters["faults_per_frame"] = static_cast<double>(faults) / n;
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
        state.counters["median_ms"] = median;
        state.counters["p95_ms"] = p95;
        state.counters["p95_over_median"] = median > 0 ? p95 / median : 0;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

}  // namespace

// Arguments: frame height (1080: 1920 x 1080, 2160: 3840 x 2160), flips (0
// none, 1 both in software), copied (0 decoded into the camera's buffer, 1
// into the driver's and copied: the reference).
BENCHMARK(BM_UvcRoad)
    ->ArgsProduct({{1080, 2160}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

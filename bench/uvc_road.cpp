// The road of live frames through a UVC camera, from the driver's frame
// signal on the capture thread to the live page on the window thread: the
// copy into the camera's buffers, the software flips where the device cannot
// flip, the hand-over of the newest frame and its presenting on the page, at
// 1920 x 1080 and 3840 x 2160, against a plain copy of the same frame
// measured in the same run.
//
// The frames come from a stand-in driver that emits one prepared, already
// decoded frame per iteration on a capture thread of its own, as the UVC
// driver does after decoding (decoding is bench_uvc_decode's). Recording is
// not part of this road's figures (bench_frame_road measures the writer).
//
// BM_UvcRoad/<height>/<flips>: flips 0 none, 1 both done here. Each
// iteration marks a pixel, has the capture thread send the frame and waits
// until the live page shows the mark. Counters, per frame:
//   road_ms              wall time from the send to the page showing it
//   median_ms, p95_ms    its median and 95th percentile, and p95_over_median
//   faults_per_frame     page faults of the process (all threads) per frame
//   capture_cpu_ms       CPU of the capture thread (copy, flips, hand-over)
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
    // Sends the frame once and waits for the send to return; its CPU in ms.
    double send()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_asked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_asked; });
        return m_sendCpuMs;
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
            emit imageCome(m_frame.data(), m_size.width(), m_size.height());
            const double cpu = threadCpuMs() - cpu0;
            lock.lock();
            m_sendCpuMs = cpu;
            m_asked = false;
            m_changed.notify_all();
        }
    }

    QSize m_size;
    std::vector<unsigned char> m_frame;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_stopping = false;
    double m_sendCpuMs = 0;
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

// Frames go to the live page, as the main window's host sends them.
class LivePageHost : public LxCaptureHost {
public:
    void showFrame(const void* frame, int width, int height) override { page->present(frame, width, height); }
    LxVideoView* page = nullptr;
};

void BM_UvcRoad(benchmark::State& state)
{
    benchApplication();
    BenchWindowSetup settings;
    static MapLoader texts;  // the page's region captions
    const QSize size = state.range(0) == 1080 ? QSize(1920, 1080) : QSize(3840, 2160);
    const bool flips = state.range(1) != 0;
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
    LxPresentWidget* canvas = live.findChild<LxPresentWidget*>();
    const size_t bytes = static_cast<size_t>(LxCamera::frameBytes(size.width(), size.height()));
    const double copy = copyMs(bytes);
    // The mark goes where the page's first pixel comes from.
    const size_t stride = static_cast<size_t>(LxCamera::frameBytes(size.width(), 1));
    unsigned char* marked = flips ? driver.frame() + bytes - stride + 3 * static_cast<size_t>(size.width() - 1)
                                  : driver.frame();
    double roadMs = 0, captureCpuMs = 0, windowCpuMs = 0;
    std::vector<double> times;
    unsigned char mark = 0;
    const long faults0 = processFaults();
    for (auto _ : state) {
        ++mark;
        marked[0] = mark;
        const double cpu0 = threadCpuMs();
        const auto t0 = Clock::now();
        captureCpuMs += driver.send();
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
    }
    const long faults = processFaults() - faults0;
    cam->closeDevice();
    LxCaptureHost::install(nullptr);
    LxSCameraF::setEnumerator(nullptr);

    const double n = static_cast<double>(state.iterations());
    if (n > 0 && copy > 0) {
        state.counters["road_ms"] = roadMs / n;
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

// Arguments: frame height (1080: 1920 x 1080, 2160: 3840 x 2160), flips (0 none, 1 both in software).
BENCHMARK(BM_UvcRoad)->ArgsProduct({{1080, 2160}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond);

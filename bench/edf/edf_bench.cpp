// Feeds the synthetic focus stack to the depth-of-field engine and prints one
// JSON line per frame size and depth map: per-frame cost, throughput, drops
// and latency at a camera's pace, peak memory, and PSNR and SSIM against the
// all-in-focus truth, beside a simple offline reference measured in the same
// run (per pixel, the frame with the largest Laplacian energy). With
// KELVRIX_BENCH_SHORT set it runs once at 640 x 480.
#include "imagepro/liveedf/edfpro.h"
#include "simcam/scene/focusstack.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1) + 0.5)];
}

// Resident memory of this process, in MiB: "VmRSS" now or "VmHWM" at its peak.
double memoryMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + line.find(':') + 1) / 1024.0;
    }
    return 0.0;
}

// Starts a new peak: from here on VmHWM measures only what follows, and
// memory freed before is no longer resident.
void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Structural similarity of one 8-bit channel pair (11 x 11 Gaussian window).
double ssimChannel(const cv::Mat& a, const cv::Mat& b)
{
    const double c1 = 6.5025, c2 = 58.5225;  // (0.01 x 255)^2, (0.03 x 255)^2
    cv::Mat x, y;
    a.convertTo(x, CV_32F);
    b.convertTo(y, CV_32F);
    auto blur = [](const cv::Mat& m) {
        cv::Mat out;
        cv::GaussianBlur(m, out, cv::Size(11, 11), 1.5);
        return out;
    };
    const cv::Mat mx = blur(x), my = blur(y);
    const cv::Mat mx2 = mx.mul(mx), my2 = my.mul(my), mxy = mx.mul(my);
    const cv::Mat sx = blur(x.mul(x)) - mx2, sy = blur(y.mul(y)) - my2, sxy = blur(x.mul(y)) - mxy;
    const cv::Mat num = (2 * mxy + c1).mul(2 * sxy + c2);
    const cv::Mat den = (mx2 + my2 + c1).mul(sx + sy + c2);
    cv::Mat map;
    cv::divide(num, den, map);
    return cv::mean(map)[0];
}

// Mean over the three colour channels.
double ssim(const cv::Mat& a, const cv::Mat& b)
{
    std::vector<cv::Mat> ca, cb;
    cv::split(a, ca);
    cv::split(b, cb);
    double sum = 0.0;
    for (size_t c = 0; c < ca.size(); ++c)
        sum += ssimChannel(ca[c], cb[c]);
    return sum / ca.size();
}

// The engine's callbacks: when each result came and the last one's pixels.
struct Results {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Clock::time_point> times;
    int events = 0;

    static void onResult(void* user, int, void*, int, int, int, int)
    {
        Results* self = static_cast<Results*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->times.push_back(Clock::now());
        self->arrived.notify_all();
    }
    static void onEvent(void* user, eImageproEdfEvent)
    {
        Results* self = static_cast<Results*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->events;
        self->arrived.notify_all();
    }
    bool wait(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(60), [&] { return times.size() >= n || events > 0; })
               && events == 0;
    }
};

// The camera's 24-bit buffer: rows padded to 4 bytes.
std::vector<uchar> cameraBuffer(const cv::Mat& rgb)
{
    const size_t stride = (rgb.cols * 24 + 31) / 32 * 4;
    std::vector<uchar> buffer(stride * rgb.rows);
    for (int y = 0; y < rgb.rows; ++y)
        std::copy_n(rgb.ptr(y), rgb.cols * 3, buffer.data() + y * stride);
    return buffer;
}

void push(CEdfPro& engine, std::vector<uchar>& buffer, const cv::Mat& frame)
{
    engine.pushBack(buffer.data(), frame.cols, frame.rows, 24, 0);
}

struct Reference {
    std::vector<double> frameMs;
    cv::Mat result;
    double peakMb = 0.0;
};

// Offline: per pixel, the frame whose local Laplacian energy is largest.
Reference laplacianReference(const std::vector<cv::Mat>& frames)
{
    Reference ref;
    resetPeak();
    const double before = memoryMb("VmRSS");
    cv::Mat bestEnergy;
    for (const cv::Mat& frame : frames) {
        const Clock::time_point start = Clock::now();
        cv::Mat gray, lap, energy;
        cv::cvtColor(frame, gray, cv::COLOR_RGB2GRAY);
        cv::Laplacian(gray, lap, CV_32F, 3);
        cv::boxFilter(lap.mul(lap), energy, CV_32F, cv::Size(5, 5));
        if (bestEnergy.empty()) {
            bestEnergy = energy;
            ref.result = frame.clone();
        } else {
            cv::Mat better = energy > bestEnergy;
            energy.copyTo(bestEnergy, better);
            frame.copyTo(ref.result, better);
        }
        ref.frameMs.push_back(ms(Clock::now() - start));
    }
    ref.peakMb = memoryMb("VmHWM") - before;
    return ref;
}

struct Run {
    int width, height;
    simscene::DepthShape shape;
    const char* shapeName;
};

void runOne(const Run& run, int frameCount, int sweeps, double cameraFps)
{
    simscene::FocusStackSettings settings;
    settings.width = run.width;
    settings.height = run.height;
    settings.frames = frameCount;
    settings.shape = run.shape;
    const simscene::FocusStack stack(settings);
    std::vector<cv::Mat> frames;
    std::vector<std::vector<uchar>> buffers;
    for (int k = 0; k < stack.frameCount(); ++k) {
        frames.push_back(stack.frame(k));
        buffers.push_back(cameraBuffer(frames.back()));
    }
    const cv::Rect field = stack.commonField();
    const cv::Mat truth = stack.allInFocus()(field);
    double bestFrame = 0.0;
    for (const cv::Mat& f : frames)
        bestFrame = std::max(bestFrame, cv::PSNR(f(field), truth));

    // Cost: one frame always waiting, so the worker never idles and the
    // gaps between results are the per-frame cost. Nothing is dropped.
    resetPeak();
    const double baseMb = memoryMb("VmRSS");
    std::vector<double> frameMs;
    cv::Mat fused;
    double throughput = 0.0;
    bool failed = false;
    {
        Results results;
        CEdfPro engine(EDF_METHOD_PYRAMID_MAX, &Results::onResult, &Results::onEvent, &results, eImageproFormat(0));
        engine.startProcess();
        const Clock::time_point start = Clock::now();
        push(engine, buffers[0], frames[0]);
        for (size_t k = 1; k < frames.size() && !failed; ++k) {
            push(engine, buffers[k], frames[k]);
            failed = !results.wait(k);
        }
        failed = failed || !results.wait(frames.size());
        throughput = frames.size() / std::chrono::duration<double>(Clock::now() - start).count();
        for (size_t k = 1; k < results.times.size(); ++k)
            frameMs.push_back(ms(results.times[k] - results.times[k - 1]));
        fused.create(run.height, run.width, CV_8UC3);
        engine.readData(fused.data, run.width * 3);
    }

    // Live: frames at the camera's pace while the focus sweeps back and forth.
    std::vector<int> order;
    for (int s = 0; s < sweeps; ++s) {
        for (int k = 0; k < frameCount; ++k)
            order.push_back(s % 2 == 0 ? k : frameCount - 1 - k);
    }
    std::vector<Clock::time_point> pushTimes;
    std::vector<bool> dropped(order.size(), false);
    double firstSweepMb = 0.0;
    double resultsPerSecond = 0.0;
    std::vector<double> latencyMs;
    {
        Results results;
        CEdfPro engine(EDF_METHOD_PYRAMID_MAX, &Results::onResult, &Results::onEvent, &results, eImageproFormat(0));
        engine.startProcess();
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cameraFps));
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < order.size(); ++i) {
            std::this_thread::sleep_until(start + period * static_cast<int>(i));
            const long long dropsBefore = engine.droppedFrames();
            pushTimes.push_back(Clock::now());
            push(engine, buffers[order[i]], frames[order[i]]);
            // A full queue keeps the last three pushes: the one dropped came three before.
            if (engine.droppedFrames() > dropsBefore && i >= 3)
                dropped[i - 3] = true;
            if (static_cast<int>(i) == frameCount - 1)
                firstSweepMb = memoryMb("VmHWM") - baseMb;
        }
        const size_t kept = std::count(dropped.begin(), dropped.end(), false);
        failed = !results.wait(kept) || failed;
        const double seconds = std::chrono::duration<double>(results.times.back() - start).count();
        resultsPerSecond = results.times.size() / seconds;
        // Results come in push order, skipping the dropped frames.
        size_t r = 0;
        for (size_t i = 0; i < order.size() && r < results.times.size(); ++i) {
            if (!dropped[i])
                latencyMs.push_back(ms(results.times[r++] - pushTimes[i]));
        }
    }
    const double peakMb = memoryMb("VmHWM") - baseMb;
    const size_t dropCount = std::count(dropped.begin(), dropped.end(), true);

    const Reference ref = laplacianReference(frames);
    const double psnr = cv::PSNR(fused(field), truth);
    const double refPsnr = cv::PSNR(ref.result(field), truth);
    const double ssimValue = ssim(fused(field), truth);
    const double refSsim = ssim(ref.result(field), truth);
    const double cost = percentile(frameMs, 0.5);
    const double refCost = percentile(ref.frameMs, 0.5);

    std::printf("{\"bench\":\"edf\",\"size\":\"%dx%d\",\"depth\":\"%s\",\"frames\":%d,\"failed\":%s,"
                "\"frame_ms_median\":%.2f,\"frame_ms_p95\":%.2f,\"throughput_per_s\":%.1f,"
                "\"camera_fps\":%.0f,\"results_per_s\":%.1f,\"drop_ratio\":%.3f,"
                "\"latency_ms_median\":%.1f,\"latency_ms_p95\":%.1f,"
                "\"peak_mb_first_sweep\":%.1f,\"peak_mb\":%.1f,"
                "\"psnr_db\":%.2f,\"ssim\":%.4f,\"best_frame_psnr_db\":%.2f,"
                "\"ref_frame_ms_median\":%.2f,\"ref_frame_ms_p95\":%.2f,\"ref_peak_mb\":%.1f,"
                "\"ref_psnr_db\":%.2f,\"ref_ssim\":%.4f,"
                "\"cost_ratio\":%.2f,\"psnr_gain_db\":%.2f,\"ssim_ratio\":%.3f}\n",
                run.width, run.height, run.shapeName, frameCount, failed ? "true" : "false", cost,
                percentile(frameMs, 0.95), throughput, cameraFps, resultsPerSecond,
                static_cast<double>(dropCount) / order.size(), percentile(latencyMs, 0.5),
                percentile(latencyMs, 0.95), firstSweepMb, peakMb, psnr, ssimValue, bestFrame, refCost,
                percentile(ref.frameMs, 0.95), ref.peakMb, refPsnr, refSsim, refCost > 0 ? cost / refCost : 0.0,
                psnr - refPsnr, refSsim > 0 ? ssimValue / refSsim : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main()
{
    // Images go straight to and from the system, so resident memory follows
    // what is alive instead of what the allocator kept from an earlier run.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const bool shortRun = std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
    const cv::Size sizes[] = {{640, 480}, {1280, 960}, {1920, 1080}};
    const struct {
        simscene::DepthShape shape;
        const char* name;
    } shapes[] = {{simscene::DepthShape::TiltedPlane, "tilted"},
                  {simscene::DepthShape::Step, "step"},
                  {simscene::DepthShape::Hemisphere, "hemisphere"}};
    for (const cv::Size& size : sizes) {
        for (const auto& s : shapes) {
            runOne({size.width, size.height, s.shape, s.name}, 12, shortRun ? 2 : 4, 30.0);
            if (shortRun)
                break;
        }
        if (shortRun)
            break;
    }
    return 0;
}

// Feeds the synthetic focus stack to the depth-of-field engine and prints one
// JSON line per frame size, depth map and number of cores:
// - cost: wall-clock time per frame (median, p95) with a frame always
//   waiting, and the CPU time of the whole process (every engine thread) per
//   frame; every frame must give a result, none dropped, no event;
// - live: frames at 30 fps, drop ratio, latency, and peak memory after the
//   first 20 fused frames and after all frames (200, or 30 in short mode);
// - quality of the result after one sweep against the all-in-focus truth
//   (PSNR, SSIM), beside references on the same frames: the best single
//   frame, the best frame truly aligned (its known drift, magnification and
//   gain undone), and the aligned oracle (per pixel the truly aligned frame
//   of largest Laplacian energy, its choice map median-smoothed).
// The process exits non-zero when a run failed or when the 640 x 480 result
// falls below the best truly aligned frame or more than 3 dB below the
// oracle. Each line ends with the system's load averages as it is printed.
// With KELVRIX_BENCH_SHORT set it runs 640 x 480 only, on all cores.
// KELVRIX_BENCH_SIZES (say "3840x2160" or "640x480,1920x1080") keeps only
// those frame sizes and KELVRIX_BENCH_CPUS ("all" or "two") only those runs,
// so that one size can be measured again and again side by side.
#include "bench/support/benchload.h"
#include "bench/support/benchsizes.h"
#include "edftruth.h"
#include "imagepro/liveedf/edfpro.h"
#include "simcam/scene/focusstack.h"

#include <opencv2/imgproc.hpp>

#include <malloc.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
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

// CPU time of every thread of this process, in ms.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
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

// Starts a new peak and returns the resident memory it starts from, in MiB.
// Heap that earlier runs freed but the allocator kept would otherwise be
// counted in the start and reused by the run unseen (a peak of 0 MiB), so it
// is handed back to the system first: the run's own memory then shows as the
// growth of VmHWM over the start. Returns a negative figure when the peak
// cannot be reset.
double startPeak()
{
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return clear ? memoryMb("VmRSS") : -1.0;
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

// The engine's callbacks: when each result came, and a copy of one chosen result.
struct Results {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Clock::time_point> times;
    size_t keepAt = 0;  // 1-based number of the result to copy
    cv::Mat kept;
    int events = 0;
    int emptyResults = 0;

    static void onResult(void* user, int, void* data, int stride, int width, int height, int type)
    {
        Results* self = static_cast<Results*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->times.push_back(Clock::now());
        if (!data || width <= 0 || height <= 0)
            ++self->emptyResults;
        else if (self->times.size() == self->keepAt)
            self->kept = cv::Mat(height, width, type, data, static_cast<size_t>(stride)).clone();
        self->arrived.notify_all();
    }
    static void onEvent(void* user, eImageproEdfEvent)
    {
        Results* self = static_cast<Results*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->events;
        self->arrived.notify_all();
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }
    // True when n results came and nothing went wrong.
    bool wait(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(60), [&] { return times.size() >= n || events > 0; })
               && events == 0 && emptyResults == 0;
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

// Frame indices sweeping the focus back and forth.
std::vector<int> sweepOrder(int frameCount, size_t length)
{
    std::vector<int> order;
    for (int s = 0; order.size() < length; ++s) {
        for (int k = 0; k < frameCount && order.size() < length; ++k)
            order.push_back(s % 2 == 0 ? k : frameCount - 1 - k);
    }
    return order;
}

struct Stack {
    simscene::FocusStack stack;
    std::vector<cv::Mat> frames;
    std::vector<std::vector<uchar>> buffers;
    cv::Rect field;
    cv::Mat truth;
};

struct Cost {
    bool ok = false;
    std::vector<double> frameMs;
    double cpuMsPerFrame = 0.0;
    cv::Mat sweepResult;  // the result once every frame was fused once
};

// Frames back to back: one is always queued behind the one in work, so the
// gaps between results are the cost of a frame.
Cost measureCost(const Stack& s, size_t length)
{
    Cost cost;
    const std::vector<int> order = sweepOrder(static_cast<int>(s.frames.size()), length);
    Results results;
    results.keepAt = s.frames.size();
    CEdfPro engine(EDF_METHOD_PYRAMID_MAX, &Results::onResult, &Results::onEvent, &results, eImageproFormat(0));
    const double cpuStart = processCpuMs();
    engine.startProcess();
    auto push = [&](size_t i) {
        const cv::Mat& f = s.frames[order[i]];
        engine.pushBack(const_cast<uchar*>(s.buffers[order[i]].data()), f.cols, f.rows, 24, 0);
    };
    push(0);
    bool ok = true;
    for (size_t i = 1; i < order.size() && ok; ++i) {
        push(i);
        ok = results.wait(i);
    }
    ok = ok && results.wait(order.size());
    engine.stopProcess();
    const double cpuMs = processCpuMs() - cpuStart;
    // Every push did its work: a result each, none dropped or refused.
    cost.ok = ok && results.times.size() == order.size() && engine.droppedFrames() == 0
              && engine.rejectedFrames() == 0 && !results.kept.empty();
    cost.cpuMsPerFrame = cpuMs / order.size();
    for (size_t k = 1; k < results.times.size(); ++k)
        cost.frameMs.push_back(ms(results.times[k] - results.times[k - 1]));
    cost.sweepResult = results.kept;
    return cost;
}

struct Live {
    bool ok = false;
    double dropRatio = 0.0;
    std::vector<double> latencyMs;
    double earlyPeakMb = 0.0, peakMb = 0.0;
};

// Frames at the camera's pace; the worker keeps up or drops the oldest. The
// early peak is taken once 20 frames were fused, when every buffer the
// engine reuses exists; the late one after all frames.
Live measureLive(const Stack& s, size_t length, size_t early, double cameraFps)
{
    Live live;
    const std::vector<int> order = sweepOrder(static_cast<int>(s.frames.size()), length);
    std::vector<Clock::time_point> pushTimes;
    std::vector<bool> dropped(order.size(), false);
    const double baseMb = startPeak();
    bool earlyTaken = false;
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
            const cv::Mat& f = s.frames[order[i]];
            engine.pushBack(const_cast<uchar*>(s.buffers[order[i]].data()), f.cols, f.rows, 24, 0);
            // A full queue keeps the last three pushes: the one dropped came three before.
            if (engine.droppedFrames() > dropsBefore && i >= 3)
                dropped[i - 3] = true;
            if (!earlyTaken && results.count() >= early) {
                live.earlyPeakMb = memoryMb("VmHWM") - baseMb;
                earlyTaken = true;
            }
        }
        const size_t kept = std::count(dropped.begin(), dropped.end(), false);
        live.ok = results.wait(kept) && results.times.size() == kept;
        // Results come in push order, skipping the dropped frames.
        size_t r = 0;
        for (size_t i = 0; i < order.size() && r < results.times.size(); ++i) {
            if (!dropped[i])
                live.latencyMs.push_back(ms(results.times[r++] - pushTimes[i]));
        }
    }
    live.peakMb = memoryMb("VmHWM") - baseMb;
    if (!earlyTaken)  // fewer results than that in the whole run
        live.earlyPeakMb = live.peakMb;
    if (baseMb < 0.0)
        live.ok = false;  // no honest peak
    live.dropRatio = static_cast<double>(std::count(dropped.begin(), dropped.end(), true)) / order.size();
    return live;
}

struct Run {
    cv::Size size;
    simscene::DepthShape shape;
    const char* shapeName;
};

// Returns false when the run failed or, at 640 x 480, missed the quality gate.
bool runOne(const Run& run, bool shortRun, int cpus)
{
    const int frameCount = 12;
    simscene::FocusStackSettings settings;
    settings.width = run.size.width;
    settings.height = run.size.height;
    settings.frames = frameCount;
    settings.shape = run.shape;
    Stack s{simscene::FocusStack(settings), {}, {}, {}, {}};
    for (int k = 0; k < frameCount; ++k) {
        s.frames.push_back(s.stack.frame(k));
        s.buffers.push_back(cameraBuffer(s.frames.back()));
    }
    s.field = s.stack.commonField();
    s.truth = s.stack.allInFocus()(s.field);

    // References on the same frames.
    double bestFrame = 0.0, bestAligned = 0.0;
    std::vector<cv::Mat> aligned;
    const Clock::time_point oracleStart = Clock::now();
    for (int k = 0; k < frameCount; ++k)
        aligned.push_back(edftest::alignedToTruth(s.stack, s.frames[k], k));
    const cv::Mat oracle = edftest::alignedOracle(aligned);
    const double oracleMsPerFrame = ms(Clock::now() - oracleStart) / frameCount;
    for (int k = 0; k < frameCount; ++k) {
        bestFrame = std::max(bestFrame, cv::PSNR(s.frames[k](s.field), s.truth));
        bestAligned = std::max(bestAligned, cv::PSNR(aligned[k](s.field), s.truth));
    }
    const double oraclePsnr = cv::PSNR(oracle(s.field), s.truth);
    const double oracleSsim = ssim(oracle(s.field), s.truth);

    const Cost cost = measureCost(s, shortRun ? frameCount : 5 * frameCount);
    const size_t liveFrames = shortRun ? 30 : 200;
    const Live live = measureLive(s, liveFrames, 20, 30.0);
    const bool ok = cost.ok && live.ok;
    const double psnr = ok ? cv::PSNR(cost.sweepResult(s.field), s.truth) : 0.0;
    const double ssimValue = ok ? ssim(cost.sweepResult(s.field), s.truth) : 0.0;
    const bool gated = run.size == cv::Size(640, 480);
    const bool gatePassed = !gated || (psnr >= bestAligned && psnr >= oraclePsnr - 3.0);

    std::printf("{\"bench\":\"edf\",\"size\":\"%dx%d\",\"depth\":\"%s\",\"cpus\":%d,\"frames\":%d,\"failed\":%s,"
                "\"frame_ms_median\":%.2f,\"frame_ms_p95\":%.2f,\"cpu_ms_per_frame\":%.2f,"
                "\"camera_fps\":30,\"drop_ratio\":%.3f,\"latency_ms_median\":%.1f,\"latency_ms_p95\":%.1f,"
                "\"peak_mb_20_fused\":%.1f,\"peak_mb_%zu_frames\":%.1f,"
                "\"psnr_db\":%.2f,\"ssim\":%.4f,\"best_frame_psnr_db\":%.2f,\"best_aligned_frame_psnr_db\":%.2f,"
                "\"oracle_psnr_db\":%.2f,\"oracle_ssim\":%.4f,\"oracle_ms_per_frame\":%.2f,"
                "\"psnr_below_oracle_db\":%.2f,\"psnr_over_best_aligned_db\":%.2f,\"gate\":\"%s\",\"load\":%s}\n",
                run.size.width, run.size.height, run.shapeName, cpus, frameCount, ok ? "false" : "true",
                percentile(cost.frameMs, 0.5), percentile(cost.frameMs, 0.95), cost.cpuMsPerFrame, live.dropRatio,
                percentile(live.latencyMs, 0.5), percentile(live.latencyMs, 0.95), live.earlyPeakMb,
                liveFrames, live.peakMb, psnr, ssimValue, bestFrame, bestAligned,
                oraclePsnr, oracleSsim, oracleMsPerFrame, oraclePsnr - psnr, psnr - bestAligned,
                !gated ? "none" : gatePassed ? "passed" : "failed", loadAverageJson().c_str());
    std::fflush(stdout);
    if (!ok)
        std::fprintf(stderr, "edf %dx%d %s: the engine failed or missed frames\n", run.size.width, run.size.height,
                     run.shapeName);
    else if (!gatePassed)
        std::fprintf(stderr,
                     "edf %dx%d %s: %.2f dB, below the best aligned frame (%.2f dB) or more than 3 dB under"
                     " the aligned oracle (%.2f dB)\n",
                     run.size.width, run.size.height, run.shapeName, psnr, bestAligned, oraclePsnr);
    return ok && gatePassed;
}

// The frame sizes to run: all of them, or those KELVRIX_BENCH_SIZES names.
std::vector<cv::Size> chosenSizes()
{
    return chosenBenchSizes({{640, 480}, {1280, 960}, {1920, 1080}, {3840, 2160}});
}

bool runAll(bool shortRun, int cpus)
{
    const std::vector<cv::Size> sizes = chosenSizes();
    if (sizes.empty()) {
        std::fprintf(stderr, "edf: KELVRIX_BENCH_SIZES names none of the sizes run\n");
        return false;
    }
    const struct {
        simscene::DepthShape shape;
        const char* name;
    } shapes[] = {{simscene::DepthShape::TiltedPlane, "tilted"},
                  {simscene::DepthShape::Step, "step"},
                  {simscene::DepthShape::Hemisphere, "hemisphere"}};
    bool ok = true;
    for (const cv::Size& size : sizes) {
        for (const auto& s : shapes) {
            ok = runOne({size, s.shape, s.name}, shortRun, cpus) && ok;
            if (shortRun)
                return ok;
        }
    }
    return ok;
}

int allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    return CPU_COUNT(&set);
}

// Keeps this process on the first two of its CPUs; threads started later inherit it.
void pinToTwoCpus()
{
    cpu_set_t set, two;
    CPU_ZERO(&set);
    CPU_ZERO(&two);
    sched_getaffinity(0, sizeof(set), &set);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c) {
        if (CPU_ISSET(c, &set)) {
            CPU_SET(c, &two);
            ++n;
        }
    }
    sched_setaffinity(0, sizeof(two), &two);
}

}  // namespace

int main()
{
    const bool shortRun = std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
    const char* cpusWanted = std::getenv("KELVRIX_BENCH_CPUS");
    const bool runTwo = !cpusWanted || std::string(cpusWanted) == "two";
    const bool runAllCpus = !cpusWanted || std::string(cpusWanted) == "all";
    if (!runTwo && !runAllCpus) {
        std::fprintf(stderr, "edf: KELVRIX_BENCH_CPUS is \"all\" or \"two\"\n");
        return 1;
    }
    bool ok = true;
    if (!shortRun && runTwo && allowedCpus() > 2) {
        // The two-core figures come from a child pinned before any thread
        // exists, so every thread it starts stays on those two cores.
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            pinToTwoCpus();
            std::_Exit(runAll(false, allowedCpus()) ? 0 : 1);
        }
        int status = 0;
        ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (shortRun || runAllCpus)
        ok = runAll(shortRun, allowedCpus()) && ok;
    return ok ? 0 : 1;
}

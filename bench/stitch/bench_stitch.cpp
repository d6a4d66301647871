// Feeds pans over the simulated scene (a serpentine and a closed loop) to the
// stitching engine and prints one JSON line per frame size, path and seed:
// placement against the known path (share within 1 pixel, largest error,
// frames never placed and the longest run of them), and for the first seed of
// each size and path the cost per pushed frame (CPU of all the engine's work:
// every engine thread, drain included, and the engine's own copy of each frame
// on the calling thread inside pushBack; beside it its registration and
// blending threads alone, the rest being the image library's pool, and the
// calling thread's share; push-to-report time beside it),
// the drain time after the last frame, processed frames per second at a
// camera's rate, mosaic PSNR against the scene and peak memory, beside the
// same figures for OpenCV's scan stitcher measured in the same run and the
// ratios. The scan stitcher's cost per frame depends on how many frames it is
// given: it runs on 10, 20 and 40 frames spread over the pan (fewer when the
// pan is shorter), its cost per frame over those, each with the engine's
// ratio to it; the main reference figures and ratios are those of 20 frames.
//
// Each line ends with the system's load averages as it is printed.
//
// Full mode: 12 seeds at 640 x 480 and 1280 x 960, the first seed also at
// 1920 x 1080. With KELVRIX_BENCH_SHORT set only the first seed of the
// 640 x 480 pans runs, on their first 60 frames, the scan stitcher on 6 of
// them. The program fails
// (exit 1) when fewer than 95% of the frames of the first seed's 640 x 480
// serpentine are placed within 1 pixel. KELVRIX_BENCH_SEED changes the first
// seed; KELVRIX_BENCH_SIZES (say "1920x1080") keeps only those frame sizes, so
// that one size can be measured again and again.
#include "bench/stitch/stitchrun.h"
#include "bench/support/benchload.h"
#include "bench/support/benchsizes.h"
#include "imagepro/livestitch/lxprocessor.h"
#include "simcam/scene/groundtruth.h"
#include "simcam/scene/truthmetrics.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/stitching.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ctime>
#include <pthread.h>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Peak resident memory of this process since the last reset, in MiB.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double statusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::string(key).size()) / 1024.0;
    }
    return 0.0;
}

// CPU seconds of the whole process, and of the calling thread: the engine's
// threads (its worker, its blending thread and the image library's pool)
// are the difference while the calling thread only pushes and waits.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU seconds of a running thread; NaN when its clock cannot be read.
double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return kNaN;
    return cpuSeconds(clock);
}

struct CpuMark
{
    double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double self = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    // CPU seconds of every other thread since the mark.
    double othersSince() const
    {
        return (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - self);
    }
    // CPU seconds of all threads since the mark.
    double allSince() const { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process; }
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return kNaN;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[i];
}

std::string num(double v)
{
    if (!std::isfinite(v))
        return "null";
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

struct Figures
{
    bool ok = true;
    std::string failure;
    double cpuPerFrame = kNaN;                     // ms of CPU, all the method's work, per frame
    double workerCpu = kNaN, blendCpu = kNaN;      // ms per frame of the registration and blending threads
    double callerCpu = kNaN;                       // ms per frame the engine takes on the calling thread
    double latencyMedian = kNaN, latencyP95 = kNaN;  // ms from push to report
    double drain = kNaN;                           // s from the last report until blending is done
    double fps = kNaN, dropRatio = kNaN, psnr = kNaN, peakMiB = kNaN;
    simscene::PlacementStats placement;
    size_t frames = 0;
    size_t unplaced = 0;       // frames never placed
    size_t longestUnplaced = 0;  // the longest run of frames in a row never placed
    size_t unplacedAtEnd = 0;  // the run of unplaced frames that ends the pan
};

void countUnplaced(const std::vector<stitchrun::Report>& reports, Figures& fig)
{
    size_t run = 0;
    for (const stitchrun::Report& r : reports) {
        if (r.quality == eStitchPlaced) {
            run = 0;
            continue;
        }
        ++fig.unplaced;
        fig.longestUnplaced = std::max(fig.longestUnplaced, ++run);
    }
    fig.unplacedAtEnd = run;
}

// Every frame waits for its report: cost per frame, placement and mosaic.
// Frames are cut before the clocks start.
Figures runLockStep(const simscene::Pan& pan, size_t frames, unsigned seed, bool quality)
{
    Figures fig;
    std::vector<simscene::Frame> shots;
    std::vector<cv::Point2d> truth;
    for (size_t i = 0; i < frames; ++i) {
        shots.push_back(pan.frame(i));
        truth.push_back(pan.truth(i));
    }
    const cv::Size fs(shots[0].width, shots[0].height);
    resetPeakMemory();
    const double baseMiB = statusMiB("VmRSS:");
    stitchrun::Recorder recorder;
    CLxProcessor engine(fs.width, fs.height, 8LL * fs.width, 8LL * fs.height, &stitchrun::Recorder::onStitch,
                        &stitchrun::Recorder::onEvent, &recorder, eFmtRgb24);
    recorder.attach(&engine);
    engine.setSeedSource([seed] { return 20240601u + seed - 1234u; });
    engine.startProcess();
    // Making the canvas is the start's, not the frames' work; the blending
    // thread runs from then on.
    if (!recorder.waitStarted()) {
        fig.ok = false;
        fig.failure = "the canvas was not made";
        return fig;
    }

    const CpuMark cpu;
    const double worker0 = threadCpuSeconds(engine.workerThread());
    const double blend0 = threadCpuSeconds(engine.m_blend.blendThread());
    std::vector<double> latencies;
    double callerCpu = 0.0;  // the engine's work on this thread: pushBack copies the frame
    for (size_t i = 0; i < frames; ++i) {
        const Clock::time_point t0 = Clock::now();
        const double push0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        engine.pushBack(shots[i].bytes.data(), shots[i].width, shots[i].height, 8, 0);
        callerCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - push0;
        if (!recorder.waitFor(i + 1)) {
            fig.ok = false;
            fig.failure = "engine reported an error or stalled";
            break;
        }
        latencies.push_back(seconds(Clock::now() - t0) * 1000.0);
    }
    const Clock::time_point lastReport = Clock::now();
    // The worker's clock goes with its thread: read it once its last frame is done.
    while (fig.ok && engine.processedCount() < static_cast<int>(frames))
        std::this_thread::yield();
    const double workerCpu = threadCpuSeconds(engine.workerThread()) - worker0;
    engine.stopProcess();  // returns once every queued frame is blended
    fig.drain = seconds(Clock::now() - lastReport);
    const double blendCpu = threadCpuSeconds(engine.m_blend.blendThread()) - blend0;
    const double engineCpu = cpu.othersSince() + callerCpu;

    const std::vector<stitchrun::Report> reports = recorder.reports();
    fig.frames = latencies.size();
    // Each pushed frame must have been worked on: one report each, some blended.
    if (fig.ok && (reports.size() != frames || engine.m_blend.blendedCount() == 0)) {
        fig.ok = false;
        fig.failure = "frames were not all processed";
    }
    fig.cpuPerFrame = frames ? engineCpu * 1000.0 / static_cast<double>(frames) : kNaN;
    fig.workerCpu = frames ? workerCpu * 1000.0 / static_cast<double>(frames) : kNaN;
    fig.blendCpu = frames ? blendCpu * 1000.0 / static_cast<double>(frames) : kNaN;
    fig.callerCpu = frames ? callerCpu * 1000.0 / static_cast<double>(frames) : kNaN;
    fig.latencyMedian = percentile(latencies, 0.5);
    fig.latencyP95 = percentile(latencies, 0.95);
    fig.placement = simscene::placement(stitchrun::placedOffsets(reports), truth);
    countUnplaced(reports, fig);
    if (quality) {
        const stitchrun::Mosaic mosaic = stitchrun::readMosaic(engine);
        if (!mosaic.image.empty())
            fig.psnr = simscene::mosaicPsnr(mosaic.image, pan.origin() + mosaic.offset, pan.scene());
        fig.peakMiB = statusMiB("VmHWM:") - baseMiB;
    }
    return fig;
}

// Frames arrive at a camera's rate whether or not the engine keeps up.
Figures runStream(const simscene::Pan& pan, size_t frames, double rate)
{
    Figures fig;
    std::vector<simscene::Frame> shots;
    for (size_t i = 0; i < frames; ++i)
        shots.push_back(pan.frame(i));
    const cv::Size fs(shots[0].width, shots[0].height);
    stitchrun::Recorder recorder;
    CLxProcessor engine(fs.width, fs.height, 8LL * fs.width, 8LL * fs.height, &stitchrun::Recorder::onStitch,
                        &stitchrun::Recorder::onEvent, &recorder, eFmtRgb24);
    recorder.attach(&engine);
    engine.setSeedSource([] { return 20240601u; });
    engine.startProcess();
    if (!recorder.waitStarted())
        return fig;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < frames; ++i) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(static_cast<double>(i) / rate)));
        engine.pushBack(shots[i].bytes.data(), fs.width, fs.height, 8, 0);
    }
    // Let the worker finish what is queued: wait until the reports stop.
    while (recorder.waitFor(recorder.reports().size() + 1, std::chrono::milliseconds(150))) {
    }
    engine.stopProcess();
    const std::vector<stitchrun::Report> reports = recorder.reports();
    if (reports.empty())
        return fig;
    const double processed = static_cast<double>(reports.size());
    fig.fps = processed / std::max(seconds(reports.back().when - start), 1e-9);
    fig.dropRatio = 1.0 - processed / static_cast<double>(frames);
    return fig;
}

// OpenCV's stitcher in SCANS mode on at most maxFrames frames spread over the pan.
Figures runReference(const simscene::Pan& pan, size_t frames, size_t maxFrames)
{
    Figures fig;
    std::vector<size_t> picked;
    const size_t every = (frames + maxFrames - 1) / maxFrames;
    for (size_t i = 0; i < frames && picked.size() < maxFrames; i += every)
        picked.push_back(i);
    std::vector<cv::Mat> images;
    for (size_t i : picked)
        images.push_back(pan.frame(i).view().clone());
    const cv::Size fs = images[0].size();

    resetPeakMemory();
    const double baseMiB = statusMiB("VmRSS:");
    cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
    cv::Mat pano;
    const Clock::time_point t0 = Clock::now();
    const CpuMark cpu;
    cv::Stitcher::Status status = cv::Stitcher::ERR_NEED_MORE_IMGS;
    try {
        status = stitcher->stitch(images, pano);
    } catch (const std::exception& e) {
        fig.ok = false;
        fig.failure = std::string("exception: ") + e.what();
    }
    const double elapsed = seconds(Clock::now() - t0);
    const double cpuUsed = cpu.allSince();
    fig.peakMiB = statusMiB("VmHWM:") - baseMiB;
    fig.frames = images.size();
    if (fig.ok && status != cv::Stitcher::OK) {
        fig.ok = false;
        fig.failure = "status " + std::to_string(static_cast<int>(status));
    }
    if (!fig.ok)
        return fig;

    // A whole run is one call: its cost per frame is the mean, in CPU of all
    // its threads and in time.
    fig.cpuPerFrame = cpuUsed * 1000.0 / static_cast<double>(images.size());
    fig.latencyMedian = fig.latencyP95 = elapsed * 1000.0 / static_cast<double>(images.size());
    fig.fps = static_cast<double>(images.size()) / elapsed;

    // Placement: each estimated transform maps the panorama's reference image
    // onto image k, so image k lies where the inverse takes the origin (at the
    // registration scale), relative to the first image that was kept.
    const double workScale = std::min(1.0, std::sqrt(stitcher->registrationResol() * 1e6 / fs.area()));
    const std::vector<int> kept = stitcher->component();
    const std::vector<cv::detail::CameraParams> cameras = stitcher->cameras();
    std::vector<cv::Point2d> estimated(picked.size(), cv::Point2d(kNaN, kNaN)), truth;
    auto position = [&](size_t k) {
        cv::Mat r, inverse;
        cameras[k].R.convertTo(r, CV_64F);
        cv::invert(r, inverse);
        return cv::Point2d(inverse.at<double>(0, 2), inverse.at<double>(1, 2)) / workScale;
    };
    if (!kept.empty() && cameras.size() == kept.size()) {
        const cv::Point2d first = position(0);
        const cv::Point2d base = pan.truth(picked[kept[0]]);
        for (size_t k = 0; k < kept.size(); ++k)
            estimated[kept[k]] = base + position(k) - first;
    }
    for (size_t i : picked)
        truth.push_back(pan.truth(i));
    fig.placement = simscene::placement(estimated, truth);

    // Mosaic: find the panorama in the scene by its central patch, then compare
    // the pixels it covers.
    const int side = std::min({200, pano.cols, pano.rows});
    const cv::Rect centre((pano.cols - side) / 2, (pano.rows - side) / 2, side, side);
    cv::Mat score;
    cv::matchTemplate(pan.scene(), pano(centre), score, cv::TM_CCOEFF_NORMED);
    cv::Point at;
    cv::minMaxLoc(score, nullptr, nullptr, nullptr, &at);
    cv::Mat grey;
    cv::cvtColor(pano, grey, cv::COLOR_BGR2GRAY);
    fig.psnr = simscene::mosaicPsnr(pano, at - centre.tl(), pan.scene(), grey > 0);
    return fig;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    }
    return out + "\"";
}

std::string figuresJson(const Figures& f)
{
    std::ostringstream out;
    out << "{\"ok\":" << (f.ok ? "true" : "false");
    if (!f.ok)
        out << ",\"failure\":" << quoted(f.failure);
    out << ",\"frames\":" << f.frames << ",\"cpu_ms_per_frame\":" << num(f.cpuPerFrame)
        << ",\"cpu_ms_per_frame_registration_thread\":" << num(f.workerCpu)
        << ",\"cpu_ms_per_frame_blending_thread\":" << num(f.blendCpu)
        << ",\"cpu_ms_per_frame_calling_thread\":" << num(f.callerCpu)
        << ",\"latency_ms_median\":" << num(f.latencyMedian) << ",\"latency_ms_p95\":" << num(f.latencyP95)
        << ",\"drain_s\":" << num(f.drain) << ",\"fps\":" << num(f.fps)
        << ",\"placement_px_mean\":" << num(f.placement.mean) << ",\"placement_px_p95\":" << num(f.placement.p95)
        << ",\"placement_px_max\":" << num(f.placement.max) << ",\"placed_within_1px\":" << num(f.placement.within1px)
        << ",\"psnr_db\":" << num(f.psnr) << ",\"peak_mib\":" << num(f.peakMiB) << "}";
    return out.str();
}

std::string placementJson(const Figures& f)
{
    std::ostringstream out;
    out << "{\"ok\":" << (f.ok ? "true" : "false") << ",\"frames\":" << f.frames
        << ",\"placed_within_1px\":" << num(f.placement.within1px) << ",\"placement_px_max\":" << num(f.placement.max)
        << ",\"never_placed\":" << f.unplaced << ",\"longest_unplaced_run\":" << f.longestUnplaced
        << ",\"unplaced_at_end\":" << f.unplacedAtEnd << "}";
    return out.str();
}

double ratio(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b) && b != 0.0 ? a / b : kNaN;
}

simscene::PanSpec panSpec(cv::Size size, simscene::PanSpec::Shape shape, unsigned seed)
{
    simscene::PanSpec spec;
    spec.shape = shape;
    spec.frame = size;
    spec.lanes = 3;
    spec.laneLength = size.width;
    spec.stepX = size.width / 27.3;
    spec.laneGap = size.height * 0.55;
    spec.stepY = size.height / 21.7;
    spec.noise = 2.0;
    spec.gain = 0.03;
    spec.blurEvery = 19;
    spec.seed = seed;
    return spec;
}

}  // namespace

int main()
{
    const bool shortRun = std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
    const char* seedText = std::getenv("KELVRIX_BENCH_SEED");
    const unsigned firstSeed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 1234u;
    const size_t seeds = shortRun ? 1 : 12;
    std::vector<cv::Size> sizes = {{640, 480}, {1280, 960}, {1920, 1080}};
    if (shortRun)
        sizes.resize(1);
    sizes = chosenBenchSizes(sizes);
    if (sizes.empty()) {
        std::fprintf(stderr, "bench_stitch: KELVRIX_BENCH_SIZES names none of the sizes run\n");
        return 1;
    }
    const std::pair<simscene::PanSpec::Shape, const char*> paths[] = {
        {simscene::PanSpec::Shape::Serpentine, "serpentine"}, {simscene::PanSpec::Shape::Loop, "loop"}};

    int exitCode = 0;
    for (const cv::Size& size : sizes) {
        const bool allSeeds = size.width < 1920;
        for (const auto& [shape, pathName] : paths) {
            double worstWithin = 1.0;
            size_t worstEnd = 0;
            for (size_t k = 0; k < (allSeeds ? seeds : 1); ++k) {
                const unsigned seed = firstSeed + static_cast<unsigned>(k);
                const simscene::Pan pan(panSpec(size, shape, seed));
                const size_t frames = shortRun ? std::min<size_t>(pan.size(), 60) : pan.size();
                const bool costs = k == 0;
                const Figures engine = runLockStep(pan, frames, seed, costs);
                worstWithin = std::min(worstWithin, engine.ok ? engine.placement.within1px : 0.0);
                worstEnd = std::max(worstEnd, engine.unplacedAtEnd);

                std::ostringstream line;
                line << "{\"frame\":\"" << size.width << "x" << size.height << "\",\"path\":\"" << pathName
                     << "\",\"seed\":" << seed << ",\"short\":" << (shortRun ? "true" : "false")
                     << ",\"placement\":" << placementJson(engine);
                if (costs) {
                    const Figures stream =
                        runStream(pan, shortRun ? std::min<size_t>(frames, 20) : frames, 60.0);
                    // The main reference is the one given 20 frames (6 in short mode).
                    const std::vector<size_t> refCounts =
                        shortRun ? std::vector<size_t>{6} : std::vector<size_t>{20, 10, 40};
                    std::vector<Figures> refs;
                    for (size_t count : refCounts)
                        refs.push_back(runReference(pan, frames, count));
                    const Figures& reference = refs[0];
                    std::ostringstream byFrames, ratiosByFrames;
                    for (size_t r = 0; r < refs.size(); ++r) {
                        const char* sep = r == 0 ? "" : ",";
                        byFrames << sep << "{\"frames_asked\":" << refCounts[r] << ",\"frames\":" << refs[r].frames
                                 << ",\"ok\":" << (refs[r].ok ? "true" : "false")
                                 << ",\"cpu_ms_per_frame\":" << num(refs[r].cpuPerFrame) << "}";
                        ratiosByFrames << sep << "{\"reference_frames\":" << refs[r].frames
                                       << ",\"cpu_per_frame\":" << num(ratio(engine.cpuPerFrame, refs[r].cpuPerFrame))
                                       << "}";
                    }
                    line << ",\"engine\":" << figuresJson(engine)
                         << ",\"stream\":{\"camera_fps\":60,\"processed_fps\":" << num(stream.fps)
                         << ",\"drop_ratio\":" << num(stream.dropRatio) << "}"
                         << ",\"reference\":{\"method\":\"cv::Stitcher SCANS\",\"frames_of_pan\":" << reference.frames
                         << ",\"figures\":" << figuresJson(reference) << ",\"by_frames\":[" << byFrames.str() << "]}"
                         << ",\"ratios\":{\"cpu_per_frame\":" << num(ratio(engine.cpuPerFrame, reference.cpuPerFrame))
                         << ",\"cpu_per_frame_by_reference_frames\":[" << ratiosByFrames.str() << "]"
                         << ",\"peak_memory\":" << num(ratio(engine.peakMiB, reference.peakMiB))
                         << ",\"psnr_db_difference\":" << num(engine.psnr - reference.psnr) << "}";
                }
                line << ",\"load\":" << loadAverageJson() << "}";
                std::printf("%s\n", line.str().c_str());
                std::fflush(stdout);

                const bool gate = k == 0 && size == cv::Size(640, 480) && shape == simscene::PanSpec::Shape::Serpentine;
                if (gate && !(engine.ok && engine.placement.within1px >= 0.95)) {
                    std::fprintf(stderr, "bench_stitch: only %.1f%% of the 640x480 frames placed within 1 px\n",
                                 100.0 * engine.placement.within1px);
                    exitCode = 1;
                }
            }
            std::printf("{\"frame\":\"%dx%d\",\"path\":\"%s\",\"seeds\":%zu,\"worst_within_1px\":%s,"
                        "\"worst_unplaced_at_end\":%zu}\n",
                        size.width, size.height, pathName, allSeeds ? seeds : 1, num(worstWithin).c_str(), worstEnd);
            std::fflush(stdout);
        }
    }
    return exitCode;
}

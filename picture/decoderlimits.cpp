#include "decoderlimits.h"

#include "picture/decoderprocess.h"
#include "picture/decoderwatch.h"
#include "picture/picturebudget.h"
#include "picture/picturelog.h"

#include <QDir>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The decoder may take twice what opening the costliest picture takes.
constexpr int64_t kCpuTimes = 2;
constexpr int64_t kSecondNs = 1000000000;
// Under a hard processor limit, at least this much more than the
// calibration measured, in quarters: its figures and a picture's own time
// differ by a tenth or so from start to start, more on a busy machine.
constexpr int64_t kLeastQuarters = 5;
// What a decoder holds before it decodes anything: its libraries, Qt's
// image plugins, the FITS and EXIF libraries.
constexpr int64_t kDecoderStartBytes = int64_t(160) << 20;
// Past any JPEG's work (jpegscans.h): a calibration's figures, whatever they
// are, come to no more.
constexpr double kMostJpegWork = double(int64_t(1) << 50);

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build's decoder holds freed memory back (its quarantine) and
// shadows what it allocates, an eighth more. Its allocations of whole
// pictures and strips cost it about as much again as their decoding, which
// the calibration's small pictures do not show.
constexpr int64_t kSanitizerQuarantine = int64_t(256) << 20;
constexpr int64_t kShadowEighths = 1;
constexpr int64_t kSanitizerCpuTimes = 2;
#else
constexpr int64_t kSanitizerQuarantine = 0;
constexpr int64_t kShadowEighths = 0;
constexpr int64_t kSanitizerCpuTimes = 1;
#endif

// The limits last measured, the run's one measurement again, and the
// calibration made ahead, under g_limitsMutex; calibrations one at a time,
// under g_calibrating (taken before g_limitsMutex).
std::mutex g_limitsMutex;
std::mutex g_calibrating;
DecoderLimits g_limits;
bool g_measured = false;
bool g_remeasured = false;
bool g_measuringAhead = false;
QString g_aheadFailed;  // why the calibration made ahead failed, if it did
int64_t g_processorLimitTooLow = 0;  // the program's hard limit, in seconds, when too low

// The hard processor-time limit the program runs under, in nanoseconds; 0
// for none. Every decoder inherits it, and no decoder can raise it (its
// soft limit it can, and does).
int64_t hardProcessorLimitNs()
{
    rlimit cpu{};
    if (getrlimit(RLIMIT_CPU, &cpu) != 0 || cpu.rlim_max == RLIM_INFINITY)
        return 0;
    return int64_t(std::min<rlim_t>(cpu.rlim_max, rlim_t(INT64_MAX / kSecondNs))) * kSecondNs;
}

// Said of the calibration just made: the program's hard processor limit too
// low to open the costliest picture (0: not so).
void setProcessorLimitTooLow(int64_t hardNs)
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_processorLimitTooLow = hardNs / kSecondNs;
}

// The reason for a calibration that failed without the system's own.
QString calibrationFailed()
{
    return QDir::toNativeSeparators(decoderPath()) + QStringLiteral(": its calibration failed");
}

// A calibration now (fresh), or the limits another measured while this one
// waited for it: limits from its figures, or false with the reason.
bool measure(DecoderLimits& limits, QString& reason, const std::atomic_bool* cancel, bool fresh = true,
             bool ahead = false)
{
    std::lock_guard<std::mutex> one(g_calibrating);
    if (!fresh) {
        std::lock_guard<std::mutex> lock(g_limitsMutex);
        if (g_measured) {
            limits = g_limits;
            return true;
        }
    }
    Bounds bounds;
    bounds.memoryBytes = memoryLimit();
    bounds.wallNs = kCalibrationWallNs;
    const std::unique_ptr<Decoder> decoder =
        startDecoder("calibrate", ahead ? QList<QByteArray>{"ahead"} : QList<QByteArray>{});
    const Run run = watchDecoder(*decoder, bounds, cancel);
    DecoderReply measured;
    const DecodedPicture::Status end = endOf(run, QStringLiteral("the calibration"), reason);
    if (end == DecodedPicture::Cancelled)
        return false;
    const int64_t hardNs = hardProcessorLimitNs();
    // Ended by the hard processor limit the program runs under (at it, the
    // kernel kills; a second short of it, the soft limit is that one).
    const bool limitReached = hardNs > 0 && WIFSIGNALED(run.status)
                              && (WTERMSIG(run.status) == SIGKILL || WTERMSIG(run.status) == SIGXCPU)
                              && run.cpuNs >= hardNs - kSecondNs;
    setProcessorLimitTooLow(limitReached ? hardNs : 0);
    if (end != DecodedPicture::Ok || !replyOf(run, decoder->reply.get(), measured) || measured.calibrationWork <= 0
        || measured.calibrationNs <= 0 || measured.costliestNs <= 0 || measured.storeNsPerMiB <= 0) {
        if (end != DecodedPicture::NotStarted)
            reason = calibrationFailed();
        qCWarning(lcPicture, "the picture decoder's calibration failed: %s", qUtf8Printable(reason));
        return false;
    }
    // What a decoder's start and the costliest picture take, and twice that.
    const double largest =
        double(kSanitizerCpuTimes) * (double(measured.calibrationStartNs) + double(measured.costliestNs));
    const double twice = double(kCpuTimes) * largest;
    // Under a hard limit, a decoder stops itself a second short of it
    // (processorStop): the costliest picture, with the calibration's noise,
    // must open before then, or no limit of the program's own means
    // anything and pictures are not opened.
    const double least = double(kLeastQuarters) * largest / 4 + double(kSecondNs);
    if (hardNs > 0 && double(hardNs) < least) {
        setProcessorLimitTooLow(hardNs);
        reason = calibrationFailed();
        qCWarning(lcPicture, "picture decoders would need %.1f s of processor time, past the limit of %lld s "
                  "this program runs under", least / 1e9, static_cast<long long>(hardNs / kSecondNs));
        return false;
    }
    // Else they are held to that second short of it, where it comes first.
    const double held = hardNs > 0 ? std::min(twice, double(hardNs - kSecondNs)) : twice;
    limits.cpuNs = int64_t(held);
    // The JPEG work that limit comes to at the speed the grey JPEG opened
    // (its share of twice the costliest picture's).
    const double nsPerWork = double(measured.calibrationNs) / double(measured.calibrationWork);
    limits.jpegWork = int64_t(
        std::min(double(kCpuTimes) * double(measured.costliestNs) / nsPerWork * held / twice, kMostJpegWork));
    limits.memoryBytes = memoryLimit();
    limits.storeNsPerMiB = measured.storeNsPerMiB * kSanitizerCpuTimes;
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    // Not kept when another decoder was set meanwhile: it is measured anew.
    const bool kept = decoder->generation == decoderGeneration();
    if (kept && fresh && g_measured) {
        // The run's measurement again: its limits are the mean of its two,
        // so that a file that runs to the limit gets neither the better of
        // two measurements' noise nor the worse, and a machine slower now
        // than at the first still raises them.
        limits.cpuNs = (g_limits.cpuNs + limits.cpuNs) / 2;
        limits.jpegWork = (g_limits.jpegWork + limits.jpegWork) / 2;
        limits.storeNsPerMiB = (g_limits.storeNsPerMiB + limits.storeNsPerMiB) / 2;
    }
    qCInfo(lcPicture, "picture decoders may take %.2f s of processor time and %lld MB of memory",
           double(limits.cpuNs) / 1e9, static_cast<long long>(limits.memoryBytes >> 20));
    if (kept) {
        g_limits = limits;
        g_measured = true;
    }
    return true;
}

}  // namespace

int64_t processorLimitTooLow()
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    return g_processorLimitTooLow;
}

int64_t memoryLimit()
{
    const int64_t budget = pictureMemoryBudget();
    return kDecoderStartBytes + budget + budget * kShadowEighths / 8 + kSanitizerQuarantine;
}

int64_t storeCostNs(const DecoderLimits& limits, int64_t bytes)
{
    return int64_t(double(kCpuTimes * limits.storeNsPerMiB) * double(bytes) / double(1 << 20));
}

bool decoderLimits(DecoderLimits& limits, QString* reason, const std::atomic_bool* cancel)
{
    {
        std::lock_guard<std::mutex> lock(g_limitsMutex);
        if (g_measured) {
            limits = g_limits;
            return true;
        }
    }
    QString why;
    const bool measured = measure(limits, why, cancel, false);
    if (reason)
        *reason = why;
    return measured;
}

std::function<int64_t()> remeasured(const std::atomic_bool* cancel, int64_t besides)
{
    return [cancel, besides] {
        bool again = false;
        {
            std::lock_guard<std::mutex> lock(g_limitsMutex);
            again = !std::exchange(g_remeasured, true);
        }
        DecoderLimits fresh;
        QString reason;
        return measure(fresh, reason, cancel, again) ? fresh.cpuNs + besides : int64_t(0);
    };
}

Ahead aheadLimits(DecoderLimits& limits, QString& reason)
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    if (g_measured) {
        limits = g_limits;
        return Ahead::Measured;
    }
    if (g_measuringAhead)
        return Ahead::Measuring;
    reason = g_aheadFailed.isEmpty() ? calibrationFailed() : g_aheadFailed;
    return Ahead::Failed;
}

void setMeasuringAhead(bool measuring)
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_measuringAhead = measuring;
    if (measuring)
        g_aheadFailed.clear();
}

void measureAhead(const std::atomic_bool* cancel)
{
    DecoderLimits limits;
    QString reason;
    const bool measured = measure(limits, reason, cancel, false, true);
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_measuringAhead = false;
    if (!measured)
        g_aheadFailed = reason;
}

void forgetLimits()
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_measured = false;
    g_remeasured = false;
}

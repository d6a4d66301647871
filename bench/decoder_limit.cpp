// The spread of the decoders' processor limit from one start of the program
// to the next, without load and with it, and how much of it the largest
// picture of the calibration's grey JPEG kind takes. Each run stands for a
// start: the limits forgotten (setDecoderPath) and measured by a fresh
// calibration (decoderLimits, the decoder's own reference pictures), then
// the largest picture opened through a decoder (decodePictureFile), whose
// processor time (user and system, all its threads, as the limit counts it)
// is taken as a fraction of that run's limit. Ten runs without load of
// ours, then ten with as many spinning child processes as the machine has
// processors, started before the first of them and ended after the last;
// the load weighs on the calibration and the open alike.
//
// BM_DecoderLimit: the largest picture is a 14142 x 14142 grey JPEG (200
// million pixels, as many as a grey JPEG may have), baseline at quality 100
// with libjpeg's default tables, of the calibration's grain (shade 128 + 90
// sin(x/37) cos(y/53) and uniform noise of 24 levels: the calibration's grey
// JPEG, larger), written once a run with libjpeg. The calibration reckons
// its grey JPEG at this size, the most pixels that kind may have, and the
// limit from the dearest of its kinds. There is no reference to run: the
// limit is the figure, the open's cost the measure of it. Every run must get
// limits and end its open with the whole picture, or the run fails; an open
// stopped at its limit, or refused as foreseen past it, counts in stopped
// (its fraction then 1 or more, or what it took before it was refused).
// Each run's figures go to standard error, and the machine's load averages
// before the runs (other programs' load weighs on the runs without ours).
//
// Counters (processor time in seconds):
//   limit_min_s, limit_median_s, limit_max_s   the limit, runs without load
//   load_limit_min_s, load_limit_median_s, load_limit_max_s   with load
//   open_cpu_s, load_open_cpu_s   the largest picture's decoder, the median
//   fraction_max, load_fraction_max   the most of its run's limit an open took
//   largest_fraction      the larger of the two
//   stopped               opens stopped or refused for their processor time
//   raised                opens whose decoder reached the limit and was let
//                         go on by a fresh calibration (the limit raised)
//   processors            the spinning processes of the loaded runs
// KELVRIX_BENCH_SHORT makes the picture 2000 x 2000 and two runs each way.
#include "benchload.h"
#include "benchwindow.h"

#include "picture/decodertesting.h"
#include "picture/picturedecoder.h"
#include "picture/referencepictures.h"
#include "tests/support/busycores.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool shortRun()
{
    return std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
}

// A grey JPEG of the calibration's grain at quality 100: the samples are
// those the decoder's reference pictures are made of.
bool writeGreyPhoto(const QString& path, int width, int height)
{
    const QByteArray jpeg = jpegOf(photoSamples(width, height, 1), width, height, 1, false, false);
    QFile file(path);
    return !jpeg.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

struct Run {
    double limitS = 0, openCpuS = 0;
    bool stopped = false, raised = false;
};

// One start of the program: the limits measured afresh, then the largest
// picture opened. Why it did not end with the whole picture, or null.
const char* startAndOpen(const QString& path, int side, Run& run)
{
    setDecoderPath(QString());
    DecoderLimits limits;
    QString reason;
    if (!decoderLimits(limits, &reason) || limits.cpuNs <= 0) {
        std::fprintf(stderr, "no calibration: %s\n", qUtf8Printable(reason));
        return "the decoder's calibration failed (no decoder beside the benchmark?)";
    }
    const DecodedPicture opened = decodePictureFile(path);
    run.limitS = double(limits.cpuNs) / 1e9;
    run.openCpuS = double(opened.decoderCpuNs) / 1e9;
    run.stopped = opened.status == DecodedPicture::TooMuchWork;
    if (!run.stopped && (opened.status != DecodedPicture::Ok || opened.image.width() != side
                         || opened.image.height() != side))
        return "the largest picture did not open (the log says why)";
    // A decoder past its limit has it measured again before it is stopped.
    DecoderLimits after;
    run.raised = !run.stopped && decoderLimits(after) && after.cpuNs != limits.cpuNs;
    return nullptr;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (values[(n - 1) / 2] + values[n / 2]) / 2;
}

void BM_DecoderLimit(benchmark::State& state)
{
    benchApplication();  // the decoder is found beside the application
    const int side = shortRun() ? 2000 : 14142;
    const int runs = shortRun() ? 2 : 10;
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("largest.jpg"));
    if (!writeGreyPhoto(path, side, side)) {
        state.SkipWithError("the largest picture could not be written");
        return;
    }
    std::vector<Run> idle, loaded;
    int processors = 0;
    for (auto _ : state) {
        idle.assign(size_t(runs), Run());
        loaded.assign(size_t(runs), Run());
        const char* failed = nullptr;
        // Other programs' load shows in the runs "without load".
        std::fprintf(stderr, "load averages before the runs: %s\n", loadAverageJson().c_str());
        for (Run& run : idle) {
            if (!failed)
                failed = startAndOpen(path, side, run);
        }
        {
            const BusyCores load;
            processors = load.count();
            for (Run& run : loaded) {
                if (!failed)
                    failed = startAndOpen(path, side, run);
            }
        }
        // The limits of an idle machine again for whatever runs next.
        setDecoderPath(QString());
        if (failed) {
            state.SkipWithError(failed);
            return;
        }
    }
    // The counters of one kind of run (named with prefix); the largest
    // fraction, the opens stopped and those let go on.
    struct Tally {
        double most = 0;
        int stopped = 0, raised = 0;
    };
    const auto figures = [&](const std::vector<Run>& done, const std::string& prefix) {
        std::vector<double> limits, costs;
        Tally tally;
        for (size_t i = 0; i < done.size(); ++i) {
            const Run& run = done[i];
            std::fprintf(stderr, "%srun %zu: limit %.3f s, largest picture %.3f s (%.3f of the limit)%s%s\n",
                         prefix.c_str(), i + 1, run.limitS, run.openCpuS, run.openCpuS / run.limitS,
                         run.stopped ? ", stopped" : "", run.raised ? ", limit raised" : "");
            limits.push_back(run.limitS);
            costs.push_back(run.openCpuS);
            tally.most = std::max(tally.most, run.openCpuS / run.limitS);
            tally.stopped += run.stopped;
            tally.raised += run.raised;
        }
        state.counters[prefix + "limit_min_s"] = *std::min_element(limits.begin(), limits.end());
        state.counters[prefix + "limit_median_s"] = median(limits);
        state.counters[prefix + "limit_max_s"] = *std::max_element(limits.begin(), limits.end());
        state.counters[prefix + "open_cpu_s"] = median(costs);
        state.counters[prefix + "fraction_max"] = tally.most;
        return tally;
    };
    const Tally withoutLoad = figures(idle, "");
    const Tally withLoad = figures(loaded, "load_");
    state.counters["largest_fraction"] = std::max(withoutLoad.most, withLoad.most);
    state.counters["stopped"] = withoutLoad.stopped + withLoad.stopped;
    state.counters["raised"] = withoutLoad.raised + withLoad.raised;
    state.counters["processors"] = processors;
}

BENCHMARK(BM_DecoderLimit)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

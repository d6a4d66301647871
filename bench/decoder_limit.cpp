// The decoders' processor limit from one start of the program to the next,
// without load and with it: what the costliest legitimate pictures take of
// it, and what a file crafted to decode until it is stopped takes before it
// is. Each run stands for a start: the limits forgotten (setDecoderPath)
// and measured by a fresh calibration (decoderLimits), then every kind of
// picture the calibration weighs opened through a decoder
// (decodePictureFile) at the most pixels its kind may have, then the
// crafted file. The decoder's processor time is the measure (user and
// system, all its threads, as the limit counts it: decoderCpuNs). Ten runs
// without load of ours, then ten with as many spinning child processes as
// the machine has processors (BusyCores), started before the first of them
// and ended after the last; the load weighs on the calibration and the
// opens alike.
//
// The legitimate pictures, made once with the calibration's own makers
// (referencepictures.h) and grain, each square at its kind's cap (the most
// pixels pictureCap gives a small one of the kind, as the calibration
// reckons it): a baseline grey JPEG at quality 100, its progressive and
// arithmetic-coded twins, a CMYK JPEG, an interlaced RGBA PNG and an RGB
// TIFF in logarithmic luminance. Each must open whole (its size checked),
// or the run fails.
//
// The crafted file: an arithmetic-coded progressive grey JPEG, its frame at
// the grey cap, whose marked work and the values its first scans bring
// come within a scan's work of what the run's decoder allows
// (limits.jpegWork, or jpegOpenWork() when that is more), so it is not
// refused before it is decoded, and which decodes until it is stopped. Its
// AC coefficients are noise, brought a bit at a time (a first scan at a
// point transform of 10, then refinements): the decisions of a refinement
// of noise are never certain, and cost the decoder several times the work
// its markers are charged (refinements weighed whatever their data), so
// that it reaches the processor limit, not its count. Its last refinement
// is repeated as long as half the memory budget holds its bytes, then DC
// refinements of no data (filled in by the decoder, costlyjpegs.h) take
// its markers the rest of the way, and last a first scan of every AC
// coefficient at -32768, whose values the decoder counts as it goes: a
// decoder that the processor limit has not stopped by then stops there,
// for its count. Made afresh each run from the limits of the moment. It
// must be stopped (TooMuchWork), or the run fails.
//
// The target: the crafted file stopped at no more than 2.5 times the
// processor time of the costliest legitimate picture of its run, and every
// legitimate picture opened, in all twenty runs. Each run's figures go to
// standard error, and the machine's load averages before the runs (other
// programs' load weighs on the runs without ours).
//
// Counters (processor time in seconds; "load_" for the loaded runs):
//   limit_min_s, limit_median_s, limit_max_s   the limit (limits.cpuNs)
//   <kind>_cpu_s      each legitimate kind's median: grey, progressive,
//                     arithmetic, cmyk, png, logluv
//   crafted_cpu_s     the crafted file's median
//   ratio_min, ratio_median, ratio_max   crafted / costliest legitimate
//   worst_ratio       the largest ratio of all twenty runs
//   target_met        1 when the target above is met, else 0
//   markers_fraction  the least of the crafted file's marked work over
//                     what the decoder allowed (its first scans' values
//                     take the rest)
//   raised            legitimate pictures opened past the run's limit, let
//                     go on by the limit measured again and raised
//   stopped_at_limit  crafted files stopped by the processor limit (the
//                     rest by their work count)
//   failed_runs       runs where a legitimate picture did not open or the
//                     crafted file was not stopped
//   processors        the spinning processes of the loaded runs
// KELVRIX_BENCH_SHORT makes each picture 1024 x 1024 and two runs each way,
// and puts the crafted file's counted scan second: its decoder is stopped
// at once (the sanitizer build runs it).
#include "benchload.h"
#include "benchwindow.h"

#include "picture/decodertesting.h"
#include "picture/jpegscans.h"
#include "picture/picturebudget.h"
#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"
#include "picture/picturereader.h"
#include "picture/referencepictures.h"
#include "tests/support/busycores.h"
#include "tests/support/costlyjpegs.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool shortRun()
{
    return std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
}

constexpr double kTargetRatio = 2.5;
// The crafted file's AC coefficients come in this point transform first.
constexpr int kFirstShift = 10;

QByteArray kindFile(const ReferenceKind& kind, int side)
{
    return kind.make(photoSamples(side, side, kind.channels), side);
}

// The side of the largest square picture of the kind: its cap as the
// calibration takes it, from a small one.
int capSide(const ReferenceKind& kind)
{
    const qint64 cap = pictureCap(kindFile(kind, 512), QString::fromLatin1(kind.name));
    int side = int(std::sqrt(double(cap)));
    while (side > 0 && qint64(side) * side > cap)
        --side;
    return side;
}

bool written(const QString& path, const char* bytes, qint64 size)
{
    QFile file(path);
    return size > 0 && file.open(QIODevice::WriteOnly) && file.write(bytes, size) == size;
}

// A grey picture of side x side whose AC coefficients are all at random,
// 1024 to 2047 either way (DC 0), arithmetic-coded in successive
// approximation: DC first, every AC coefficient's first scan at a point
// transform of 10 (each brings 1 or -1), then ten refinements of a bit each.
// A refinement's decisions are never certain, and the markers charge them as
// any refinement's: it costs the decoder more than its count.
costly::Bytes noiseRefined(int side)
{
    costly::Writer writer(side, 1);
    jpeg_compress_struct& info = writer.info;
    info.arith_code = TRUE;
    std::vector<jpeg_scan_info> scans;
    const auto scan = [&](int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.Ss = ss;
        s.Se = se;
        s.Ah = ah;
        s.Al = al;
        scans.push_back(s);
    };
    scan(0, 0, 0, 0);
    scan(1, 63, 0, kFirstShift);
    for (int al = kFirstShift - 1; al >= 0; --al)
        scan(1, 63, al + 1, al);
    info.scan_info = scans.data();
    info.num_scans = int(scans.size());
    const auto blocks = JDIMENSION((side + 7) / 8);
    jvirt_barray_ptr plane =
        (*info.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE, blocks, blocks, 1);
    jpeg_write_coefficients(&info, &plane);
    uint32_t noise = 1;
    for (JDIMENSION y = 0; y < blocks; ++y) {
        JBLOCKARRAY row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), plane, y, 1, TRUE);
        for (JDIMENSION x = 0; x < blocks; ++x) {
            JCOEF* block = row[0][x];
            block[0] = 0;
            for (int k = 1; k < DCTSIZE2; ++k) {
                noise = noise * 1103515245u + 12345u;
                const int value = (1 << kFirstShift) + int(noise >> 8 & ((1u << kFirstShift) - 1));
                block[k] = JCOEF(noise >> 31 ? value : -value);
            }
        }
    }
    return writer.finish();
}

// The scan from at up to where the next begins, or the end marker.
costly::Bytes scanAt(const costly::Bytes& jpeg, size_t at)
{
    const std::vector<size_t> starts = costly::scanStarts(jpeg);
    const auto next = std::upper_bound(starts.begin(), starts.end(), at);
    return costly::Bytes(jpeg.begin() + long(at), jpeg.begin() + long(next == starts.end() ? jpeg.size() - 2 : *next));
}

// What the crafted file is made of: the noise picture's scans, a DC
// refinement and a first scan of every AC coefficient at -32768 (written
// for a small picture: the decoder fills in zeros, which decide as the
// data did, certain decisions that the markers charge for little more than
// their blocks, but whose values the decoder counts).
struct CraftedParts {
    costly::Bytes head;     // up to the refinements: the frame, DC first, AC first
    costly::Bytes refined;  // the ten refinements
    costly::Bytes refinement;  // the last, repeated
    costly::Bytes dcRefinement;
    costly::Bytes counted;  // the AC first scan the decoder counts as it goes
    int64_t blocks = 0;
};

CraftedParts craftedParts(int side)
{
    CraftedParts parts;
    const costly::Bytes noise = noiseRefined(side);
    const std::vector<size_t> starts = costly::scanStarts(noise);
    parts.head.assign(noise.begin(), noise.begin() + long(starts[2]));
    parts.refined.assign(noise.begin() + long(starts[2]), noise.end() - 2);
    parts.refinement = scanAt(noise, starts.back());
    costly::Recipe dc;
    dc.arithmetic = true;
    dc.scan = costly::Scan::DcRefine;
    const costly::Bytes dcFile = costly::written(dc, 64);
    parts.dcRefinement = scanAt(dcFile, costly::scanStarts(dcFile).back());
    costly::Recipe ac;
    ac.arithmetic = true;
    ac.scan = costly::Scan::AcFirst;
    ac.lowest = true;
    const costly::Bytes acFile = costly::written(ac, 64);
    parts.counted = scanAt(acFile, costly::scanStarts(acFile).back());
    parts.blocks = int64_t((side + 7) / 8) * ((side + 7) / 8);
    return parts;
}

// The crafted file: the noise picture, its last refinement repeated
// repeats times, DC refinements, then the counted scan (short mode: the
// counted scan right after the first ones, so that its decoder is stopped
// at once).
costly::Bytes crafted(const CraftedParts& parts, int repeats, int dcRefinements)
{
    costly::Bytes out = parts.head;
    const auto add = [&](const costly::Bytes& part, int times) {
        for (int i = 0; i < times; ++i)
            out.insert(out.end(), part.begin(), part.end());
    };
    add(parts.counted, shortRun());
    add(parts.refined, 1);
    add(parts.refinement, repeats);
    add(parts.dcRefinement, dcRefinements);
    add(parts.counted, !shortRun());
    out.push_back(0xff);
    out.push_back(JPEG_EOI);
    return out;
}

int64_t markedWork(const costly::Bytes& jpeg)
{
    return jpegLayout(jpeg.data(), int64_t(jpeg.size()), int64_t(1) << 60).markedWork;
}

// The crafted file for a decoder that allows allowed: as many refinements
// of the noise as half the memory budget's bytes hold (none in short mode),
// then DC refinements, so that its marked work and the values its AC first
// scan brings come within a DC refinement of allowed. Empty when the noise
// alone comes to more.
costly::Bytes craftedFor(const CraftedParts& parts, int64_t allowed)
{
    const int64_t base = markedWork(crafted(parts, 0, 0));
    const int64_t perRepeat = markedWork(crafted(parts, 1, 0)) - base;
    const int64_t perDc = markedWork(crafted(parts, 0, 1)) - base;
    // Every AC coefficient's first scan brings 1 or -1.
    const int64_t values = parts.blocks * (DCTSIZE2 - 1) * jpegDecisionWork(1, false);
    int64_t left = allowed - base - values;
    if (perRepeat <= 0 || perDc <= 0)
        return {};
    // A run's JPEG work below the least this file carries: the file then
    // is the least, which its markers alone must get refused.
    if (left < 0)
        return crafted(parts, 0, 0);
    const int64_t bytes = pictureMemoryBudget() / 2 - int64_t(parts.head.size() + parts.refined.size());
    const int64_t repeats =
        shortRun() ? 0 : std::max<int64_t>(0, std::min(left / perRepeat, bytes / int64_t(parts.refinement.size())));
    left -= repeats * perRepeat;
    return crafted(parts, int(repeats), int(left / perDc));
}

struct Run {
    double limitS = 0, allowedWork = 0, markers = 0, wallS = 0;
    double cpuS[kReferenceKindCount] = {};
    double craftedS = 0;
    double craftedLimitS = 0;  // the limit when it was stopped (measured again, or not)
    int raised = 0;            // legitimate pictures let go on past the limit
    std::string failed;  // why the run fails; empty when it does not

    double costliestS() const { return *std::max_element(std::begin(cpuS), std::end(cpuS)); }
    double ratio() const { return craftedS / costliestS(); }
};

struct Picture {
    QString path;
    int side = 0;
};

int64_t limitNow()
{
    DecoderLimits limits;
    return decoderLimits(limits) ? limits.cpuNs : 0;
}

// One start of the program: the limits measured afresh, every legitimate
// picture opened, then the crafted file. False when there was no
// calibration (no decoder to measure).
bool startAndOpen(const std::vector<Picture>& pictures, const CraftedParts& parts, const QString& craftedPath, Run& run)
{
    const auto started = std::chrono::steady_clock::now();
    setDecoderPath(QString());
    DecoderLimits limits;
    QString reason;
    if (!decoderLimits(limits, &reason) || limits.cpuNs <= 0) {
        std::fprintf(stderr, "no calibration: %s\n", qUtf8Printable(reason));
        return false;
    }
    run.limitS = double(limits.cpuNs) / 1e9;
    const auto fail = [&](const std::string& why) {
        if (run.failed.empty())
            run.failed = why;
    };
    for (size_t k = 0; k < kReferenceKindCount; ++k) {
        // A decoder past the limit has it measured again: one that opened
        // its picture with the limit higher after it was let go on.
        const int64_t before = limitNow();
        const DecodedPicture opened = decodePictureFile(pictures[k].path);
        run.cpuS[k] = double(opened.decoderCpuNs) / 1e9;
        if (opened.status != DecodedPicture::Ok || opened.image.size() != QSize(pictures[k].side, pictures[k].side))
            fail(std::string("the ") + kReferenceKinds[k].name + " did not open whole (the log says why)");
        else
            run.raised += limitNow() > before;
    }
    // The limits as they are now, raised or not.
    decoderLimits(limits);
    const int64_t allowed = std::max<int64_t>(limits.jpegWork, jpegOpenWork());
    const costly::Bytes jpeg = craftedFor(parts, allowed);
    if (jpeg.empty() || !written(craftedPath, reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size()))) {
        fail("the crafted file could not be made under the limit");
    } else {
        run.allowedWork = double(allowed);
        run.markers = double(markedWork(jpeg)) / double(allowed);
        const DecodedPicture opened = decodePictureFile(craftedPath);
        run.craftedS = double(opened.decoderCpuNs) / 1e9;
        run.craftedLimitS = double(limitNow()) / 1e9;
        if (opened.status != DecodedPicture::TooMuchWork)
            fail("the crafted file was not stopped for its work");
    }
    run.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return true;
}

// A run's figures on standard error, as soon as it is done.
void report(const Run& run, const char* prefix, int number)
{
    std::string line;
    char part[96];
    for (size_t k = 0; k < kReferenceKindCount; ++k) {
        std::snprintf(part, sizeof part, " %s %.2f", kReferenceKinds[k].key, run.cpuS[k]);
        line += part;
    }
    std::fprintf(stderr,
                 "%srun %d (%.0f s): limit %.2f s; legitimate s:%s%s; crafted %.2f s (markers %.4f of %.3g; "
                 "stopped by %s, the limit then %.2f s), ratio %.2f%s%s\n",
                 prefix, number, run.wallS, run.limitS, line.c_str(), run.raised ? ", one let go on" : "",
                 run.craftedS, run.markers, run.allowedWork,
                 // The work count stops it short of the limit; the watch, a moment past it.
                 run.craftedS >= run.craftedLimitS ? "the processor limit" : "its work count", run.craftedLimitS,
                 run.ratio(), run.failed.empty() ? "" : ", FAILED: ", run.failed.c_str());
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
    const int runs = shortRun() ? 2 : 10;
    QTemporaryDir scratch;
    std::vector<Picture> pictures;
    for (const ReferenceKind& kind : kReferenceKinds) {
        Picture picture;
        picture.side = shortRun() ? 1024 : capSide(kind);
        picture.path = scratch.filePath(QString::fromLatin1(kind.key));
        const QByteArray file = picture.side > 0 ? kindFile(kind, picture.side) : QByteArray();
        if (!written(picture.path, file.constData(), file.size())) {
            state.SkipWithError((std::string("the ") + kind.name + " could not be made").c_str());
            return;
        }
        std::fprintf(stderr, "%s: %d x %d, %.1f MB\n", kind.name, picture.side, picture.side, file.size() / 1e6);
        pictures.push_back(picture);
    }
    const CraftedParts parts = craftedParts(pictures[0].side);
    const QString craftedPath = scratch.filePath(QStringLiteral("crafted.jpg"));
    std::vector<Run> idle, loaded;
    int processors = 0;
    for (auto _ : state) {
        idle.assign(size_t(runs), Run());
        loaded.assign(size_t(runs), Run());
        bool calibrated = true;
        // Other programs' load shows in the runs "without load".
        std::fprintf(stderr, "load averages before the runs: %s\n", loadAverageJson().c_str());
        for (int i = 0; i < runs && calibrated; ++i) {
            calibrated = startAndOpen(pictures, parts, craftedPath, idle[size_t(i)]);
            report(idle[size_t(i)], "", i + 1);
        }
        {
            const BusyCores load;
            processors = load.count();
            for (int i = 0; i < runs && calibrated; ++i) {
                calibrated = startAndOpen(pictures, parts, craftedPath, loaded[size_t(i)]);
                report(loaded[size_t(i)], "load_", i + 1);
            }
        }
        // The limits of an idle machine again for whatever runs next.
        setDecoderPath(QString());
        if (!calibrated) {
            state.SkipWithError("the decoder's calibration failed (no decoder beside the benchmark?)");
            return;
        }
    }
    // The counters of one kind of run (named with prefix).
    double worst = 0, leastMarkers = 1;
    int raised = 0, failed = 0, atLimit = 0;
    const auto figures = [&](const std::vector<Run>& done, const std::string& prefix) {
        std::vector<double> limits, crafted, ratios, kinds[kReferenceKindCount];
        for (const Run& run : done) {
            for (size_t k = 0; k < kReferenceKindCount; ++k)
                kinds[k].push_back(run.cpuS[k]);
            limits.push_back(run.limitS);
            crafted.push_back(run.craftedS);
            ratios.push_back(run.ratio());
            worst = std::max(worst, run.ratio());
            leastMarkers = std::min(leastMarkers, run.markers);
            raised += run.raised;
            atLimit += run.craftedS >= run.craftedLimitS;
            failed += !run.failed.empty();
        }
        state.counters[prefix + "limit_min_s"] = *std::min_element(limits.begin(), limits.end());
        state.counters[prefix + "limit_median_s"] = median(limits);
        state.counters[prefix + "limit_max_s"] = *std::max_element(limits.begin(), limits.end());
        for (size_t k = 0; k < kReferenceKindCount; ++k)
            state.counters[prefix + kReferenceKinds[k].key + "_cpu_s"] = median(kinds[k]);
        state.counters[prefix + "crafted_cpu_s"] = median(crafted);
        state.counters[prefix + "ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters[prefix + "ratio_median"] = median(ratios);
        state.counters[prefix + "ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    };
    figures(idle, "");
    figures(loaded, "load_");
    state.counters["worst_ratio"] = worst;
    state.counters["target_met"] = failed == 0 && worst <= kTargetRatio;
    state.counters["markers_fraction"] = leastMarkers;
    state.counters["raised"] = raised;
    state.counters["stopped_at_limit"] = atLimit;
    state.counters["failed_runs"] = failed;
    state.counters["processors"] = processors;
    if (failed > 0)
        state.SkipWithError("a run failed: a legitimate picture did not open, or the crafted file was not stopped");
}

BENCHMARK(BM_DecoderLimit)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

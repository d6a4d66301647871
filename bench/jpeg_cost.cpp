// What opening a JPEG costs against what its work count says: the thread
// CPU time of readImageFile (the user's Open) for the JPEGs that cost the
// decoder the most for their bytes, one for each kind of scan (their last
// scan repeated until the count is near the limit), and for the largest
// legitimate picture: a grey baseline photo at the largest size the budget
// admits, about 38 bytes a block. Each input's CPU per unit of count is
// given against the legitimate picture's, measured in the same run: the
// count follows the decoder when the ratio stays near 1.
//
// Short mode (KELVRIX_BENCH_SHORT) makes the pictures 1024 pixels a side
// and the inputs' counts near what a picture of that size may take.
//
// Counters: cpu_ms, count_M (millions of units), side, scans, ratio.
#include "base/imagefile.h"
#include "base/jpegscans.h"
#include "tests/support/costlyjpegs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

namespace {

// The image format plugins are found through the application.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_jpeg_cost";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

bool shortRun()
{
    return std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

const QString& folder()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

QString written(const costly::Bytes& bytes, const char* name)
{
    const QString path = folder() + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<qint64>(bytes.size())) != qint64(bytes.size()))
        return {};
    return path;
}

// The side of the largest picture of the kind the budget admits.
int largestSide(int components)
{
    if (shortRun())
        return components == 1 ? 1024 : 724;
    costly::Recipe probe;
    probe.arithmetic = true;
    probe.components = components;
    const ImageFileRead read = readImageFile(written(costly::costly(probe, 30000, 1), "probe.jpg"));
    return static_cast<int>(std::sqrt(static_cast<double>(read.maxPixels)));
}

// The count the program makes of the JPEG.
int64_t countOf(const costly::Bytes& jpeg)
{
    return costly::counted(jpeg, int64_t(1) << 60).work;
}

struct Opened {
    double cpuMs = 0;
    bool ok = false;
};

Opened open(const QString& path)
{
    const double t0 = threadCpuMs();
    const ImageFileRead read = readImageFile(path);
    Opened o;
    o.cpuMs = threadCpuMs() - t0;
    o.ok = read.status == ImageFileRead::Ok;
    return o;
}

// A grey baseline photo: a seeded textured pattern, about 38 bytes a block.
costly::Bytes photo(int side)
{
    costly::Writer writer(side, 1);
    jpeg_set_quality(&writer.info, 95, TRUE);
    jpeg_start_compress(&writer.info, TRUE);
    std::mt19937 noise(7);
    std::vector<unsigned char> row(static_cast<size_t>(side));
    while (writer.info.next_scanline < writer.info.image_height) {
        const double y = writer.info.next_scanline;
        for (int x = 0; x < side; ++x) {
            const double v = 128 + 60 * std::sin(x * 0.01) * std::cos(y * 0.013) + 30 * std::sin((x + y * 0.7) * 0.13)
                             + static_cast<int>(noise() % 41) - 20;
            row[static_cast<size_t>(x)] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&writer.info, &r, 1);
    }
    return writer.finish();
}

// The legitimate picture's CPU per unit, once a run.
struct Reference {
    double cpuMs = 0;
    int64_t count = 0;
    double perUnit = 0;
};

const Reference& reference()
{
    static const Reference r = [] {
        ensureApplication();
        const costly::Bytes jpeg = photo(largestSide(1));
        Reference ref;
        ref.count = countOf(jpeg);
        const QString path = written(jpeg, "photo.jpg");
        ref.cpuMs = 1e30;
        for (int i = 0; i < (shortRun() ? 1 : 3); ++i)
            ref.cpuMs = std::min(ref.cpuMs, open(path).cpuMs);
        ref.perUnit = ref.cpuMs / static_cast<double>(ref.count);
        return ref;
    }();
    return r;
}

void BM_Legitimate(benchmark::State& state)
{
    for (auto _ : state) {
        const Reference& ref = reference();
        state.counters["cpu_ms"] = ref.cpuMs;
        state.counters["count_M"] = static_cast<double>(ref.count) / 1e6;
        state.counters["ratio"] = 1;
    }
}

void BM_Costly(benchmark::State& state, const costly::Recipe& recipe)
{
    ensureApplication();
    int side = largestSide(recipe.components);
    const int64_t limit = shortRun() ? jpegWorkLimit(int64_t(side) * side) : jpegOpenWork();
    const int first = std::max<int>(1, static_cast<int>(costly::script(recipe).size()));
    // The frame whose first scans take the count near the limit, from the
    // count of a small one; then the scans repeated that take it nearer.
    const double small = static_cast<double>(countOf(costly::costly(recipe, 256, first)));
    side = std::min(side, static_cast<int>(8 * std::sqrt(0.9 * static_cast<double>(limit) / small * 1024)));
    int scans = first;
    if (recipe.scan != costly::Scan::Sequential) {  // the decoder stops at a second scan of a sequential one
        const int64_t one = countOf(costly::costly(recipe, side, first));
        const int64_t perScan = std::max<int64_t>(1, countOf(costly::costly(recipe, side, first + 1)) - one);
        scans += static_cast<int>(std::max<int64_t>(0, (limit * 9 / 10 - one) / perScan));
    }
    const costly::Bytes jpeg = costly::costly(recipe, side, scans);
    const int64_t count = countOf(jpeg);
    const QString path = written(jpeg, "costly.jpg");
    const Reference& ref = reference();
    for (auto _ : state) {
        const Opened o = open(path);
        state.counters["cpu_ms"] = o.cpuMs;
        state.counters["count_M"] = static_cast<double>(count) / 1e6;
        state.counters["scans"] = scans;
        state.counters["side"] = side;
        state.counters["ratio"] = o.cpuMs / static_cast<double>(count) / ref.perUnit;
        if (!o.ok)
            state.SkipWithError("not opened");
    }
    QFile::remove(path);
}

int registered = [] {
    benchmark::RegisterBenchmark("JpegCost/legitimate photo", BM_Legitimate)->Iterations(1)->Unit(benchmark::kMillisecond);
    for (const costly::Recipe& recipe : costly::recipes())
        benchmark::RegisterBenchmark(("JpegCost/" + recipe.name).c_str(), BM_Costly, recipe)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace

// Opening JPEG-compressed TIFFs: the thread's CPU time through readImageFile
// against the work the TIFF guard counts for the file, for the largest
// ordinary files (as the TIFF library writes them: colour in strips, grey in
// tiles) and for the hostile files
// that pass the guard closest to its limit: strips or tiles that all point
// at one JPEG of many scans (grey, read straight into the picture, and
// colour, through the RGBA reader; flat, whose scans hold little data, and
// dense, whose scans hold much), and a great many tiny strips. Each reports its
// CPU time per unit of work against the ordinary file's, measured in the
// same run (the colour one's): the count holds where the ratio stays near 1.
//
// With KELVRIX_BENCH_SHORT set the files are made for a thirty-second of the
// limit (besides the making of their pixels), and the ordinary one small, so
// that the run takes a few seconds.
//
// Counters: cpu_ms, units, ns_per_unit, ratio (ns_per_unit / the ordinary file's).
#include "base/imagefile.h"
#include "base/tiffstrips.h"
#include "benchwindow.h"
#include "tests/support/picturebytes.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

using namespace picturebytes;

bool shortRun()
{
    return std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TiffCost costOf(const QByteArray& tiff, bool rgba)
{
    return tiffCost(reinterpret_cast<const unsigned char*>(tiff.constData()), tiff.size(), jpegOpenWork(), rgba);
}

// Whether the guard lets the file through: in the short run, within a
// thirty-second of the limit besides the making of the picture's pixels.
bool passes(const QByteArray& tiff, bool rgba)
{
    const TiffCost cost = costOf(tiff, rgba);
    const int64_t limit = shortRun() ? jpegOpenWork() / 32 : jpegOpenWork();
    return cost.readable && cost.work <= cost.allowed - jpegOpenWork() + limit;
}

// The file of the largest n from 1 that passes.
QByteArray closest(const std::function<QByteArray(int)>& make, bool rgba)
{
    int low = 1, high = 2;
    while (passes(make(high), rgba))
        high *= 2;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (passes(make(mid), rgba) ? low : high) = mid;
    }
    return make(low);
}

struct Input {
    const char* name;
    bool rgba;
    std::function<QByteArray(const QString& scratch)> make;
};

// A grey picture: the repeated scans weigh the same whatever the picture.
QImage greyPicture(int width, int height)
{
    QImage grey(width, height, QImage::Format_Grayscale8);
    grey.fill(90);
    return grey;
}

// A picture of patterns the encoder cannot flatten: an ordinary file's
// data, colour or grey.
QImage patterned(int side, QImage::Format format)
{
    QImage picture(side, side, format);
    const int bytes = format == QImage::Format_Grayscale8 ? side : side * 3;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < bytes; ++x)
            picture.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 3) ^ (x >> 5));
    return picture;
}

QByteArray written(const QImage& picture, const QString& scratch, int rowsPerStrip, int tileSide)
{
    const QString path = scratch + QStringLiteral("/ordinary.tif");
    QFile file(path);
    return writeJpegTiff(picture, path, rowsPerStrip, tileSide) && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                                                 : QByteArray();
}

const Input kInputs[] = {
    // The largest colour picture that opens: 4 bytes a pixel and the page's copy.
    {"ordinary colour strips", true,
     [](const QString& scratch) {
         return written(patterned(shortRun() ? 1024 : 11000, QImage::Format_RGB888), scratch, 16, 0);
     }},
    {"ordinary grey tiles", false,
     [](const QString& scratch) {
         return written(patterned(shortRun() ? 1024 : 14080, QImage::Format_Grayscale8), scratch, 0, 256);
     }},
    {"strips of one JPEG, flat", false,
     [](const QString&) {
         const QByteArray jpeg = reshaped(progressiveJpeg(greyPicture(2048, 1024)), 0, 99);
         return closest([&](int n) { return tiffOfOneJpeg(jpeg, TiffPieces{2048, 1024u * n, 1024, uint32_t(n)}); }, false);
     }},
    {"strips of one JPEG, dense", false,
     [](const QString&) {
         const QByteArray jpeg =
             reshaped(progressiveJpeg(patterned(2048, QImage::Format_Grayscale8).copy(0, 0, 2048, 1024)), 0, 99);
         return closest([&](int n) { return tiffOfOneJpeg(jpeg, TiffPieces{2048, 1024u * n, 1024, uint32_t(n)}); }, false);
     }},
    {"colour strips of one JPEG, dense", true,
     [](const QString&) {
         const QByteArray jpeg = reshaped(fullResolution(progressiveJpeg(patterned(1024, QImage::Format_RGB888))), 0, 99);
         return closest(
             [&](int n) {
                 TiffPieces strips{1024, 1024u * n, 1024, uint32_t(n)};
                 strips.colour = true;
                 return tiffOfOneJpeg(jpeg, strips);
             },
             true);
     }},
    {"tiles of one JPEG, flat", false,
     [](const QString&) {
         const QByteArray jpeg = reshaped(progressiveJpeg(greyPicture(512, 512)), 0, 99);
         return closest([&](int across) { return tiffOfOneJpeg(jpeg, TiffPieces{512u * across, 512u * across, 512, uint32_t(across * across), true}); },
                        false);
     }},
    {"tiles of one JPEG, dense", false,
     [](const QString&) {
         const QByteArray jpeg = reshaped(progressiveJpeg(patterned(512, QImage::Format_Grayscale8)), 0, 99);
         return closest([&](int across) { return tiffOfOneJpeg(jpeg, TiffPieces{512u * across, 512u * across, 512, uint32_t(across * across), true}); },
                        false);
     }},
    // Baseline JPEGs of 8 x 8: the strips' own cost outweighs their scans.
    {"tiny strips", false,
     [](const QString&) {
         QByteArray jpeg;
         QBuffer buffer(&jpeg);
         buffer.open(QIODevice::WriteOnly);
         greyPicture(8, 8).save(&buffer, "jpg");
         return closest([&](int n) { return tiffOfOneJpeg(jpeg, TiffPieces{8, 8u * n, 8, uint32_t(n)}); }, false);
     }},
};

double g_ordinaryNsPerUnit = 0;

void BM_TiffOpen(benchmark::State& state)
{
    benchApplication();  // the image format plugins are found through it
    const Input& input = kInputs[state.range(0)];
    QTemporaryDir scratch;
    const QByteArray bytes = input.make(scratch.path());
    const QString path = scratch.path() + QStringLiteral("/input.tif");
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("the file was not made");
        return;
    }
    file.close();
    const int64_t units = costOf(bytes, input.rgba).work;
    // The image format plugins load on the first open.
    static const bool warm = writeJpegTiff(gradient(16, 16), scratch.path() + QStringLiteral("/warm.tif"), 16)
                             && readImageFile(scratch.path() + QStringLiteral("/warm.tif")).status == ImageFileRead::Ok;
    benchmark::DoNotOptimize(warm);
    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuSeconds();
        const ImageFileRead read = readImageFile(path);
        cpu += threadCpuSeconds() - before;
        if (read.status != ImageFileRead::Ok) {
            state.SkipWithError("the file did not open");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    const double nsPerUnit = cpu / n * 1e9 / static_cast<double>(std::max<int64_t>(1, units));
    if (state.range(0) == 0)
        g_ordinaryNsPerUnit = nsPerUnit;
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["units"] = static_cast<double>(units);
    state.counters["ns_per_unit"] = nsPerUnit;
    if (g_ordinaryNsPerUnit > 0)
        state.counters["ratio"] = nsPerUnit / g_ordinaryNsPerUnit;
    state.SetLabel(input.name);
}

}  // namespace

// Argument: the input, the ordinary file first (the others' ratio is to it).
BENCHMARK(BM_TiffOpen)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

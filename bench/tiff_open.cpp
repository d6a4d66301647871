// Opening TIFFs: the thread's CPU time through readImageFile, the memory
// the open takes at its peak (in a child of its own, what it adds to what
// the child started with) against what the TIFF guard foretells (the file's
// bytes, read whole, the picture and what the guard says the decoder holds
// besides it), and for JPEG-compressed files the work the guard counts,
// side by side with the largest legitimate picture: a grey baseline JPEG
// photo at the largest size, the picture the work limit is made from.
// Inputs: the largest ordinary JPEG-compressed TIFFs (as the TIFF library
// writes them: colour in strips, grey in tiles); the hostile files that
// pass the guard closest to its limit: strips or tiles that all point at
// one JPEG of many scans (grey, read straight into the picture, and
// colour, through the RGBA reader; flat, whose scans hold little data, and
// dense, whose scans hold much) and a great many tiny strips; and ordinary
// colour photos of 8000 x 6000 in every other compression the library
// writes, in its shortest strips (what the decoder process's CPU limit must
// let through), and in one strip for the decoders that hold memory of
// their own (lossless WebP, LERC, PixarLog). The JPEG count holds where the
// ratio of CPU per unit to the photo's stays near 1; no input should take
// more than twice the photo's CPU, nor more than 1.1 times the memory of
// the largest legitimate input, nor much more memory than foretold.
//
// With KELVRIX_BENCH_SHORT set the hostile files are made for a
// thirty-second of the limit (besides the making of their pixels), and the
// ordinary ones small, so that the run takes a few seconds.
//
// Counters: cpu_ms, cpu_x (cpu_ms / the photo's), peak_mb, mem_x (peak_mb /
// the largest legitimate input's), foretold_mb, held_x (peak_mb /
// foretold_mb); for JPEG: units, ns_per_unit, ratio (ns_per_unit / the
// photo's).
#include "picture/picturereader.h"
#include "picture/tiffstrips.h"
#include "benchwindow.h"
#include "tests/support/picturebytes.h"
#include "tests/support/tiffphotos.h"

#include "picture/jpegscans.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

// The file of the largest n from 1 (up to most) that passes.
QByteArray closest(const std::function<QByteArray(int)>& make, bool rgba, int most = 1 << 30)
{
    int low = 1, high = 2;
    while (high <= most && passes(make(high), rgba))
        high *= 2;
    if (high > most && passes(make(most), rgba))
        return make(most);
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (passes(make(mid), rgba) ? low : high) = mid;
    }
    return make(low);
}

struct Input {
    std::string name;
    bool rgba;
    std::function<QByteArray(const QString& scratch)> make;
    bool legitimate = false;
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

// The largest grey picture, a photo of about 38 bytes a block at quality 95.
QByteArray photo()
{
    const int side = shortRun() ? 1024 : 14142;
    QImage grey(side, side, QImage::Format_Grayscale8);
    std::mt19937 noise(7);
    for (int y = 0; y < side; ++y) {
        uchar* row = grey.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const double v = 128 + 60 * std::sin(x * 0.01) * std::cos(y * 0.013) + 30 * std::sin((x + y * 0.7) * 0.13)
                             + static_cast<int>(noise() % 41) - 20;
            row[x] = static_cast<uchar>(std::clamp(v, 0.0, 255.0));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    return grey.save(&buffer, "jpg", 95) ? jpeg : QByteArray();
}

// An ordinary colour photo as the TIFF library writes it in codec, in
// strips of rows rows (all of them when 0).
QByteArray writtenPhoto(const tiffphotos::Codec& codec, uint32_t rows, const QString& scratch)
{
    const QImage photo = shortRun() ? tiffphotos::photo(1024, 768) : tiffphotos::photo(8000, 6000);
    const QString path = scratch + QStringLiteral("/photo.tif");
    QFile file(path);
    const tiffphotos::Cut cut{rows > 0 ? rows : uint32_t(photo.height())};
    return tiffphotos::writePhoto(photo, path, codec, cut) && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                                            : QByteArray();
}

std::vector<Input> madeInputs()
{
    std::vector<Input> inputs = {
        {"largest grey photo (JPEG)", false, [](const QString&) { return photo(); }, true},
        // The largest colour picture that opens: 4 bytes a pixel and the page's copy.
        {"ordinary colour strips", true,
         [](const QString& scratch) {
             return written(patterned(shortRun() ? 1024 : 11000, QImage::Format_RGB888), scratch, 16, 0);
         },
         true},
        {"ordinary grey tiles", false,
         [](const QString& scratch) {
             return written(patterned(shortRun() ? 1024 : 14080, QImage::Format_Grayscale8), scratch, 0, 256);
         },
         true},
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
    // Ordinary photos in every other compression, in its shortest strips;
    // then in one strip where the decoder holds memory of its own.
    for (const tiffphotos::Codec& codec : tiffphotos::codecs()) {
        if (codec.compression != COMPRESSION_JPEG) {
            const uint32_t rows = codec.shortest;
            inputs.push_back({std::string("photo, ") + codec.name + ", strips of " + std::to_string(rows), true,
                              [codec, rows](const QString& scratch) { return writtenPhoto(codec, rows, scratch); },
                              true});
        }
    }
    for (const tiffphotos::Codec& codec : tiffphotos::codecs()) {
        if ((codec.compression == COMPRESSION_WEBP && codec.lossless) || codec.compression == COMPRESSION_LERC
            || codec.compression == COMPRESSION_PIXARLOG) {
            inputs.push_back({std::string("photo, ") + codec.name + ", one strip", true,
                              [codec](const QString& scratch) { return writtenPhoto(codec, 0, scratch); }, true});
        }
    }
    return inputs;
}

const std::vector<Input>& allInputs()
{
    static const std::vector<Input> inputs = madeInputs();
    return inputs;
}

// What opening the file adds to the memory at its peak, in a child of its
// own; negative when that fails.
double peakMegabytes(const QString& path)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const auto kilobytes = [](const char* field) {
            FILE* status = std::fopen("/proc/self/status", "r");
            long value = -1;
            char line[256];
            while (status && std::fgets(line, sizeof line, status)) {
                if (std::strncmp(line, field, std::strlen(field)) == 0)
                    value = std::atol(line + std::strlen(field));
            }
            if (status)
                std::fclose(status);
            return value;
        };
        const long before = kilobytes("VmRSS:");
        const bool opened = readImageFile(path).status == ImageFileRead::Ok;
        const double added = opened ? static_cast<double>(kilobytes("VmHWM:") - before) / 1024 : -1;
        const bool sent = write(ends[1], &added, sizeof added) == static_cast<ssize_t>(sizeof added);
        _exit(sent ? 0 : 1);
    }
    close(ends[1]);
    double added = -1;
    if (child < 0 || read(ends[0], &added, sizeof added) != static_cast<ssize_t>(sizeof added))
        added = -1;
    close(ends[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return added;
}

struct Reference {
    double nsPerUnit = 0, cpuMs = 0, peakMb = 0;
};
Reference g_reference;

// What the program foretells of the open's memory: the file's bytes, read
// whole, the picture as the reader decodes it and what the decoder holds
// besides (the coefficients of a JPEG, what the TIFF guard counts).
double foretoldMegabytes(const QString& path, const QByteArray& bytes, bool rgba, bool jpeg)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    const int bytesPerPixel = std::max(1, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel() / 8);
    const double picture = double((int64_t(size.width()) * bytesPerPixel + 3) / 4 * 4) * size.height();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int64_t held =
        jpeg ? jpegLayout(data, bytes.size(), jpegOpenWork()).wholeBuffer : costOf(bytes, rgba).held;
    return (double(bytes.size()) + picture + double(held)) / (1 << 20);
}

void BM_TiffOpen(benchmark::State& state)
{
    benchApplication();  // the image format plugins are found through it
    const Input& input = allInputs()[state.range(0)];
    QTemporaryDir scratch;
    const QByteArray bytes = input.make(scratch.path());
    const QString path = scratch.path() + QStringLiteral("/input");
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("the file was not made");
        return;
    }
    file.close();
    const bool jpeg = state.range(0) == 0;
    // The work the guard counts: JPEG's alone.
    const int64_t units = jpeg ? jpegLayout(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                                            jpegOpenWork())
                                     .markedWork
                               : costOf(bytes, input.rgba).work;
    const double foretold = foretoldMegabytes(path, bytes, input.rgba, jpeg);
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
    const double peak = peakMegabytes(path);
    if (peak < 0) {
        state.SkipWithError("the child's open failed");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    const double cpuMs = cpu / n * 1e3;
    const double nsPerUnit = cpuMs * 1e6 / static_cast<double>(std::max<int64_t>(1, units));
    if (jpeg)
        g_reference = Reference{nsPerUnit, cpuMs, peak};
    if (input.legitimate)
        g_reference.peakMb = std::max(g_reference.peakMb, peak);
    state.counters["cpu_ms"] = cpuMs;
    state.counters["peak_mb"] = peak;
    state.counters["foretold_mb"] = foretold;
    state.counters["held_x"] = peak / foretold;
    if (units > 0) {
        state.counters["units"] = static_cast<double>(units);
        state.counters["ns_per_unit"] = nsPerUnit;
    }
    if (g_reference.cpuMs > 0) {
        if (units > 0)
            state.counters["ratio"] = nsPerUnit / g_reference.nsPerUnit;
        state.counters["cpu_x"] = cpuMs / g_reference.cpuMs;
        state.counters["mem_x"] = peak / g_reference.peakMb;
    }
    state.SetLabel(input.name);
}

}  // namespace

// Argument: the input, the photo first and the ordinary files next (the
// others' ratios are to them).
BENCHMARK(BM_TiffOpen)
    ->DenseRange(0, static_cast<int>(allInputs().size()) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

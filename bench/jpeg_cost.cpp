// What opening a JPEG costs against what its work count says: the CPU time
// of readImageFile, every thread counted, and the peak memory of the user's
// Open (the picture read, then shown on a page as the main window does),
// each in a process of its own, for the JPEGs that cost the decoder the
// most for their bytes, one for each kind of scan (their last scan repeated
// until the count is near the limit), and for the largest legitimate
// picture: a grey baseline photo at the largest size the budget admits,
// about 38 bytes a block. A legitimate progressive photo, as large as the
// count admits, is measured beside it: a progressive picture's reading
// holds the coefficients of its blocks besides the picture (2 bytes a
// pixel of grey), whatever its data. Each input's CPU per unit of count is given
// against the legitimate picture's, opened in turn with it (the fastest of
// three of each): the count follows the decoder when the ratio stays near
// 1; cpu_x and peak_x are its CPU and peak memory against the legitimate
// picture's. The input without
// its end marker that is arithmetic-coded is told as cut once its data runs
// out, as it is expected to be.
//
// Besides, what the counting costs while the program decodes an
// arithmetic-coded photo of 8000 x 6000 itself: its open against libjpeg
// decoding the same file into the same picture, and against Qt's reader,
// in the same process: the median of the ratios of several rounds, each
// taking the three in turn.
//
// Short mode (KELVRIX_BENCH_SHORT) makes the pictures 1024 pixels a side
// (the photo 1024 x 768) and the inputs' counts near what a picture of that
// size may take.
//
// Counters: cpu_ms, peak_MB (the Open, beyond what the opening process
// starts with), read_peak_MB (the reading alone), count_M (millions of
// units), side, scans, ratio, cpu_x, peak_x, read_peak_x; for the photo
// open_ms, libjpeg_ms, qt_ms (medians), metering (open / libjpeg),
// against_qt (open / Qt's reader).
#include "picture/picturereader.h"
#include "picture/jpegscans.h"
#include "benchwindow.h"
#include "tests/support/costlyjpegs.h"
#include "views/lximageview.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The image format plugins are found through the application, which the
// page showing the picture needs besides.
void ensureApplication()
{
    benchApplication();
}

bool shortRun()
{
    return std::getenv("KELVRIX_BENCH_SHORT") != nullptr;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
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
    double cpuMs = 0;       // reading the file
    double peakMb = 0;      // the Open, beyond the resident memory the process starts from
    double readPeakMb = 0;  // the reading alone
    bool ok = false;
    bool measured = false;
};

// A field of /proc/self/status, in MiB.
double statusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string name = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, name.size(), name) == 0)
            return std::atof(line.c_str() + name.size()) / 1024;
    return 0;
}

// Opens the file in a child process as the main window does: reads it, then
// shows it on a new page, which makes a canvas of the picture's size and
// then shares the picture. Its CPU reading the file, every thread's, and its
// peak resident memory beyond what it started with, reading and in all.
Opened open(const QString& path)
{
    Opened o;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return o;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const double start = statusMb("VmRSS");
        const double t0 = processCpuMs();
        const ImageFileRead read = readImageFile(path);
        double figures[3] = {processCpuMs() - t0, 0, statusMb("VmHWM") - start};
        const bool ok = read.status == ImageFileRead::Ok;
        if (ok) {
            LxImageView page(false);
            page.setInitSize(read.image.width(), read.image.height());
            page.present(read.image);
        }
        figures[1] = statusMb("VmHWM") - start;
        const bool told = write(pipeEnds[1], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        std::_Exit(told ? (ok ? 0 : 1) : 2);
    }
    close(pipeEnds[1]);
    double figures[3] = {};
    const bool read = child > 0 && ::read(pipeEnds[0], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1 || !read)
        return o;
    o.measured = true;
    o.ok = WEXITSTATUS(status) == 0;
    o.cpuMs = figures[0];
    o.peakMb = figures[1];
    o.readPeakMb = figures[2];
    return o;
}

// A textured pattern of the kind of a photo, seeded: smooth shapes and
// grain, in each channel of a row of the given components.
void photoRow(std::vector<unsigned char>& row, int width, int components, int y, std::mt19937& noise)
{
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < components; ++c) {
            const double v = 128 + 60 * std::sin(x * 0.01 + c) * std::cos(y * 0.013) + 30 * std::sin((x + y * 0.7) * 0.13)
                             + static_cast<int>(noise() % 41) - 20;
            row[static_cast<size_t>(x * components + c)] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
        }
    }
}

// A grey baseline photo, about 38 bytes a block; or its progressive twin,
// in libjpeg's usual scans.
costly::Bytes photo(int side, bool progressive = false)
{
    costly::Writer writer(side, 1);
    jpeg_set_quality(&writer.info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&writer.info);
    jpeg_start_compress(&writer.info, TRUE);
    std::mt19937 noise(7);
    std::vector<unsigned char> row(static_cast<size_t>(side));
    while (writer.info.next_scanline < writer.info.image_height) {
        photoRow(row, side, 1, static_cast<int>(writer.info.next_scanline), noise);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&writer.info, &r, 1);
    }
    return writer.finish();
}

// The legitimate picture: its file and count, made once a run.
struct Reference {
    QString path;
    int64_t count = 0;
};

const Reference& reference()
{
    static const Reference r = [] {
        ensureApplication();
        const costly::Bytes jpeg = photo(largestSide(1));
        return Reference{written(jpeg, "photo.jpg"), countOf(jpeg)};
    }();
    return r;
}

// The fastest of a few opens of the file, each after one of the legitimate
// picture, which the machine's load at the time weighs on alike, and the
// fastest of those.
struct Pair {
    Opened input, legitimate;
};

Pair openedBeside(const QString& path)
{
    Pair p;
    p.input.cpuMs = p.legitimate.cpuMs = 1e30;
    p.input.measured = p.legitimate.measured = p.input.ok = p.legitimate.ok = true;
    for (int round = 0; round < (shortRun() ? 1 : 3); ++round) {
        for (auto [file, best] : {std::pair{reference().path, &p.legitimate}, std::pair{path, &p.input}}) {
            const Opened o = open(file);
            best->measured = best->measured && o.measured;
            best->ok = best->ok && o.ok;
            best->cpuMs = std::min(best->cpuMs, o.cpuMs);
            best->peakMb = std::max(best->peakMb, o.peakMb);
            best->readPeakMb = std::max(best->readPeakMb, o.readPeakMb);
        }
    }
    return p;
}

// An input's figures against the legitimate picture's, opened beside it.
void reportBeside(benchmark::State& state, const Pair& p, int64_t count, int side)
{
    const Opened& o = p.input;
    state.counters["cpu_ms"] = o.cpuMs;
    state.counters["peak_MB"] = o.peakMb;
    state.counters["read_peak_MB"] = o.readPeakMb;
    state.counters["count_M"] = static_cast<double>(count) / 1e6;
    state.counters["side"] = side;
    state.counters["ratio"] =
        o.cpuMs / static_cast<double>(count) / (p.legitimate.cpuMs / static_cast<double>(reference().count));
    state.counters["cpu_x"] = o.cpuMs / p.legitimate.cpuMs;
    state.counters["peak_x"] = o.peakMb / p.legitimate.peakMb;
    state.counters["read_peak_x"] = o.readPeakMb / p.legitimate.readPeakMb;
}

void BM_Legitimate(benchmark::State& state)
{
    for (auto _ : state) {
        const Opened o = openedBeside(reference().path).input;
        state.counters["cpu_ms"] = o.cpuMs;
        state.counters["peak_MB"] = o.peakMb;
        state.counters["read_peak_MB"] = o.readPeakMb;
        state.counters["count_M"] = static_cast<double>(reference().count) / 1e6;
        state.counters["ratio"] = 1;
        if (!o.measured || !o.ok)
            state.SkipWithError("not opened");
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
    int64_t count = 0;
    const QString path = [&] {
        const costly::Bytes jpeg = costly::costly(recipe, side, scans);
        count = countOf(jpeg);
        return written(jpeg, "costly.jpg");
    }();
    // The file ends inside an arithmetic-coded scan without its end marker:
    // told as cut, once its data runs out.
    const bool opens = recipe.ended || !recipe.arithmetic;
    for (auto _ : state) {
        const Pair p = openedBeside(path);
        reportBeside(state, p, count, side);
        state.counters["scans"] = scans;
        if (!p.input.measured || !p.legitimate.measured || p.input.ok != opens || !p.legitimate.ok)
            state.SkipWithError(opens ? "not opened" : "opened, though cut");
    }
    QFile::remove(path);
}

// A legitimate progressive photo, as large as the count admits: its reading
// holds the coefficients of every block besides the picture, as the costly
// progressive inputs' does.
void BM_LegitimateProgressive(benchmark::State& state)
{
    ensureApplication();
    int side = largestSide(1);
    const int64_t limit = shortRun() ? jpegWorkLimit(int64_t(side) * side) : jpegOpenWork();
    const double small = static_cast<double>(countOf(photo(1024, true)));
    side = std::min(side, static_cast<int>(1024 * std::sqrt(0.95 * static_cast<double>(limit) / small)));
    int64_t count = 0;
    const QString path = [&] {
        const costly::Bytes jpeg = photo(side, true);
        count = countOf(jpeg);
        return written(jpeg, "progressive.jpg");
    }();
    for (auto _ : state) {
        const Pair p = openedBeside(path);
        reportBeside(state, p, count, side);
        if (!p.input.measured || !p.legitimate.measured || !p.input.ok || !p.legitimate.ok)
            state.SkipWithError("not opened");
    }
    QFile::remove(path);
}

// An arithmetic-coded colour photo, sequential, as an encoder writes one.
costly::Bytes arithmeticPhoto(int width, int height)
{
    costly::Writer writer(1, 3);
    jpeg_compress_struct& info = writer.info;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    info.arith_code = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::mt19937 noise(11);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        photoRow(row, width, 3, static_cast<int>(info.next_scanline), noise);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    return writer.finish();
}

// libjpeg decoding the file into a picture as the program's open makes it,
// without counting anything.
QImage plainDecoded(const costly::Bytes& jpeg)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    QImage image;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.num_components == 3) {
        info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        jpeg_start_decompress(&info);
        image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return image;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ArithmeticPhoto(benchmark::State& state)
{
    ensureApplication();
    const int width = shortRun() ? 1024 : 8000, height = shortRun() ? 768 : 6000;
    const costly::Bytes jpeg = arithmeticPhoto(width, height);
    const QString path = written(jpeg, "arithmetic-photo.jpg");
    const QSize size(width, height);
    for (auto _ : state) {
        // Rounds in turn, each of the three once: the machine's other load
        // weighs on the three of a round alike.
        std::vector<double> own, plain, qt, metering, againstQt;
        bool all = true;
        for (int round = 0; round < (shortRun() ? 1 : 7); ++round) {
            double t0 = processCpuMs();
            const ImageFileRead read = readImageFile(path);
            own.push_back(processCpuMs() - t0);
            t0 = processCpuMs();
            const QImage decoded = plainDecoded(jpeg);
            plain.push_back(processCpuMs() - t0);
            t0 = processCpuMs();
            const QImage viaQt = QImageReader(path).read();
            qt.push_back(processCpuMs() - t0);
            metering.push_back(own.back() / plain.back());
            againstQt.push_back(own.back() / qt.back());
            all = all && read.status == ImageFileRead::Ok && read.image.size() == size && decoded.size() == size
                  && viaQt.size() == size;
        }
        state.counters["open_ms"] = median(own);
        state.counters["libjpeg_ms"] = median(plain);
        state.counters["qt_ms"] = median(qt);
        state.counters["metering"] = median(metering);
        state.counters["against_qt"] = median(againstQt);
        state.counters["MB"] = static_cast<double>(jpeg.size()) / (1 << 20);
        if (!all)
            state.SkipWithError("not every decode made the picture");
    }
    QFile::remove(path);
}

int registered = [] {
    benchmark::RegisterBenchmark("JpegCost/legitimate photo", BM_Legitimate)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("JpegCost/legitimate progressive photo", BM_LegitimateProgressive)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const costly::Recipe& recipe : costly::recipes())
        benchmark::RegisterBenchmark(("JpegCost/" + recipe.name).c_str(), BM_Costly, recipe)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("JpegMetering/arithmetic photo", BM_ArithmeticPhoto)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace

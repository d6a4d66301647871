// Storing measurements in a saved image and reading them back, against
// writing the same 1920 x 1080 image without them: what layer mode adds to
// a save, and what opening such a file costs.
//
// Counters: save_vs_write = adding the block / writing the image,
// load_vs_write = reading the block back / writing the image, stored = 1
// when the file took the block, block_kib = its size. PNG, like JPEG, holds
// about 64 KiB of EXIF, so 1000 shapes are refused there (stored = 0: the
// row then measures the cost of finding that out); TIFF takes them.
#include "drawing.h"
#include "measure/lxexiv2manager.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Shapes need fonts, which need a GUI application.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_exif_shapes";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void BM_ExifShapes(benchmark::State& state)
{
    ensureApplication();
    const char* format = state.range(0) == 0 ? "png" : "tif";
    const auto shapes = benchDrawing(int(state.range(1)));
    QList<LxShape*> list;
    for (const auto& s : shapes)
        list.append(s.get());
    const QImage image = benchPicture();
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.%1").arg(format));
    LxExiv2Manager& exiv2 = *LxExiv2Manager::sharedInstance();

    double write = 0, save = 0, load = 0;
    bool stored = true;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        image.save(path, format, 100);
        const Clock::time_point t1 = Clock::now();
        stored = exiv2.save(path, 2000, list) && stored;
        const Clock::time_point t2 = Clock::now();
        double resolution = 0;
        const QList<LxShape*> loaded = exiv2.load(path, resolution);
        const Clock::time_point t3 = Clock::now();
        qDeleteAll(loaded);
        write += seconds(t0, t1);
        save += seconds(t1, t2);
        load += seconds(t2, t3);
        state.SetIterationTime(seconds(t1, t3));
    }

    uchar* block = nullptr;
    qint64 size = 0;
    if (exiv2.getMeasureData(&block, &size, list, 2000))
        std::free(block);
    state.counters["save_vs_write"] = save / write;
    state.counters["load_vs_write"] = load / write;
    state.counters["stored"] = stored ? 1 : 0;
    state.counters["block_kib"] = double(size) / 1024;
}

// {format: 0 PNG, 1 TIFF; shapes}
BENCHMARK(BM_ExifShapes)
    ->Args({0, 1000})
    ->Args({0, 200})
    ->Args({1, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

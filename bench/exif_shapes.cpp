// Storing measurements in a saved image and reading them back, against
// writing the same 1920 x 1080 image without them: what layer mode adds to
// a save, and what opening such a file costs.
//
// Counters: save_vs_write = adding the block / writing the image,
// load_vs_write = reading the block back / writing the image, stored = 1
// when the file took the block, block_kib = its size. PNG, like JPEG, holds
// about 64 KiB of EXIF, so 1000 shapes are refused there (stored = 0: the
// row then measures the cost of finding that out); TIFF takes them.
#include "measure/lxarea.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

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

QImage testImage()
{
    QImage image(1920, 1080, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            row[3 * x] = uchar(x ^ y);
            row[3 * x + 1] = uchar(x + 2 * y);
            row[3 * x + 2] = uchar(3 * x - y);
        }
    }
    return image;
}

// A drawing of n shapes as a user makes them: mostly lines and boxes, some
// polygons, traced curves, texts and points.
std::vector<std::unique_ptr<LxShape>> drawing(int n)
{
    std::vector<std::unique_ptr<LxShape>> shapes;
    for (int i = 0; i < n; ++i) {
        const QPointF at(40 + (i * 37) % 1800, 40 + (i * 53) % 1000);
        std::unique_ptr<LxShape> s;
        int points = 2;
        switch (i % 8) {
        case 0: s = std::make_unique<LxRect>(); break;
        case 1: s = std::make_unique<LxEllipse>(); break;
        case 2: s = std::make_unique<LxArbLine>(); break;
        case 3: s = std::make_unique<LxArrow>(); break;
        case 4: s = std::make_unique<LxPolygon>(); points = 6; break;
        case 5: s = std::make_unique<LxCurve>(); points = 20; break;
        case 6: s = std::make_unique<LxText>(); s->setText(QStringLiteral("cell %1").arg(i)); break;
        default: s = std::make_unique<LxPoint>(); points = 1; break;
        }
        for (int p = 0; p < points; ++p)
            s->setPt(p, at + QPointF(3 * p, 2 * p * (p % 3)));
        shapes.push_back(std::move(s));
    }
    return shapes;
}

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void BM_ExifShapes(benchmark::State& state)
{
    ensureApplication();
    const char* format = state.range(0) == 0 ? "png" : "tif";
    const auto shapes = drawing(int(state.range(1)));
    QList<LxShape*> list;
    for (const auto& s : shapes)
        list.append(s.get());
    const QImage image = testImage();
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

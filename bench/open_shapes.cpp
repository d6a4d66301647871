// Opening an image that holds many measurements, as File > Open does it in
// the main window: decoding, reading the shapes from the maker note, the new
// image tab and its manager, and a result-table row per shape. Reference:
// decoding the same file alone, in the same run ("ratio": open / decode).
// The file is a 1920 x 1080 TIFF (PNG and JPEG hold about 64 KiB of EXIF,
// too little for a thousand shapes); the rows 0 give what the tab costs
// without shapes. Each iteration checks that the table got every row.
#include "app/mainwindow.h"
#include "app/lxtabwidget.h"
#include "base/maploader.h"
#include "camera/LXLibLoader.h"
#include "benchwindow.h"
#include "drawing.h"
#include "measure/lxexiv2manager.h"
#include "measuretools/lxmeasureinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void BM_OpenImageWithShapes(benchmark::State& state)
{
    const BenchWindowSetup setup;
    if (!setup.ready()) {
        state.SkipWithError("camera libraries not found beside the benchmark");
        return;
    }

    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("shapes.tif"));
    {
        const auto shapes = benchDrawing(count);
        QList<LxShape*> list;
        for (const auto& s : shapes)
            list.append(s.get());
        if (!benchPicture().save(path, "tif")
            || !LxExiv2Manager::sharedInstance()->save(path, 2000, list)) {
            state.SkipWithError("the test image could not be written");
            return;
        }
    }

    MapLoader texts;
    MainWindow window;
    double open = 0, decode = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        window.onShowImage(QFileInfo(path));
        const Clock::time_point t1 = Clock::now();
        const QImage alone(path);
        const Clock::time_point t2 = Clock::now();
        if (window.measureInfo()->itemList().size() != count || alone.isNull()) {
            state.SkipWithError("the image did not open with all its shapes");
            break;
        }
        window.tabWidget()->closeWidgetAt(window.tabWidget()->count() - 1);
        open += seconds(t0, t1);
        decode += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    g_lib->Vexanam_Fini();
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && decode > 0) {
        state.counters["open_ms"] = open / n * 1e3;
        state.counters["decode_ms"] = decode / n * 1e3;
        state.counters["ratio"] = open / decode;
    }
}

// {shapes}; the short mode of scripts/test (a sanitizer build) opens a
// hundred shapes instead of thousands, so that it stays a matter of seconds.
const bool kRegistered = [] {
    auto* bench = benchmark::RegisterBenchmark("BM_OpenImageWithShapes", BM_OpenImageWithShapes);
    for (int shapes : std::getenv("KELVRIX_BENCH_SHORT") ? std::vector<int>{0, 100} : std::vector<int>{0, 1000, 5000})
        bench->Arg(shapes);
    bench->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

// Opening an image that holds many measurements, as File > Open does it in
// the shown main window: decoding and reading the shapes from the maker note
// (in the decoder process), the new image tab and its manager, a result-table
// row per shape, and the first paint of the picture with its shapes. A page opened with shapes paints their
// labels in a second paint right after the first; both are timed: "open_ms" to
// the first frame shown, "labels_ms" to the frame with the labels,
// "first_paint_ms" and "labels_paint_ms" from the page's paint event to its
// frame. Reference: decoding the same file alone, in the same run ("ratio":
// open_ms / decode; "ratio_labels": labels_ms / decode).
// The file is a 1920 x 1080 TIFF (PNG and JPEG hold about 64 KiB of EXIF,
// too little for a thousand shapes); the rows 0 give what the tab costs
// without shapes. Each iteration checks that the table got every row and
// that the labels were painted.
#include "app/mainwindow.h"
#include "app/lxtabwidget.h"
#include "base/maploader.h"
#include "camera/LXLibLoader.h"
#include "benchwindow.h"
#include "drawing.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measuretools/lxmeasureinfo.h"
#include "picture/pictureopener.h"
#include "views/lxcanvasview.h"
#include "views/lxpresentwidget.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWindow>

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

// Notes when the next paint of a picture page begins, once armed.
class PagePaint : public QObject {
public:
    void arm() { m_painted = false; }
    bool painted() const { return m_painted; }
    Clock::time_point began() const { return m_began; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted && qobject_cast<LxPresentWidget*>(watched)) {
            m_painted = true;
            m_began = Clock::now();
        }
        return false;
    }

private:
    bool m_painted = false;
    Clock::time_point m_began;
};

// Runs events until the armed paint happened and its frame was flushed (at
// most 10 s); the time then.
bool waitPainted(const PagePaint& paint, Clock::time_point* done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!paint.painted() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    *done = Clock::now();
    return paint.painted();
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
    window.resize(1600, 1000);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    PagePaint paint;
    qApp->installEventFilter(&paint);
    double open = 0, labelled = 0, firstPaint = 0, labelsPaint = 0, decode = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        paint.arm();
        window.onShowImage(QFileInfo(path));
        // The picture decodes in a process of its own; its page comes once it is done.
        while (window.pictureOpener()->busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        auto* page = qobject_cast<LxCanvasView*>(window.tabWidget()->widget(window.tabWidget()->count() - 1));
        const bool held = page && page->getMManager()->labelsHeld();
        Clock::time_point shown, withLabels;
        bool painted = waitPainted(paint, &shown);
        const Clock::time_point firstBegan = paint.began();
        withLabels = shown;
        Clock::time_point labelsBegan = shown;
        if (held) {
            paint.arm();
            painted = painted && waitPainted(paint, &withLabels);
            labelsBegan = paint.began();
        }
        const Clock::time_point t1 = Clock::now();
        const QImage alone(path);
        const Clock::time_point t2 = Clock::now();
        if (!painted || !page || page->getMManager()->labelsHeld() || held != (count > 0)
            || window.measureInfo()->itemList().size() != count || alone.isNull()) {
            state.SkipWithError("the image did not open with all its shapes and labels");
            break;
        }
        window.tabWidget()->closeWidgetAt(window.tabWidget()->count() - 1);
        QCoreApplication::processEvents();
        open += seconds(t0, shown);
        labelled += seconds(t0, withLabels);
        firstPaint += seconds(firstBegan, shown);
        labelsPaint += seconds(labelsBegan, withLabels);
        decode += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, withLabels));
    }
    qApp->removeEventFilter(&paint);
    g_lib->Vexanam_Fini();
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && decode > 0) {
        state.counters["open_ms"] = open / n * 1e3;
        state.counters["first_paint_ms"] = firstPaint / n * 1e3;
        state.counters["labels_ms"] = labelled / n * 1e3;
        state.counters["labels_paint_ms"] = labelsPaint / n * 1e3;
        state.counters["decode_ms"] = decode / n * 1e3;
        state.counters["ratio"] = open / decode;
        state.counters["ratio_labels"] = labelled / decode;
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

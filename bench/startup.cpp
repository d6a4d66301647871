// Start-up to the shown window: the main window built, placed, maximised and
// shown as the program does it, against showing a bare QMainWindow in the
// same run ("ratio": main window time / bare window time). The camera
// libraries are loaded once, as the program loads them once per run.
#include "app/mainwindow.h"
#include "benchwindow.h"
#include "base/maploader.h"
#include "camera/LXLibLoader.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QMainWindow>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Runs events until the window is on screen.
void waitShown(QWidget* window)
{
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

void BM_StartupToShownWindow(benchmark::State& state)
{
    QApplication* app = benchApplication();
    const BenchWindowSetup setup;
    if (!setup.ready()) {
        state.SkipWithError("camera libraries not found beside the benchmark");
        return;
    }

    using Clock = std::chrono::steady_clock;
    double windowSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            MapLoader texts;
            MainWindow window;
            const QRect desktop = QApplication::desktop()->geometry();
            window.move((desktop.width() - 1000) / 2, (desktop.height() - 800) / 2);
            window.setWindowState(Qt::WindowMaximized);
            app->installEventFilter(&window);
            waitShown(&window);
            g_lib->Vexanam_Fini();
        }
        const auto windowDone = Clock::now();
        {
            QMainWindow bare;
            bare.setWindowState(Qt::WindowMaximized);
            waitShown(&bare);
        }
        const auto bareDone = Clock::now();
        const double seconds = std::chrono::duration<double>(windowDone - start).count();
        windowSeconds += seconds;
        bareSeconds += std::chrono::duration<double>(bareDone - windowDone).count();
        state.SetIterationTime(seconds);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bareSeconds > 0) {
        state.counters["window_ms"] = windowSeconds / n * 1e3;
        state.counters["bare_ms"] = bareSeconds / n * 1e3;
        state.counters["ratio"] = windowSeconds / bareSeconds;
    }
}

}  // namespace

BENCHMARK(BM_StartupToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// Starting a composition on a 1080p camera in the main window: how long the
// window thread stops handling events between the click that starts
// stitching (or depth of field) and the engine's first result reaching the
// window, and in the second after it, against its longest pause over as
// long a stretch of the live road alone, measured in the same run.
//
// BM_CompositionStart/<mode>: mode 0 stitching, 1 depth of field. The camera
// (SC1080C, 30 frames a second on its own clock) streams to the live tab; a
// timer of a millisecond ticks on the window thread throughout. Each iteration
// starts the composition as the processing tool bar does, handles events
// until the engine's first result has reached the window (an iteration
// without one within a minute fails the run) and for a second more, then
// stops it, closes its page and measures the reference. Counters:
//   pause_ms       the longest gap between ticks from the click to the first
//                  result (the iteration's time)
//   after_pause_ms the longest gap in the second after the first result
//   live_pause_ms  the reference: the longest gap between ticks while only
//                  live frames come, over as long as the start and that
//                  second took
//   ratio          pause_ms / live_pause_ms
//   after_ratio    after_pause_ms / live_pause_ms
//   start_ms       from the click to the first result
//   window_cpu_ms  CPU of the window thread from the click to the first result
//   cpu_ms         CPU of every thread of the process over that time (the
//                  camera library's, the engine's, the window's)
#include "benchwindow.h"
#include "windowpause.h"

#include "app/lxtabwidget.h"
#include "app/mainwindow.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "camera/lxcamera.h"
#include "panels/lxcameralistpanel.h"
#include "panels/lxctrlpanel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// The simulated cameras of the run: one colour camera at 1080p on the raster.
// Named once, before the libraries load.
void nameSimcamFile()
{
    static QTemporaryDir folder;
    static const bool named = [] {
        QFile file(folder.filePath(QStringLiteral("simcam.ini")));
        if (file.open(QIODevice::WriteOnly))
            file.write("[scene]\npath = raster\nspeed = 200\n[usb]\ncamera = SC1080C 30\n[net]\n[uvc]\n");
        qputenv("KELVRIX_SIMCAM", QFile::encodeName(file.fileName()));
        return true;
    }();
    (void)named;
}

// The window with the camera open on its live tab, for one benchmark.
struct Program {
    BenchWindowSetup setup;
    std::unique_ptr<MapLoader> texts;
    std::unique_ptr<MainWindow> window;
    LxCamera* camera = nullptr;

    Program()
    {
        if (!setup.ready())
            return;
        texts = std::make_unique<MapLoader>();
        // A page closed after its run is not saved.
        LxMessageBox::setAnswerFunction([](const QString&, unsigned, unsigned) { return unsigned(MSG_NO); });
        window = std::make_unique<MainWindow>();
        window->attachCameraLibraries();
        window->resize(1600, 1000);
        window->show();
        QCoreApplication::processEvents();
        LxCtrlPanel* host = window->ctrlPanel();
        for (const LXCamList& entry : host->camListPanel()->getCamList()) {
            if (entry.type == 1 && entry.name.contains(QLatin1String("SC1080C"))) {
                host->onCamClicked(entry);
                break;
            }
        }
        camera = host->m_camera;
    }

    ~Program()
    {
        if (window && window->ctrlPanel()->m_camera)
            window->ctrlPanel()->closeDevice();
        window.reset();
        LxMessageBox::setAnswerFunction(nullptr);
    }
};

// Closes the composition pages left by the runs before.
void closeCompositionPages(MainWindow& window)
{
    LxTabWidget* tabs = window.tabWidget();
    for (int i = tabs->count() - 1; i > 0; --i)
        tabs->closeWidgetAt(i);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_CompositionStart(benchmark::State& state)
{
    nameSimcamFile();
    Program program;
    if (!program.camera) {
        state.SkipWithError("no camera: the simulated libraries belong beside the benchmark");
        return;
    }
    const auto mode = static_cast<eAdvMode>(state.range(0));
    LxCtrlPanel* host = program.window->ctrlPanel();
    LxCamera* camera = program.camera;
    bool shown = false;
    QObject context;
    QObject::connect(camera, &LxCamera::showStitchImage, &context, [&shown] { shown = true; });
    QObject::connect(camera, &LxCamera::showEdfImage, &context, [&shown] { shown = true; });
    PauseMeter meter;
    // Live frames flowing before the first start.
    handleEventsFor(500);

    double pauses = 0, afterPauses = 0, livePauses = 0, starts = 0, windowCpu = 0, cpu = 0;
    for (auto _ : state) {
        shown = false;
        const double windowCpu0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        meter.start();
        const Clock::time_point t0 = Clock::now();
        QTimer::singleShot(0, host, [host, mode] { host->onProcess(mode); });
        if (!handleEventsUntil([&shown] { return shown; }, 60000)) {
            state.SkipWithError("the engine gave no result within a minute");
            break;
        }
        const double startMs = msBetween(t0, Clock::now());
        const double pauseMs = meter.stop();
        state.SetIterationTime(pauseMs / 1e3);
        pauses += pauseMs;
        starts += startMs;
        windowCpu += cpuMs(CLOCK_THREAD_CPUTIME_ID) - windowCpu0;
        cpu += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        meter.start();
        handleEventsFor(1000);
        afterPauses += meter.stop();

        if (!camera->isProcessing()) {
            state.SkipWithError("the composition stopped by itself");
            break;
        }
        host->onProcess(mode);
        closeCompositionPages(*program.window);
        handleEventsFor(200);
        meter.start();
        handleEventsFor(startMs + 1000);
        livePauses += meter.stop();
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["pause_ms"] = pauses / n;
    state.counters["after_pause_ms"] = afterPauses / n;
    state.counters["live_pause_ms"] = livePauses / n;
    state.counters["ratio"] = livePauses > 0 ? pauses / livePauses : 0;
    state.counters["after_ratio"] = livePauses > 0 ? afterPauses / livePauses : 0;
    state.counters["start_ms"] = starts / n;
    state.counters["window_cpu_ms"] = windowCpu / n;
    state.counters["cpu_ms"] = cpu / n;
}

}  // namespace

BENCHMARK(BM_CompositionStart)->Arg(ADV_STITCH)->Arg(ADV_EDF)->UseManualTime()->Unit(benchmark::kMillisecond);

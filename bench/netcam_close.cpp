// Closing a network camera right after its recording's stop, as the user
// does it in the shown main window: the record button stops the recording,
// the camera is closed at once. The disk takes 2 s for every wait of the
// video file while it is recorded (the network library's disk hook): the
// library's thread waits so at each second's write-back, and completing the
// file takes that long. What the window feels of it is the longest pause of a
// 1 ms timer on the window thread, from the stop click until the closed
// camera is let go (its file complete, its device closed).
//
// Counters (each run records about 1 s of a 640 x 480 camera into SER):
//   pause_ms       the window's longest pause, stop click to release, the
//                  largest over the runs; pause_mean_ms their mean
//   idle_pause_ms  the reference: the longest pause of the same timer in the
//                  same run while the camera streams and nothing else happens
//   ratio          pause_ms / idle_pause_ms
//   stop_ms, close_ms  the window thread's time in the stop click and in the
//                  close (largest over the runs)
//   released_ms    from the stop click until the camera is let go (mean)
//   cpu_ms         CPU of every thread of the process from the stop click
//                  until the release (mean); window_cpu_ms the window
//                  thread's share
// Each run checks that the camera was let go and that its file is complete
// with the frames its header counts. KELVRIX_BENCH_SHORT makes one run.
#include "benchend.h"
#include "benchwindow.h"
#include "windowpause.h"

#include "app/mainwindow.h"
#include "base/maploader.h"
#include "camera/LXLibLoader.h"
#include "camera/lxcamera.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxctrlpanel.h"
#include "simcam/simcam_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// A disk that takes 2 s for every wait of the video file while armed.
struct TwoSecondDisk {
    static std::atomic<bool> armed;
    static void hook(int what, long long)
    {
        if (what == 1 && armed.load())
            std::this_thread::sleep_for(std::chrono::seconds(2));
    }
};
std::atomic<bool> TwoSecondDisk::armed {false};

// The frames a SER file holds when it is complete: the count in its header
// matches its length and no time stamps wait beside it; -1 otherwise.
int completeSerFrames(const QString& path, int frameBytes)
{
    QFile file(path);
    if (QFileInfo::exists(path + QStringLiteral(".stamps")) || !file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 178)
        return -1;
    int32_t counted = 0;
    std::memcpy(&counted, bytes.constData() + 38, sizeof counted);
    return bytes.size() == 178 + static_cast<qint64>(counted) * (frameBytes + 8) ? counted : -1;
}

struct Program {
    QTemporaryDir scratch;
    std::unique_ptr<BenchWindowSetup> setup;
    std::unique_ptr<MapLoader> texts;
    MainWindow* window = nullptr;

    Program()
    {
        // One network camera and nothing else.
        const QString config = scratch.path() + "/simcam.ini";
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write("[scene]\npath = raster\nspeed = 200\n[usb]\n[net]\ncamera = NC480A\n");
        file.close();
        qputenv("KELVRIX_SIMCAM", QFile::encodeName(config));
        setup = std::make_unique<BenchWindowSetup>();
        if (!setup->ready())
            return;
        const auto setDiskHook
            = reinterpret_cast<PSimcamNet_SetDiskHook>(g_lib->m_vexanamLib->resolve("SimcamNet_SetDiskHook"));
        if (!setDiskHook)
            return;
        setDiskHook(&TwoSecondDisk::hook);
        texts = std::make_unique<MapLoader>();
        window = new MainWindow;
        window->m_saveParam.videoPath = scratch.path();
        window->m_saveParam.videoType = 1;  // SER: the disk hook is the SER writer's
        window->attachCameraLibraries();
        window->resize(1200, 800);
        window->show();
        handleEventsFor(200);
    }
    ~Program() { delete window; }

    // Made at the first run and ended once all have run, before the
    // process's statics (the camera libraries' among them) go.
    static Program& get() { return keptUntilBenchEnd<Program>(); }

    LxCtrlPanel* host() const { return window->ctrlPanel(); }

    LxCamera* openNetCamera()
    {
        host()->onCamClicked({2, QString(), 0});
        handleEventsUntil([this] { return host()->m_camera != nullptr; }, 5000);
        return host()->m_camera;
    }

    QString newestVideo() const
    {
        const QFileInfoList videos
            = QDir(scratch.path()).entryInfoList({QStringLiteral("*.ser")}, QDir::Files, QDir::Time);
        return videos.isEmpty() ? QString() : videos.first().filePath();
    }
};

void BM_NetCameraClosedAfterStop(benchmark::State& state)
{
    Program& program = Program::get();
    if (!program.window) {
        state.SkipWithError("the simulated camera libraries or their disk hook did not load");
        return;
    }
    const int runs = qEnvironmentVariableIsSet("KELVRIX_BENCH_SHORT") ? 1 : 4;
    PauseMeter meter;
    double idle = 0, pauseMax = 0, pauseSum = 0, stopMax = 0, closeMax = 0, releasedSum = 0, cpuSum = 0,
           windowCpuSum = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            LxCamera* cam = program.openNetCamera();
            if (!cam) {
                state.SkipWithError("the network camera did not open");
                return;
            }
            meter.start();
            handleEventsFor(500);
            idle = std::max(idle, meter.stop());
            QPushButton* record = program.host()->capturePanel()->recordButton();
            TwoSecondDisk::armed = true;
            record->click();
            if (!cam->isRecording()) {
                state.SkipWithError("the recording did not start");
                return;
            }
            handleEventsFor(1000);

            const QPointer<LxCamera> closed(cam);
            const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID), windowCpu0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            meter.start();
            const auto t0 = Clock::now();
            record->click();
            const auto t1 = Clock::now();
            program.host()->closeDevice();
            const auto t2 = Clock::now();
            const bool released = handleEventsUntil([&closed] { return closed.isNull(); }, 60000);
            const auto t3 = Clock::now();
            const double pause = meter.stop();
            cpuSum += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
            windowCpuSum += cpuMs(CLOCK_THREAD_CPUTIME_ID) - windowCpu0;
            TwoSecondDisk::armed = false;
            if (!released) {
                state.SkipWithError("the closed camera was not let go");
                return;
            }
            if (completeSerFrames(program.newestVideo(), 640 * 480 * 3) <= 0) {
                state.SkipWithError("the recording's file is not complete");
                return;
            }
            pauseMax = std::max(pauseMax, pause);
            pauseSum += pause;
            stopMax = std::max(stopMax, msBetween(t0, t1));
            closeMax = std::max(closeMax, msBetween(t1, t2));
            releasedSum += msBetween(t0, t3);
        }
    }
    const double n = static_cast<double>(state.iterations()) * runs;
    state.counters["pause_ms"] = pauseMax;
    state.counters["pause_mean_ms"] = pauseSum / n;
    state.counters["idle_pause_ms"] = idle;
    state.counters["ratio"] = idle > 0 ? pauseMax / idle : 0.0;
    state.counters["stop_ms"] = stopMax;
    state.counters["close_ms"] = closeMax;
    state.counters["released_ms"] = releasedSum / n;
    state.counters["cpu_ms"] = cpuSum / n;
    state.counters["window_cpu_ms"] = windowCpuSum / n;
}

}  // namespace

BENCHMARK(BM_NetCameraClosedAfterStop)->Iterations(1)->Unit(benchmark::kMillisecond);

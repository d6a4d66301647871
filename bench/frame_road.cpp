// The road of one live frame through a USB camera (pull from the library,
// dark-field correction, recording, presenting on the live tab), at
// 1920 x 1080 and 3840 x 2160, without and with a recording running, against
// a plain copy of the same frame measured in the same run.
//
// Counters: road_ms, copy_ms, ratio (road / copy).
#include "app/lxsetdlg.h"
#include "app/lxtabwidget.h"
#include "app/mainwindow.h"
#include "base/maploader.h"
#include "bench/support/copytime.h"
#include "camera/LXLibLoader.h"
#include "camera/lxdfc.h"
#include "camera/lxucamera.h"
#include "simcam/simcam_test.h"
#include "views/lxvideoview.h"

#include <QApplication>
#include <QFile>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The program's pieces the road needs, on the simulated cameras with the
// manual clock, with settings and files in a scratch folder.
struct Program {
    QTemporaryDir scratch;
    std::unique_ptr<QApplication> app;
    LXLibLoader loader;
    std::unique_ptr<MapLoader> texts;
    MainWindow* window = nullptr;
    PSimcamUsb_Step step = nullptr;

    Program()
    {
        static int argc = 1;
        static char name[] = "bench_frame_road";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
        qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
        const QString config = scratch.path() + "/simcam.ini";
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write("[scene]\npath = still\nspeed = 0\n[usb]\ncamera = SC1080C\ncamera = SC4000HDR\n");
        file.close();
        qputenv("KELVRIX_SIMCAM", config.toLocal8Bit());

        app = std::make_unique<QApplication>(argc, argv);
        if (!loader.initLoader())
            return;
        reinterpret_cast<PSimcamUsb_SetManualClock>(loader.m_vexacamLib->resolve("SimcamUsb_SetManualClock"))(1);
        step = reinterpret_cast<PSimcamUsb_Step>(loader.m_vexacamLib->resolve("SimcamUsb_Step"));
        texts = std::make_unique<MapLoader>();
        window = new MainWindow;
        window->m_saveParam.videoPath = scratch.path();
        window->m_saveParam.videoType = 0;
        window->findChild<LxSetDlg*>()->loadPages(*window);
    }

    static Program& get()
    {
        static Program program;
        return program;
    }

    // An open camera of the model, showing one frame, with a dark frame collected and in use.
    std::unique_ptr<LxUCamera> open(const char* model)
    {
        VexacamDeviceV2 devices[VEXACAM_MAX];
        const unsigned n = g_lib->Vexacam_EnumV2(devices);
        for (unsigned i = 0; i < n; ++i) {
            if (std::string(devices[i].model->name) != model)
                continue;
            auto cam = std::make_unique<LxUCamera>(devices[i]);
            if (cam->openDevice() != 0 || step(cam->handle(), 1) != 0)
                return nullptr;
            cam->initDfc(1);
            cam->onEventCome(VEXACAM_EVENT_IMAGE, 0);
            if (!cam->dfc() || !cam->dfc()->isDfcReady())
                return nullptr;
            cam->dfc()->enableDfc(true);
            return cam;
        }
        return nullptr;
    }
};

void BM_FrameRoad(benchmark::State& state)
{
    Program& program = Program::get();
    if (!program.window) {
        state.SkipWithError("the simulated camera library did not load");
        return;
    }
    const bool record = state.range(1) != 0;
    std::unique_ptr<LxUCamera> cam = program.open(state.range(0) == 1080 ? "SC1080C" : "SC4000HDR");
    if (!cam) {
        state.SkipWithError("the camera did not open");
        return;
    }
    if (record)
        cam->onRecordVideoClicked(true);
    if (record && !cam->isRecording()) {
        state.SkipWithError("the recording did not start");
        return;
    }
    // The live tab that the frames are presented on.
    auto* live = new LxVideoView(program.window->tabWidget());
    program.window->addViewTab(live, QStringLiteral("live"), cam->frameWidth(), cam->frameHeight(), 0, true);
    const size_t bytes = static_cast<size_t>(LxCamera::frameBytes(cam->frameWidth(), cam->frameHeight()));
    const double copy = copyMs(bytes);

    double roadMs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        cam->onEventCome(VEXACAM_EVENT_IMAGE, 0);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        roadMs += ms;
        state.SetIterationTime(ms / 1e3);
    }
    cam->closeDevice();
    delete live;
    QCoreApplication::sendPostedEvents();

    const double n = static_cast<double>(state.iterations());
    if (n > 0 && copy > 0) {
        state.counters["road_ms"] = roadMs / n;
        state.counters["copy_ms"] = copy;
        state.counters["ratio"] = roadMs / n / copy;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

}  // namespace

// Arguments: frame height (1080: 1920 x 1080, 2160: 3840 x 2160), recording (0 or 1).
BENCHMARK(BM_FrameRoad)
    ->Args({1080, 0})
    ->Args({1080, 1})
    ->Args({2160, 0})
    ->Args({2160, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

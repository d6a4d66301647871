// The road of live frames through a USB camera (pull from the library,
// dark-field correction, recording, presenting on the live tab, painting it),
// at 1920 x 1080 and 3840 x 2160, against a plain copy of the same frame
// measured in the same run.
//
// BM_FrameRoad/<height>/<kind>: kind 0 the road, 1 the road while recording,
// 2 the road with the live tab painted. Before each iteration, outside the
// timed part, the camera is stepped to a new frame; each iteration must have
// pulled and shown that frame. Counters, per frame:
//   road_ms, road_cpu_ms   wall time of the window thread, and CPU of it and
//                          of any pool of threads helping it with the frame;
//                          while recording, the writer's copy of the frame is
//                          made on the camera's writer thread, whose CPU is in
//                          enc_cpu_ms
//   ratio                  road_ms / copy_ms
//   copy_ms                the reference: the median time of a plain memcpy
//                          of one frame that another thread has just written,
//                          as the camera's library thread has just written
//                          the frame the road pulls. One such copy runs in
//                          every iteration, outside the road's time, in turn
//                          over three pairs of buffers, so that it meets its
//                          frame in the cache state the road meets (a frame
//                          copied again and again from one buffer comes from
//                          the cache, faster than any new frame can)
//   enc_cpu_ms             (recording) CPU of the threads the recording ran,
//                          the camera's thread that hands frames to the
//                          library's writer (which copies each), the library's
//                          encoder thread and the encoder's own pool, from
//                          opening to closing the file, per frame written
//   written, dropped       (recording) frames as the file holds them; the
//                          loop hands frames over as fast as it runs, so drops
//                          here say only that the encoder is slower than the road
// BM_Recording/<height>/<format>/<disk>: the program's own pace: the
// camera's library thread makes 300 frames at 30 a second, the window handles
// them as its events come, with the live tab shown and painted, and records
// them, into MP4 (format 0) or SER (1), on this machine's disk (disk 0) or,
// for SER, on a disk that writes that many MB a second (the writer's waits
// for the disk stretched to that pace through the library's disk hook).
// Counters:
//   frames (handed to the writer), written (read back from the file),
//   dropped, window_fps (paints of the live tab a second), peak_mib (the
//   process), rec_peak_mib (above what it held before the recording started),
//   road_cpu_ms and enc_cpu_ms per frame;
//   stop_ms     the window thread's time in the stop click
//   told_ms     from the stop click until the stop is told: the file complete
//   disk_ms     (slow disk) the reference: the time that disk takes to write
//               the whole file, what a stop that found all of it waiting
//               for the disk would wait
// BM_CloseAfterStop/<height>: a camera of the library's own pace records
// into SER with its live tab shown; the stop is clicked and the camera
// closed at once, as a tab closed right after a stop, while the file's
// completion waits 2 s for the disk (the writer's disk hook). The window
// handles its events until the camera may go (its close done and its file
// complete). A zero timer ticks at every turn of the window's event loop;
// the longest gap between two ticks is the window's longest pause. Counters:
//   pause_ms       the longest pause, from the stop click until the camera may go
//   live_pause_ms  the reference: the longest pause while the camera streams
//                  and records, over 1.5 s just before the stop
//   ratio          pause_ms / live_pause_ms
//   close_ms       the window thread's time in the stop click and the close
//   done_ms        from the stop click until the camera may go
//   cpu_ms         CPU of every thread of the process over that time but the
//                  window's, which the zero timer keeps busy
//   frames         frames the completed file holds (none fails the run)
// With KELVRIX_BENCH_SHORT the recording run takes 5 frames, at 1080p only,
// and the close after a stop runs at 1080p only.
#include "benchend.h"
#include "windowpause.h"

#include "app/lxtabwidget.h"
#include "app/mainwindow.h"
#include "base/maploader.h"
#include "camera/LXLibLoader.h"
#include "camera/lxdfc.h"
#include "camera/lxucamera.h"
#include "simcam/simcam_test.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <opencv2/videoio.hpp>

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The CPU clock of every thread of this process now, by thread id.
std::map<long, clockid_t> threadClocks()
{
    std::map<long, clockid_t> clocks;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return clocks;
    while (const dirent* entry = readdir(tasks)) {
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        // The kernel's CPU clock of one thread: its id, inverted and shifted, with the per-thread scheduler-clock bits.
        if (tid > 0)
            clocks[tid] = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u);
    }
    closedir(tasks);
    return clocks;
}

// CPU time of every thread of this process now, by thread id.
std::map<long, double> threadCpuMs()
{
    std::map<long, double> cpu;
    for (const auto& [tid, clock] : threadClocks()) {
        const double ms = cpuMs(clock);
        if (ms >= 0)
            cpu[tid] = ms;
    }
    return cpu;
}

// CPU of the threads alive when it was made: the window thread and any pool
// that helps it with a frame (made by a first frame through the road), but
// not an encoder or camera thread started later. Reading it costs a clock read
// a thread, so it can bracket every frame.
class RoadThreadsCpu {
public:
    RoadThreadsCpu()
    {
        for (const auto& [tid, clock] : threadClocks())
            m_clocks.push_back(clock);
    }
    double nowMs() const
    {
        double sum = 0;
        for (const clockid_t clock : m_clocks)
            sum += std::max(0.0, cpuMs(clock));
        return sum;
    }

private:
    std::vector<clockid_t> m_clocks;
};

// CPU of the threads that started and ended between two marks: the process
// CPU that the threads alive at both marks do not account for.
class PassingThreadsCpu {
public:
    PassingThreadsCpu() : m_before(threadCpuMs()), m_process(cpuMs(CLOCK_PROCESS_CPUTIME_ID)) {}
    double sinceMs() const
    {
        double passing = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - m_process;
        for (const auto& [tid, ms] : threadCpuMs()) {
            const auto before = m_before.find(tid);
            if (before != m_before.end())
                passing -= ms - before->second;
        }
        return passing;
    }

private:
    std::map<long, double> m_before;
    double m_process;
};

// The reference copy: a plain copy of a frame another thread has just
// written. The writer stands in for the camera's library thread, which makes
// each frame with ordinary stores just before the road pulls it; three pairs
// of buffers taken in turn keep a copy from finding its frame, or its
// destination, still in the cache from the copy before.
class FreshFrameCopy {
public:
    explicit FreshFrameCopy(size_t bytes) : m_bytes(bytes)
    {
        for (auto& pair : m_buffers) {
            pair.from.assign(bytes / sizeof(uint64_t) + 1, 0);
            pair.to.assign(pair.from.size(), 0);
        }
    }

    // Writes the next source on a thread of its own, then copies it on this
    // one; false when the copy did not arrive whole.
    bool run()
    {
        Pair& pair = m_buffers[m_next++ % m_buffers.size()];
        const uint64_t seed = m_next * 0x9e3779b97f4a7c15ull;
        std::thread([&pair, seed] {
            // A pattern, not one byte value, so that the compiler makes no
            // memset of it (which may bypass the cache for large sizes).
            uint64_t* word = pair.from.data();
            for (size_t i = 0; i < pair.from.size(); ++i)
                word[i] = seed + i;
        }).join();
        const auto t0 = Clock::now();
        std::memcpy(pair.to.data(), pair.from.data(), m_bytes);
        benchmark::ClobberMemory();
        m_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const size_t last = m_bytes / sizeof(uint64_t) - 1;
        return pair.to[0] == seed && pair.to[last] == seed + last;
    }

    // The median of the copies so far; 0 before the first.
    double medianMs()
    {
        if (m_ms.empty())
            return 0;
        std::nth_element(m_ms.begin(), m_ms.begin() + static_cast<std::ptrdiff_t>(m_ms.size() / 2), m_ms.end());
        return m_ms[m_ms.size() / 2];
    }

private:
    struct Pair {
        std::vector<uint64_t> from, to;
    };
    size_t m_bytes;
    std::array<Pair, 3> m_buffers;
    uint64_t m_next = 0;
    std::vector<double> m_ms;
};

// Resident memory of this process in MiB: "VmRSS" now or "VmHWM" at its peak.
double memoryMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(key) + 1, nullptr) / 1024.0;
    }
    return 0.0;
}

// The program's pieces the road needs, on the simulated cameras, with
// settings and files in a scratch folder, the main window shown.
struct Program {
    QTemporaryDir scratch;
    std::unique_ptr<QApplication> app;
    LXLibLoader loader;
    std::unique_ptr<MapLoader> texts;
    MainWindow* window = nullptr;
    PSimcamUsb_SetManualClock manualClock = nullptr;
    PSimcamUsb_Step step = nullptr;
    PSimcamNet_ReadLog readNetLog = nullptr;
    PSimcamNet_ClearLog clearNetLog = nullptr;
    PSimcamNet_SetDiskHook setDiskHook = nullptr;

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
        // A stage that moves, so that every frame differs from the one before.
        const QString config = scratch.path() + "/simcam.ini";
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write("[scene]\npath = raster\nspeed = 200\n[usb]\ncamera = SC1080C 30\ncamera = SC4000HDR 30\n[net]\n");
        file.close();
        qputenv("KELVRIX_SIMCAM", config.toLocal8Bit());

        app = std::make_unique<QApplication>(argc, argv);
        if (!loader.initLoader())
            return;
        manualClock = reinterpret_cast<PSimcamUsb_SetManualClock>(loader.m_vexacamLib->resolve("SimcamUsb_SetManualClock"));
        step = reinterpret_cast<PSimcamUsb_Step>(loader.m_vexacamLib->resolve("SimcamUsb_Step"));
        readNetLog = reinterpret_cast<PSimcamNet_ReadLog>(loader.m_vexanamLib->resolve("SimcamNet_ReadLog"));
        clearNetLog = reinterpret_cast<PSimcamNet_ClearLog>(loader.m_vexanamLib->resolve("SimcamNet_ClearLog"));
        setDiskHook = reinterpret_cast<PSimcamNet_SetDiskHook>(loader.m_vexanamLib->resolve("SimcamNet_SetDiskHook"));
        if (!manualClock || !step || !readNetLog || !clearNetLog)
            return;
        texts = std::make_unique<MapLoader>();
        window = new MainWindow;
        window->m_saveParam.videoPath = scratch.path();
        window->m_saveParam.videoType = 0;
        window->resize(1600, 1000);
        window->show();
        while (!window->windowHandle() || !window->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Made at the first run and ended once all have run, before the
    // process's statics (the camera libraries' among them) go.
    static Program& get() { return keptUntilBenchEnd<Program>(); }

    // An open camera of the model, its frames stepped by hand or made by its
    // own thread, with a dark frame collected and in use.
    std::unique_ptr<LxUCamera> open(const char* model, bool stepped)
    {
        manualClock(stepped ? 1 : 0);
        VexacamDeviceV2 devices[VEXACAM_MAX];
        const unsigned n = g_lib->Vexacam_EnumV2(devices);
        for (unsigned i = 0; i < n; ++i) {
            if (std::string(devices[i].model->name) != model)
                continue;
            auto cam = std::make_unique<LxUCamera>(devices[i]);
            if (cam->openDevice() != 0)
                return nullptr;
            cam->initDfc(1);
            while (!cam->dfc()->isDfcReady()) {
                if (stepped && step(cam->handle(), 1) != 0)
                    return nullptr;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            cam->dfc()->enableDfc(true);
            return cam;
        }
        return nullptr;
    }

    int netCalls(const char* name) const
    {
        std::vector<char> log(static_cast<size_t>(readNetLog(nullptr, 0)) + 1);
        readNetLog(log.data(), static_cast<int>(log.size()));
        int count = 0;
        const std::string prefix = std::string(name) + ' ';
        for (const char* line = log.data(); *line; line = std::strchr(line, '\n') + 1) {
            if (std::strncmp(line, prefix.c_str(), prefix.size()) == 0)
                ++count;
            if (!std::strchr(line, '\n'))
                break;
        }
        return count;
    }

    // A stepped camera of the model with its live tab, opened (and its dark
    // frame made) once for every road run at that size.
    struct Stepped {
        std::unique_ptr<LxUCamera> cam;
        LxVideoView* live = nullptr;
    };
    std::map<std::string, Stepped> stepped;

    Stepped* steppedCamera(const char* model)
    {
        Stepped& entry = stepped[model];
        if (!entry.cam) {
            entry.cam = open(model, true);
            if (!entry.cam)
                return nullptr;
            entry.live = showLive(*entry.cam);
        }
        return &entry;
    }

    void closeStepped()
    {
        for (auto& [model, entry] : stepped) {
            if (entry.cam)
                entry.cam->closeDevice();
            delete entry.live;
        }
        stepped.clear();
        QCoreApplication::sendPostedEvents();
    }

    ~Program()
    {
        closeStepped();
        delete window;
    }

    // The threads that may help the window thread with a frame, made by one
    // frame through the road of a stepped camera; taken before any real-time
    // camera opens, so that no camera's own thread is among them.
    RoadThreadsCpu roadThreads()
    {
        static bool warm = false;
        if (!warm) {
            if (Stepped* entry = steppedCamera("SC1080C")) {
                warm = step(entry->cam->handle(), 1) == 0;
                entry->cam->onEventCome(VEXACAM_EVENT_IMAGE, 0);
                entry->live->canvas()->repaint();
            }
        }
        return RoadThreadsCpu();
    }

    // The live tab of the camera, current and fitted to the window.
    LxVideoView* showLive(const LxUCamera& cam)
    {
        auto* live = new LxVideoView(window->tabWidget());
        // A title of each size: the window adds no second tab of a title.
        window->addViewTab(live, QStringLiteral("live %1").arg(cam.frameHeight()), cam.frameWidth(), cam.frameHeight(),
                           0, true);
        QCoreApplication::processEvents();
        return live;
    }
};

// A disk slower than this machine's, as the SER writer sees it: bytes it
// starts writing back take their time after those started before them; a
// wait lasts until the disk has written what it waits for, bytes not started
// before (the sync that completes the file) started then.
struct SlowDisk {
    static double bytesPerMs;  // 0: this machine's disk as it is
    static void hook(int what, long long bytes)
    {
        if (bytesPerMs <= 0)
            return;
        static std::mutex mutex;
        static Clock::time_point busyUntil;
        static long long started = 0, waited = 0;
        std::unique_lock<std::mutex> lock(mutex);
        const auto take = [](long long n) {
            busyUntil = std::max(Clock::now(), busyUntil)
                        + std::chrono::microseconds(static_cast<long long>(1000.0 * n / bytesPerMs));
            started += n;
        };
        if (what == 0) {
            take(bytes);
            return;
        }
        if (waited + bytes > started)
            take(waited + bytes - started);
        waited += bytes;
        const Clock::time_point until = busyUntil;
        lock.unlock();
        std::this_thread::sleep_until(until);
    }
};
double SlowDisk::bytesPerMs = 0;

// A disk whose waits take their time once armed: each wait of the SER
// writer for bytes to reach the disk (the completion's among them) lasts
// that long.
struct SlowWaits {
    static std::atomic<int> ms;  // 0: no slower than this machine's disk
    static void hook(int what, long long)
    {
        if (what == 1 && ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms.load()));
    }
};
std::atomic<int> SlowWaits::ms {0};

// The window thread's turns of its event loop: a zero timer ticks at each
// turn, and the longest gap between two ticks is the longest pause.
class Pauses {
public:
    // Handles events until done is true (asked at every turn) or ten minutes
    // have gone, counting from the last turn, or from now when there was
    // none: the longest pause meanwhile. False when done never came.
    bool until(const std::function<bool()>& done, double* longestMs)
    {
        QEventLoop loop;
        QTimer ticker;
        ticker.setInterval(0);
        double longest = 0;
        Clock::time_point last = m_last == Clock::time_point {} ? Clock::now() : m_last;
        const auto t0 = last;
        bool came = false;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            came = done();
            if (came || now - t0 > std::chrono::minutes(10))
                loop.quit();
        });
        ticker.start();
        loop.exec();
        m_last = last;
        *longestMs = longest;
        return came;
    }
    // The next count starts from now: what the window does meanwhile is its pause.
    void mark() { m_last = Clock::now(); }

private:
    Clock::time_point m_last {};
};

// Counts the paints of a widget.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

const char* modelOf(int64_t height)
{
    return height == 1080 ? "SC1080C" : "SC4000HDR";
}

// The newest recording in the scratch folder and the frames it plays: a SER
// file's header counts them; an MP4 file's fragments carry no total count,
// so each frame is read.
int framesInNewestVideo(const QString& folder)
{
    const QFileInfoList videos = QDir(folder).entryInfoList({QStringLiteral("*.mp4"), QStringLiteral("*.ser")},
                                                           QDir::Files, QDir::Time);
    if (videos.isEmpty())
        return -1;
    if (videos.first().suffix() == QLatin1String("ser")) {
        QFile ser(videos.first().filePath());
        int32_t count = -1;
        if (!ser.open(QIODevice::ReadOnly) || !ser.seek(38) || ser.read(reinterpret_cast<char*>(&count), 4) != 4)
            return -1;
        return count;
    }
    cv::VideoCapture video(videos.first().filePath().toStdString(), cv::CAP_FFMPEG);
    if (!video.isOpened())
        return -1;
    int frames = 0;
    while (video.grab())
        ++frames;
    return frames;
}

// Stops the camera's recording with a click and handles events until the
// stop is told (the file complete, at most ten minutes): the window
// thread's time in the click, and the time until the stop was told (-1 when
// it was not).
struct StopTimes {
    double stopMs = 0;
    double toldMs = -1;
};
StopTimes stopRecording(LxCamera& cam)
{
    Clock::time_point toldAt {};
    const QMetaObject::Connection told
        = QObject::connect(&cam, &LxCamera::stopedRecVideo, [&toldAt] { toldAt = Clock::now(); });
    StopTimes times;
    const auto t0 = Clock::now();
    cam.onRecordVideoClicked(true);
    times.stopMs = msSince(t0);
    while (toldAt == Clock::time_point {} && msSince(t0) < 600000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QObject::disconnect(told);
    if (toldAt != Clock::time_point {})
        times.toldMs = std::chrono::duration<double, std::milli>(toldAt - t0).count();
    return times;
}

// Whether the picture's first and last rows are those of the frame (24-bit,
// rows padded to 4 bytes, of the picture's size).
bool showsFrame(const QImage& picture, const unsigned char* frame)
{
    if (picture.format() != QImage::Format_RGB888 || picture.isNull())
        return false;
    const size_t stride = static_cast<size_t>(LxCamera::frameBytes(picture.width(), 1));
    const size_t row = static_cast<size_t>(picture.width()) * 3;
    const int last = picture.height() - 1;
    return std::memcmp(picture.constScanLine(0), frame, row) == 0
           && std::memcmp(picture.constScanLine(last), frame + static_cast<size_t>(last) * stride, row) == 0;
}

void BM_FrameRoad(benchmark::State& state)
{
    Program& program = Program::get();
    if (!program.window) {
        state.SkipWithError("the simulated camera libraries did not load");
        return;
    }
    const int kind = static_cast<int>(state.range(1));
    const bool record = kind == 1, paint = kind == 2;
    const RoadThreadsCpu road = program.roadThreads();
    Program::Stepped* stepped = program.steppedCamera(modelOf(state.range(0)));
    if (!stepped) {
        state.SkipWithError("the camera did not open");
        return;
    }
    LxUCamera* cam = stepped->cam.get();
    LxVideoView* live = stepped->live;
    program.window->tabWidget()->setCurrentWidget(live);
    QCoreApplication::processEvents();
    LxPresentWidget* canvas = live->canvas();
    const size_t bytes = static_cast<size_t>(LxCamera::frameBytes(cam->frameWidth(), cam->frameHeight()));
    FreshFrameCopy reference(bytes);

    program.clearNetLog();
    const PassingThreadsCpu encoder;
    if (record)
        cam->onRecordVideoClicked(true);
    if (record && !cam->isRecording()) {
        state.SkipWithError("the recording did not start");
        return;
    }
    double roadMs = 0, roadCpuMs = 0;
    for (auto _ : state) {
        if (!reference.run()) {
            state.SkipWithError("the reference copy did not copy");
            break;
        }
        const unsigned char* before = cam->frameData();
        if (program.step(cam->handle(), 1) != 0) {
            state.SkipWithError("the camera did not step");
            break;
        }
        const double cpu0 = road.nowMs();
        const auto t0 = Clock::now();
        cam->onEventCome(VEXACAM_EVENT_IMAGE, 0);
        if (paint)
            canvas->repaint();
        const double ms = msSince(t0);
        roadCpuMs += road.nowMs() - cpu0;
        roadMs += ms;
        state.SetIterationTime(ms / 1e3);
        // The camera pulls each frame into a buffer other than the current
        // frame's (the page may hold that one), so a pulled frame moves the
        // frame buffer; the page shows it when its first and last rows are the frame's.
        if (cam->frameData() == before || !showsFrame(canvas->image(), cam->frameData())) {
            state.SkipWithError("an iteration did not pull and show a new frame");
            break;
        }
    }
    if (record)
        stopRecording(*cam);  // the queued frames are written and the file completed
    const int handed = program.netCalls("WriteVideo");
    const double encoderMs = encoder.sinceMs();

    const double n = static_cast<double>(state.iterations());
    const double copy = reference.medianMs();
    if (n > 0 && copy > 0) {
        state.counters["road_ms"] = roadMs / n;
        state.counters["road_cpu_ms"] = roadCpuMs / n;
        state.counters["copy_ms"] = copy;
        state.counters["ratio"] = roadMs / n / copy;
    }
    if (record) {
        const int written = framesInNewestVideo(program.scratch.path());
        state.counters["written"] = written;
        state.counters["dropped"] = handed - written;
        state.counters["enc_cpu_ms"] = written > 0 ? encoderMs / written : 0.0;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_Recording(benchmark::State& state)
{
    Program& program = Program::get();
    if (!program.window) {
        state.SkipWithError("the simulated camera libraries did not load");
        return;
    }
    const int frames = qEnvironmentVariableIsSet("KELVRIX_BENCH_SHORT") ? 5 : 300;
    const RoadThreadsCpu road = program.roadThreads();
    program.closeStepped();  // the same models open here with their own clock
    const int format = static_cast<int>(state.range(1));
    const double diskMBps = static_cast<double>(state.range(2));
    if (diskMBps > 0 && !program.setDiskHook) {
        state.SkipWithError("the network library has no disk hook");
        return;
    }
    program.window->m_saveParam.videoType = format;
    SlowDisk::bytesPerMs = diskMBps * 1000.0;
    if (program.setDiskHook)
        program.setDiskHook(&SlowDisk::hook);
    for (auto _ : state) {
        std::unique_ptr<LxUCamera> cam = program.open(modelOf(state.range(0)), false);
        if (!cam) {
            state.SkipWithError("the camera did not open");
            return;
        }
        LxVideoView* live = program.showLive(*cam);
        QCoreApplication::processEvents();
        PaintCounter paints(live->canvas());
        program.clearNetLog();
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const double baseMiB = memoryMiB("VmRSS:");
        const PassingThreadsCpu encoder;
        const double cpu0 = road.nowMs();
        const auto t0 = Clock::now();
        paints.count = 0;
        cam->onRecordVideoClicked(true);
        if (!cam->isRecording()) {
            state.SkipWithError("the recording did not start");
            return;
        }
        // The window handles the camera's events as they come, painting as it
        // goes, and sleeps between them as the program's event loop does.
        QEventLoop loop;
        QTimer::singleShot(frames * 1000 / 30, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = msSince(t0) / 1e3;
        const double roadCpu = road.nowMs() - cpu0;
        const int painted = paints.count;
        const StopTimes stop = stopRecording(*cam);
        if (stop.toldMs < 0) {
            state.SkipWithError("the stop was not told");
            break;
        }
        const int handed = program.netCalls("WriteVideo");
        const double peakMiB = memoryMiB("VmHWM:");
        const double encoderMs = encoder.sinceMs();
        cam->closeDevice();
        delete live;
        QCoreApplication::sendPostedEvents();

        const int written = framesInNewestVideo(program.scratch.path());
        state.counters["frames"] = handed;
        state.counters["written"] = written;
        state.counters["dropped"] = handed - written;
        state.counters["window_fps"] = painted / seconds;
        state.counters["peak_mib"] = peakMiB;
        state.counters["rec_peak_mib"] = peakMiB - baseMiB;
        state.counters["road_cpu_ms"] = handed > 0 ? roadCpu / handed : 0.0;
        state.counters["enc_cpu_ms"] = written > 0 ? encoderMs / written : 0.0;
        state.counters["stop_ms"] = stop.stopMs;
        state.counters["told_ms"] = stop.toldMs;
        if (diskMBps > 0 && written > 0) {
            const double bytes = 178.0 + written * (cam->frameWidth() * 3.0 * cam->frameHeight() + 8.0);
            state.counters["disk_ms"] = bytes / SlowDisk::bytesPerMs;
        }
    }
    SlowDisk::bytesPerMs = 0;
    program.window->m_saveParam.videoType = 0;
}

void BM_CloseAfterStop(benchmark::State& state)
{
    Program& program = Program::get();
    if (!program.window) {
        state.SkipWithError("the simulated camera libraries did not load");
        return;
    }
    if (!program.setDiskHook) {
        state.SkipWithError("the network library has no disk hook");
        return;
    }
    program.closeStepped();  // the same models open here with their own clock
    program.window->m_saveParam.videoType = 1;
    program.setDiskHook(&SlowWaits::hook);
    for (auto _ : state) {
        std::unique_ptr<LxUCamera> cam = program.open(modelOf(state.range(0)), false);
        if (!cam) {
            state.SkipWithError("the camera did not open");
            break;
        }
        LxVideoView* live = program.showLive(*cam);
        cam->onRecordVideoClicked(true);
        if (!cam->isRecording()) {
            state.SkipWithError("the recording did not start");
            break;
        }
        Pauses pauses;
        double livePause = 0, pause = 0;
        const auto streamed = Clock::now() + std::chrono::milliseconds(1500);
        pauses.until([&] { return Clock::now() >= streamed; }, &livePause);

        SlowWaits::ms = 2000;
        const double others0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto t0 = Clock::now();
        pauses.mark();
        cam->onRecordVideoClicked(true);
        cam->closeDevice();
        const double closeMs = msSince(t0);
        const bool done = pauses.until([&] { return !cam->hasJobs(); }, &pause);
        const double doneMs = msSince(t0);
        const double othersMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuMs(CLOCK_THREAD_CPUTIME_ID) - others0;
        SlowWaits::ms = 0;
        cam.reset();
        delete live;
        QCoreApplication::sendPostedEvents();
        const int frames = framesInNewestVideo(program.scratch.path());
        if (!done || frames <= 0) {
            state.SkipWithError(done ? "the completed file holds no frame" : "the camera was never done");
            break;
        }
        state.counters["pause_ms"] = pause;
        state.counters["live_pause_ms"] = livePause;
        state.counters["ratio"] = livePause > 0 ? pause / livePause : 0.0;
        state.counters["close_ms"] = closeMs;
        state.counters["done_ms"] = doneMs;
        state.counters["cpu_ms"] = othersMs;
        state.counters["frames"] = frames;
    }
    SlowWaits::ms = 0;
    program.setDiskHook(nullptr);
    program.window->m_saveParam.videoType = 0;
}

}  // namespace

// Arguments: frame height (1080: 1920 x 1080, 2160: 3840 x 2160), kind (0 road, 1 recording, 2 painted).
BENCHMARK(BM_FrameRoad)
    ->ArgsProduct({{1080, 2160}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The short mode records at 1080p only: the road's 4K recording run above
// already opens and completes a 4K file, and opening a second 4K camera
// would double the short mode's time.
// Arguments: frame height, format (0 MP4, 1 SER), disk (0 this machine's,
// else MB a second).
BENCHMARK(BM_Recording)
    ->Args({1080, 0, 0})
    ->Args({1080, 1, 0})
    ->Args({1080, 1, 100})
    ->Apply([](benchmark::internal::Benchmark* b) {
        if (!qEnvironmentVariableIsSet("KELVRIX_BENCH_SHORT")) {
            b->Args({2160, 0, 0});
            b->Args({2160, 1, 0});
        }
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Arguments: frame height.
BENCHMARK(BM_CloseAfterStop)
    ->Arg(1080)
    ->Apply([](benchmark::internal::Benchmark* b) {
        if (!qEnvironmentVariableIsSet("KELVRIX_BENCH_SHORT"))
            b->Arg(2160);
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

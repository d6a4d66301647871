// The USB camera against the simulated USB library: what opening asks of the
// device and in which order, the road of live frames and stills, recording,
// time-lapse, triggers, resolution changes, regions, errors and unplugging.
// Frames come only when a test steps the camera; each is handled on this
// thread before the next.
#include "camerafixture.h"
#include "helddisk.h"
#include "testenv.h"

#include "base/settings.h"
#include "camera/LXLibLoader.h"
#include "camera/lxdfc.h"
#include "views/lxauxrect.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <opencv2/videoio.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The put_ calls (option calls with their id, without the value) between
// Open and the first get_Size: the settings that opening applies.
QStringList appliedSettings(const QStringList& calls)
{
    QStringList applied;
    bool opened = false;
    for (const QString& call : calls) {
        if (call == QLatin1String("Open"))
            opened = true;
        else if (opened && call == QLatin1String("get_Size"))
            break;
        else if (opened && call.startsWith(QLatin1String("put_")))
            applied << (call.startsWith(QLatin1String("put_Option")) ? call.section(' ', 0, 1) : call.section(' ', 0, 0));
    }
    return applied;
}

int countOf(const QStringList& calls, const QString& prefix)
{
    int n = 0;
    for (const QString& c : calls)
        n += c.startsWith(prefix) ? 1 : 0;
    return n;
}

// The events a camera sent, as (code, value) pairs, without the read-backs
// of automatic exposure, which come whenever it moves.
QList<QPair<int, int>> eventsOf(const QSignalSpy& spy)
{
    QList<QPair<int, int>> events;
    for (const QList<QVariant>& e : spy) {
        const eEvent code = e[0].value<eEvent>();
        if (code != EVENT_GAIN_READ && code != EVENT_EXPTIME_READ)
            events << qMakePair(static_cast<int>(code), e[1].toInt());
    }
    return events;
}

// Holds the library's thread in the middle of a frame: the histogram of the
// next frame waits in its callback until the test lets it go (or a minute
// has gone: a window that waited for it fails the test rather than hanging).
class HeldFrame {
public:
    static void histogram(const float*, const float*, const float*, const float*, void* context)
    {
        auto* self = static_cast<HeldFrame*>(context);
        std::unique_lock<std::mutex> lock(self->m_mutex);
        self->m_holding = true;
        self->m_changed.notify_all();
        self->m_changed.wait_for(lock, std::chrono::minutes(1), [self] { return self->m_released; });
        self->m_holding = false;
    }
    // Whether the library's thread came to wait.
    bool holds()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_holding; });
    }
    bool holdsNow()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
};

}  // namespace

using UCamera = CameraTest;

TEST_F(UCamera, OpeningAppliesTheSettingsInOrder)
{
    const QStringList common = {"put_eSize", "put_AutoExpoEnable", "put_AutoExpoTarget", "put_ExpoTime",
                                "put_ExpoAGain"};
    struct Row {
        const char* model;
        QStringList rest;
    };
    const Row rows[] = {
        {"SC1080C",
         {"put_Hue", "put_Saturation", "put_Brightness", "put_Contrast", "put_Gamma", "put_Speed", "put_HFlip",
          "put_VFlip", "put_HZ", "put_Mode", "put_Chrome", "put_Option 6", "put_TempTint"}},
        {"SC1080M",  // monochrome sensor: no colour, no white balance
         {"put_Contrast", "put_Gamma", "put_Speed", "put_HFlip", "put_VFlip", "put_HZ", "put_Mode",
          "put_Option 6"}},
        {"SC6200TC",  // cooled, with fan
         {"put_Hue", "put_Saturation", "put_Brightness", "put_Contrast", "put_Gamma", "put_Speed", "put_HFlip",
          "put_VFlip", "put_HZ", "put_Mode", "put_Chrome", "put_Option 6", "put_Option 8", "put_Option 15",
          "put_Option 7", "put_TempTint"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        clearCalls();
        auto cam = open(row.model);
        EXPECT_EQ(appliedSettings(calls()), common + row.rest);
        // Then the frame-rate limit, streaming, and the two regions.
        const QStringList all = calls();
        const int start = all.indexOf(QStringLiteral("StartPullModeWithCallback"));
        ASSERT_GT(start, 0);
        EXPECT_TRUE(all[start - 1].startsWith(QLatin1String("put_Option 17 ")));
        EXPECT_GT(all.indexOf(QStringLiteral("put_AWBAuxRect"), start), start);
        EXPECT_GT(all.indexOf(QStringLiteral("put_AEAuxRect"), start), start);
        cam->closeDevice();
    }
}

TEST_F(UCamera, StoredSettingsAreRestoredWithinTheirRanges)
{
    const VexacamDeviceV2 d = device("SC1080C");
    cfgWrite(d.displayname, "ExposureTime", 12345);
    cfgWrite(d.displayname, "Gamma", 999);
    cfgWrite(d.displayname, "HFlip", 1);
    cfgWrite(d.displayname, "PreviewResolution", 7);
    auto cam = open("SC1080C");
    const QStringList all = calls();
    EXPECT_TRUE(all.contains(QStringLiteral("put_ExpoTime 12345")));
    EXPECT_TRUE(all.contains(QStringLiteral("put_Gamma 180")));
    EXPECT_TRUE(all.contains(QStringLiteral("put_HFlip 1")));
    EXPECT_TRUE(all.contains(QStringLiteral("put_eSize 2"))) << "the last of three resolutions";
    EXPECT_EQ(cam->frameWidth(), 959);
    EXPECT_EQ(cam->m_curParam[PARAM_CAPS].value, static_cast<int64_t>(d.model->flag));
}

TEST_F(UCamera, FrameRateLimitByPixelCount)
{
    const std::pair<int64_t, int> rows[] = {{1920 * 1080, 50}, {4920319, 50}, {4920320, 35},  {11999999, 35},
                                            {12000000, 25},    {15199999, 25}, {15200000, 15}};
    for (const auto& [pixels, limit] : rows)
        EXPECT_EQ(LxUCamera::frameRateLimit(pixels), limit) << pixels;
}

TEST_F(UCamera, LiveFramesFillTheBufferAndTheCounters)
{
    auto cam = open("SC1080C");
    EXPECT_EQ(cam->resolutionList(), (QList<QSize> {{1920, 1080}, {1280, 720}, {959, 539}}));
    step(*cam, 3);
    EXPECT_EQ(countOf(calls(), "PullImage"), 3);
    const QImage frame = LxCamera::createImage(cam->frameData(), 1920, 1080, QImage::Format_RGB888);
    EXPECT_GT(frame.pixelColor(960, 540).value(), 0) << "the specimen shows";
    EXPECT_TRUE(cam->fpsInfo().endsWith(QStringLiteral(": 3")));
}

TEST_F(UCamera, SnapshotsComeFromTheLiveFrameOrAsStills)
{
    struct Row {
        const char* model;
        int snapIndex;  // -1 leaves it
        QSize size;
        bool snapCall;
    };
    const Row rows[] = {
        {"SC1080C", -1, {1920, 1080}, false},  // live frame
        {"SC1080C", 1, {1280, 720}, true},     // still at another index: Snap and event 5
        {"SC5100S", 1, {1280, 960}, false},    // stills of their own follow the preview index
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        auto cam = open(row.model);
        cam->onCurSnapResIndexChanged(row.snapIndex);
        QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
        clearCalls();
        cam->onCaptureImageClicked(true);
        EXPECT_EQ(countOf(calls(), "Snap"), row.snapCall ? 1 : 0);
        step(*cam, 2);
        ASSERT_EQ(captured.size(), 1);
        EXPECT_EQ(captured[0][0].value<QImage>().size(), row.size);
    }
}

TEST_F(UCamera, AStillOfTheSensorsOwnSizeIsDelivered)
{
    auto cam = open("SC5100S");
    cam->onCurPreviewResIndexChanged(1);  // 640 x 480, so the still index is 1 too
    step(*cam);
    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    cam->onCurSnapResIndexChanged(0);     // ignored: the stills have their own list
    cam->onCaptureImageClicked(true);
    step(*cam, 2);
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured[0][0].value<QImage>().size(), QSize(640, 480));
}

TEST_F(UCamera, AFailedStillRequestIsReported)
{
    auto cam = open("SC1080C");
    cam->onCurSnapResIndexChanged(5);  // no such still
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    cam->onCaptureImageClicked(true);
    step(*cam, 2);
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_ERROR, CAMERR_SNAP}}));
    EXPECT_EQ(captured.size(), 0);
}

// The file's frame rate is the camera's, also when the recording starts soon
// after the camera's stream started: the wait for the first frame is no frame
// period. Three frames after a start of 1.5 s: counted from the start, that
// was written as 1 or 2 frames per second. The rate expected is the one the
// test saw, as a loaded machine stretches the steps; small frames keep the
// steps quick, well above what counting from the start gives.
TEST_F(UCamera, ARecordingSoonAfterOpeningTakesTheFramesRateNotTheStartsDelay)
{
    setSaveRules(1, 1);
    auto cam = open("SC1080C");
    cam->onCurPreviewResIndexChanged(2);  // 959 x 539; the stream starts again
    QTest::qWait(1500);
    QElapsedTimer frames;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            QTest::qWait(30);
        step(*cam);
        if (i == 0)
            frames.start();
    }
    const double seen = 2000.0 / static_cast<double>(std::max<qint64>(1, frames.elapsed()));
    clearCalls();
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(cam->isRecording());
    const QStringList opened = netCalls().filter(QStringLiteral("OpenVideo"));
    ASSERT_EQ(opened.size(), 1);
    const int fps = opened[0].split(' ').value(3).toInt();
    EXPECT_GE(fps, std::max(1, static_cast<int>(0.7 * seen))) << opened[0].toStdString() << ", frames came at " << seen;
    cam->onRecordVideoClicked(true);
}

TEST_F(UCamera, RecordingWritesTheFramesOfItsSizeIntoMp4AndSer)
{
    for (const int videoType : {0, 1}) {
        SCOPED_TRACE(videoType);
        setSaveRules(1, videoType);
        auto cam = open("SC1080C");
        cam->onCurPreviewResIndexChanged(2);  // 959 x 539: odd sizes, padded rows
        QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
        clearCalls();
        cam->onRecordVideoClicked(true);
        ASSERT_TRUE(cam->isRecording());
        EXPECT_EQ(netCalls(), QStringList {"OpenVideo 959 539 1 10000000 100 0"}) << "never below 1 frame per second";
        step(*cam, 4);
        cam->onCurPreviewResIndexChanged(1);  // frames of another size are not written
        step(*cam, 2);
        cam->onRecordVideoClicked(true);
        ASSERT_TRUE(testenv::waitForSignals(stopped));
        ASSERT_EQ(stopped.size(), 1);
        EXPECT_EQ(countOf(netCalls(), "WriteVideo"), 4);
        const QString name = cam->videoName();
        EXPECT_TRUE(stopped[0][1].toString().startsWith(name + QStringLiteral(": 4 "))) << "frames written";
        if (videoType == 0) {
            ASSERT_TRUE(name.endsWith(QStringLiteral(".mp4")));
            cv::VideoCapture video(name.toStdString());
            ASSERT_TRUE(video.isOpened());
            cv::Mat frame;
            int frames = 0;
            while (video.read(frame)) {
                // The encoder keeps even sizes.
                EXPECT_NEAR(frame.cols, 959, 1);
                EXPECT_NEAR(frame.rows, 539, 1);
                ++frames;
            }
            EXPECT_EQ(frames, 4);
        } else {
            ASSERT_TRUE(name.endsWith(QStringLiteral(".ser")));
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray header = file.read(178);
            int32_t width = 0, height = 0, frames = 0;
            std::memcpy(&width, header.constData() + 26, 4);
            std::memcpy(&height, header.constData() + 30, 4);
            std::memcpy(&frames, header.constData() + 38, 4);
            EXPECT_EQ(width, 959);
            EXPECT_EQ(height, 539);
            EXPECT_EQ(frames, 4);
        }
    }
}

TEST_F(UCamera, ClosingStopsTheRecordingAndSavesTheSettings)
{
    setSaveRules(1, 0);
    auto cam = open("SC1080C");
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    cam->onRecordVideoClicked(true);
    cam->onGammaValueChanged(150);
    cam->onHFlipClicked(true);
    cam->closeDevice();
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_FALSE(cam->isOpen());
    const QByteArray group(cam->device().displayname);
    EXPECT_EQ(cfgRead(group.constData(), "Gamma", 0, 0, 1000), 150);
    EXPECT_EQ(cfgRead(group.constData(), "HFlip", 0, 0, 1), 1);
}

// A camera closed right after a stop: its file waits for the disk, and the
// library's close waits for the frame its thread is making. The window goes
// on through both; the camera says it may go (jobsDone, with no job
// left) once both are done, whichever ends first, and its file
// is complete.
TEST_F(UCamera, TheWindowGoesOnWhileAClosedCameraCompletesItsFileAndItsClose)
{
    for (const bool diskFirst : {true, false}) {
        SCOPED_TRACE(diskFirst ? "the file completes first" : "the close ends first");
        QList<bool> completing;  // hasJobs() at each jobsDone
        setSaveRules(1, 1);
        auto cam = open("SC1080C");
        cam->onCurPreviewResIndexChanged(2);  // 959 x 539
        cam->onRecordVideoClicked(true);
        step(*cam, 2);
        const QString name = cam->videoName();
        HeldDisk disk;
        disk.arm();
        cam->onRecordVideoClicked(true);
        ASSERT_TRUE(disk.holds());

        HeldFrame frame;
        cam->installHistCb(&HeldFrame::histogram, &frame);
        const HVexacam handle = cam->handle();
        std::thread library([this, handle] { sim.usbStep(handle, 1); });
        ASSERT_TRUE(frame.holds());
        QObject::connect(cam.get(), &LxCamera::jobsDone, [&] { completing << cam->hasJobs(); });
        clearCalls();
        cam->closeDevice();
        EXPECT_TRUE(frame.holdsNow()) << "the close waited for the library's thread";
        EXPECT_TRUE(handlesPostedEvents()) << "the window handles its events";
        EXPECT_TRUE(cam->hasJobs());

        if (diskFirst)
            disk.release();
        else
            frame.release();
        EXPECT_TRUE(handlesPostedEvents());
        frame.release();
        disk.release();
        library.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return completing.contains(false); }, 60000));
        EXPECT_EQ(completing.last(), false);
        EXPECT_EQ(completing.count(false), 1);
        EXPECT_FALSE(cam->hasJobs());
        EXPECT_EQ(calls().filter(QStringLiteral("Close")), QStringList {"Close"});
        EXPECT_EQ(completeSerFrames(name, 959 * 3 * 539), 2);
    }
}

TEST_F(UCamera, ATimeLapseOnEveryFrameStopsAfterItsCount)
{
    chooseTimeLapse(0, 3);
    auto cam = open("SC1080C");
    QSignalSpy captured(cam.get(), &LxCamera::imageAutoCaptured);
    QObject::connect(cam.get(), &LxCamera::imageAutoCaptured, cam.get(), [&](const QImage& image) {
        if (image.isNull())
            cam->enableAutoCapture(false);  // what the host does at the end of a series
    });
    cam->enableAutoCapture(true);
    step(*cam, 6);
    ASSERT_EQ(captured.size(), 4);
    EXPECT_TRUE(captured[3][0].value<QImage>().isNull());
    EXPECT_FALSE(cam->isAutoCapture());
}

TEST_F(UCamera, AResolutionChangeRestartsStreamingAtTheNewSize)
{
    auto cam = open("SC1080C");
    step(*cam);
    cam->initDfc(5);
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    clearCalls();
    cam->onCurPreviewResIndexChanged(1);
    EXPECT_EQ(calls().mid(0, 5), (QStringList {"Stop", "put_eSize 1", "get_Size", "put_Option 17 50",
                                               "StartPullModeWithCallback"}));
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_TAKEN, PARAM_PREVIEW_RES}, {EVENT_DFC_DROPPED, 0},
                                                         {EVENT_PREVIEW_RES, 0}}));
    EXPECT_EQ(cam->dfc(), nullptr);
    EXPECT_EQ(QSize(cam->frameWidth(), cam->frameHeight()), QSize(1280, 720));
    EXPECT_EQ(cam->m_curParam[PARAM_SNAP_RES].value, 0) << "stills of the same list keep their own index";

    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    cam->onCaptureImageClicked(true);
    cam->onCurSnapResIndexChanged(1);
    step(*cam);
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured[0][0].value<QImage>().size(), QSize(1280, 720));

    clearCalls();
    cam->onCurPreviewResIndexChanged(1);  // the same index: nothing
    cam->onCurPreviewResIndexChanged(-1);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(UCamera, DarkFieldCollectionRunsOnTheLiveFrames)
{
    auto cam = open("SC1080C");
    QSignalSpy progress(cam.get(), &LxCamera::dfcCaptureCallback);
    EXPECT_FALSE(cam->initDfc(3));
    step(*cam, 3);
    EXPECT_EQ(progress.size(), 3);
    EXPECT_EQ(progress.last()[0].toInt(), 0);
    EXPECT_EQ(progress.last()[1].toInt(), 0);
    ASSERT_NE(cam->dfc(), nullptr);
    EXPECT_TRUE(cam->dfc()->isDfcReady());
}

TEST_F(UCamera, DeviceErrorsAndUnplugsAreReportedWithoutACrash)
{
    auto cam = open("SC1080C");
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    ASSERT_EQ(sim.usbInjectError(cam->handle()), 0);
    step(*cam);
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_ERROR, CAMERR_DEVICE}}));
    cam->closeDevice();

    char id[64] = {};
    ASSERT_EQ(sim.usbAttach("SC1080C", id, sizeof id), 0);
    VexacamDeviceV2 devices[VEXACAM_MAX];
    const unsigned n = g_lib->Vexacam_EnumV2(devices);
    const VexacamDeviceV2* attached = nullptr;
    for (unsigned i = 0; i < n; ++i)
        attached = std::strcmp(devices[i].id, id) == 0 ? &devices[i] : attached;
    ASSERT_NE(attached, nullptr);
    LxUCamera plugged(*attached);
    ASSERT_EQ(plugged.openDevice(), 0);
    QSignalSpy unplugged(&plugged, &LxCamera::sendEvent);
    step(plugged);
    ASSERT_EQ(sim.usbDetach(id), 0);
    sim.usbStep(plugged.handle(), 3);
    deliver();
    EXPECT_EQ(eventsOf(unplugged), (QList<QPair<int, int>> {{EVENT_ERROR, CAMERR_DEVICE}}));
    plugged.closeDevice();  // as the host does on the error
    EXPECT_FALSE(plugged.isOpen());
}

TEST_F(UCamera, OnePushWhiteBalanceArrivesOnTheGuiThread)
{
    auto cam = open("SC1080C");
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    cam->onWBClicked(true);
    step(*cam);
    int temp = 0, tint = 0;
    ASSERT_EQ(g_lib->Vexacam_get_TempTint(cam->handle(), &temp, &tint), 0);
    const QList<QPair<int, int>> got = eventsOf(events);
    // From the callback, then from the library's event 2: each tint before temperature.
    EXPECT_EQ(got, (QList<QPair<int, int>> {{EVENT_WBTINT, tint}, {EVENT_WBTEMP, temp}, {EVENT_WBTINT, tint},
                                            {EVENT_WBTEMP, temp}}));
    EXPECT_EQ(cam->m_curParam[PARAM_WBTEMP].value, temp);
    EXPECT_EQ(cam->m_curParam[PARAM_WBTINT].value, tint);
}

TEST_F(UCamera, MonochromeReportsItsHistogramChannelAndNoWhiteBalance)
{
    auto mono = open("SC1080M");
    EXPECT_FALSE(mono->isWBSupp());
    mono->closeDevice();

    auto cam = open("SC1080C");
    EXPECT_TRUE(cam->isWBSupp());
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    cam->onCurHistChanneltIndexChanged(2);
    cam->onColorModeClicked(0, false);  // grey
    cam->onCurHistChanneltIndexChanged(2);
    EXPECT_EQ(eventsOf(events),
              (QList<QPair<int, int>> {{EVENT_HISTCHANNEL, 2}, {EVENT_TAKEN, PARAM_MONO}, {EVENT_MONO, 1},
                                       {EVENT_HISTCHANNEL, 4}}));
}

TEST_F(UCamera, RegionsSurviveClosingAndOpeningUnchanged)
{
    struct Row {
        bool hflip, vflip;
    };
    for (const Row row : {Row {false, false}, Row {true, false}, Row {true, true}}) {
        SCOPED_TRACE(row.hflip + 2 * row.vflip);
        SettingsStore().remove(QStringLiteral("SC1080C"));
        auto cam = open("SC1080C");
        QRect exp, wb;
        cam->getRects(exp, wb);
        EXPECT_EQ(exp, QRect(800, 420, 320, 240)) << "the default: 320 x 240 in the middle";
        EXPECT_EQ(wb, QRect(800, 420, 320, 240));
        cam->onHFlipClicked(row.hflip);
        cam->onVFlipClicked(row.vflip);
        cam->onAuxRectChanged(QRect(100, 50, 300, 200), AUXRECT_EXP);
        cam->onAuxRectChanged(QRect(0, 0, 1920, 1080), AUXRECT_WB);
        for (int session = 0; session < 3; ++session) {
            cam->closeDevice();
            ASSERT_EQ(cam->openDevice(), 0);
            cam->getRects(exp, wb);
            EXPECT_EQ(exp, QRect(100, 50, 300, 200));
            EXPECT_EQ(wb, QRect(0, 0, 1920, 1080));
        }
    }
}

TEST_F(UCamera, SoftwareTriggerSeriesDeliversExactlyItsFrames)
{
    auto cam = open("SC2100TR");
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    QSignalSpy frames(cam.get(), &LxCamera::multiTriggerd);
    clearCalls();
    cam->onCaptureModeChanged(false);
    // Input/output settings in their order, then the external trigger's source and count.
    QStringList io;
    for (const QString& c : calls()) {
        if (c.startsWith(QLatin1String("IoControl")))
            io << c.section(' ', 2, 2);
    }
    EXPECT_EQ(io, (QStringList {"4", "8", "10", "38", "12", "20", "22", "32", "40", "34", "36", "16", "30", "14", "18"}));
    EXPECT_TRUE(calls().contains(QStringLiteral("put_Option 11 2")));

    cam->onTriggerSourceChanged(5);  // software
    cam->onTriggerNumberChanged(3);
    step(*cam, 2);
    EXPECT_EQ(frames.size(), 0) << "no frame without a trigger";
    events.clear();
    clearCalls();
    cam->onEventTrigger(TRIGGER_MULTIPLE);
    EXPECT_TRUE(calls().contains(QStringLiteral("Trigger 3")));
    step(*cam, 6);
    EXPECT_EQ(frames.size(), 3);
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_TRIGGER_DONE, 0}}));
    EXPECT_EQ(frames[0][0].value<QImage>().size(), QSize(1920, 1200));

    // A snapshot in trigger mode takes the last frame at once.
    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    cam->onCaptureImageClicked(true);
    EXPECT_EQ(captured.size(), 1);
}

// The library keeps only its newest frame, and a pull takes it: while a
// software series takes its frames on the library's thread, this thread pulls
// none, or it could take one of the series' from under it. Here three frames
// come before this thread looks; it hands on the three at its first look and
// pulls nothing at the two looks after.
TEST_F(UCamera, WhileASoftwareSeriesRunsThisThreadPullsNoFrame)
{
    auto cam = open("SC2100TR");
    cam->onCaptureModeChanged(false);
    cam->onTriggerSourceChanged(5);  // software
    cam->onTriggerNumberChanged(5);
    QSignalSpy frames(cam.get(), &LxCamera::multiTriggerd);
    cam->onEventTrigger(TRIGGER_MULTIPLE);
    ASSERT_EQ(sim.usbStep(cam->handle(), 3), 0);
    clearCalls();
    deliver();
    EXPECT_EQ(frames.size(), 3);
    EXPECT_EQ(countOf(calls(), "PullImage"), 0) << calls().join(", ").toStdString();
    step(*cam, 3);
    EXPECT_EQ(frames.size(), 5);
}

// A software series on the camera's own clock while this thread is starved:
// it sleeps through frame periods before it first looks, and each frame it
// hands on holds it longer than a frame period, as a slow save does. Frames
// arrive meanwhile, and the events of frames already handed on find none
// waiting. Every run of many ends with exactly its frames.
TEST_F(UCamera, ASoftwareSeriesEndsWithItsFramesWhileThisThreadIsStarved)
{
    sim.usbSetManualClock(0);
    auto cam = open("SC2100TR");
    sim.usbSetManualClock(1);
    cam->onCaptureModeChanged(false);
    cam->onTriggerSourceChanged(5);  // software
    cam->onTriggerNumberChanged(5);
    QSignalSpy frames(cam.get(), &LxCamera::multiTriggerd);
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    QObject::connect(cam.get(), &LxCamera::multiTriggerd, cam.get(), [] { QThread::msleep(45); });
    const auto done = [&] { return eventsOf(events).contains(qMakePair(int(EVENT_TRIGGER_DONE), 0)); };
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        frames.clear();
        events.clear();
        cam->onEventTrigger(TRIGGER_MULTIPLE);
        QThread::msleep(80);
        QElapsedTimer wait;
        wait.start();
        while (!done() && wait.elapsed() < 60000) {  // a bound only: frames come on the camera's clock
            deliver();
            QThread::msleep(5);
        }
        ASSERT_TRUE(done()) << frames.size() << " frames";
        EXPECT_EQ(frames.size(), 5);
    }
    QThread::msleep(100);
    deliver();
    EXPECT_EQ(frames.size(), 5) << "no frame after the last series";
}

TEST_F(UCamera, WithoutAFrameCountTheCameraIsRetriggeredUntilTheSeriesIsDone)
{
    auto cam = open("SC1300T");
    cam->onCaptureModeChanged(false);
    cam->onTriggerNumberChanged(3);
    QSignalSpy frames(cam.get(), &LxCamera::multiTriggerd);
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    clearCalls();
    cam->onEventTrigger(TRIGGER_MULTIPLE);
    for (int triggered = 1; triggered <= 3; ++triggered) {
        // Each time-out (exposure / 1000 + 500 ms) triggers one more frame.
        QElapsedTimer wait;
        wait.start();
        while (countOf(calls(), "Trigger 1") < triggered && wait.elapsed() < 5000)
            QTest::qWait(20);
        ASSERT_EQ(countOf(calls(), "Trigger 1"), triggered);
        step(*cam);
        EXPECT_EQ(frames.size(), triggered);
    }
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_TRIGGER_DONE, 0}}));
    QTest::qWait(800);
    EXPECT_EQ(countOf(calls(), "Trigger 1"), 3) << "the time-out ends with the series";
    EXPECT_TRUE(cam->fpsInfo().contains(QStringLiteral("3 / 3, ")));
}

TEST_F(UCamera, ATriggerTimeOutsideTheRangeIsRefusedInExternalTrigger)
{
    auto cam = open("SC2100TR");
    cam->onCaptureModeChanged(false);
    cam->onTriggerSourceChanged(0);  // an input line
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    const int64_t before = cam->m_curParam[PARAM_TRIGTIME].value;
    cam->onTriggerTimeChanged(5000001);
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_WARNING, 0}}));
    EXPECT_EQ(cam->m_curParam[PARAM_TRIGTIME].value, before);
    clearCalls();
    cam->onTriggerTimeChanged(30000);
    EXPECT_EQ(cam->m_curParam[PARAM_TRIGTIME].value, 30000);
    EXPECT_TRUE(calls().contains(QStringLiteral("put_ExpoTime 30000")));
}

// A choice the library refuses leaves the entry at the camera's own value,
// which the host hears of in place of the choice; taken afterwards, the
// choice holds and the host hears that it was taken.
TEST_F(UCamera, ARefusedChoiceKeepsTheCamerasOwnValue)
{
    using Events = QList<QPair<int, int>>;
    const struct {
        const char* put;
        int entry;
        int chosen;
        std::function<void(LxUCamera&, int)> choose;
        std::function<int(LxUCamera&)> device;
        Events taken;  // after the taken event
    } rows[] = {
        {"put_ExpoTime", PARAM_EXPTIME, 30000, [](LxUCamera& c, int v) { c.onExpTimeValueChanged(v); },
         [](LxUCamera& c) { unsigned v = 0; g_lib->Vexacam_get_ExpoTime(c.handle(), &v); return static_cast<int>(v); },
         {{EVENT_EXPTIME, 30000}}},
        {"put_HZ", PARAM_LIGHTFREQ, 0, [](LxUCamera& c, int v) { c.onLightFrequencyClicked(v, true); },
         [](LxUCamera& c) { int v = -1; g_lib->Vexacam_get_HZ(c.handle(), &v); return v; }, {}},
        {"put_Mode", PARAM_BINSKIP, 1, [](LxUCamera& c, int v) { c.onSubsampleClicked(v, true); },
         [](LxUCamera& c) { int v = -1; g_lib->Vexacam_get_Mode(c.handle(), &v); return v; }, {}},
        {"put_Option 6", PARAM_BITDEPTH, 1, [](LxUCamera& c, int v) { c.onBitdepthClicked(v, true); },
         [](LxUCamera& c) {
             int v = -1;
             g_lib->Vexacam_get_Option(c.handle(), VEXACAM_OPTION_BITDEPTH, &v);
             return v;
         },
         {}},
    };
    auto cam = open("SC1080C");
    cam->onAutoExpStateChanged(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.put);
        const int own = row.device(*cam);
        ASSERT_NE(own, row.chosen);
        QSignalSpy events(cam.get(), &LxCamera::sendEvent);
        sim.usbRefuse(row.put);
        row.choose(*cam, row.chosen);
        sim.usbRefuse(nullptr);
        EXPECT_EQ(row.device(*cam), own);
        EXPECT_EQ(cam->m_curParam[row.entry].value, own);
        EXPECT_EQ(eventsOf(events), (Events {{EVENT_REFUSED, row.entry}}));

        events.clear();
        row.choose(*cam, row.chosen);
        EXPECT_EQ(row.device(*cam), row.chosen);
        EXPECT_EQ(cam->m_curParam[row.entry].value, row.chosen);
        EXPECT_EQ(eventsOf(events), (Events {{EVENT_TAKEN, row.entry}} + row.taken));
    }
    // What the camera kept is what its files say.
    sim.usbRefuse("put_ExpoTime");
    cam->onExpTimeValueChanged(40000);
    sim.usbRefuse(nullptr);
    EXPECT_DOUBLE_EQ(cam->captureKeys().exposureSeconds, 0.03);
}

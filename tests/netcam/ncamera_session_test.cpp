// The network camera across its session: recording done by the device (a
// full disk, a removed folder), the resolution change that closes, waits and
// opens again, and a camera that goes away.
#include "netcamfixture.h"

#include "emptyrecording.h"
#include "helddisk.h"
#include "logcapture.h"

#include "base/lxmessagebox.h"
#include "camera/LXLibLoader.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <cstring>

namespace {

int32_t int32At(const QByteArray& bytes, int offset)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.constData() + offset, sizeof v);
    return v;
}

}  // namespace

using NetSession = NetCameraTest;

TEST_F(NetSession, RecordsTheStreamIntoTheFileTheSaveRulesName)
{
    const QString folder = setSaveRules(0, 1);  // SER videos
    auto cam = open("NC480A");
    QSignalSpy started(cam.get(), &LxCamera::startedRecVideo);
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    cam->onRecordVideoClicked(true);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toInt(), 0);
    EXPECT_TRUE(cam->isRecording());
    EXPECT_FALSE(cam->recordInfo().isNull());
    EXPECT_TRUE(wasSent(EVENT_REPAINT, 0));

    step(*cam, 3);
    cam->onRecordVideoClicked(true);  // a second click stops
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    EXPECT_EQ(stopped[0][0].toInt(), 0);
    const QString name = stopped[0][1].toString();
    EXPECT_TRUE(name.startsWith(folder + "/")) << name.toStdString();
    EXPECT_TRUE(name.endsWith(".ser")) << name.toStdString();
    EXPECT_FALSE(cam->isRecording());
    EXPECT_TRUE(cam->recordInfo().isNull());

    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 178);
    EXPECT_EQ(int32At(bytes, 26), 640);
    EXPECT_EQ(int32At(bytes, 30), 480);
    EXPECT_EQ(int32At(bytes, 38), 3) << "the frames made while recording";

    // Closing ends a recording that runs, under a name of its own.
    cam->onRecordVideoClicked(true);
    ASSERT_EQ(started.size(), 2);
    step(*cam);
    cam->closeDevice();
    ASSERT_TRUE(testenv::waitForSignals(stopped, 2));
    EXPECT_NE(stopped[1][1].toString(), name);
    EXPECT_TRUE(QFile::exists(stopped[1][1].toString()));
}

// The record press asks the device for its frame size, on the window's
// thread before the recording starts. A size the device cannot tell is
// logged and does not hold the recording back.
TEST_F(NetSession, TheRecordPressAsksTheFrameSizeBeforeTheRecordingStarts)
{
    setSaveRules(0, 1);
    auto cam = open("NC480A");
    QSignalSpy started(cam.get(), &LxCamera::startedRecVideo);
    QSignalSpy done(cam.get(), &LxCamera::jobsDone);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the size refused" : "the size told");
        LogCapture log("kelvrix.camera");
        started.clear();
        clearCalls();
        sim.netRefuse(refused ? "get_Size" : nullptr);
        cam->onRecordVideoClicked(true);
        sim.netRefuse(nullptr);
        const QStringList calls = netCalls();
        const int asked = calls.indexOf("get_Size"), recorded = calls.indexOf("Record 1");
        ASSERT_GE(recorded, 0) << calls.join(", ").toStdString();
        EXPECT_TRUE(asked >= 0 && asked < recorded) << calls.join(", ").toStdString();
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started[0][0].toInt(), int(RECORD_STARTED));
        EXPECT_TRUE(cam->isRecording());
        EXPECT_EQ(log.with("Vexanam_get_Size failed").size(), refused ? 1 : 0) << log.lines().join("; ").toStdString();

        step(*cam);
        cam->onRecordVideoClicked(true);  // stops
        ASSERT_TRUE(testenv::waitForSignals(done));
        done.clear();
    }
}

// A full disk ends the device's recording; the camera says so at once, with
// the frames the completed file holds, as for the other cameras.
TEST_F(NetSession, AFullDiskStopsTheRecordingAndSaysWhatTheFileHolds)
{
    setSaveRules(0, 1);  // SER: whole frames of 640 x 480
    auto cam = open("NC480A");
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(cam->isRecording());
    const QString name = cam->videoName();
    const int frameBytes = 640 * 480 * 3;
    {
        testenv::FileSizeLimit full(static_cast<rlim_t>(178 + 2 * frameBytes + 4));
        ASSERT_TRUE(full.isSet());
        for (int i = 0; i < 10 && cam->isRecording(); ++i)
            step(*cam);
    }
    EXPECT_FALSE(cam->isRecording());
    EXPECT_TRUE(cam->recordInfo().isNull()) << "the recording clock stops";
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 1);
    EXPECT_EQ(stopped[0][1].toString(), formatText(g_ml->value("ids_recordwritefail"), {name, 2, 0}));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size(), 178 + 2 * frameBytes);
    EXPECT_EQ(int32At(bytes, 38), 2);
    cam->closeDevice();
    EXPECT_EQ(stopped.size(), 1) << "nothing more to stop";
}

// The device's recording that got no frame leaves no file, as the other
// cameras' recordings do.
TEST_F(NetSession, ARecordingWithoutAFrameLeavesNoFileAndSaysSo)
{
    setSaveRules(0, 1);
    auto cam = open("NC480A");
    expectNoFileFromARecordingWithoutAFrame(*cam);
}

TEST_F(NetSession, ARecordingWhoseFolderWasRemovedIsLost)
{
    const QString folder = setSaveRules(0, 0);
    auto cam = open("NC480A");
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(cam->isRecording());
    step(*cam, 2);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    EXPECT_EQ(stopped[0][0].toInt(), 1);
    EXPECT_EQ(stopped[0][1].toString(), formatText(g_ml->value("ids_recordlost"), {cam->videoName()}));
}

// The device's stop completes the file on the camera's job thread, and the
// library is called for the device from one thread at a time: while the disk
// holds the stop, the window handles its events but calls nothing of the
// device. A frame is skipped, a setting waits and is sent once the stop is
// done, and record pressed meanwhile is refused at once. Closed while its
// file is completed, the camera closes the device after the stop.
TEST_F(NetSession, WhileTheStopCompletesItsFileTheWindowCallsNothingOfTheDevice)
{
    setSaveRules(0, 1);  // SER
    const int frameBytes = 640 * 480 * 3;
    auto cam = open("NC480A");
    QSignalSpy started(cam.get(), &LxCamera::startedRecVideo);
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    QSignalSpy button(cam.get(), &LxCamera::recordStateChanged);
    QSignalSpy done(cam.get(), &LxCamera::jobsDone);
    cam->onRecordVideoClicked(true);
    step(*cam, 3);
    const QString first = cam->videoName();
    const int hue = otherThanDefault(*cam, VEXANAM_PARA_HUE);
    {
        HeldDisk disk;
        disk.arm();
        cam->onRecordVideoClicked(true);  // stops
        ASSERT_TRUE(disk.holds());
        clearCalls();
        EXPECT_TRUE(handlesPostedEvents()) << "the window handles its events";
        step(*cam);
        EXPECT_TRUE(cam->fpsInfo().endsWith(": 3")) << "the frame is skipped";
        cam->onHueValueChanged(hue);
        cam->onRecordVideoClicked(true);
        EXPECT_FALSE(cam->isRecording()) << "no recording while the device is busy";
        ASSERT_EQ(started.size(), 2);
        EXPECT_EQ(started[1][0].toInt(), int(RECORD_BUSY)) << "the user is told at once";
        EXPECT_TRUE(netCalls().isEmpty()) << netCalls().join(", ").toStdString();
        EXPECT_TRUE(stopped.isEmpty());
        disk.release();
        ASSERT_TRUE(testenv::waitForSignals(done));
    }
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 0);
    EXPECT_EQ(stopped[0][1].toString(), first);
    EXPECT_EQ(completeSerFrames(first, frameBytes), 3);
    EXPECT_TRUE(netCalls().contains(QStringLiteral("put_Para 7 %1").arg(hue))) << "the setting, once the stop is done";
    EXPECT_EQ(para(*cam, VEXANAM_PARA_HUE), hue);
    QList<bool> states;
    for (const QList<QVariant>& state : button)
        states << state[0].toBool();
    EXPECT_EQ(states, (QList<bool> {true, false, false}));

    cam->onRecordVideoClicked(true);
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[2][0].toInt(), int(RECORD_STARTED));
    step(*cam, 2);
    const QString second = cam->videoName();
    EXPECT_NE(second, first);
    {
        HeldDisk disk;
        disk.arm();
        clearCalls();
        cam->closeDevice();
        ASSERT_TRUE(disk.holds());
        EXPECT_TRUE(handlesPostedEvents());
        EXPECT_FALSE(cam->isOpen());
        EXPECT_TRUE(cam->holdsDevice());
        EXPECT_FALSE(netCalls().contains("Close")) << "the close waits for the stop";
        disk.release();
        ASSERT_TRUE(testenv::waitForSignals(done, 2));
    }
    EXPECT_FALSE(cam->holdsDevice());
    EXPECT_EQ(netCalls(), (QStringList {"Record 0", "Close"}));
    ASSERT_EQ(stopped.size(), 2);
    EXPECT_EQ(completeSerFrames(second, frameBytes), 2);
}

// With a disk that takes 2 s for each wait, a camera streaming from its
// library's thread is closed right after its stop: the window handles its
// events while the file is completed and the device closed, until the close
// is done, and no call meets another on the device.
TEST_F(NetSession, ClosedRightAfterAStopTheWindowGoesOnUntilTheCloseIsDone)
{
    setSaveRules(0, 1);  // SER: the slow disk is the SER writer's
    sim.netSetManualClock(0);
    const VexanamDevice device = attach("NC480A");
    auto cam = open(device);
    sim.netSetManualClock(1);
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    QSignalSpy done(cam.get(), &LxCamera::jobsDone);
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(waitUntil([&] { return !cam->fpsInfo().endsWith(": 0"); })) << "frames come";
    const QString name = cam->videoName();

    SlowDisk disk(2000);
    QElapsedTimer clock;
    int ticks = 0;
    qint64 last = 0, longest = 0;
    QTimer zero;
    zero.setInterval(0);
    QObject::connect(&zero, &QTimer::timeout, [&] {
        ++ticks;
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    cam->onRecordVideoClicked(true);
    cam->closeDevice();
    EXPECT_TRUE(stopped.isEmpty()) << "the close did not wait for the file";
    zero.start();
    ASSERT_TRUE(testenv::waitForSignals(done));
    zero.stop();
    EXPECT_GT(ticks, 0) << "the window handled events while the close was under way";
    RecordProperty("longest_pause_ms", static_cast<int>(longest));
    EXPECT_FALSE(cam->holdsDevice());
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 0);
    EXPECT_GT(completeSerFrames(name, 640 * 480 * 3), 0);
    EXPECT_TRUE(takeNetOverlaps().isEmpty());
}

TEST_F(NetSession, ARecordingThatCannotStartStaysIdle)
{
    const struct {
        const char* what;
        const char* folder;  // relative to the rules' folder; null: no folder at all
        bool noName;         // the host warns, and the device is not asked
    } rows[] = {{"no folder", nullptr, true}, {"a folder that is not there", "missing/", false}};
    LxMessageBox::setAnswerFunction([](const QString&, unsigned, unsigned) { return MSG_OK; });
    for (const auto& row : rows) {
        setSaveRules(0, 1);
        SSParam rules = app.saveRules();
        if (row.folder)
            rules.videoPrefix = QString::fromLatin1(row.folder);
        else
            rules.videoPath.clear();
        app.setSaveRules(rules);
        auto cam = open("NC480A");
        QSignalSpy started(cam.get(), &LxCamera::startedRecVideo);
        QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
        clearCalls();
        sent.clear();
        app.nameFailures = 0;
        cam->onRecordVideoClicked(true);
        EXPECT_FALSE(cam->isRecording()) << row.what;
        EXPECT_TRUE(cam->recordInfo().isNull()) << row.what;
        EXPECT_FALSE(wasSent(EVENT_WARNING, 0)) << row.what << ": the host's warning is the only one";
        EXPECT_EQ(app.nameFailures > 0, row.noName) << row.what;
        EXPECT_EQ(netCalls().contains("Record 1"), !row.noName) << row.what;
        if (row.noName) {
            EXPECT_EQ(started.size(), 0) << row.what;
        } else {
            ASSERT_EQ(started.size(), 1) << row.what;
            EXPECT_EQ(started[0][0].toInt(), 1) << row.what;
        }
        cam->closeDevice();
        EXPECT_EQ(stopped.size(), 0) << row.what << ": nothing to stop";
    }
    LxMessageBox::setAnswerFunction({});
}

TEST_F(NetSession, ResolutionChangeReopensAndKeepsStreaming)
{
    auto cam = open("NC1080");
    cam->setReopenWait(0);
    step(*cam, 2);
    clearCalls();
    sent.clear();
    cam->onCurPreviewResIndexChanged(2);
    EXPECT_FALSE(cam->isOpen()) << "closed while it waits";
    emit cam->eventOccurred(VEXANAM_EVENT_IMAGE, 0);  // a late frame is dropped

    ASSERT_TRUE(waitUntil([&] { return cam->isOpen(); }));
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>> {{EVENT_TAKEN, PARAM_PREVIEW_RES}, {EVENT_PREVIEW_RES, 0}}));
    EXPECT_EQ(cam->m_curParam[PARAM_PREVIEW_RES].value, 2);
    EXPECT_EQ(cam->m_curParam[PARAM_SNAP_RES].value, 2);
    const QStringList calls = netCalls();
    const int put = calls.indexOf("put_Para 39 2"), close = calls.indexOf("Close"), reopen = calls.indexOf("Open");
    EXPECT_TRUE(put >= 0 && put < close && close < reopen) << calls.join(", ").toStdString();
    EXPECT_GT(calls.indexOf("put_Para 128 0"), reopen) << "the colour mode goes to the new handle";

    // 854 pixels a row leave fill bytes at each row's end: colours stay right on every row.
    ASSERT_EQ(cam->frameWidth(), 854);
    ASSERT_EQ(cam->frameHeight(), 480);
    step(*cam, 2);
    expectDeviceColours(*cam);
    EXPECT_TRUE(cam->fpsInfo().endsWith(": 2")) << "the count starts again";

    clearCalls();
    cam->onCurPreviewResIndexChanged(2);
    EXPECT_TRUE(cam->isOpen()) << "the same resolution changes nothing";
    EXPECT_FALSE(netCalls().contains("Close"));
}

TEST_F(NetSession, ClosingWhileItWaitsCallsOffTheReopening)
{
    auto cam = open("NC1080");
    cam->setReopenWait(0);
    cam->onCurPreviewResIndexChanged(1);
    cam->closeDevice();
    clearCalls();
    deliver();
    deliver();
    EXPECT_FALSE(cam->isOpen());
    EXPECT_FALSE(netCalls().contains("Open"));
    EXPECT_FALSE(wasSent(EVENT_PREVIEW_RES));
}

// Record and Snap pressed while the camera opens again after a resolution
// change wait for it: made once it is back, at the new size, and once
// however often pressed. A camera that does not come back gives the
// reopen's error alone, and nothing is made.
TEST_F(NetSession, PressesWhileItReopensAreMadeOnceItIsBack)
{
    enum Reopen { Back, Gone, NoStream };
    const struct {
        const char* what;
        int records;  // presses while it waits
        int snaps;
        Reopen reopen;
    } rows[] = {{"record", 1, 0, Back},
                {"record pressed twice", 2, 0, Back},
                {"snap", 0, 1, Back},
                {"record and snap, the camera gone", 1, 1, Gone},
                {"record and snap, its stream refused", 1, 1, NoStream}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        setSaveRules(0, 1);  // SER: its header tells the frame size and count
        const VexanamDevice device = attach("NC1080");
        auto cam = open(device);
        cam->setReopenWait(0);
        QSignalSpy started(cam.get(), &LxCamera::startedRecVideo);
        QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
        QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
        sent.clear();
        clearCalls();
        cam->onCurPreviewResIndexChanged(2);  // 854 x 480
        // No event is handled before the presses: the reopen's timer has not fired.
        for (int i = 0; i < row.records; ++i)
            cam->onRecordVideoClicked(true);
        for (int i = 0; i < row.snaps; ++i)
            cam->onCaptureImageClicked(true);
        ASSERT_FALSE(cam->isOpen());
        EXPECT_EQ(started.size(), 0);
        if (row.reopen == Gone)
            detach(device);
        sim.netRefuse(row.reopen == NoStream ? "get_Size" : nullptr);
        ASSERT_TRUE(waitUntil([&] { return cam->isOpen() || wasSent(EVENT_ERROR); }));
        sim.netRefuse(nullptr);
        const QStringList calls = netCalls();
        const std::string callText = calls.join(", ").toStdString();

        if (row.reopen != Back) {
            EXPECT_EQ(sent, (std::vector<std::pair<int, int>> {{EVENT_TAKEN, PARAM_PREVIEW_RES},
                                                               {EVENT_ERROR, CAMERR_RESOLUTION}}));
            EXPECT_FALSE(calls.contains("Record 1")) << callText;
            EXPECT_EQ(started.size(), 0);
            EXPECT_FALSE(cam->isRecording());
            deliver();
            EXPECT_EQ(captured.size(), 0);
            continue;
        }

        // The recording starts as the camera is back, on its new handle.
        ASSERT_EQ(started.size(), row.records ? 1 : 0);
        EXPECT_EQ(cam->isRecording(), row.records > 0) << "a second press stops nothing";
        if (row.records) {
            EXPECT_EQ(started[0][0].toInt(), int(RECORD_STARTED));
            const int opened = calls.indexOf("Open"), asked = calls.lastIndexOf("get_Size");
            const int recorded = calls.indexOf("Record 1");
            EXPECT_TRUE(opened >= 0 && opened < asked && asked < recorded) << callText;
            EXPECT_EQ(calls.count("Record 1"), 1) << callText;
        }
        step(*cam, 3);
        ASSERT_EQ(captured.size(), row.snaps);
        if (row.snaps) {
            EXPECT_EQ(captured[0][0].value<QImage>().size(), QSize(854, 480));
        }
        if (!row.records)
            continue;
        cam->onRecordVideoClicked(true);
        ASSERT_TRUE(testenv::waitForSignals(stopped));
        ASSERT_EQ(stopped[0][0].toInt(), 0);
        QFile file(stopped[0][1].toString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.read(178);
        ASSERT_EQ(bytes.size(), 178);
        EXPECT_EQ(int32At(bytes, 26), 854);
        EXPECT_EQ(int32At(bytes, 30), 480);
        EXPECT_EQ(int32At(bytes, 38), 3) << "the frames made while recording";
    }
}

// An unplugged camera reports an error and leaves the library's list, in
// either order; a device error of a camera still listed is one.
TEST_F(NetSession, ReportsACameraThatWentAway)
{
    const struct {
        const char* what;
        bool unplugged;
        bool errorFirst;  // the error reaches the camera before the list change
        int error;
    } rows[] = {{"unplugged, the list first", true, false, CAMERR_DISCONNECTED},
                {"unplugged, the error first", true, true, CAMERR_DISCONNECTED},
                {"a device error", false, false, CAMERR_DEVICE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const VexanamDevice streaming = attach("NC1080");
        auto cam = open(streaming);
        chooseTimeLapse(0, 0);
        cam->enableAutoCapture(true);
        step(*cam);
        sent.clear();
        if (!row.unplugged) {
            ASSERT_EQ(sim.netInjectError(cam->handle()), 0);
            step(*cam);
        } else if (row.errorFirst) {
            ASSERT_EQ(sim.netDetach(streaming.id), 0);
            emit cam->eventOccurred(VEXANAM_EVENT_ERROR, 0);
            deliver();
        } else {
            detach(streaming);
            step(*cam);
        }
        std::vector<int> errors;
        for (const auto& [event, value] : sent) {
            if (event == EVENT_ERROR)
                errors.push_back(value);
        }
        EXPECT_EQ(errors, std::vector<int> {row.error});
        cam->enableAutoCapture(false);
    }

    // While a resolution change waits: the camera does not come back.
    const VexanamDevice waiting = attach("NC1080");
    auto cam = open(waiting);

    cam->setReopenWait(0);
    sent.clear();
    cam->onCurPreviewResIndexChanged(1);
    detach(waiting);
    ASSERT_TRUE(waitUntil([&] { return wasSent(EVENT_ERROR, CAMERR_RESOLUTION); }));
    EXPECT_EQ(sent,
              (std::vector<std::pair<int, int>> {{EVENT_TAKEN, PARAM_PREVIEW_RES}, {EVENT_ERROR, CAMERR_RESOLUTION}}));
    EXPECT_FALSE(cam->isOpen());
}

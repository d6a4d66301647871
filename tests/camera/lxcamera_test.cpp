// The services every camera kind shares, on a bare LxCamera: texts for the
// status bar, the exposure slider scale, the parameter store, recording and
// the time-lapse series.
#include "camerafixture.h"

#include "base/clock.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "base/textformat.h"
#include "logcapture.h"
#include "testenv.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <cerrno>
#include <cstring>

namespace {

// A camera of no kind with a frame buffer of its own.
class BareCamera : public LxCamera {
public:
    using LxCamera::allocFrame;
    using LxCamera::m_resList;
    // Returned by getTemp; StatusTexts expects both temperature texts to be null while it still
    // holds this starting -999.
    float temp = -999.0f;
    float getTemp() const override { return temp; }
    // Returned by damagedFramesDropped; a nonzero count makes fpsInfo append the dropped-frames
    // text, as StatusTexts checks with 7.
    unsigned damaged = 0;
    unsigned damagedFramesDropped() const override { return damaged; }
};

// Expectations read their texts from the shared message map, so they hold in whatever language
// g_ml has loaded.
QString text(const char* id)
{
    return g_ml->value(id);
}

}  // namespace

using Camera = CameraTest;

// In the first row the numbers fit real = slider cubed / 1000: slider 500 gives 125,000 us and
// 1000 gives 1,000,000 us.
TEST_F(Camera, SliderScaleRunsByCubeRootsWithExactEnds)
{
    struct Row {
        long minimum, maximum;
        int sliderMin, sliderMax;
    };
    // 3,600,000,000 us squared overflows 64-bit integers: the range is computed in floating point.
    const Row rows[] = {{100, 1000000, 47, 1000}, {100, 3600000000L, 10903, 3600000}, {20, 60000000, 417, 60000}};
    // The trace names the row by its maximum when a check fails.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.maximum);
        // A fresh camera per row, so one row's scale cannot carry into the next.
        BareCamera cam;
        int lo = 0, hi = 0;
        cam.getExpSliderRange(row.minimum, row.maximum, &lo, &hi);
        EXPECT_EQ(lo, row.sliderMin);
        EXPECT_EQ(hi, row.sliderMax);
        // The slider ends must map back to the real ends exactly, not to a rounded cube root.
        EXPECT_EQ(cam.slider2Real(lo), row.minimum);
        EXPECT_EQ(cam.slider2Real(hi), row.maximum);
    }
    BareCamera cam;
    // Null outputs are accepted and still set the scale that the checks below use.
    cam.getExpSliderRange(100, 1000000, nullptr, nullptr);
    EXPECT_EQ(cam.real2Slider(100), 47) << "below the range clamps to its start";
    // A value above the range clamps to the slider's top, 1000.
    EXPECT_EQ(cam.real2Slider(5000000), 1000);
    EXPECT_EQ(cam.slider2Real(500), 125000);
    // Going back from 125000 may land one step off 500, hence the tolerance of 1.
    EXPECT_NEAR(cam.real2Slider(125000), 500, 1);
}

TEST_F(Camera, StatusTexts)
{
    BareCamera cam;
    // With no frames and no dropped count, only the rate (one decimal) and the frame count appear.
    EXPECT_EQ(cam.fpsInfo(), QStringLiteral("%1: 0.0, %2: 0").arg(text("ids_framerate"), text("ids_frame")))
        << "no frames, no rate";
    cam.damaged = 7;
    // A dropped count adds a comma and the dropped-frames text with its %d replaced by the count.
    EXPECT_EQ(cam.fpsInfo(), QStringLiteral("%1: 0.0, %2: 0, ").arg(text("ids_framerate"), text("ids_frame"))
                                 + text("ids_framesdropped").replace(QStringLiteral("%d"), QStringLiteral("7")));
    EXPECT_TRUE(cam.tempInfo(true).isNull());
    EXPECT_TRUE(cam.tempInfo(false).isNull());
    cam.temp = -12.345f;
    // The temperature rounds to two decimals, -12.345 reading -12.35; true puts the sensor label
    // before it.
    EXPECT_EQ(cam.tempInfo(true), text("ids_stemp") + QStringLiteral(": -12.35") + text("ids_ucelsius"));
    EXPECT_EQ(cam.tempInfo(false), QStringLiteral("-12.35") + text("ids_ucelsius"));
    // Not recording, so the record text is null.
    EXPECT_TRUE(cam.recordInfo().isNull());
}

TEST_F(Camera, LargestResolutionIsTheWidestFirstOne)
{
    BareCamera cam;
    // An empty resolution list gives a zero size.
    EXPECT_EQ(cam.getMaxRes(), QSize(0, 0));
    cam.m_resList = {QSize(640, 480), QSize(1280, 720), QSize(1280, 1024), QSize(320, 240)};
    // 1280x720 wins over 1280x1024: among equally wide sizes the first listed is taken.
    EXPECT_EQ(cam.getMaxRes(), QSize(1280, 720));
}

TEST_F(Camera, StoredValuesAreClampedToTheirEntryAndEveryKeyIsWritten)
{
    // Stored values beyond their entries' bounds, to check that loading clamps them.
    cfgWrite("Cam", "Gamma", 999);
    cfgWrite("Cam", "Hue", -999);
    BareCamera cam;
    CameraParam params {};
    params[PARAM_GAMMA] = {100, 20, 180, true};
    params[PARAM_HUE] = {0, -180, 180, false};
    params[PARAM_CONTRAST] = {7, -100, 100, true};
    cam.loadParams("Cam", &params);
    // Gamma's stored 999 clamps to its maximum 180; Hue's -999 clamps to -180 although its entry
    // is unsupported.
    EXPECT_EQ(params[PARAM_GAMMA].value, 180);
    EXPECT_EQ(params[PARAM_HUE].value, -180) << "unsupported entries are read as well";
    EXPECT_EQ(params[PARAM_CONTRAST].value, 7) << "a missing key keeps the default";

    // Set straight into the current parameters; saveParams writes them under a new group, read
    // back within wide bounds.
    cam.m_curParam[PARAM_BINSKIP] = {1, 0, 1, false};
    cam.m_curParam[PARAM_TECTARGET] = {-55, -300, 300, false};
    cam.saveParams("Cam2");
    EXPECT_EQ(cfgRead("Cam2", "BinSkip", 0, 0, 9), 1);
    // The temperature target is stored under the key spelled TargetTempture, so reading it must
    // use that spelling.
    EXPECT_EQ(cfgRead("Cam2", "TargetTempture", 0, -999, 999), -55) << "the key's spelling is the stored one";
}

TEST_F(Camera, RecordingTextCountsFromTheStartAndNamesTheFile)
{
    const QString folder = setSaveRules(1, 0);
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0, 0));
    // A fixed clock makes the elapsed time exact; later clocks move it by 65 s and by 3 h 7 s.
    setClock([start] { return start; });
    BareCamera cam;
    ASSERT_TRUE(cam.allocFrame(64, 48, true));
    QSignalSpy started(&cam, &LxCamera::startedRecVideo);
    QSignalSpy stopped(&cam, &LxCamera::stopedRecVideo);
    cam.doRecVideo(64, 48);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toInt(), 0);
    EXPECT_EQ(cam.recordInfo(), text("ids_record") + QStringLiteral(": 00:00:00"));
    setClock([start] { return start.addSecs(65); });
    EXPECT_EQ(cam.recordInfo(), text("ids_record") + QStringLiteral(": 00:01:05"));
    setClock([start] { return start.addSecs(3 * 3600 + 7); });
    // Hours, minutes and seconds keep two digits each: 3 h 0 min 7 s reads 03:00:07.
    EXPECT_EQ(cam.recordInfo(), text("ids_record") + QStringLiteral(": 03:00:07"));
    setClock({});

    // One frame is handed over, so the stop must report one frame kept and none dropped.
    cam.doImageRecord(const_cast<unsigned char*>(cam.frameData()), 64, 48);
    cam.doRecVideo(64, 48);  // a second click stops
    // The stop signal is awaited because it can arrive after doRecVideo returns.
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    ASSERT_EQ(stopped.size(), 1);
    const QString name = cam.videoName();
    EXPECT_EQ(stopped[0][0].toInt(), 0);
    EXPECT_EQ(stopped[0][1].toString(), formatText(text("ids_recordsaved"), {name, 1, 0}));
    EXPECT_TRUE(name.startsWith(folder));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".mp4")));
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_FALSE(cam.isRecording());
    EXPECT_TRUE(cam.recordInfo().isNull());
}

// A write that fails (a full disk) stops the recording at once; the stop
// says so, naming the file and the frames it kept.
TEST_F(Camera, AFailedWriteStopsTheRecordingAndSaysWhatTheFileKept)
{
    // Puts the shared message map back however the test leaves, a failed ASSERT included.
    struct Restore {
        MapLoader* shared;
        ~Restore() { g_ml = shared; }
    } restore {g_ml};
    MapLoader english;
    english.init(QStringLiteral("en"), testenv::binDir());
    setSaveRules(1, 1);
    BareCamera cam;
    ASSERT_TRUE(cam.allocFrame(5, 3, true));
    QSignalSpy stopped(&cam, &LxCamera::stopedRecVideo);
    cam.doRecVideo(5, 3);
    ASSERT_TRUE(cam.isRecording());
    const QString name = cam.videoName();
    // 5 x 3 pixels of 3 bytes make 45 bytes a frame; the limit allows the 178-byte header plus two
    // frames.
    const int frameBytes = 5 * 3 * 3;
    {
        testenv::FileSizeLimit full(static_cast<rlim_t>(178 + 2 * frameBytes));
        ASSERT_TRUE(full.isSet());
        // The failure reaches the camera with a frame handed over after it.
        for (int i = 0; i < 1000 && cam.isRecording(); ++i) {
            cam.doImageRecord(const_cast<unsigned char*>(cam.frameData()), 5, 3);
            QThread::msleep(1);
        }
    }
    EXPECT_FALSE(cam.isRecording());
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 1);
    // Frames handed over while the failing one was written are dropped; how
    // many depends on the encoder thread's pace.
    const QString info = stopped[0][1].toString();
    bool kept2 = false;
    // Only the kept count of 2 is fixed, so every dropped count below 1000 is tried against the
    // message.
    for (int dropped = 0; dropped < 1000 && !kept2; ++dropped)
        kept2 = info == formatText(text("ids_recordwritefail"), {name, 2, dropped});
    EXPECT_TRUE(kept2) << info.toStdString();
    // The file ends at the header plus two whole frames: 178 + 90 = 268 bytes.
    EXPECT_EQ(QFileInfo(name).size(), 178 + 2 * frameBytes);
    // A frame after the stop must neither be written nor cause a second stop.
    cam.doImageRecord(const_cast<unsigned char*>(cam.frameData()), 5, 3);
    EXPECT_EQ(stopped.size(), 1) << "nothing more is written or stopped";
}

// A recording whose file cannot be made does not start, and the log says why.
TEST_F(Camera, ARecordingWhoseFileCannotBeMadeLogsWhy)
{
    setSaveRules(1, 1);
    BareCamera cam;
    QSignalSpy started(&cam, &LxCamera::startedRecVideo);
    LogCapture log("kelvrix.camera");
    {
        // The limit of 100 bytes is below the 178-byte header, so making the file fails with
        // EFBIG.
        testenv::FileSizeLimit full(100);  // less than a header
        ASSERT_TRUE(full.isSet());
        cam.doRecVideo(64, 48);
    }
    ASSERT_EQ(started.size(), 1);
    // The start is still signalled, with 1 for failure, and no file is left behind.
    EXPECT_EQ(started[0][0].toInt(), 1);
    EXPECT_FALSE(cam.isRecording());
    EXPECT_FALSE(QFileInfo::exists(cam.videoName()));
    // Only warnings that name the file count; exactly one is expected, ending with the system's
    // text for EFBIG.
    const QStringList lines = log.with(cam.videoName());
    ASSERT_EQ(lines.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << lines[0].toStdString();
}

// The host tells the user that no name could be made; the camera adds no
// warning of its own (a second, unrelated box followed the first).
TEST_F(Camera, ARecordingWithoutAFileNameLeavesTheWarningToTheHost)
{
    SSParam rules = app.saveRules();
    // A folder that cannot be created, so no video file name can be made.
    rules.videoPath = QStringLiteral("/proc/no/such/folder");
    app.setSaveRules(rules);
    // Every message box answers OK at once, so the test never waits on a dialog.
    LxMessageBox::setAnswerFunction([](const QString&, unsigned, unsigned) { return MSG_OK; });
    BareCamera cam;
    QSignalSpy events(&cam, &LxCamera::sendEvent);
    QSignalSpy started(&cam, &LxCamera::startedRecVideo);
    cam.doRecVideo(64, 48);
    LxMessageBox::setAnswerFunction({});
    EXPECT_EQ(started.size(), 0);
    EXPECT_EQ(events.size(), 0);
    // The host counted one naming failure while the camera sent no event and no start.
    EXPECT_EQ(app.nameFailures, 1);
    EXPECT_FALSE(cam.isRecording());
}

using TimeLapse = CameraTest;

TEST_F(TimeLapse, AnEveryFrameSeriesOfThreeEndsOnItsThirdFrame)
{
    // Every frame is captured and the series stops after three.
    chooseTimeLapse(0, 3);
    BareCamera cam;
    ASSERT_TRUE(cam.allocFrame(5, 3, true));
    QSignalSpy captured(&cam, &LxCamera::imageAutoCaptured);
    cam.enableAutoCapture(true);
    for (int i = 0; i < 3; ++i)
        cam.doImageAutoCap();
    // Three captures plus a fourth signal with a null image that marks the end.
    ASSERT_EQ(captured.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(captured[i][0].value<QImage>().size(), QSize(5, 3));
    EXPECT_TRUE(captured[3][0].value<QImage>().isNull());
    cam.doImageAutoCap();
    // Once the series is over, a further call gives only another null image.
    EXPECT_TRUE(captured.last()[0].value<QImage>().isNull()) << "a call after the end captures nothing";
    cam.enableAutoCapture(false);
}

TEST_F(TimeLapse, AnIntervalSeriesWithoutCountNeverEndsByItself)
{
    // No count is set, so no end marker may appear however many captures come.
    chooseTimeLapse(2, 0);
    BareCamera cam;
    ASSERT_TRUE(cam.allocFrame(4, 4, true));
    QSignalSpy captured(&cam, &LxCamera::imageAutoCaptured);
    cam.enableAutoCapture(true);
    // Fifty calls stand in for the timer's ticks; each must yield a real image.
    for (int i = 0; i < 50; ++i)
        cam.doImageAutoCap();  // as the interval timer would
    ASSERT_EQ(captured.size(), 50);
    for (const QList<QVariant>& c : captured)
        EXPECT_FALSE(c[0].value<QImage>().isNull());
    cam.enableAutoCapture(false);
    // After auto capture is turned off, a call must emit nothing.
    cam.doImageAutoCap();
    EXPECT_EQ(captured.size(), 50) << "off: nothing more";
}

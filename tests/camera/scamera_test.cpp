// The UVC camera adapter: its settings record from what the driver reports,
// the order stored settings reach the device, the regions in per mille, the
// exposure slider of generic devices, the panel slots and the monitor of
// automatic values, and the road of frames from the capture thread to pages
// and files, against a driver that logs what it is told.
#include "camerafixture.h"
#include "emptyrecording.h"
#include "fakekamlo.h"

#include "base/maploader.h"
#include "base/settings.h"
#include "base/textformat.h"
#include "camera/lxscamera.h"
#include "camera/lxscameraf.h"
#include "views/lxedfview.h"
#include "views/lxadditionwidget.h"
#include "views/lxedfwidget.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"
#include "platform/v4l2device.h"
#include "tests/uvc/uvcfixture.h"
#include "testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <opencv2/videoio.hpp>

#include <linux/videodev2.h>

#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Device name given to the fake device; the fixture's cfgWrite and cfgRead use it as the settings
// section, so values stored under it reach the camera on opening.
const char kName[] = "UVCam";

// Flattens each recorded sendEvent emission into an (event code, value) pair in emission order, so
// a whole sequence of emissions compares against one list literal.
QList<QPair<int, int>> eventsOf(const QSignalSpy& spy)
{
    QList<QPair<int, int>> events;
    for (const QList<QVariant>& e : spy)
        events << qMakePair(static_cast<int>(e[0].value<eEvent>()), e[1].toInt());
    return events;
}

// Keeps the log lines that begin with prefix, in their logged order; "set" therefore catches every
// setter the fake driver logged, while "setROI" does not match "setExpROI".
QStringList withPrefix(const QStringList& log, const QString& prefix)
{
    QStringList out;
    for (const QString& line : log)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

// The frames a video file holds, each expected that wide; -1 when it does not open.
int framesIn(const QString& name, int width)
{
    // The file is read back through OpenCV rather than the camera's own code, so the count is what
    // a player finds; each decoded frame must also be width columns wide.
    cv::VideoCapture video(name.toStdString());
    if (!video.isOpened())
        return -1;
    cv::Mat frame;
    int frames = 0;
    while (video.read(frame)) {
        EXPECT_EQ(frame.cols, width);
        ++frames;
    }
    return frames;
}

// A pixel that tells where it came from.
void position(int x, int y, unsigned char* rgb)
{
    // Red is the column and green the row, each cut to a byte, and blue a fixed 7, so a flipped or
    // misplaced pixel shows by its colour: (3, 2) is painted (3, 2, 7).
    rgb[0] = static_cast<unsigned char>(x);
    rgb[1] = static_cast<unsigned char>(y);
    rgb[2] = 7;
}

// The settings of a type-6 device reached only through the Roll/Zoom tunnel.
const std::set<eKamloSetting> kRollZoomType6 = {KS_TARGET, KS_SATURATION, KS_BRIGHTNESS, KS_CONTRAST,
                                                KS_GAMMA,  KS_POWER_FREQUENCY, KS_COLOR_MODE, KS_SHARPNESS,
                                                KS_DENOISE, KS_WB_MODE, KS_WB_ROI};
// The type 5 counterpart: with these out of reach the record drops denoise, the exposure target
// and automatic white balance, while sharpness, light frequency and the red gain stay.
const std::set<eKamloSetting> kRollZoomType5 = {KS_TARGET, KS_DENOISE, KS_WB_MODE, KS_WB_ROI};

// Fixture that installs a FakeKamloMaker as LxSCameraF's enumerator, so every LxSCamera opened in
// a test gets a FakeKamlo driver whose log and reported values the test reads and sets.
class SCamera : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Installed before any camera opens and removed in TearDown before the base fixture tears
        // down, so no later test sees this test's maker.
        LxSCameraF::setEnumerator(&maker);
    }
    void TearDown() override
    {
        LxSCameraF::setEnumerator(nullptr);
        CameraTest::TearDown();
    }

    // The id and node reach the maker, whose next driver becomes driver(); a failed open records a
    // failed expectation but the camera is still returned.
    std::unique_ptr<LxSCamera> open()
    {
        auto cam = std::make_unique<LxSCamera>(tagLXKAMLODev {"0a47510a", kName, "/dev/video4"});
        EXPECT_EQ(cam->openDevice(), 0);
        return cam;
    }
    // The driver the maker created last; tests read its log and set the values it reports through
    // this.
    FakeKamlo& driver() { return *maker.last; }

    // Frames sent from a thread of their own, then handed to this thread.
    template <typename Fill>
    void sendFrames(int n, Fill fill, bool ownBuffer = false)
    {
        // Frames come from a second thread as a real driver's callback does; joining before
        // deliver() means every frame has been handed over before this thread takes them.
        std::thread capture([&] {
            for (int i = 0; i < n; ++i)
                driver().sendFrame(fill, ownBuffer);
        });
        capture.join();
        deliver();
    }

    FakeKamloMaker maker;
};

}  // namespace

TEST_F(SCamera, OpeningAsksTheEnumeratorForTheDeviceAndFailsWithoutADriverThatStarts)
{
    // Built without opening: type, extension-unit flag and display name come from the id and name
    // alone, here type 3 with no extension unit.
    LxSCamera cam(tagLXKAMLODev {"0547abcd", kName, "/dev/video2"});
    EXPECT_EQ(cam.camType(), 3);
    EXPECT_FALSE(cam.xuCtrl());
    EXPECT_EQ(cam.displayName(), g_ml->value("ids_video") + QStringLiteral("[UVCam]"));

    // With the maker refusing to create a driver, opening returns 1, and the enumerator was asked
    // once with "id node".
    maker.makes = false;
    EXPECT_EQ(cam.openDevice(), 1);
    EXPECT_EQ(maker.asked, QStringList {"0547abcd /dev/video2"});

    // A device that does not start keeps the stored settings as they were.
    cfgWrite(kName, "ExposureTime", 1234);
    // The close after a failed start leaves both stored values as they were, 1234 and 100, rather
    // than writing the record's own values over them.
    cfgWrite(kName, "WBRectLeftP", 100);
    maker.makes = true;
    maker.kind.starts = false;
    EXPECT_EQ(cam.openDevice(), 1);
    EXPECT_TRUE(cam.isOpen()) << "the driver stays until the camera closes";
    cam.closeDevice();
    EXPECT_EQ(cfgRead(kName, "ExposureTime", 0, 0, 1 << 30), 1234);
    EXPECT_EQ(cfgRead(kName, "WBRectLeftP", 0, 0, 1000), 100);

    maker.kind.starts = true;
    // A type 5 device that starts opens with 0; the type now comes from the driver, not the id,
    // and the frame width is the first of the two sizes.
    maker.kind.type = 5;
    ASSERT_EQ(cam.openDevice(), 0);
    EXPECT_EQ(cam.camType(), 5);
    EXPECT_EQ(cam.frameWidth(), 1920);
    EXPECT_EQ(cam.resolutionList(), (QList<QSize> {{1920, 1080}, {1280, 720}}));
    cam.closeDevice();
    // Closing releases the driver and the frame buffer, so frameData() is null until the next
    // open.
    EXPECT_FALSE(cam.isOpen());
    EXPECT_EQ(cam.frameData(), nullptr);
}

TEST_F(SCamera, TheRecordOffersWhatTheDeviceTypeReaches)
{
    // Each row: the device type and extension-unit flag the fake reports, the tunnel settings made
    // unreachable, and the panel entries that must come out supported or unsupported.
    struct Row {
        const char* what;
        int type;
        bool xu;
        std::set<eKamloSetting> unreachable;
        std::vector<int> supported;
        std::vector<int> unsupported;
    };
    const Row rows[] = {
        {"generic", 3, false, {}, {PARAM_HUE, PARAM_BRIGHTNESS}, {PARAM_WBR, PARAM_SHARPNESS, PARAM_EXPEXACT}},
        {"extension-unit board", 3, true, {}, {PARAM_AUTOWB, PARAM_WBR, PARAM_WBG, PARAM_WBB, PARAM_AETARGET}, {PARAM_SHARPNESS}},
        {"type 5", 5, false, {}, {PARAM_SHARPNESS, PARAM_DENOISE, PARAM_WBR, PARAM_WBB},
         {PARAM_HUE, PARAM_BRIGHTNESS, PARAM_WBG, PARAM_EXPEXACT}},
        {"type 6", 6, false, {}, {PARAM_WBG, PARAM_BRIGHTNESS, PARAM_EXPEXACT}, {PARAM_HUE}},
        {"type 5, tunnel out of reach", 5, false, kRollZoomType5, {PARAM_SHARPNESS, PARAM_LIGHTFREQ, PARAM_WBR},
         {PARAM_DENOISE, PARAM_AETARGET, PARAM_AUTOWB}},
        {"type 6, tunnel out of reach", 6, false, kRollZoomType6, {PARAM_WBR, PARAM_WBG, PARAM_WBB, PARAM_EXPTIME, PARAM_GAIN},
         {PARAM_AETARGET, PARAM_SATURATION, PARAM_BRIGHTNESS, PARAM_CONTRAST, PARAM_GAMMA, PARAM_LIGHTFREQ, PARAM_MONO,
          PARAM_SHARPNESS, PARAM_DENOISE, PARAM_AUTOWB}},
    };
    // maker.kind persists across rows; only these three fields are overwritten before each open().
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        maker.kind.type = row.type;
        maker.kind.xu = row.xu;
        maker.kind.unreachable = row.unreachable;
        auto cam = open();
        for (int e : row.supported)
            EXPECT_TRUE(cam->m_curParam[e].supported) << e;
        for (int e : row.unsupported)
            EXPECT_FALSE(cam->m_curParam[e].supported) << e;
        EXPECT_EQ(cam->m_curParam[PARAM_PREVIEW_RES].maximum, 1) << "the last index of two sizes";
        // White-balance region support needs type 6 and every tunnel setting in reach; type 5
        // never has it.
        EXPECT_EQ(cam->isWBROISupp(), row.type == 6 && row.unreachable.empty());
        cam->closeDevice();
    }
}

TEST_F(SCamera, StoredSettingsReachTheDeviceInItsOrder)
{
    maker.kind.type = 4;
    maker.kind.flipV = false;  // flipped here: the device is not told
    // Stored in an order unlike the device's; values not stored here are sent as well, such as
    // target 10 and gain 20, in the order the expected log shows.
    const std::pair<const char*, int> stored[] = {
        {"PreviewResolution", 1}, {"AutoExposureEnable", 0}, {"ExposureTime", 150}, {"AutoWhiteBalance", 0},
        {"WhiteBalanceR", 5}, {"PowerFrequency", 0}, {"HFlip", 1}, {"VFlip", 1}, {"Denoise", 9}};
    for (const auto& [key, value] : stored)
        cfgWrite(kName, key, value);
    auto cam = open();
    const QStringList sent = withPrefix(driver().log, QStringLiteral("set"));
    // setROI takes left, top, width and height, setExpROI two corners: on 1280x720 the 400‰ to
    // 600‰ box runs from 512,288 to 768,432, so 257 by 145 with both edges counted.
    EXPECT_EQ(sent, (QStringList {"setPreviewResolution 1", "setAutoExposure 0", "setTarget 10", "setExposureTime 150",
                                  "setGain 20", "setAutoWhiteBalance 0", "setWBRed 5", "setWBBlue 33",
                                  "setColorTempture 6500", "setSaturation 41", "setContrast 43", "setGamma 44",
                                  "setPowerFrequency 1", "setColorMode 0", "setFlipH 1", "setSharpness 45",
                                  "setDenoise 9", "setROI 512 288 257 145", "setExpROI 512 288 768 432"}))
        << "no hue, brightness or green gain on type 4; the stored AC 60 Hz is the driver's 1";
    // PreviewResolution 1 picks the second size, 1280 wide.
    EXPECT_EQ(cam->frameWidth(), 1280);
    EXPECT_TRUE(cam->softwareVFlip());
}

TEST_F(SCamera, LightFrequencyKeepsThePanelsNumberingAndRoundTrips)
{
    // The device reports AC 60 Hz as its own value, which the panel numbers differently from the
    // driver.
    maker.kind.power = POWER_AC60;
    auto cam = open();
    EXPECT_EQ(cam->m_curParam[PARAM_LIGHTFREQ].value, 0) << "the panel's AC 60 Hz";
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    driver().exposure = 8333;
    // Panel index 1 is sent as driver value 0; the exposure time the driver then reports, 8333
    // here, is read back and announced after the TAKEN event.
    cam->onLightFrequencyClicked(1, true);
    EXPECT_EQ(withPrefix(driver().log, QStringLiteral("setPowerFrequency")),
              (QStringList {"setPowerFrequency 1", "setPowerFrequency 0"}))
        << "the device's own AC 60 Hz went back unchanged at opening";
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_TAKEN, PARAM_LIGHTFREQ}, {EVENT_EXPTIME, 8333}}));
    cam->closeDevice();
    // The panel's index is what is stored, so reopening sends driver value 0 for the stored 1.
    EXPECT_EQ(cfgRead(kName, "PowerFrequency", 0, 0, 2), 1);

    ASSERT_EQ(cam->openDevice(), 0);
    EXPECT_EQ(withPrefix(driver().log, QStringLiteral("setPowerFrequency")), QStringList {"setPowerFrequency 0"});
}

TEST_F(SCamera, RegionsAreStoredInPerMilleAndSentInDeviceCoordinates)
{
    cfgWrite(kName, "WBRectLeftP", 100);
    auto cam = open();
    // Regions come back in pixels of the 1920x1080 frame: the default 400‰ to 600‰ box is
    // 768..1152 by 432..648, and a stored left of 100‰ puts the WB left edge at 192.
    QRect exp, wb;
    cam->getRects(exp, wb);
    const QRect centre(QPoint(768, 432), QPoint(1152, 648));
    EXPECT_EQ(exp, centre);
    EXPECT_EQ(wb, QRect(QPoint(192, 432), QPoint(1152, 648)));

    // Horizontally flipped frames are mirrored on the sensor.
    cam->onHFlipClicked(true);
    driver().log.clear();
    // Sent while the horizontal flip is on, the exposure region goes out mirrored, each x becoming
    // 1920 minus x, so 100..299 leaves as 1621..1820; the WB region, set after the flip is off,
    // goes out as given.
    cam->onAuxRectChanged(QRect(QPoint(100, 50), QPoint(299, 149)), AUXRECT_EXP);
    cam->onHFlipClicked(false);
    cam->onAuxRectChanged(QRect(QPoint(10, 20), QPoint(109, 69)), AUXRECT_WB);
    // A turned-over rectangle is no region: kept, not sent.
    cam->onAuxRectChanged(QRect(QPoint(300, 50), QPoint(200, 149)), AUXRECT_EXP);
    // Only two lines: the turned-over rectangle produced no third.
    EXPECT_EQ(withPrefix(driver().log, QStringLiteral("setROI")) + withPrefix(driver().log, QStringLiteral("setExpROI")),
              (QStringList {"setROI 10 20 100 50", "setExpROI 1621 50 1820 149"}));

    // Setting the centre box again before closing makes every stored edge 400 or 600 per mille,
    // for both regions.
    cam->onAuxRectChanged(centre, AUXRECT_EXP);
    cam->onAuxRectChanged(centre, AUXRECT_WB);
    cam->closeDevice();
    for (const char* key : {"WBRectLeftP", "WBRectTopP", "ExpRectLeftP", "ExpRectTopP"})
        EXPECT_EQ(cfgRead(kName, key, 0, 0, 1000), 400) << key;
    for (const char* key : {"WBRectRightP", "WBRectBottomP", "ExpRectRightP", "ExpRectBottomP"})
        EXPECT_EQ(cfgRead(kName, key, 0, 0, 1000), 600) << key;
}

TEST_F(SCamera, AfterAFlipTheRegionsStandWhereTheDeviceHasThem)
{
    maker.kind.xu = true;
    auto cam = open();
    // Set before the spy, so this change is not among the four counted below.
    const QRect wb(QPoint(100, 100), QPoint(199, 149));
    cam->onAuxRectChanged(wb, AUXRECT_WB);
    QSignalSpy recomputed(cam.get(), &LxCamera::auxRectChanged);
    cam->onHFlipClicked(true);
    QRect exp, shownWb;
    cam->getRects(exp, shownWb);
    // Shown mirrored: 1920 minus 199 and 1920 minus 100 give 1721..1820.
    EXPECT_EQ(shownWb, QRect(QPoint(1721, 100), QPoint(1820, 149)));
    EXPECT_EQ(exp, QRect(QPoint(768, 432), QPoint(1152, 648))) << "the device's region, centred, mirrors onto itself";
    // Expanding a panel asks again: nothing moves.
    cam->onPanelHideStatusChanged(2);
    cam->onPanelHideStatusChanged(2);
    cam->getRects(exp, shownWb);
    EXPECT_EQ(shownWb, QRect(QPoint(1721, 100), QPoint(1820, 149)));
    cam->onHFlipClicked(false);
    cam->getRects(exp, shownWb);
    EXPECT_EQ(shownWb, wb);
    // Two flips and two panel expansions, one recomputation each.
    EXPECT_EQ(recomputed.size(), 4);
}

TEST_F(SCamera, GenericExposureSliderRunsInLog2Steps)
{
    // Per row: device type and extension-unit flag, the exposure range passed in, the slider range
    // expected back, and sample conversions in each direction.
    struct Row {
        int type;
        bool xu;
        long minimum, maximum;
        int sliderMin, sliderMax;
        std::vector<std::pair<int, long>> toReal;    // slider, time
        std::vector<std::pair<long, int>> toSlider;  // time, slider
    };
    // Generic type 3 maps 100..1000000 onto slider 1..13, the time about doubling per step (1→122,
    // 6→3908, 13→500244), with 1000000 still giving 13; type 4 runs linearly over 1..999, and the
    // extension-unit board uses 47..1000, reaching 100 and 1000000 at its ends.
    const Row rows[] = {
        {3, false, 100, 1000000, 1, 13, {{1, 122}, {13, 500244}, {6, 3908}}, {{5000, 6}, {100, 1}, {1000000, 13}}},
        {4, false, 1, 999, 1, 999, {{1, 1}, {16, 16}}, {{16, 16}}},
        {3, true, 100, 1000000, 47, 1000, {{47, 100}, {1000, 1000000}}, {{1000000, 1000}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << (row.xu ? " with" : " without") << " model");
        maker.kind.type = row.type;
        maker.kind.xu = row.xu;
        auto cam = open();
        int lo = 0, hi = 0;
        cam->getExpSliderRange(row.minimum, row.maximum, &lo, &hi);
        EXPECT_EQ(lo, row.sliderMin);
        EXPECT_EQ(hi, row.sliderMax);
        for (const auto& [slider, time] : row.toReal)
            EXPECT_EQ(cam->slider2Real(slider), time) << slider;
        for (const auto& [time, slider] : row.toSlider)
            EXPECT_EQ(cam->real2Slider(time), slider) << time;
        cam->closeDevice();
    }
}

TEST_F(SCamera, ExposureUnderAutomaticExposureStaysWithTheDevice)
{
    // The fake opens with automatic exposure on.
    auto cam = open();
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    driver().log.clear();
    // Panel values go into the record and are announced with a TAKEN event, but none reaches the
    // device while automatic exposure is on.
    cam->onExpTimeValueChanged(7000);
    cam->onExpGainValueChanged(30);
    EXPECT_EQ(cam->m_curParam[PARAM_EXPTIME].value, 7000);
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_TAKEN, PARAM_EXPTIME}, {EVENT_EXPTIME, 7000},
                                                         {EVENT_TAKEN, PARAM_GAIN}, {EVENT_GAIN, 30}}));
    EXPECT_TRUE(withPrefix(driver().log, QStringLiteral("set")).isEmpty());

    // Switched to manual, the device gets the time the panel shows.
    cam->onAutoExpStateChanged(0);
    cam->onExpTimeValueChanged(8000);
    // On the switch only the held exposure time of 7000 is resent; the gain of 30 does not appear
    // in the log.
    EXPECT_EQ(withPrefix(driver().log, QStringLiteral("set")),
              (QStringList {"setAutoExposure 0", "setExposureTime 7000", "setExposureTime 8000"}));
    cam->closeDevice();

    // A device without automatic exposure takes every exposure time.
    maker.kind.autoExposure = false;
    cam = open();
    driver().log.clear();
    cam->onExpTimeValueChanged(9000);
    EXPECT_EQ(withPrefix(driver().log, QStringLiteral("set")), QStringList {"setExposureTime 9000"});
}

// A sensor board balanced by its gains alone has no automatic mode to switch:
// it opens in manual whatever was stored, and its gains are sent.
TEST_F(SCamera, ASensorBoardBalancedByItsGainsAloneOpensInManual)
{
    // The board opens with automatic white balance 0 in the record and on the device whatever was
    // stored, and its gains are sent.
    maker.kind.xu = true;
    cfgWrite(kName, "AutoWhiteBalance", 1);
    auto cam = open();
    EXPECT_EQ(cam->m_curParam[PARAM_AUTOWB].value, 0);
    EXPECT_EQ(withPrefix(driver().log, QStringLiteral("setAutoWhiteBalance")), QStringList {"setAutoWhiteBalance 0"});
    EXPECT_FALSE(withPrefix(driver().log, QStringLiteral("setWBRed")).isEmpty());
}

TEST_F(SCamera, TheMonitorReportsWhatTheAutomaticModesChanged)
{
    maker.kind.type = 4;  // automatic white balance as a mode, with gains
    cfgWrite(kName, "AutoWhiteBalance", 1);
    auto cam = open();
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    // Values the driver now reports as its automatic results; the monitor compares them with the
    // record and reports only those that differ, so red and green, left at their values, give no
    // event.
    driver().exposure = 12000;
    driver().gain = 25;
    driver().colorTemp = 5000;
    driver().wbBlue = 60;
    cam->onMonitor();
    cam->onMonitor();  // nothing changed since
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_EXPTIME_READ, 12000}, {EVENT_GAIN_READ, 25},
                                                         {EVENT_WBTEMP, 5000}, {EVENT_WBB, 60}}));
    // The read exposure also replaces the record's value.
    EXPECT_EQ(cam->m_curParam[PARAM_EXPTIME].value, 12000);
    cam->closeDevice();

    // A generic device without white balance never asks for its temperature.
    maker.kind = FakeKamloKind();
    // The kind was reset to defaults just above, so type 4 from before does not carry over.
    maker.kind.autoWhiteBalance = false;
    cam = open();
    EXPECT_FALSE(cam->m_curParam[PARAM_AUTOWB].supported);
    cam->onMonitor();
    EXPECT_TRUE(withPrefix(driver().log, QStringLiteral("getColorTempture")).isEmpty());
}

TEST_F(SCamera, DefaultButtonsReportTheDefaults)
{
    // Type 6 reaches every default group.
    maker.kind.type = 6;
    auto cam = open();
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    driver().log.clear();
    // Each button emits its group's values and then EVENT_REPAINT with the group's number, 1 to 4;
    // only the white-balance gains and the colour values appear in the device log.
    cam->onExpDftClicked(true);
    cam->onWBDftClicked(true);
    cam->onColorDftClicked(true);
    cam->onMiscDftClicked();
    EXPECT_EQ(eventsOf(events),
              (QList<QPair<int, int>> {{EVENT_AUTOEXP, 1}, {EVENT_AETARGET, 10}, {EVENT_REPAINT, 1},
                                       {EVENT_WBB, 33}, {EVENT_WBG, 32}, {EVENT_WBR, 31}, {EVENT_WBTEMP, 6500},
                                       {EVENT_AUTOWB, 1}, {EVENT_REPAINT, 2},
                                       {EVENT_BRIGHTNESS, 42}, {EVENT_SATURATION, 41}, {EVENT_CONTRAST, 43},
                                       {EVENT_GAMMA, 44}, {EVENT_REPAINT, 3},
                                       {EVENT_DENOISE, 46}, {EVENT_SHARPNESS, 45}, {EVENT_REPAINT, 4}}));
    EXPECT_EQ(withPrefix(driver().log, QStringLiteral("set")),
              (QStringList {"setWBBlue 33", "setWBGreen 32", "setWBRed 31", "setBrightness 42", "setSaturation 41",
                            "setContrast 43", "setGamma 44"}));
}

TEST_F(SCamera, PanelValuesReachTheDeviceOnlyForSupportedEntries)
{
    maker.kind.type = 5;  // no hue, no brightness, no green gain
    auto cam = open();
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    driver().log.clear();
    // On type 5, hue, brightness and green gain neither reach the device nor give events;
    // saturation, red gain and sharpness do both.
    cam->onHueValueChanged(5);
    cam->onBriValueChanged(6);
    cam->onWBGValueChanged(7);
    cam->onSatValueChanged(8);
    cam->onWBRValueChanged(9);
    cam->onSharpnessValueChanged(10);
    // The mode change sends the mode and then the three gains the record holds, red being the 9
    // just set; onAWBStateChanged(2) keeps 2 as given.
    cam->onWBMode(0);
    cam->onAWBStateChanged(2);
    EXPECT_EQ(withPrefix(driver().log, QStringLiteral("set")),
              (QStringList {"setSaturation 8", "setWBRed 9", "setSharpness 10", "setWBMode 0", "setWBBlue 33",
                            "setWBGreen 32", "setWBRed 9", "setAutoWhiteBalance 2"}));
    EXPECT_EQ(eventsOf(events),
              (QList<QPair<int, int>> {{EVENT_TAKEN, PARAM_SATURATION}, {EVENT_SATURATION, 8}, {EVENT_TAKEN, PARAM_WBR},
                                       {EVENT_WBR, 9}, {EVENT_TAKEN, PARAM_SHARPNESS}, {EVENT_SHARPNESS, 10},
                                       {EVENT_WBMODE, 0}, {EVENT_TAKEN, PARAM_AUTOWB}, {EVENT_AUTOWB, 2}}));
    EXPECT_EQ(cam->m_curParam[PARAM_AUTOWB].value, 2);
}

TEST_F(SCamera, FramesReachTheLivePageSnapshotAndQuickSaveFlippedWhereTheDeviceCannot)
{
    // Default kind with two small sizes and no device flips, so both flips fall to software and no
    // setFlip reaches the driver.
    maker.kind = FakeKamloKind();
    maker.kind.sizes = {{8, 5}, {6, 4}};
    maker.kind.flipH = maker.kind.flipV = false;
    // Quick save writes each snapshot into the folder returned here.
    const QString folder = setSaveRules(1, 0);
    auto cam = open();
    LxVideoView* live = addLiveTab(8, 5);
    cam->onHFlipClicked(true);
    cam->onVFlipClicked(true);
    EXPECT_TRUE(withPrefix(driver().log, QStringLiteral("setFlip")).isEmpty());
    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    // Snapshot and quick save are both pending before frames arrive; three frames give one
    // snapshot and one file, while fpsInfo counts all three.
    cam->onCaptureImageClicked(true);
    cam->enableQuickSave(true);
    sendFrames(3, position);
    ASSERT_EQ(captured.size(), 1);
    const QImage snap = captured[0][0].value<QImage>();
    // Both flips on an 8x5 frame take pixel (x, y) from (7−x, 4−y): the corner (0, 0) holds the
    // sent (7, 4), and (7, 4) the sent (0, 0).
    EXPECT_EQ(snap.pixelColor(0, 0), QColor(7, 4, 7)) << "the last pixel of the sent frame comes first";
    EXPECT_EQ(snap.pixelColor(7, 4), QColor(0, 0, 7));
    EXPECT_EQ(live->findChild<LxPresentWidget*>()->image(), snap);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(cam->fpsInfo().endsWith(QStringLiteral(": 3")));
}

// Frames are decoded straight into images that the live page shares. A
// frame the page or anyone else still holds is never written by a later
// decode; a run of frames of one size reuses the same few images (told apart
// by QImage's serial number, which a new image gets even at a freed
// address), and a new size has images of its own.
TEST_F(SCamera, FramesAreDecodedIntoImagesThePageSharesAndNoLaterFrameWrites)
{
    // Index 0 is 64x48 and index 1 is 32x24; the live tab starts at the first.
    maker.kind.sizes = {{64, 48}, {32, 24}};
    auto cam = open();
    LxVideoView* live = addLiveTab(64, 48);
    const LxPresentWidget* canvas = live->findChild<LxPresentWidget*>();
    // The upper 32 bits of the cache key are taken as the image's serial number.
    auto serial = [](const QImage& image) { return image.cacheKey() >> 32; };
    // Returns a fill that paints every pixel grey n, so the frame an image came from reads off its
    // colour.
    auto numbered = [](int n) { return [n](int, int, unsigned char* rgb) { rgb[0] = rgb[1] = rgb[2] = n; }; };

    for (const QSize size : {QSize(64, 48), QSize(32, 24)}) {
        if (size != QSize(64, 48)) {
            // The second pass runs at index 1, with the live page told the new size.
            cam->onCurPreviewResIndexChanged(1);
            live->setInitSize(size.width(), size.height());
        }
        std::set<qint64> unheld;
        std::vector<std::pair<QImage, int>> held;  // as a snapshot or a writer holds a frame
        for (int n = 1; n <= 12; ++n) {
            sendFrames(1, numbered(n));
            const QImage shown = canvas->image();
            ASSERT_EQ(shown.size(), size);
            EXPECT_EQ(shown.constBits(), cam->frameData()) << "the page shares the camera's frame";
            EXPECT_EQ(shown.pixelColor(size.width() - 1, size.height() - 1), QColor(n, n, n));
            // Frames 5 and 10 are kept as copies of the shared image; 7, 8, 9, 11 and 12 are only
            // noted by serial, and frames up to 6 are in neither.
            if (n % 5 == 0)
                held.emplace_back(shown, n);
            else if (n > 6)
                unheld.insert(serial(shown));
        }
        // Each held frame still shows its own grey after the later decodes, so no held image was
        // decoded into again.
        for (const auto& [frame, n] : held)
            EXPECT_EQ(frame.pixelColor(size.width() / 2, size.height() / 2), QColor(n, n, n)) << "held frame " << n;
        // The five unheld frames spread over at most three serials.
        EXPECT_LE(unheld.size(), 3u) << size.width() << ": frames nobody holds go into the same images";
    }

    // A frame the driver decoded into a buffer of its own is copied in.
    sendFrames(1, numbered(99), true);
    // Pixel (31, 23) is the last of a 32x24 frame, the size in use since the second pass.
    EXPECT_EQ(canvas->image().pixelColor(31, 23), QColor(99, 99, 99));
}

// The flips are done in the image the frame was decoded into.
TEST_F(SCamera, SoftwareFlipsTurnTheDecodedFrameInPlace)
{
    maker.kind.sizes = {{7, 5}};  // odd: a middle row and column stay
    maker.kind.flipH = maker.kind.flipV = false;
    auto cam = open();
    LxVideoView* live = addLiveTab(7, 5);
    const struct {
        bool horizontal, vertical;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        cam->onHFlipClicked(c.horizontal);
        cam->onVFlipClicked(c.vertical);
        // Each flip case is checked for frames decoded into the camera's image and for frames the
        // driver decoded into its own buffer, which are copied in.
        for (bool own : {false, true}) {
            sendFrames(1, position, own);
            const QImage shown = live->findChild<LxPresentWidget*>()->image();
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) {
                    // With width 7 and height 5, a horizontal flip takes column 6−x and a vertical
                    // one row 4−y; column 3 and row 2 map onto themselves.
                    const int fromX = c.horizontal ? 6 - x : x, fromY = c.vertical ? 4 - y : y;
                    ASSERT_EQ(shown.pixelColor(x, y), QColor(fromX, fromY, 7))
                        << "flips " << c.horizontal << c.vertical << " own buffer " << own << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(SCamera, TimeLapseAndCompositionTakeTheDeliveredFrames)
{
    maker.kind.sizes = {{64, 48}};
    auto cam = open();
    addLiveTab(64, 48);
    chooseTimeLapse(0, 2);  // every frame, two images
    QSignalSpy series(cam.get(), &LxCamera::imageAutoCaptured);
    cam->enableAutoCapture(true);
    // Two frames give three emissions: one image for each, then a null image closing the series.
    for (int i = 0; i < 2; ++i)
        sendFrames(1, position);
    ASSERT_EQ(series.size(), 3);
    // The first image holds the delivered frame: its far corner reads (63, 47, 7).
    EXPECT_EQ(series[0][0].value<QImage>().pixelColor(63, 47), QColor(63, 47, 7));
    EXPECT_TRUE(series[2][0].value<QImage>().isNull()) << "the series ends on its second image";
    cam->enableAutoCapture(false);

    // The first doProcess(ADV_EDF) opens the composition page, which takes frames instead of the
    // snapshot; the second ends composition, and the snapshot still pending is taken from the next
    // frame.
    cam->doProcess(ADV_EDF);
    auto* page = qobject_cast<LxEdfView*>(app.currentPage());
    ASSERT_NE(page, nullptr);
    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    cam->onCaptureImageClicked(true);
    sendFrames(1, position);
    EXPECT_EQ(page->canvas()->inset()->image().pixelColor(63, 47), QColor(63, 47, 7)) << "the page shows the frame";
    EXPECT_TRUE(captured.isEmpty()) << "composition takes the frames, not the snapshot";
    cam->doProcess(ADV_EDF);
    sendFrames(1, position);
    EXPECT_EQ(captured.size(), 1);
}

TEST_F(SCamera, ResolutionChangesWhileFramesArriveNeverMixSizes)
{
    maker.kind.sizes = {{64, 48}, {32, 24}};
    auto cam = open();
    // Index 0 is already in use, so the log keeps only the setter sent on opening.
    cam->onCurPreviewResIndexChanged(0);
    EXPECT_TRUE(withPrefix(driver().log, QStringLiteral("setPreviewResolution")).size() == 1)
        << "the index in use changes nothing";

    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    std::atomic<bool> running {true};
    // Frames keep arriving from another thread throughout, so every size switch races with
    // delivery.
    std::thread capture([&] {
        while (running)
            driver().sendFrame(position);
    });
    for (int i = 1; i <= 40; ++i) {
        cam->onCurPreviewResIndexChanged(i % 2);
        // Runs the window thread until a frame of the new size has been counted; the counter
        // restarts at 0 on each switch.
        EXPECT_TRUE(testenv::handleUntil([&] { return cam->fpsInfo().endsWith(QStringLiteral(": 0")) == false; }));
        const QSize size = maker.kind.sizes[i % 2];
        ASSERT_EQ(QSize(cam->frameWidth(), cam->frameHeight()), size);
        // The frame buffer is read at the size just chosen; its last pixel must be that size's
        // corner, (63, 47, 7) or (31, 23, 7), so no frame of the other size got in.
        const QImage frame = LxCamera::createImage(cam->frameData(), size.width(), size.height(), QImage::Format_RGB888);
        EXPECT_EQ(frame.pixelColor(size.width() - 1, size.height() - 1),
                  QColor(size.width() - 1, size.height() - 1, 7));
    }
    running = false;
    capture.join();
    // Every switch is announced as EVENT_PREVIEW_RES with value 0, forty in all.
    EXPECT_EQ(eventsOf(events).count(qMakePair(static_cast<int>(EVENT_PREVIEW_RES), 0)), 40);
}

TEST_F(SCamera, RecordingWritesTheCaptureThreadsFramesAndReadsBack)
{
    maker.kind.sizes = {{64, 48}};
    setSaveRules(1, 0);
    auto cam = open();
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    // Recording starts at once; the file name is taken from videoName() before closing.
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(cam->isRecording());
    for (int i = 0; i < 5; ++i) {
        sendFrames(1, position);
        QTest::qWait(35);  // the camera's pace
    }
    const QString name = cam->videoName();
    cam->closeDevice();  // closing ends the recording
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    ASSERT_EQ(stopped.size(), 1);
    // "<name>: <written> frames written, <dropped> dropped": every frame went to the writer.
    const QStringList figures = stopped[0][1].toString().mid(name.size()).split(QLatin1Char(' '));
    // After the name, ": 5 frames written, 0 dropped" splits at spaces into ":", "5", "frames",
    // "written,", "0", "dropped", so index 1 is the written count and index 4 the dropped one.
    ASSERT_GE(figures.size(), 5);
    const int written = figures[1].toInt();
    // Written plus dropped accounts for all five frames, and the file holds exactly the written
    // ones.
    EXPECT_EQ(written + figures[4].toInt(), 5);
    EXPECT_EQ(framesIn(name, 64), written);
    EXPECT_GT(written, 0);
}

// A full disk seen on the capture thread stops the recording on the window's
// thread, which says what the completed file holds.
TEST_F(SCamera, AFullDiskStopsTheCaptureThreadsRecording)
{
    maker.kind.sizes = {{64, 48}};
    setSaveRules(1, 1);  // SER: whole frames
    auto cam = open();
    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(cam->isRecording());
    const QString name = cam->videoName();
    {
        // The limit allows 178 bytes plus two 64x48 frames at three bytes a pixel, 178 + 18432 =
        // 18610 bytes, so the write of a third frame cannot fit.
        testenv::FileSizeLimit full(static_cast<rlim_t>(178 + 2 * 64 * 48 * 3));
        ASSERT_TRUE(full.isSet());
        // Frames go on until the recording stops itself, fifty at most.
        for (int i = 0; i < 50 && cam->isRecording(); ++i) {
            sendFrames(1, position);
            QTest::qWait(35);
        }
    }
    EXPECT_FALSE(cam->isRecording());
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    ASSERT_EQ(stopped.size(), 1);
    // The first argument is 1 for this stop; the message names the file and the two frames it
    // holds.
    EXPECT_EQ(stopped[0][0].toInt(), 1);
    const QString info = stopped[0][1].toString();
    bool counted = false;
    // How many frames were dropped before the stop depends on timing, so any count below 50 is
    // accepted as long as two were written.
    for (int dropped = 0; dropped < 50 && !counted; ++dropped)
        counted = info == formatText(g_ml->value("ids_recordwritefail"), {name, 2, dropped});
    EXPECT_TRUE(counted) << info.toStdString();
    // The file keeps exactly what fitted under the limit.
    EXPECT_EQ(QFileInfo(name).size(), 178 + 2 * 64 * 48 * 3);
}

TEST_F(SCamera, ARecordingWithoutAFrameLeavesNoFileAndSaysSo)
{
    maker.kind.sizes = {{64, 48}};
    setSaveRules(1, 0);
    auto cam = open();
    expectNoFileFromARecordingWithoutAFrame(*cam);
}

// ---- with the UVC driver on the simulated cameras ----

namespace {

// The simulated UVC cameras listed by an enumerator of their own, each frame
// made when a test steps its camera.
class SCameraDevice : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Three simulated models with a fixed seed and a still stage; with the manual clock no
        // frame is made until a test steps a camera.
        hub.reset(uvctest::kSeed, uvctest::stillStage(), {"UV510A", "UVWEB", "UVCMD6"});
        hub.setManualClock(true);
        hub.takeChanges();
        // The enumerator lists the hub's cameras and is installed for LxSCameraF, as the fake
        // maker is in SCamera.
        enumerator = std::make_unique<LXKAMLOCAMERALINUX>(std::vector<uvcsys::DeviceSource*> {&hub});
        LxSCameraF::setEnumerator(enumerator.get());
    }
    void TearDown() override
    {
        LxSCameraF::setEnumerator(nullptr);
        // Uninstalled and destroyed before the hub is emptied of cameras.
        enumerator.reset();
        hub.reset(uvctest::kSeed, uvctest::stillStage(), {});
        CameraTest::TearDown();
    }

    // The listed camera of that id, opened.
    std::unique_ptr<LxSCamera> open(const QString& id)
    {
        // Returns null, with a recorded failure, when no listed camera has that id.
        for (const tagLXKAMLODev& d : enumerator->enumKAMLODevice()) {
            if (d.id != id)
                continue;
            auto cam = std::make_unique<LxSCamera>(d);
            EXPECT_EQ(cam->openDevice(), 0) << id.toStdString();
            return cam;
        }
        ADD_FAILURE() << "no camera " << id.toStdString();
        return nullptr;
    }
    // One frame of the camera attached n-th (from 1), until the window thread has it.
    bool step(LxSCamera& cam, int n)
    {
        // fpsInfo changes when the window thread counts a frame, so a text different from before
        // shows the stepped frame was delivered.
        const QString before = cam.fpsInfo();
        return hub.camera(n)->step(1) == 1 && testenv::handleUntil([&] { return cam.fpsInfo() != before; });
    }

    simuvc::UvcHub& hub = simuvc::UvcHub::instance();
    std::unique_ptr<LXKAMLOCAMERALINUX> enumerator;
};

QImage mirrored(const QImage& image)
{
    // Horizontal mirror only.
    return image.mirrored(true, false);
}

}  // namespace

TEST_F(SCameraDevice, ASensorBoardStreamsSnapsRecordsChangesSizeAndCloses)
{
    setSaveRules(1, 0);
    auto cam = open(QStringLiteral("0a47510a"));
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->camType(), 3);
    EXPECT_TRUE(cam->xuCtrl());
    EXPECT_TRUE(cam->isEXPROISupp());
    EXPECT_FALSE(cam->softwareHFlip()) << "the board flips itself";
    EXPECT_EQ(cam->resolutionList(), (QList<QSize> {{1920, 1080}, {1280, 720}, {640, 480}}));
    LxVideoView* live = addLiveTab(1920, 1080);

    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    cam->onCaptureImageClicked(true);
    // The snapshot request is served by the first stepped frame.
    ASSERT_TRUE(step(*cam, 1));
    ASSERT_EQ(captured.size(), 1);
    const QImage snap = captured[0][0].value<QImage>();
    EXPECT_EQ(snap.size(), QSize(1920, 1080));
    EXPECT_EQ(live->findChild<LxPresentWidget*>()->image(), snap);
    EXPECT_NE(snap.pixelColor(960, 540), QColor(171, 171, 171)) << "the specimen shows";

    QSignalSpy stopped(cam.get(), &LxCamera::stopedRecVideo);
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(cam->isRecording());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(step(*cam, 1));
        QTest::qWait(35);
    }
    const QString name = cam->videoName();
    // A second click on the record button stops the recording.
    cam->onRecordVideoClicked(true);
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_GT(framesIn(name, 1920), 0);

    // Index 2 is 640x480; the frame size changes at once, and the next frame is counted as the
    // first.
    cam->onCurPreviewResIndexChanged(2);
    EXPECT_EQ(QSize(cam->frameWidth(), cam->frameHeight()), QSize(640, 480));
    ASSERT_TRUE(step(*cam, 1));
    EXPECT_TRUE(cam->fpsInfo().endsWith(QStringLiteral(": 1")));

    // Requests are cleared so only closing's are counted: one STREAMOFF.
    hub.clearRequests();
    cam->closeDevice();
    int streamOffs = 0;
    for (const simuvc::Request& r : hub.requests())
        streamOffs += r.call == "STREAMOFF";
    EXPECT_EQ(streamOffs, 1);
    // The real device stores under its own name, so kName's section keeps 0 while the board's
    // holds the index 2 last chosen.
    EXPECT_EQ(cfgRead(kName, "PreviewResolution", 0, 0, 2), 0) << "another section";
    EXPECT_EQ(cfgRead("UVC Microscope Camera 510A", "PreviewResolution", 0, 0, 2), 2);
}

TEST_F(SCameraDevice, AWebcamIsFlippedHere)
{
    auto cam = open(QStringLiteral("0c456366"));
    ASSERT_TRUE(cam);
    EXPECT_FALSE(cam->xuCtrl());
    // The webcam cannot flip itself, so both flips are done in software.
    ASSERT_TRUE(cam->softwareHFlip());
    ASSERT_TRUE(cam->softwareVFlip());
    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    cam->onCaptureImageClicked(true);
    // The webcam is the camera attached second.
    ASSERT_TRUE(step(*cam, 2));
    cam->onHFlipClicked(true);
    cam->onCaptureImageClicked(true);
    ASSERT_TRUE(step(*cam, 2));
    ASSERT_EQ(captured.size(), 2);
    const QImage plain = captured[0][0].value<QImage>(), flipped = captured[1][0].value<QImage>();
    ASSERT_EQ(plain.size(), QSize(1280, 720));
    // The stage holds still: the second frame is the first one mirrored.
    int differing = 0;
    const QImage expected = mirrored(plain);
    for (int y = 0; y < plain.height(); y += 7)
        for (int x = 0; x < plain.width(); x += 7)
            differing += expected.pixel(x, y) != flipped.pixel(x, y);
    EXPECT_LT(differing, plain.width() * plain.height() / 49 / 100) << "at most 1 % of the samples";
}

TEST_F(SCameraDevice, ARollZoomFirmwareOffersOnlyWhatLinuxCarries)
{
    auto cam = open(QStringLiteral("0547ab01"));
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->camType(), 6);
    EXPECT_FALSE(cam->isWBROISupp());
    EXPECT_TRUE(cam->softwareHFlip() && cam->softwareVFlip());
    // Settings carried through the Roll/Zoom tunnel are unsupported; exposure, gain and the three
    // white-balance gains stay.
    for (int e : {PARAM_AUTOEXP, PARAM_AETARGET, PARAM_SATURATION, PARAM_BRIGHTNESS, PARAM_CONTRAST, PARAM_GAMMA,
                  PARAM_LIGHTFREQ, PARAM_MONO, PARAM_SHARPNESS, PARAM_DENOISE, PARAM_AUTOWB})
        EXPECT_FALSE(cam->m_curParam[e].supported) << e;
    for (int e : {PARAM_EXPTIME, PARAM_GAIN, PARAM_WBR, PARAM_WBG, PARAM_WBB})
        EXPECT_TRUE(cam->m_curParam[e].supported) << e;
    // The white-balance gains reach their standard controls.
    hub.clearRequests();
    cam->onWBGValueChanged(77);
    std::vector<int64_t> contrast;
    // Only contrast writes are collected: the green gain of 77 must arrive as exactly one
    // V4L2_CID_CONTRAST write.
    for (const simuvc::Request& r : hub.requests())
        if (r.call == "S_CTRL" && r.code == V4L2_CID_CONTRAST)
            contrast.push_back(r.value);
    EXPECT_EQ(contrast, std::vector<int64_t> {77});
}

TEST_F(SCameraDevice, TheMonitorReportsTheBoardsAutomaticExposureOnce)
{
    auto cam = open(QStringLiteral("0a47510a"));
    ASSERT_TRUE(cam);
    // The board opens with automatic exposure on.
    ASSERT_TRUE(cam->m_curParam[PARAM_AUTOEXP].value);
    const int64_t def = cam->m_dftParam[PARAM_EXPTIME].value;
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    // Three frames with a monitor pass after each; the board's own exposure is reported in one
    // event over all three passes.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(step(*cam, 1));
        cam->onMonitor();
    }
    const int64_t read = cam->m_curParam[PARAM_EXPTIME].value;
    EXPECT_NE(read, def) << "the board's firmware exposes for itself";
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_EXPTIME_READ, static_cast<int>(read)}}));

    // Without automatic exposure the panel's value stays.
    cam->onAutoExpStateChanged(0);
    cam->onExpTimeValueChanged(2000);
    // Cleared after the manual settings, so only the monitor's reaction to the next frame counts.
    events.clear();
    ASSERT_TRUE(step(*cam, 1));
    cam->onMonitor();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(cam->m_curParam[PARAM_EXPTIME].value, 2000);
}

TEST_F(SCameraDevice, SizesChangeWhileTheCameraRunsFreely)
{
    // Frames now arrive without stepping.
    hub.setManualClock(false);
    auto cam = open(QStringLiteral("0c456366"));
    ASSERT_TRUE(cam);
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    // The indices leave and return to sizes, choosing 2 again after 0.
    for (const int index : {1, 2, 0, 2}) {
        cam->onCurPreviewResIndexChanged(index);
        const QSize size = cam->resolutionList().value(index);
        ASSERT_EQ(QSize(cam->frameWidth(), cam->frameHeight()), size);
        // Frames of the new size arrive and are counted from 1 again.
        EXPECT_TRUE(testenv::handleUntil([&] { return !cam->fpsInfo().endsWith(QStringLiteral(": 0")); })) << index;
        const QImage frame = LxCamera::createImage(cam->frameData(), size.width(), size.height(), QImage::Format_RGB888);
        // The centre of the new-size frame must not be black, so a frame has been written at that
        // size.
        EXPECT_NE(frame.pixelColor(size.width() / 2, size.height() / 2), QColor(0, 0, 0)) << index;
    }
    // One EVENT_PREVIEW_RES with value 0 per change, four in all.
    EXPECT_EQ(eventsOf(events).count(qMakePair(static_cast<int>(EVENT_PREVIEW_RES), 0)), 4);
    cam->closeDevice();
}

namespace {

// Every simulated UVC model on its own, opened as the window opens it.
class SCameraModels : public CameraTest {
protected:
    // The hub is left as it is; each test attaches its cameras itself.
    void SetUp() override { CameraTest::SetUp(); }
    void TearDown() override
    {
        LxSCameraF::setEnumerator(nullptr);
        enumerator.reset();
        hub.reset(uvctest::kSeed, uvctest::stillStage(), {});
        CameraTest::TearDown();
    }
    // The only camera, `model`, opened with the settings stored for it.
    std::unique_ptr<LxSCamera> openOnly(const std::string& model)
    {
        // Null when the model does not open.
        attachOnly(model);
        return openListed();
    }
    // The only camera attached and listed is `model`.
    void attachOnly(const std::string& model)
    {
        // The previous enumerator is uninstalled and destroyed before the hub is reset, and the
        // new one is built on the reset hub.
        LxSCameraF::setEnumerator(nullptr);
        enumerator.reset();
        hub.reset(uvctest::kSeed, uvctest::stillStage(), {model});
        hub.setManualClock(true);
        hub.takeChanges();
        enumerator = std::make_unique<LXKAMLOCAMERALINUX>(std::vector<uvcsys::DeviceSource*> {&hub});
        LxSCameraF::setEnumerator(enumerator.get());
    }
    // The listed camera opened; null when there is no one camera or it does not open.
    std::unique_ptr<LxSCamera> openListed()
    {
        const QVector<tagLXKAMLODev> devices = enumerator->enumKAMLODevice();
        // Null unless exactly one camera is listed, and null again when opening does not return 0.
        if (devices.size() != 1)
            return nullptr;
        auto cam = std::make_unique<LxSCamera>(devices[0]);
        return cam->openDevice() == 0 ? std::move(cam) : nullptr;
    }
    // Counts requests of that call with that result, 0 by default.
    int requestCount(const std::string& call, int result = 0) const
    {
        int n = 0;
        for (const simuvc::Request& r : hub.requests())
            n += r.call == call && r.result == result;
        return n;
    }
    // The value the camera holds for a control (the kernel's copy of what it last took).
    int32_t held(uint32_t id)
    {
        // A separate V4l2Device on capture node 0 reads the control through the hub's calls, apart
        // from the camera's own handle; -1 stays when the read fails, which the expectation
        // records.
        uvcsys::V4l2Device device(hub.calls(), uvctest::captureNode(0));
        int32_t value = -1;
        EXPECT_TRUE(device.open() && device.getControl(id, value));
        return value;
    }

    simuvc::UvcHub& hub = simuvc::UvcHub::instance();
    std::unique_ptr<LXKAMLOCAMERALINUX> enumerator;
};

}  // namespace

// Opening a camera restores its settings automatic master first and never
// sends what the kernel refuses; nor does the monitor of automatic values.
TEST_F(SCameraModels, OpeningEveryModelLogsNoRefusedControl)
{
    // Every simulated model is attached at once.
    std::vector<std::string> all;
    for (const simuvc::UvcModel& m : simuvc::uvcModels())
        all.push_back(m.name);
    hub.reset(uvctest::kSeed, uvctest::stillStage(), all);
    hub.setManualClock(true);
    hub.takeChanges();
    enumerator = std::make_unique<LXKAMLOCAMERALINUX>(std::vector<uvcsys::DeviceSource*> {&hub});
    LxSCameraF::setEnumerator(enumerator.get());
    const QVector<tagLXKAMLODev> devices = enumerator->enumKAMLODevice();
    ASSERT_EQ(devices.size(), static_cast<int>(all.size()));
    // Warning lines collected for the loop; checked and cleared after each camera, so a warning is
    // tied to the camera that raised it.
    uvctest::UvcWarnings warnings;
    for (const tagLXKAMLODev& d : devices) {
        SCOPED_TRACE(d.name.toStdString());
        LxSCamera cam(d);
        ASSERT_EQ(cam.openDevice(), 0);
        // Two monitor passes cover both a first read and a repeated one.
        cam.onMonitor();
        cam.onMonitor();
        cam.closeDevice();
        EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
        warnings.lines().clear();
    }
    for (const simuvc::Request& r : hub.requests()) {
        // Every S_CTRL must have returned 0, and so must every XU request except those whose code
        // has low byte 0x85.
        if (r.call == "S_CTRL" || (r.call == "XU" && (r.code & 0xFF) != 0x85)) {
            EXPECT_EQ(r.result, 0) << r.call << " " << std::hex << r.code;
        }
    }
}

// At every position of the exposure slider the device gets the time the panel
// shows, to within one unit of the kernel's 100 us, and that time stands at the
// same position again; on cameras with automatic and manual exposure only, and
// with manual exposure only, too.
TEST_F(SCameraModels, ExposureRoundTripsAtEverySliderPosition)
{
    for (const char* model : {"UVWEB", "UVWEB2", "UVMANUAL", "UVAUTO4"}) {
        SCOPED_TRACE(model);
        auto cam = openOnly(model);
        ASSERT_TRUE(cam);
        // Manual exposure, so every panel value goes to the device.
        cam->onAutoExpStateChanged(0);
        const stParam& range = cam->m_dftParam[PARAM_EXPTIME];
        ASSERT_TRUE(range.supported);
        int lo = 0, hi = 0;
        // The slider range comes from the exposure range in the record's defaults.
        cam->getExpSliderRange(static_cast<long>(range.minimum), static_cast<long>(range.maximum), &lo, &hi);
        ASSERT_LT(lo, hi);
        hub.clearRequests();
        // At each position the shown time is sent and read back from the kernel in 100 µs units,
        // times 100; it must lie at or above the shown time by less than 100 and map back to the
        // same position, so a shown 3908 must come back as 4000.
        for (int position = lo; position <= hi; ++position) {
            const long shown = cam->slider2Real(position);
            cam->onExpTimeValueChanged(static_cast<int>(shown));
            const int64_t got = int64_t(held(V4L2_CID_EXPOSURE_ABSOLUTE)) * 100;
            EXPECT_GE(got, shown) << position;
            EXPECT_LT(got - shown, 100) << position;
            EXPECT_EQ(cam->real2Slider(static_cast<long>(got)), position);
        }
        // No request made during the sweep may fail.
        for (const simuvc::Request& r : hub.requests())
            EXPECT_EQ(r.result, 0) << r.call << " " << std::hex << r.code;
        cam->closeDevice();
    }
}

// Automatic exposure on a camera that marks its exposure time auto-update:
// the panel follows the times the camera chooses as the light changes. On one
// that does not, the kernel answers with its copy of the last time written,
// which the panel keeps.
TEST_F(SCameraModels, ThePanelFollowsTheCamerasAutomaticExposure)
{
    // The flag tells whether the camera marks its exposure time auto-update: UVWEB2 does not,
    // UVAUTO4 does.
    for (auto row : {std::make_pair("UVWEB2", false), std::make_pair("UVAUTO4", true)}) {
        SCOPED_TRACE(row.first);
        auto cam = openOnly(row.first);
        ASSERT_TRUE(cam);
        uvctest::UvcWarnings warnings;
        // Manual 40000 is written first, so the kernel's copy holds 40000 when automatic exposure
        // is switched on.
        cam->onAutoExpStateChanged(0);
        cam->onExpTimeValueChanged(40000);
        QSignalSpy events(cam.get(), &LxCamera::sendEvent);
        cam->onAutoExpStateChanged(1);  // the camera exposes for itself: 25 ms
        if (row.second) {
            // Only the auto-updating camera reaches 25000, and without a monitor call.
            EXPECT_TRUE(testenv::handleUntil([&] { return cam->m_curParam[PARAM_EXPTIME].value == 25000; }));
        }
        hub.camera(1)->changeLight(0.5);  // then 50 ms
        // The other camera keeps the 40000 written last, before and after onMonitor.
        const int64_t expected = row.second ? 50000 : 40000;
        EXPECT_TRUE(testenv::handleUntil([&] { return cam->m_curParam[PARAM_EXPTIME].value == expected; }));
        cam->onMonitor();
        EXPECT_EQ(cam->m_curParam[PARAM_EXPTIME].value, expected);
        const QList<QPair<int, int>> reported = eventsOf(events);
        // EXPTIME_READ events for the camera's chosen times appear only on the auto-updating
        // camera.
        EXPECT_EQ(reported.contains(qMakePair(static_cast<int>(EVENT_EXPTIME_READ), 25000)), row.second);
        EXPECT_EQ(reported.contains(qMakePair(static_cast<int>(EVENT_EXPTIME_READ), 50000)), row.second);
        EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
        cam->closeDevice();
    }
}

// Opening starts the stream once: the stored size reaches the camera before
// the stream starts, and the size already in use is not set again.
TEST_F(SCameraModels, OpeningStartsTheStreamOnce)
{
    for (const char* model : {"UV510A", "UVWEB", "UVAUTO4"}) {
        for (int stored : {0, 1}) {
            SCOPED_TRACE(testing::Message() << model << " stored size " << stored);
            attachOnly(model);
            // The stored index goes into the section named after the listed device, before
            // opening.
            cfgWrite(enumerator->enumKAMLODevice().value(0).name.toUtf8().constData(), "PreviewResolution", stored);
            // Only the requests of this open are counted.
            hub.clearRequests();
            auto cam = openListed();
            ASSERT_TRUE(cam);
            // One STREAMON and no STREAMOFF, whether or not the stored index is the size already
            // in use.
            EXPECT_EQ(requestCount("STREAMON"), 1);
            EXPECT_EQ(requestCount("STREAMOFF"), 0);
            EXPECT_EQ(QSize(cam->frameWidth(), cam->frameHeight()), cam->resolutionList().value(stored));
            // step(1) returns 1 when a frame was made.
            EXPECT_EQ(hub.camera(1)->step(1), 1) << "it streams";
            cam->closeDevice();
        }
    }
}

// A bus without room for the stored size: the camera streams at the size
// that fitted, and the panels follow it; with room for none, the camera
// reports the error the bandwidth message belongs to.
TEST_F(SCameraModels, TheBusesRoomDecidesTheSizeTheCameraOpensAt)
{
    attachOnly("UVWEB");
    // With this much room the camera is expected to end at index 1, 640 wide, yet opening still
    // succeeds.
    hub.camera(1)->limitBandwidth(256 * 8000);
    auto cam = openListed();
    ASSERT_TRUE(cam) << "the walk down is the capture thread's";
    QSignalSpy events(cam.get(), &LxCamera::sendEvent);
    // The frames may have that size from the opening on, when the walk was
    // down before it: the size is told once the walk says it is down.
    EXPECT_TRUE(testenv::handleUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(cam->frameWidth(), 640);
    EXPECT_EQ(cam->m_curParam[PARAM_PREVIEW_RES].value, 1);
    EXPECT_EQ(eventsOf(events), (QList<QPair<int, int>> {{EVENT_PREVIEW_RES, 0}}));
    EXPECT_EQ(hub.camera(1)->step(1), 1);
    EXPECT_TRUE(testenv::handleUntil([&] { return cam->fpsInfo().endsWith(QStringLiteral(": 1")); }));
    cam->closeDevice();

    // With room for no size, opening still returns 0; the failure arrives later as one error
    // event.
    hub.camera(1)->limitBandwidth(1);
    cam = openListed();
    ASSERT_TRUE(cam);
    QSignalSpy failed(cam.get(), &LxCamera::sendEvent);
    EXPECT_TRUE(testenv::handleUntil([&] { return !failed.isEmpty(); }));
    EXPECT_EQ(eventsOf(failed), (QList<QPair<int, int>> {{EVENT_ERROR, CAMERR_BANDWIDTH}}));
    cam->closeDevice();
}

// A board whose white-balance mode takes one byte cannot take the one push:
// the button is off and nothing is sent.
TEST_F(SCameraModels, OnePushIsOffWhereItCannotPass)
{
    auto cam = openOnly("UV510A");
    ASSERT_TRUE(cam);
    // The button is reported off, and a click then makes no request of any kind.
    EXPECT_FALSE(cam->isWBOnePushSupp());
    hub.clearRequests();
    cam->onWBClicked(true);
    EXPECT_TRUE(hub.requests().empty());
    cam->closeDevice();
}

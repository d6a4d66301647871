// The UVC driver against the simulated cameras of every kind: the kind and
// support decided by the id, each setting reaching the camera through its
// own way (a standard control, the extension-unit registers, the Gamma/Hue
// command pairs), the Roll/Zoom settings reported unreachable and sending
// nothing, the white balance packed into Focus, the cached exposure range,
// and frames through imageCome across start, resolution change and stop.
#include "uvcfixture.h"

#include "camera/uvc/lxkamlocamera.h"
#include "camera/uvc/lxkamlolinux.h"

#include <linux/usb/video.h>
#include <linux/videodev2.h>

#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <thread>

namespace {

using uvctest::FrameCollector;
using Sets = std::vector<std::pair<uint32_t, int64_t>>;

// The two standard controls that carry the command pairs: a Gamma write names a command and the
// Hue write after it carries that command's value. A read of a command also begins with a Gamma
// write naming it, as the gain read shows further down.
constexpr uint32_t kGamma = V4L2_CID_GAMMA, kHue = V4L2_CID_HUE;

// Fixture that opens one driver on one simulated camera per call to open. The hub's request log is
// cleared right after construction, so sets and xuWrites see only what the test body caused. Tests
// call open again to switch cameras, and the new driver replaces the one held.
class UvcDriver : public uvctest::UvcTest {
protected:
    // The driver for `id` on the first camera attached.
    void open(const char* model, const char* id)
    {
        // The id given to the driver, not the model attached, decides the kind. Later tests rely
        // on this to pair a kind's id with a camera that lacks that kind's controls.
        useCameras({model});
        driver = std::make_unique<LXKAMLOLINUX>(id, QString::fromStdString(uvctest::captureNode(0)));
        ASSERT_TRUE(driver->hasCapture());
        // Construction sends requests of its own, such as automatic white balance. Clearing the
        // log keeps them out of every later expectation.
        hub.clearRequests();
    }
    // The S_CTRL requests as (control, value asked).
    Sets sets() const
    {
        // The S_CTRL requests are kept in the order they came. The tests compare the whole vector,
        // so both order and repeats count.
        Sets out;
        for (const simuvc::Request& r : requests("S_CTRL"))
            out.emplace_back(r.code, r.value);
        return out;
    }
    // The extension-unit writes as (unit << 8 | selector, bytes).
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> xuWrites() const
    {
        // Requests whose low byte is not UVC_SET_CUR, such as reads, are dropped. Shifting off
        // that byte leaves unit and selector, so 0x0306 is unit 3, selector 6.
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
        for (const simuvc::Request& r : requests("XU"))
            if ((r.code & 0xFF) == UVC_SET_CUR)
                out.emplace_back(r.code >> 8, r.data);
        return out;
    }
    // Frames as imageCome gives them, on the capture thread.
    void collectFrames()
    {
        // DirectConnection runs the lambda on the thread that emits, which is the capture thread.
        // The connection's context is the driver itself, so it ends when the driver does.
        QObject::connect(driver.get(), &LxKAMLO::imageCome, driver.get(),
                         [this](void* data, int w, int h) { FrameCollector::callback(&frames, w, h, data); },
                         Qt::DirectConnection);
    }
    // Camera 1 is the first camera attached. The assertion fails unless the simulated camera
    // produced every frame asked for.
    void step(int count = 1) { ASSERT_EQ(hub.camera(1)->step(count), count); }

    std::unique_ptr<LXKAMLOLINUX> driver;
    FrameCollector frames;
};

// Getters fill the three fields through out-pointers. A fresh Range therefore tells "wrote
// nothing" (all -7) apart from "wrote zeros", which some getters do.
struct Range {
    long minimum = -7, maximum = -7, def = -7;  // -7: left untouched
    bool operator==(const Range& o) const { return minimum == o.minimum && maximum == o.maximum && def == o.def; }
};
// Lets gtest print a Range when an expectation fails.
std::ostream& operator<<(std::ostream& os, const Range& r)
{
    return os << "{" << r.minimum << ", " << r.maximum << ", " << r.def << "}";
}
using RangeOp = void (LxKAMLO::*)(long*, long*, long*);
Range range(LxKAMLO& d, RangeOp op)
{
    Range r;
    (d.*op)(&r.minimum, &r.maximum, &r.def);
    return r;
}

TEST_F(UvcDriver, TheEnumeratedCamerasOpenAsTheirKind)
{
    // Seven cameras, one of each model, are enumerated together through the hub.
    useCameras({"UVWEB", "UV510A", "UVCMD4", "UVCMD5", "UVCMD6", "UVWEB2", "UVMANUAL"});
    LXKAMLOCAMERALINUX cameras({&hub});
    struct Expect {
        int type;
        bool xu, autoExposure, autoWhiteBalance, flips, wb;
    };
    // Keyed by the id each camera is listed under. The fields follow the order of Expect: kind,
    // extension unit, automatic exposure, automatic white balance, flips, white balance.
    const std::map<QString, Expect> expected = {
        {"0c456366", {3, false, true, true, false, true}},
        {"0a47510a", {3, true, true, true, true, true}},
        {"50010547", {4, false, true, true, true, true}},
        // Automatic exposure, automatic white balance and flips go through Roll/Zoom.
        {"0547abcd", {5, false, false, false, false, true}},
        {"0547ab01", {6, false, false, false, false, true}},
        // Automatic exposure is any automatic mode the menu offers.
        {"0c456367", {3, false, true, true, false, true}},
        {"1b176689", {3, false, false, true, false, true}},
    };
    const QVector<tagLXKAMLODev> devices = cameras.enumKAMLODevice();
    // Every attached model must be listed, one entry each.
    ASSERT_EQ(devices.size(), 7);
    for (const tagLXKAMLODev& dev : devices) {
        SCOPED_TRACE(dev.id.toStdString());
        std::unique_ptr<LxKAMLO> d(cameras.createKAMLOCamera(dev.id, dev.node));
        ASSERT_TRUE(d);
        // at throws for an id missing from the table, so an unexpected listing fails the test.
        const Expect& e = expected.at(dev.id);
        EXPECT_EQ(d->deviceType(), e.type);
        EXPECT_EQ(d->hasXuModel(), e.xu);
        EXPECT_EQ(d->isAutoExposureSupport(), e.autoExposure);
        EXPECT_EQ(d->isAutoWhiteBalanceSupport(), e.autoWhiteBalance);
        EXPECT_EQ(d->isSupportFlip(FLIP_HORIZONTAL), e.flips);
        EXPECT_EQ(d->isSupportFlip(FLIP_VERTICAL), e.flips);
        EXPECT_EQ(d->isWBSupp(), e.wb);
        // No kind in the table offers backlight compensation.
        EXPECT_FALSE(d->isBacklightCompensationSupport());
    }
    // A node that cannot be opened gives no driver.
    EXPECT_EQ(cameras.createKAMLOCamera("0c456366", "/simcam/uvc/video999"), nullptr);
}

TEST_F(UvcDriver, CamerasWithoutAutomaticExposureAreNotAskedForIt)
{
    // The web camera model opened under an id whose automatic exposure is not offered.
    open("UVWEB", "0ac83420");
    EXPECT_FALSE(driver->isAutoExposureSupport());
    driver->setAutoExposure(true);
    driver->setAutoExposure(false);
    // Neither direction of setAutoExposure may reach the camera.
    EXPECT_TRUE(sets().empty());
    // Its construction asked only for automatic white balance.
    useCameras({"UVWEB"});
    // A second driver under another id on a fresh camera. The expectation below holds it to
    // exactly one S_CTRL while it is built: automatic white balance on.
    LXKAMLOLINUX again("0ac83450", QString::fromStdString(uvctest::captureNode(0)));
    EXPECT_EQ(sets(), (Sets {{V4L2_CID_AUTO_WHITE_BALANCE, 1}}));
}

TEST_F(UvcDriver, EachSettingReachesItsControl)
{
    // One setting scenario: a label for the trace, the camera and id to open, the calls made, and
    // the exact S_CTRL sequence expected.
    struct Case {
        const char* what;
        const char* model;
        const char* id;
        std::function<void(LXKAMLOLINUX&)> set;
        Sets sent;
    };
    // Worked region example: x 10.7 is sent as 10, x + width = 41.2 as 41, y 20.2 as 20, and y +
    // height = 61.1 as 61. The sum is taken before truncation, since 10 + 30 would give 40. The
    // generic exposure 125061 becomes 1251, not 1250. The first generic exposure set, made while
    // automatic exposure is still on, sends nothing. setWBGreen on kind 4 sends nothing either.
    const Case cases[] = {
        // Kind 4: every setting is a Gamma command with its value in Hue.
        {"vertical flip", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setFlipMode(FLIP_VERTICAL, 1); }, {{kGamma, 4}, {kHue, 1}}},
        {"horizontal flip", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setFlipMode(FLIP_HORIZONTAL, 1); }, {{kGamma, 3}, {kHue, 1}}},
        {"exposure", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setExposureTime(100); }, {{kGamma, 12}, {kHue, 100}}},
        {"gain", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setGain(20); }, {{kGamma, 14}, {kHue, 20}}},
        {"auto exposure", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setAutoExposure(false); }, {{kGamma, 7}, {kHue, 0}}},
        {"auto white balance", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setAutoWhiteBalance(5); }, {{kGamma, 8}, {kHue, 1}}},
        {"white-balance mode", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setWBMode(2); }, {{kGamma, 8}, {kHue, 2}}},
        {"target", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setTarget(12); }, {{kGamma, 68}, {kHue, 12}}},
        {"red, blue", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setWBRed(30); d.setWBGreen(5); d.setWBBlue(31); },
         {{kGamma, 69}, {kHue, 30}, {kGamma, 71}, {kHue, 31}}},
        {"picture", "UVCMD4", "50010547",
         [](LXKAMLOLINUX& d) { d.setSaturation(5); d.setContrast(9); d.setGamma(40); d.setSharpness(4); d.setDenoise(2); d.setColorMode(1); },
         {{kGamma, 66}, {kHue, 5}, {kGamma, 67}, {kHue, 9}, {kGamma, 72}, {kHue, 40}, {kGamma, 65}, {kHue, 4},
          {kGamma, 73}, {kHue, 2}, {kGamma, 1}, {kHue, 1}}},
        {"hue, brightness: none", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setHue(3); d.setBrightness(3); d.setAWBOnePush(); }, {}},
        // Sides truncated toward zero: x + width and y + height are sent.
        {"white-balance region", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setROI(QRectF(10.7, 20.2, 30.5, 40.9)); },
         {{kGamma, 113}, {kHue, 10}, {kGamma, 114}, {kHue, 41}, {kGamma, 115}, {kHue, 20}, {kGamma, 116}, {kHue, 61}}},
        {"region without size", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setROI(QRectF(qQNaN(), 0, 1, 1)); }, {}},
        {"light frequency", "UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setPowerFrequency(POWER_DC); }, {{kGamma, 6}, {kHue, 2}}},
        // Kind 5: exposure time in Brightness, gain in Gain, light frequency through Gamma/Hue.
        {"kind 5 exposure, gain", "UVCMD5", "0547abcd", [](LXKAMLOLINUX& d) { d.setExposureTime(100); d.setGain(7); },
         {{V4L2_CID_BRIGHTNESS, 100}, {V4L2_CID_GAIN, 7}}},
        {"kind 5 light frequency", "UVCMD5", "0547abcd", [](LXKAMLOLINUX& d) { d.setPowerFrequency(POWER_AC60); }, {{kGamma, 6}, {kHue, 1}}},
        {"kind 5 picture", "UVCMD5", "0547abcd",
         [](LXKAMLOLINUX& d) { d.setSaturation(50); d.setContrast(40); d.setGamma(120); d.setColorTempture(5000); },
         {{V4L2_CID_SATURATION, 50}, {V4L2_CID_CONTRAST, 40}, {kGamma, 120}, {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000}}},
        {"kind 5 none", "UVCMD5", "0547abcd", [](LXKAMLOLINUX& d) { d.setHue(1); d.setBrightness(1); d.setSharpness(1); d.setColorMode(1); d.setWBGreen(1); }, {}},
        // Kind 6: exposure, gain and the white balance through standard controls.
        {"kind 6", "UVCMD6", "0547ab01",
         [](LXKAMLOLINUX& d) { d.setExposureTime(200); d.setGain(9); d.setWBRed(100); d.setWBGreen(90); d.setWBBlue(80); },
         {{V4L2_CID_BRIGHTNESS, 200}, {V4L2_CID_GAIN, 9}, {V4L2_CID_FOCUS_ABSOLUTE, 100}, {V4L2_CID_CONTRAST, 90},
          {V4L2_CID_SHARPNESS, 80}}},
        // Generic: the standard controls; the exposure time in 100 us units,
        // written once automatic exposure is off.
        {"generic exposure", "UVWEB", "0c456366",
         [](LXKAMLOLINUX& d) { d.setExposureTime(125061); d.setAutoExposure(false); d.setExposureTime(125061); },
         {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_EXPOSURE_ABSOLUTE, 1251}}},
        // A camera whose automatic exposure is not offered is made manual first.
        {"generic exposure, manual first", "UVWEB", "0ac83420", [](LXKAMLOLINUX& d) { d.setExposureTime(5000); d.setExposureTime(6000); },
         {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_EXPOSURE_ABSOLUTE, 50}, {V4L2_CID_EXPOSURE_ABSOLUTE, 60}}},
        {"generic light frequency", "UVWEB", "0c456366",
         [](LXKAMLOLINUX& d) { d.setPowerFrequency(POWER_AC60); d.setPowerFrequency(POWER_AC50); d.setPowerFrequency(POWER_DC); },
         {{V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_POWER_LINE_FREQUENCY_60HZ},
          {V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_POWER_LINE_FREQUENCY_50HZ},
          {V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_POWER_LINE_FREQUENCY_DISABLED}}},
        {"generic picture", "UVWEB", "0c456366",
         [](LXKAMLOLINUX& d) { d.setHue(10); d.setBrightness(5); d.setSaturation(6); d.setContrast(7); d.setGamma(120); d.setGain(3); },
         {{kHue, 10}, {V4L2_CID_BRIGHTNESS, 5}, {V4L2_CID_SATURATION, 6}, {V4L2_CID_CONTRAST, 7}, {kGamma, 120}, {V4L2_CID_GAIN, 3}}},
        {"generic automatic modes", "UVWEB", "0c456366", [](LXKAMLOLINUX& d) { d.setAutoExposure(false); d.setAutoWhiteBalance(0); },
         {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_AUTO_WHITE_BALANCE, 0}}},
        {"generic none", "UVWEB", "0c456366",
         [](LXKAMLOLINUX& d) { d.setFlipMode(FLIP_VERTICAL, 1); d.setROI(QRectF(1, 1, 5, 5)); d.setTarget(3); d.setSharpness(2);
                               // Every call in this generic case has no standard control, so the
                               // case expects no request at all.
                               d.setDenoise(2); d.setWBRed(3); d.setWBMode(1); d.setColorMode(1); d.setExpROI(QRect(1, 1, 4, 4)); },
         {}},
    };
    // Each case reopens its camera, so the log holds only that case's own calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.model, c.id);
        c.set(*driver);
        EXPECT_EQ(sets(), c.sent);
        // None of these kinds uses the extension unit.
        EXPECT_TRUE(requests("XU").empty());
        // The simulated camera must have accepted each control write.
        for (const simuvc::Request& r : requests("S_CTRL"))
            EXPECT_EQ(r.result, 0) << r.code;
    }
}

TEST_F(UvcDriver, RollZoomSettingsAreUnreachableAndSendNothing)
{
    // Every setting asked about, for each kind.
    const std::vector<eKamloSetting> all = {KS_TARGET, KS_SATURATION, KS_BRIGHTNESS, KS_CONTRAST, KS_GAMMA, KS_POWER_FREQUENCY,
                                            KS_COLOR_MODE, KS_SHARPNESS, KS_DENOISE, KS_WB_MODE, KS_WB_ROI};
    struct Case {
        const char* model;
        const char* id;
        std::vector<eKamloSetting> unreachable;
    };
    // Settings each kind cannot reach. Kind 5 lacks four of them, kind 6 lacks them all, and the
    // other kinds lack none.
    const Case cases[] = {
        {"UVWEB", "0c456366", {}},
        {"UV510A", "0a47510a", {}},
        {"UVCMD4", "50010547", {}},
        {"UVCMD5", "0547abcd", {KS_TARGET, KS_DENOISE, KS_WB_MODE, KS_WB_ROI}},
        {"UVCMD6", "0547ab01", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        open(c.model, c.id);
        // Reachable exactly when the setting is absent from the case's list.
        for (eKamloSetting s : all)
            EXPECT_EQ(driver->isReachable(s), std::find(c.unreachable.begin(), c.unreachable.end(), s) == c.unreachable.end()) << s;
    }

    // What kind 6 takes only through Roll/Zoom neither reaches the camera nor reads anything.
    open("UVCMD6", "0547ab01");
    // Kind 6 gets every Roll/Zoom setter, including automatic exposure, automatic white balance
    // and flip, plus a raw uvcdex_put.
    LXKAMLOLINUX& d = *driver;
    d.setAutoExposure(true);
    d.setTarget(3);
    d.setAutoWhiteBalance(1);
    d.setWBMode(2);
    d.setROI(QRectF(1, 2, 3, 4));
    d.setSaturation(1);
    d.setBrightness(1);
    d.setContrast(1);
    d.setGamma(1);
    d.setPowerFrequency(POWER_AC60);
    d.setColorMode(1);
    d.setFlipMode(FLIP_VERTICAL, 1);
    d.setSharpness(1);
    d.setDenoise(1);
    d.uvcdex_put(40, 5);
    // None of those calls may send a control write.
    EXPECT_TRUE(sets().empty());
    // Each range getter for these settings must leave all three fields untouched.
    for (RangeOp op : {&LxKAMLO::getDefaultTarget, &LxKAMLO::getDefaultSaturation, &LxKAMLO::getDefaultBrightness,
                       &LxKAMLO::getDefaultContrast, &LxKAMLO::getDefaultGamma, &LxKAMLO::getDefaultSharpness,
                       &LxKAMLO::getDefaultDenoise})
        EXPECT_EQ(range(d, op), Range());
    // A sentinel that uvcdex_get must leave as it is.
    long v = -7;
    d.uvcdex_get(40, &v);
    EXPECT_EQ(v, -7);
    // With nothing read, the light frequency reports POWER_AC50.
    EXPECT_EQ(d.getPowerFrequency(), POWER_AC50);

    // Kind 5's denoise is Roll/Zoom too; its light frequency is not.
    open("UVCMD5", "0547abcd");
    // Kind 5's denoise neither sends anything nor fills a range.
    driver->setDenoise(3);
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultDenoise), Range());
    EXPECT_TRUE(sets().empty());
}

TEST_F(UvcDriver, TunnelReadsAnswerTheirCommand)
{
    // Kind 4, where every value goes through a Gamma/Hue command pair.
    open("UVCMD4", "50010547");
    driver->setExposureTime(100);
    driver->setGain(20);
    driver->setPowerFrequency(POWER_AC60);
    driver->setWBRed(40);
    // Each read returns the value just written through the same command.
    EXPECT_EQ(driver->getExposureTime(), 100);
    EXPECT_EQ(driver->getGain(), 20);
    EXPECT_EQ(driver->getPowerFrequency(), POWER_AC60);
    EXPECT_EQ(driver->getWBRed(), 40);
    // Blue was never set, so it reads the firmware's starting value. The default range below
    // reports the same 20.
    EXPECT_EQ(driver->getWBBlue(), 20);  // as the firmware starts
    EXPECT_EQ(driver->getWBGreen(), 0);
    // A read names its command first.
    hub.clearRequests();
    // The read sends only the Gamma write naming command 14, the one the gain set also uses. The
    // value comes back by a read, which sets does not list.
    driver->getGain();
    EXPECT_EQ(sets(), (Sets {{kGamma, 14}}));

    // The fixed ranges of kind 4.
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultExposureTime), (Range {1, 999, 16}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultGain), (Range {0, 63, 0}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultTarget), (Range {0, 19, 9}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultWBRed), (Range {0, 63, 18}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultWBGreen), Range());
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultWBBlue), (Range {0, 63, 20}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultSaturation), (Range {0, 15, 8}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultContrast), (Range {0, 15, 8}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultGamma), (Range {0, 63, 32}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultSharpness), (Range {0, 7, 3}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultDenoise), (Range {0, 7, 5}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultHue), Range());
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultBrightness), Range());
}

TEST_F(UvcDriver, TheVendorFirmwaresActOnThePicture)
{
    // Calls on a driver, then a predicate on the picture settings the simulated firmware ends up
    // with.
    struct Case {
        const char* model;
        const char* id;
        std::function<void(LXKAMLOLINUX&)> set;
        std::function<bool(const simscene::PictureSettings&)> shows;
    };
    using P = simscene::PictureSettings;
    // With automatic white balance on, the red value leaves every gain at 1. With it off, the same
    // red value 9 halves the red gain.
    const Case cases[] = {
        {"UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setAutoExposure(false); d.setExposureTime(32); d.setGain(16); },
         [](const P& p) { return p.exposure == 4.0; }},
        {"UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setFlipMode(FLIP_VERTICAL, 1); d.setColorMode(1); },
         [](const P& p) { return p.vflip && !p.hflip && p.mono; }},
        {"UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setAutoWhiteBalance(0); d.setWBRed(9); d.setGamma(64); },
         [](const P& p) { return p.wbGains[0] == 0.5 && p.gamma == 200; }},
        {"UVCMD4", "50010547", [](LXKAMLOLINUX& d) { d.setAutoWhiteBalance(1); d.setWBRed(9); },
         [](const P& p) { return p.wbGains == std::array<double, 3> {1.0, 1.0, 1.0}; }},
        {"UVCMD5", "0547abcd", [](LXKAMLOLINUX& d) { d.setExposureTime(8); d.setWBRed(0x40); },
         [](const P& p) { return p.exposure == 0.5 && p.wbGains[0] == 0.5 && p.wbGains[2] == 1.0; }},
        {"UVCMD6", "0547ab01", [](LXKAMLOLINUX& d) { d.setGain(16); d.setWBGreen(64); },
         [](const P& p) { return p.exposure == 2.0 && p.wbGains[1] == 0.5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        open(c.model, c.id);
        c.set(*driver);
        // The picture is read right after the calls, so each setting has to reach the simulated
        // firmware before its setter returns.
        EXPECT_TRUE(c.shows(hub.camera(1)->pictureSettings()));
    }
}

TEST_F(UvcDriver, TheSensorBoardsPictureFollowsTheirFlipsAndExposureTarget)
{
    struct Case {
        const char* model;
        const char* id;
    };
    // Four sensor boards, each checked on its own camera.
    const Case boards[] = {{"UV510A", "0a47510a"}, {"UV510B", "aa47510b"}, {"UV210A", "aa47210a"}, {"UV210C", "aa47210c"}};
    for (const Case& c : boards) {
        SCOPED_TRACE(c.model);
        open(c.model, c.id);
        auto picture = [&] { return hub.camera(1)->pictureSettings(); };
        // A board starts with neither flip set.
        EXPECT_FALSE(picture().hflip || picture().vflip);
        driver->setFlipMode(FLIP_VERTICAL, 1);
        EXPECT_TRUE(picture().vflip && !picture().hflip);
        // The two flips are independent: horizontal on and vertical off leave only horizontal.
        driver->setFlipMode(FLIP_HORIZONTAL, 1);
        driver->setFlipMode(FLIP_VERTICAL, 0);
        EXPECT_TRUE(picture().hflip && !picture().vflip);
        // The firmware's automatic exposure settles on its target.
        EXPECT_DOUBLE_EQ(picture().exposure, 1.0);
        driver->setTarget(160);
        EXPECT_DOUBLE_EQ(picture().exposure, 160 / 48.0);
    }
}

TEST_F(UvcDriver, DamagedFramesAreReportedWithTheirReason)
{
    // A generic camera streaming, with one frame made defective on purpose.
    open("UVWEB", "0c456366");
    collectFrames();
    ASSERT_TRUE(driver->startKAMLOCamera());
    EXPECT_EQ(driver->damagedFrames(), 0);
    EXPECT_TRUE(driver->damageReason().isEmpty());
    // The next frame comes without its end marker.
    hub.camera(1)->injectFault(simuvc::Fault::NoEndMarker);
    step();
    // The frame is handled on the capture thread, so the counter is polled for up to 20 seconds
    // (2000 steps of 10 ms).
    for (int i = 0; i < 2000 && driver->damagedFrames() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly one frame is counted damaged, and the reason names truncation.
    EXPECT_EQ(driver->damagedFrames(), 1);
    EXPECT_TRUE(driver->damageReason().contains(QStringLiteral("truncated"))) << driver->damageReason().toStdString();
    driver->stopKAMLOCamera();
}

TEST_F(UvcDriver, AValueWhoseCommandDidNotArriveIsNotSent)
{
    // A kind-4 id on a camera without Gamma: the command cannot go, so its value stays home.
    open("UVCMD6", "50010547");
    driver->setGain(5);
    long v = -7;
    // Command 14 is gain's in the kind-4 table. Since the command could not be sent, its value is
    // not kept either, and v stays -7.
    driver->uvcfbs_get(14, &v);
    EXPECT_EQ(v, -7);
    // Not even the Hue half of the pair is sent.
    EXPECT_TRUE(requests("S_CTRL").empty());
}

TEST_F(UvcDriver, Kind5PacksRedAndBlueIntoFocus)
{
    // Kind 5 keeps red in Focus's low byte and blue in its high byte.
    open("UVCMD5", "0547abcd");
    driver->uvcdex_put(14, 0x4010);  // Focus has its own control
    // 0x4010 with its low byte replaced gives 0x4030. Red then reads 0x30, and blue reads the high
    // byte 0x40.
    driver->setWBRed(0x30);
    EXPECT_EQ(driver->getWBRed(), 0x30);
    EXPECT_EQ(driver->getWBBlue(), 0x40);
    // 0x4030 with its high byte set to 0x7F gives 0x7F30.
    driver->setWBBlue(0x7F);
    // Only the colour's own byte changes, whatever value comes.
    driver->setWBRed(0x130);
    EXPECT_EQ(sets(), (Sets {{V4L2_CID_FOCUS_ABSOLUTE, 0x4010}, {V4L2_CID_FOCUS_ABSOLUTE, 0x4030},
                             {V4L2_CID_FOCUS_ABSOLUTE, 0x7F30}, {V4L2_CID_FOCUS_ABSOLUTE, 0x7F30}}));
    // Focus 0 to 0xFFFF, default 0x8080.
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultWBRed), (Range {0, 0xFF, 0x80}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultWBBlue), (Range {0, 0xFF, 0x80}));
    // Green has no place in Focus: the range stays untouched and the value reads 0.
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultWBGreen), Range());
    EXPECT_EQ(driver->getWBGreen(), 0);
}

TEST_F(UvcDriver, GenericLightFrequencyReadsBack)
{
    // The generic kind uses the standard power-line control, and each value written reads back as
    // written.
    open("UVWEB", "0c456366");
    for (ePower p : {POWER_AC60, POWER_AC50, POWER_DC}) {
        driver->setPowerFrequency(p);
        EXPECT_EQ(driver->getPowerFrequency(), p);
    }
}

TEST_F(UvcDriver, TheExposureRangeIsReadOnce)
{
    open("UVWEB", "0c456366");
    // Device times 3, 2047 and 156 units of 100 us.
    const Range expected {300, 204700, 15600};
    // The device's values times 100 give microseconds: 3 gives 300, 2047 gives 204700, and 156
    // gives 15600.
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultExposureTime), expected);
    // A second read would now fail and give zeros.
    ASSERT_TRUE(hub.detach(1));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultExposureTime), expected);

    // Kinds 5 and 6: the Brightness range as it is.
    open("UVCMD6", "0547ab01");
    // Kind 6 reports the Brightness range unscaled, not in 100 us units.
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultExposureTime), (Range {1, 999, 16}));
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultGain), (Range {0, 63, 0}));
}

TEST_F(UvcDriver, ExposureOfACameraThatReportsNoneIsZero)
{
    // A generic id on a camera without an exposure-time control reads 0 and sends nothing.
    open("UVCMD4", "0c456366");
    EXPECT_EQ(driver->getExposureTime(), 0);
    // Unlike the untouched getters, this one writes zeros into all three fields.
    EXPECT_EQ(range(*driver, &LxKAMLO::getDefaultExposureTime), (Range {0, 0, 0}));
    driver->setExposureTime(1000);
    // The set is dropped, since there is no control to write.
    EXPECT_TRUE(sets().empty());
}

// The Gamma/Hue commands' reads say nothing of their freshness: uvcvideo
// tells no camera's auto-update controls apart, so every such camera would.
TEST_F(UvcDriver, TheCommandTunnelsReadsLogNothing)
{
    // The kind-4 id on the tunnel camera and on the web camera alike.
    for (const char* model : {"UVCMD4", "UVWEB"}) {
        SCOPED_TRACE(model);
        open(model, "50010547");
        // Collects the warnings logged while it lives. The two gain reads must add none.
        uvctest::UvcWarnings warnings;
        driver->getGain();
        driver->getGain();
        EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
    }
}

TEST_F(UvcDriver, BoardSettingsGoToTheExtensionUnits)
{
    // A board with an extension unit. Its automatic modes are written as one-byte values to unit
    // 3.
    open("UV510A", "0a47510a");
    using Writes = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;
    // The one push cannot pass a mode selector of one byte: it sends nothing.
    EXPECT_FALSE(driver->isAWBOnePushSupport());
    // setAWBOnePush sends nothing, so only the two mode writes follow: selector 6 for exposure,
    // selector 9 for white balance.
    driver->setAWBOnePush();
    driver->setAutoExposure(false);
    driver->setAutoWhiteBalance(1);
    EXPECT_EQ(xuWrites(), (Writes {{0x0306, {0}}, {0x0309, {1}}}));
    // Reads and writes to the extension unit alike must have succeeded.
    for (const simuvc::Request& r : requests("XU"))
        EXPECT_EQ(r.result, 0) << std::hex << r.code;
    hub.clearRequests();
    // Gain, flip and exposure time go to the extension unit and never to a standard control.
    driver->setGain(200);
    driver->setFlipMode(FLIP_VERTICAL, 1);
    driver->setExposureTime(10000);
    EXPECT_FALSE(requests("XU").empty());
    EXPECT_TRUE(sets().empty());
    // Hue, saturation and the rest stay standard controls.
    driver->setHue(5);
    EXPECT_EQ(sets(), (Sets {{kHue, 5}}));
}

TEST_F(UvcDriver, StartCentresTheBoardsExposureRegion)
{
    // A board camera streaming at 1920 x 1080.
    open("UV510A", "0a47510a");
    ASSERT_TRUE(driver->startKAMLOCamera());
    // 1920 x 1080 of at most 1920 x 1080: x 768, y 432, 384 x 216.
    using Writes = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;
    // The region is a fifth of each side, centred: width 1920 / 5 = 384 and x (1920 - 384) / 2 =
    // 768, height 216 and y 432. It is sent as four little-endian 16-bit values: x, y, width,
    // height.
    EXPECT_EQ(xuWrites(), (Writes {{0x0308, {0x00, 0x03, 0xB0, 0x01, 0x80, 0x01, 0xD8, 0x00}}}));
    // The region read back has its far corner at x + width, y + height.
    EXPECT_EQ(driver->getExpROI(), QRect(QPoint(768, 432), QPoint(1152, 648)));
    driver->setPreviewResolution(2);
    EXPECT_EQ(driver->getResolution(), QSize(640, 480));
    // A resolution change recentres the region. At 640 x 480 it is 128 x 96 at (256, 192), with
    // its far corner at (384, 288).
    EXPECT_EQ(driver->getExpROI(), QRect(QPoint(256, 192), QPoint(384, 288)));
    driver->setExpROI(QRect(QPoint(100, 60), QPoint(300, 240)));
    // A region set by hand reads back unchanged.
    EXPECT_EQ(driver->getExpROI(), QRect(QPoint(100, 60), QPoint(300, 240)));
    driver->stopKAMLOCamera();

    // Without a model there is no region.
    open("UVWEB", "0c456366");
    // The generic kind has no region and reads as a default QRect.
    EXPECT_EQ(driver->getExpROI(), QRect(QPoint(0, 0), QPoint(-1, -1)));
}

// Frames are decoded into the frame target's buffers.
struct CollectorTarget : LxKamloFrameTarget {
    explicit CollectorTarget(FrameCollector* f) : frames(f) {}
    unsigned char* frameBuffer(int width, int height) override { return FrameCollector::buffer(frames, width, height); }
    // Not owned. The FrameCollector has to outlive the target.
    FrameCollector* frames;
};

TEST_F(UvcDriver, FramesArriveAcrossStartResolutionAndStop)
{
    open("UVCMD6", "0547ab01");
    collectFrames();
    CollectorTarget target(&frames);
    driver->setFrameTarget(&target);
    // Kind 6 offers two resolutions, the first of them the one used at start.
    EXPECT_EQ(driver->getSupportResolution(), (QList<QSize> {{1280, 720}, {640, 480}}));
    ASSERT_TRUE(driver->startKAMLOCamera());
    step();
    // Waits on the capture thread for the first frame.
    ASSERT_TRUE(frames.waitFor(1));
    FrameCollector::Frame f = frames.frame(0);
    EXPECT_EQ(QSize(f.width, f.height), QSize(1280, 720));
    EXPECT_TRUE(f.inBuffer) << "decoded into the target's buffer";

    // The resolution changes while streaming, and the next frame arrives at the new size.
    driver->setPreviewResolution(1);
    EXPECT_EQ(driver->getResolution(), QSize(640, 480));
    step();
    ASSERT_TRUE(frames.waitFor(2));
    f = frames.frame(1);
    ASSERT_EQ(QSize(f.width, f.height), QSize(640, 480));
    EXPECT_TRUE(f.inBuffer);
    // The last row repeats the one above it.
    const size_t row = 640 * 3;
    EXPECT_TRUE(std::equal(f.rgb.end() - row, f.rgb.end(), f.rgb.end() - 2 * row));

    driver->stopKAMLOCamera();
    // Once stopped, the driver cannot start again. It reports no resolution and no resolution
    // list.
    EXPECT_FALSE(driver->startKAMLOCamera());
    EXPECT_EQ(driver->getResolution(), QSize(0, 0));
    EXPECT_TRUE(driver->getSupportResolution().isEmpty());
    hub.clearRequests();
    // After stop, the gain set reaches the hub by no request at all, and the gain reads 0.
    driver->setGain(3);
    EXPECT_EQ(driver->getGain(), 0);
    EXPECT_TRUE(hub.requests().empty());
}

TEST(UvcDriverFrames, TheLastRowRepeatsTheOneAbove)
{
    // A 1 x 2 frame has rows of 4 bytes; a 1 x 1 frame passes unchanged.
    struct Case {
        int height;
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        {2, {1, 2, 3, 0, 4, 5, 6, 0}, {1, 2, 3, 0, 1, 2, 3, 0}},
        {1, {1, 2, 3, 0}, {1, 2, 3, 0}},
    };
    // The node does not exist. Only eventCallback and the imageCome signal are exercised.
    LXKAMLOLINUX driver("0c456366", "/simcam/uvc/video999");  // no camera: only the callback is used
    for (const Case& c : cases) {
        // The frame is a copy, since the callback may change it in place.
        std::vector<uint8_t> frame = c.in, seen;
        // A receiver per case drops its connection at the end of the iteration. Otherwise the
        // earlier lambdas would also run on later frames.
        QObject receiver;
        QObject::connect(&driver, &LxKAMLO::imageCome, &receiver, [&](void* data, int w, int h) {
            const auto* p = static_cast<const uint8_t*>(data);
            // Four bytes per pixel are taken from whatever imageCome hands over.
            seen.assign(p, p + 4 * w * h);
        }, Qt::DirectConnection);
        // A width of 1 makes each row 4 bytes, so a height of 2 copies row one over row two.
        LxKAMLO::eventCallback(&driver, 1, c.height, frame.data());
        EXPECT_EQ(seen, c.out) << c.height;
    }
}

}  // namespace

// The control requests of a UVC camera through the V4L2 back end, against
// the simulated camera as uvcvideo presents it: every row through its V4L2
// control, the translations, the kernel's rounding and caching, the rows
// Linux cannot reach, and the vendor's extension units.
#include "uvcfixture.h"

#include "camera/uvc/uvccameracontrol.h"
#include "platform/v4l2device.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <memory>

namespace {

class UvcControls : public uvctest::UvcTest {
protected:
    void open(const char* model)
    {
        useCameras({model});
        device = std::make_shared<uvcsys::V4l2Device>(hub.calls(), uvctest::captureNode(0));
        ASSERT_TRUE(device->open());
        control = std::make_unique<UVCCameraControl>(device);
        hub.clearRequests();
    }
    // The S_CTRL requests as (control, value asked).
    std::vector<std::pair<uint32_t, int64_t>> sets() const
    {
        std::vector<std::pair<uint32_t, int64_t>> out;
        for (const simuvc::Request& r : requests("S_CTRL"))
            out.emplace_back(r.code, r.value);
        return out;
    }

    std::shared_ptr<uvcsys::V4l2Device> device;
    std::unique_ptr<UVCCameraControl> control;
};

using Sets = std::vector<std::pair<uint32_t, int64_t>>;

TEST_F(UvcControls, AutoExposureModesGoThroughTheMenu)
{
    open("UV510A");
    EXPECT_TRUE(control->setAutoExposure(true));
    EXPECT_TRUE(control->getAutoExposure());
    EXPECT_EQ(control->getValue(UVCCameraControl::AutoExposureMode), 8);
    EXPECT_TRUE(control->setAutoExposure(false));
    EXPECT_FALSE(control->getAutoExposure());
    EXPECT_EQ(control->getValue(UVCCameraControl::AutoExposureMode), 1);
    EXPECT_EQ(sets(), (Sets {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY},
                             {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}}));

    // Modes the camera does not list, and values that are no mode, never reach it.
    hub.clearRequests();
    for (int64_t mode : {2, 4, 3, 0, 16})
        EXPECT_FALSE(control->setValue(mode, UVCCameraControl::AutoExposureMode)) << mode;
    EXPECT_TRUE(sets().empty());
}

TEST_F(UvcControls, ExposureIsAPowerOfTwo)
{
    open("UV510A");
    EXPECT_TRUE(control->setExposure(10));
    EXPECT_EQ(sets(), (Sets {{V4L2_CID_EXPOSURE_ABSOLUTE, 1024}}));
    ASSERT_TRUE(control->setValue(1000, UVCCameraControl::ExposureTime));
    int64_t e = -1;
    control->getExposure(&e);
    EXPECT_EQ(e, 9);

    int64_t def = 0, min = 0, max = 0;
    control->rangeExposure(&def, &min, &max);  // 156, 3, 2047
    EXPECT_EQ(def, 7);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 10);
}

TEST_F(UvcControls, LightFrequencyIsThePowerLineMenu)
{
    open("UV510A");
    struct Case {
        int64_t value;
        int32_t v4l2;
    };
    const Case cases[] = {{1, V4L2_CID_POWER_LINE_FREQUENCY_50HZ},
                          {2, V4L2_CID_POWER_LINE_FREQUENCY_60HZ},
                          {0, V4L2_CID_POWER_LINE_FREQUENCY_DISABLED}};
    for (const Case& c : cases) {
        hub.clearRequests();
        EXPECT_TRUE(control->setHz(c.value));
        EXPECT_EQ(sets(), (Sets {{V4L2_CID_POWER_LINE_FREQUENCY, c.v4l2}}));
        int64_t back = -1;
        control->getHz(&back);
        EXPECT_EQ(back, c.value);
    }
    hub.clearRequests();
    EXPECT_FALSE(control->setHz(3));
    EXPECT_TRUE(sets().empty());
}

TEST_F(UvcControls, StandardRowsReachTheirControls)
{
    open("UV510A");
    struct Case {
        UVCCameraControl::Row row;
        uint32_t id;
        int64_t value;  // within the simulated camera's range and step
        UVCRange range;
    };
    const Case cases[] = {
        {UVCCameraControl::Brightness, V4L2_CID_BRIGHTNESS, -20, {-64, 64, 0}},
        {UVCCameraControl::Contrast, V4L2_CID_CONTRAST, 50, {0, 95, 32}},
        {UVCCameraControl::Gamma, V4L2_CID_GAMMA, 150, {72, 500, 100}},
        {UVCCameraControl::Hue, V4L2_CID_HUE, -90, {-180, 180, 0}},
        {UVCCameraControl::Gain, V4L2_CID_GAIN, 40, {0, 100, 0}},
        {UVCCameraControl::Saturation, V4L2_CID_SATURATION, 100, {0, 128, 64}},
        {UVCCameraControl::Sharpness, V4L2_CID_SHARPNESS, 5, {0, 7, 3}},
        {UVCCameraControl::WhiteBalanceTemperature, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5200, {2800, 6500, 4600}},
        {UVCCameraControl::AutoWhiteBalance, V4L2_CID_AUTO_WHITE_BALANCE, 0, {0, 1, 1}},
        {UVCCameraControl::Focus, V4L2_CID_FOCUS_ABSOLUTE, 300, {0, 1023, 0}},
        {UVCCameraControl::Zoom, V4L2_CID_ZOOM_ABSOLUTE, 200, {100, 500, 100}},
        {UVCCameraControl::AutoExposurePriority, V4L2_CID_EXPOSURE_AUTO_PRIORITY, 1, {0, 1, 0}},
        {UVCCameraControl::BacklightCompensation, V4L2_CID_BACKLIGHT_COMPENSATION, 2, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        hub.clearRequests();
        EXPECT_TRUE(control->setValue(c.value, c.row)) << c.row;
        EXPECT_EQ(sets(), (Sets {{c.id, c.value}})) << c.row;
        EXPECT_EQ(control->getValue(c.row), c.value) << c.row;
        const UVCRange r = control->getRange(c.row);
        EXPECT_EQ(r.minimum, c.range.minimum) << c.row;
        EXPECT_EQ(r.maximum, c.range.maximum) << c.row;
        EXPECT_EQ(r.def, c.range.def) << c.row;
    }
    // The range operations hand out default, minimum, maximum in that order.
    int64_t def = 0, min = 0, max = 0;
    control->rangeHue(&def, &min, &max);
    EXPECT_EQ(std::vector<int64_t>({def, min, max}), std::vector<int64_t>({0, -180, 180}));
}

TEST_F(UvcControls, TheKernelClampsAndRoundsToTheStep)
{
    open("UV510A");
    EXPECT_TRUE(control->setGain(1000));
    int64_t v = 0;
    control->getGain(&v);
    EXPECT_EQ(v, 100);
    EXPECT_TRUE(control->setWhiteBalance(4605));
    control->getWhiteBalance(&v);
    EXPECT_EQ(v, 4610);
    EXPECT_TRUE(control->setBrightness(int64_t(1) << 40));  // beyond 32 bits: the maximum, not a wrapped value
    control->getBrightness(&v);
    EXPECT_EQ(v, 64);
}

TEST_F(UvcControls, CachedControlsReadStaleAfterTheCameraChangesThem)
{
    open("UV510A");
    ASSERT_TRUE(control->setAutoExposure(false));
    ASSERT_TRUE(control->setGain(10));
    ASSERT_TRUE(control->setValue(100, UVCCameraControl::ExposureTime));
    // In aperture priority the camera sets exposure and gain itself.
    ASSERT_TRUE(control->setAutoExposure(true));
    EXPECT_EQ(control->getValue(UVCCameraControl::ExposureTime), 250);  // auto-update: read fresh
    EXPECT_EQ(control->getValue(UVCCameraControl::Gain), 10);           // cached: the kernel's old value
}

TEST_F(UvcControls, WhiteBalanceComponentIsBlueLowRedHigh)
{
    open("UV510A");
    EXPECT_TRUE(control->setWBComponent(0x0010FFF0));
    EXPECT_EQ(sets(), (Sets {{V4L2_CID_BLUE_BALANCE, -16}, {V4L2_CID_RED_BALANCE, 16}}));
    int64_t v = 0;
    control->getWBComponent(&v);
    EXPECT_EQ(v, 0x0010FFF0);
}

TEST_F(UvcControls, RollAndDigitalMultiplierCannotBeReached)
{
    open("UV510A");
    int64_t v = -1, d = -1, n = -1, x = -1;
    EXPECT_FALSE(control->setRoll(5));
    control->getRoll(&v);
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(control->setDigitalMultiplier(5));
    v = -1;
    control->getDigitalMultiplier(&v);
    EXPECT_EQ(v, 0);
    const UVCRange r = control->getRange(UVCCameraControl::DigitalMultiplier);
    EXPECT_EQ(std::vector<int>({r.minimum, r.maximum, r.def}), std::vector<int>({0, 0, 0}));
    EXPECT_TRUE(hub.requests().empty());

    // The same answers as a camera without a device at all.
    UVCCameraControl none(nullptr);
    EXPECT_FALSE(none.setGain(1));
    none.rangeGain(&d, &n, &x);
    EXPECT_EQ(std::vector<int64_t>({d, n, x}), std::vector<int64_t>({0, 0, 0}));
    uint8_t byte = 1;
    EXPECT_FALSE(none.setXuData(&byte, 1, 6, 3));
    EXPECT_FALSE(none.getAutoExposure());
}

TEST_F(UvcControls, ExtensionUnitsThreeAndFourAnswerWithTheirLengths)
{
    open("UV510A");
    // Unit 3: the automatic-exposure target, two bytes, little-endian.
    uint8_t target[2] = {0x50, 0x00};
    EXPECT_TRUE(control->setXuData(target, 2, 7, 3));
    uint8_t back[2] = {0, 0};
    EXPECT_TRUE(control->getXuData(back, 2, 7, 3));
    EXPECT_EQ(back[0], 0x50);

    // Unit 4: a sensor register through its address and value selectors.
    uint8_t address[2] = {0x5E, 0x30}, value[2] = {0x18, 0x20};
    EXPECT_TRUE(control->setXuData(address, 2, 4, 4));
    EXPECT_TRUE(control->setXuData(value, 2, 5, 4));
    uint8_t line[2] = {0x0C, 0x30}, read[2] = {0, 0};
    EXPECT_TRUE(control->setXuData(line, 2, 4, 4));
    EXPECT_TRUE(control->getXuData(read, 2, 5, 4));
    EXPECT_EQ(read[1] << 8 | read[0], 0x0672);  // the line length the board powers up with
    EXPECT_TRUE(control->setXuData(address, 2, 4, 4));
    EXPECT_TRUE(control->getXuData(read, 2, 5, 4));
    EXPECT_EQ(read[1] << 8 | read[0], 0x2018);

    // The white-balance mode takes one byte; its six-byte one-push form is refused.
    uint8_t onePush[6] = {128, 0, 64, 0, 128, 0}, mode = 0;
    EXPECT_FALSE(control->setXuData(onePush, 6, 9, 3));
    EXPECT_EQ(device->lastError(), ENOBUFS);
    EXPECT_TRUE(control->setXuData(&mode, 1, 9, 3));

    // No such selector, and the camera terminal is no extension unit.
    EXPECT_FALSE(control->getXuData(back, 2, 11, 3));
    EXPECT_EQ(device->lastError(), ENOENT);
    EXPECT_FALSE(control->getXuData(back, 1, 2, 1));
    EXPECT_EQ(device->lastError(), ENOENT);

    const std::vector<simuvc::Request> xu = requests("XU");
    ASSERT_FALSE(xu.empty());
    EXPECT_EQ(xu.front().code, (3u << 16) | (7u << 8) | 0x01u);
    EXPECT_EQ(xu.front().data, std::vector<uint8_t>({0x50, 0x00}));
}

TEST_F(UvcControls, APlainWebcamHasNoExtensionUnits)
{
    open("UVWEB");
    uint8_t b = 0;
    EXPECT_FALSE(control->getXuData(&b, 1, 6, 3));
    EXPECT_EQ(device->lastError(), ENOENT);
}

}  // namespace

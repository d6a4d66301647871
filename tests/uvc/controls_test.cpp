// The control requests of a UVC camera through the V4L2 back end, against
// the simulated camera as uvcvideo presents it: every row through its V4L2
// control, the translations, the camera's own menus, the kernel's rounding,
// caching and refusals, the rows Linux cannot reach, and the vendor's
// extension units with their exact lengths.
#include "uvcfixture.h"

#include "camera/uvc/uvccameracontrol.h"
#include "platform/v4l2device.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <map>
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

TEST_F(UvcControls, AutomaticExposureIsTheBestModeTheMenuOffers)
{
    using C = UVCCameraControl;
    struct Row {
        const char* model;
        int modes;
        int32_t automatic;  // the V4L2 mode "on" sends; -1: none, nothing is sent
    };
    const Row rows[] = {
        {"UV510A", C::Manual | C::AperturePriority, V4L2_EXPOSURE_APERTURE_PRIORITY},
        {"UVWEB2", C::Manual | C::Auto, V4L2_EXPOSURE_AUTO},
        {"UVMANUAL", C::Manual, -1},
        {"UVAUTO4", C::Manual | C::Auto | C::ShutterPriority | C::AperturePriority, V4L2_EXPOSURE_APERTURE_PRIORITY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        open(r.model);
        EXPECT_EQ(control->exposureModes(), r.modes);
        EXPECT_EQ(control->hasAutoExposure(), r.automatic >= 0);
        EXPECT_EQ(control->setAutoExposure(true), r.automatic >= 0);
        EXPECT_EQ(control->getAutoExposure(), r.automatic >= 0);
        EXPECT_TRUE(control->setAutoExposure(false));
        EXPECT_FALSE(control->getAutoExposure());
        EXPECT_EQ(control->getValue(C::AutoExposureMode), C::Manual);
        Sets sent = {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}};
        if (r.automatic >= 0)
            sent.insert(sent.begin(), std::make_pair(uint32_t(V4L2_CID_EXPOSURE_AUTO), int64_t(r.automatic)));
        EXPECT_EQ(sets(), sent);
        for (const simuvc::Request& q : requests("S_CTRL"))
            EXPECT_EQ(q.result, 0);
    }
    // Modes the camera does not list, and values that are no mode, never reach it.
    open("UV510A");
    for (int64_t mode : {2, 4, 3, 0, 16})
        EXPECT_FALSE(control->setValue(mode, C::AutoExposureMode)) << mode;
    EXPECT_TRUE(sets().empty());
}

// A slave control is not written while its automatic master is on; once the
// master is manual it is, and the kernel takes it.
TEST_F(UvcControls, SlavesWaitForTheirMasterToBeManual)
{
    open("UVWEB2");  // starts in automatic exposure and automatic white balance
    EXPECT_FALSE(control->setExposure(10000));
    EXPECT_FALSE(control->setWhiteBalance(5000));
    EXPECT_FALSE(control->setWBComponent(0x00100010));
    EXPECT_TRUE(sets().empty());

    ASSERT_TRUE(control->setAutoExposure(false));
    ASSERT_TRUE(control->setAutoWhiteBalance(false));
    EXPECT_TRUE(control->setExposure(10000));
    EXPECT_TRUE(control->setWhiteBalance(5000));
    EXPECT_TRUE(control->setWBComponent(0x00100010));
    EXPECT_EQ(sets(), (Sets {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_AUTO_WHITE_BALANCE, 0},
                             {V4L2_CID_EXPOSURE_ABSOLUTE, 100}, {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000},
                             {V4L2_CID_BLUE_BALANCE, 16}, {V4L2_CID_RED_BALANCE, 16}}));
    for (const simuvc::Request& r : requests("S_CTRL"))
        EXPECT_EQ(r.result, 0) << r.code;
}

// The exposure time is counted in microseconds here and in 100 us units by
// the kernel: sent rounded up to a whole unit, read and ranged back in microseconds.
TEST_F(UvcControls, ExposureTimeCountsHundredMicroseconds)
{
    open("UV510A");
    ASSERT_TRUE(control->setAutoExposure(false));
    hub.clearRequests();
    struct Row {
        int64_t microseconds, sent, held;  // the kernel holds the units to 3 .. 2047
    };
    for (const Row& r : {Row {125061, 1251, 1251}, Row {149, 2, 3}, Row {1000, 10, 10}, Row {1001, 11, 11},
                         Row {-5, 0, 3}, Row {300000, 3000, 2047}}) {
        hub.clearRequests();
        EXPECT_TRUE(control->setExposure(r.microseconds));
        EXPECT_EQ(sets(), (Sets {{V4L2_CID_EXPOSURE_ABSOLUTE, r.sent}})) << r.microseconds;
        int64_t back = -1;
        control->getExposure(&back);
        EXPECT_EQ(back, r.held * 100) << r.microseconds;
    }
    int64_t def = 0, min = 0, max = 0;
    control->rangeExposure(&def, &min, &max);
    EXPECT_EQ(std::vector<int64_t>({def, min, max}), std::vector<int64_t>({15600, 300, 204700}));
}

// The power-line menu is the camera's own: what it lacks is not sent.
TEST_F(UvcControls, LightFrequencyIsTheCamerasPowerLineMenu)
{
    struct Row {
        const char* model;
        std::vector<int64_t> offered;  // 0 off, 1 50 Hz, 2 60 Hz, 3 auto
    };
    const Row rows[] = {{"UV510A", {0, 1, 2}}, {"UVWEB2", {0, 1, 2, 3}}, {"UVMANUAL", {1, 2}}};
    const int32_t v4l2[] = {V4L2_CID_POWER_LINE_FREQUENCY_DISABLED, V4L2_CID_POWER_LINE_FREQUENCY_50HZ,
                            V4L2_CID_POWER_LINE_FREQUENCY_60HZ, V4L2_CID_POWER_LINE_FREQUENCY_AUTO};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        open(r.model);
        for (int64_t value : {0, 1, 2, 3, 4}) {
            hub.clearRequests();
            const bool offered = std::find(r.offered.begin(), r.offered.end(), value) != r.offered.end();
            EXPECT_EQ(control->setHz(value), offered) << value;
            const Sets sent = offered ? Sets {{V4L2_CID_POWER_LINE_FREQUENCY, v4l2[value]}} : Sets {};
            EXPECT_EQ(sets(), sent) << value;
            if (!offered)
                continue;
            EXPECT_EQ(requests("S_CTRL").at(0).result, 0);
            int64_t back = -1;
            control->getHz(&back);
            EXPECT_EQ(back, value);
        }
    }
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
        {UVCCameraControl::AutoWhiteBalance, V4L2_CID_AUTO_WHITE_BALANCE, 0, {0, 1, 1}},  // frees the temperature
        {UVCCameraControl::WhiteBalanceTemperature, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5200, {2800, 6500, 4600}},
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
    ASSERT_TRUE(control->setAutoWhiteBalance(false));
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

// A control the camera does not mark auto-update reads the kernel's copy of
// the last value written, even after the camera changed it itself.
TEST_F(UvcControls, CachedControlsReadStaleAfterTheCameraChangesThem)
{
    using C = UVCCameraControl;
    struct Row {
        const char* model;
        bool fresh;  // exposure time and gain auto-update
    };
    for (const Row& r : {Row {"UV510A", false}, Row {"UVAUTO4", true}}) {
        SCOPED_TRACE(r.model);
        open(r.model);
        ASSERT_TRUE(control->setAutoExposure(false));
        ASSERT_TRUE(control->setGain(10));
        ASSERT_TRUE(control->setExposure(10000));
        // In an automatic mode the camera sets exposure and gain itself: 250 units and 16.
        ASSERT_TRUE(control->setAutoExposure(true));
        int64_t time = 0;
        control->getExposure(&time);
        EXPECT_EQ(time, r.fresh ? 25000 : 10000);
        EXPECT_EQ(control->getValue(C::Gain), r.fresh ? 16 : 10);
    }
}

// The flags of VIDIOC_QUERYCTRL: a read-only control is not written, a
// write-only one not read.
namespace flagged {
uint32_t g_id = 0;
uint32_t g_flags = 0;
int g_reads = 0;

int ioctl(int fd, unsigned long request, void* arg)
{
    const int r = simuvc::UvcHub::instance().calls().ioctl(fd, request, arg);
    if (r == 0 && request == VIDIOC_QUERYCTRL && static_cast<v4l2_queryctrl*>(arg)->id == g_id)
        static_cast<v4l2_queryctrl*>(arg)->flags |= g_flags;
    if (request == VIDIOC_G_CTRL && static_cast<v4l2_control*>(arg)->id == g_id)
        ++g_reads;
    return r;
}
}  // namespace flagged

TEST_F(UvcControls, ReadOnlyAndWriteOnlyFlagsAreHonoured)
{
    uvcsys::SysCalls calls = hub.calls();
    calls.ioctl = flagged::ioctl;
    struct Row {
        uint32_t flags;
        bool writes, reads;
        int64_t read;  // 3 is the camera's default
    };
    for (const Row& r : {Row {V4L2_CTRL_FLAG_READ_ONLY, false, true, 3}, Row {V4L2_CTRL_FLAG_WRITE_ONLY, true, false, 0},
                         Row {0, true, true, 5}}) {
        SCOPED_TRACE(r.flags);
        useCameras({"UV510A"});
        flagged::g_id = V4L2_CID_SHARPNESS;
        flagged::g_flags = r.flags;
        flagged::g_reads = 0;
        auto own = std::make_shared<uvcsys::V4l2Device>(calls, uvctest::captureNode(0));
        ASSERT_TRUE(own->open());
        UVCCameraControl c(own);
        hub.clearRequests();
        EXPECT_EQ(c.setSharpness(5), r.writes);
        EXPECT_EQ(sets().size(), r.writes ? 1u : 0u);
        EXPECT_EQ(c.getValue(UVCCameraControl::Sharpness), r.read);
        EXPECT_EQ(flagged::g_reads, r.reads ? 1 : 0);
    }
    flagged::g_id = 0;
}

TEST_F(UvcControls, WhiteBalanceComponentIsBlueLowRedHigh)
{
    open("UV510A");
    ASSERT_TRUE(control->setAutoWhiteBalance(false));
    hub.clearRequests();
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

    // The white-balance mode takes one byte; its six-byte one-push form is not sent.
    uint8_t onePush[6] = {128, 0, 64, 0, 128, 0}, mode = 0;
    EXPECT_EQ(control->xuLength(9, 3), 1);
    EXPECT_FALSE(control->setXuData(onePush, 6, 9, 3));
    EXPECT_TRUE(control->setXuData(&mode, 1, 9, 3));

    // Every request passed, and each selector's length was asked once.
    std::map<uint32_t, int> lengthQueries;
    for (const simuvc::Request& r : requests("XU")) {
        EXPECT_EQ(r.result, 0) << std::hex << r.code;
        EXPECT_NE(r.value, 6) << "no request of the wrong length";
        if ((r.code & 0xFF) == 0x85)
            ++lengthQueries[r.code >> 8];
    }
    EXPECT_EQ(lengthQueries, (std::map<uint32_t, int> {{0x0307, 1}, {0x0309, 1}, {0x0404, 1}, {0x0405, 1}}));
    const std::vector<simuvc::Request> xu = requests("XU");
    const auto firstSet = std::find_if(xu.begin(), xu.end(), [](const simuvc::Request& r) { return (r.code & 0xFF) == 0x01; });
    ASSERT_NE(firstSet, xu.end());
    EXPECT_EQ(firstSet->code, (3u << 16) | (7u << 8) | 0x01u);
    EXPECT_EQ(firstSet->data, std::vector<uint8_t>({0x50, 0x00}));

    // No such selector, and the camera terminal is no extension unit: asked once, never sent.
    hub.clearRequests();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(control->getXuData(back, 2, 11, 3));
        EXPECT_FALSE(control->getXuData(back, 1, 2, 1));
    }
    EXPECT_EQ(control->xuLength(11, 3), -1);
    ASSERT_EQ(requests("XU").size(), 2u);
    for (const simuvc::Request& r : requests("XU")) {
        EXPECT_EQ(r.code & 0xFF, 0x85u);
        EXPECT_EQ(r.result, ENOENT);
    }
}

TEST_F(UvcControls, APlainWebcamHasNoExtensionUnits)
{
    open("UVWEB");
    uint8_t b = 0;
    EXPECT_FALSE(control->getXuData(&b, 1, 6, 3));
    EXPECT_EQ(device->lastError(), ENOENT);
}

}  // namespace

// The simulated UVC camera at the system-call seam: the answers of uvcvideo
// that the back end relies on but never sees in a normal run (a busy camera,
// a camera that was unplugged, refused and cached controls, control events,
// streams the bus cannot carry, extension-unit lengths), the metadata node,
// and Motion-JPEG frames without Huffman tables.
#include "uvcfixture.h"

#include "simcam/common/config.h"
#include "simcam/uvc/uvcframes.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

namespace {

class SimUvc : public uvctest::UvcTest {
protected:
    const uvcsys::SysCalls& sys = hub.calls();

    int openNode(int node)
    {
        std::vector<uvcsys::VideoNode> nodes = hub.nodes();
        return sys.open(nodes.at(static_cast<size_t>(node)).node.c_str(), O_RDWR | O_NONBLOCK);
    }
    // errno of a failed call, 0 when it succeeded.
    int call(int fd, unsigned long request, void* arg) { return sys.ioctl(fd, request, arg) == 0 ? 0 : errno; }
    // What a read of the control gives; -1 when the read fails.
    int32_t readControl(int fd, uint32_t id)
    {
        v4l2_control c {id, 0};
        return call(fd, VIDIOC_G_CTRL, &c) == 0 ? c.value : -1;
    }

    int requestBuffers(int fd, uint32_t count)
    {
        v4l2_requestbuffers r {};
        r.count = count;
        r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        r.memory = V4L2_MEMORY_MMAP;
        return call(fd, VIDIOC_REQBUFS, &r);
    }
    int setFormat(int fd)
    {
        v4l2_format f {};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
        f.fmt.pix.width = 640;
        f.fmt.pix.height = 480;
        return call(fd, VIDIOC_S_FMT, &f);
    }
    // Maps and queues two buffers and starts the stream; the mappings.
    std::vector<std::pair<void*, size_t>> stream(int fd)
    {
        std::vector<std::pair<void*, size_t>> maps;
        EXPECT_EQ(requestBuffers(fd, 2), 0);
        for (uint32_t i = 0; i < 2; ++i) {
            v4l2_buffer b {};
            b.index = i;
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            EXPECT_EQ(call(fd, VIDIOC_QUERYBUF, &b), 0);
            void* p = sys.mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
            EXPECT_NE(p, MAP_FAILED);
            maps.emplace_back(p, b.length);
            EXPECT_EQ(call(fd, VIDIOC_QBUF, &b), 0);
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        EXPECT_EQ(call(fd, VIDIOC_STREAMON, &type), 0);
        return maps;
    }
};

TEST_F(SimUvc, MetadataNodeCapturesNoVideo)
{
    useCameras({"UV510A"});
    const int capture = openNode(0), meta = openNode(1);
    ASSERT_GE(capture, 0);
    ASSERT_GE(meta, 0);
    v4l2_capability a {}, b {};
    ASSERT_EQ(call(capture, VIDIOC_QUERYCAP, &a), 0);
    ASSERT_EQ(call(meta, VIDIOC_QUERYCAP, &b), 0);
    // Both report the whole camera; each node's own capabilities differ.
    EXPECT_EQ(a.capabilities, b.capabilities);
    EXPECT_TRUE(a.capabilities & V4L2_CAP_VIDEO_CAPTURE);
    EXPECT_TRUE(a.device_caps & V4L2_CAP_VIDEO_CAPTURE);
    EXPECT_FALSE(b.device_caps & V4L2_CAP_VIDEO_CAPTURE);
    EXPECT_TRUE(b.device_caps & V4L2_CAP_META_CAPTURE);
    sys.close(capture);
    sys.close(meta);
}

TEST_F(SimUvc, AnotherHandleStreamingMakesTheCameraBusy)
{
    useCameras({"UV510A"});
    const int first = openNode(0), second = openNode(0);
    ASSERT_EQ(setFormat(first), 0);
    const auto maps = stream(first);
    EXPECT_EQ(setFormat(second), EBUSY);
    EXPECT_EQ(requestBuffers(second, 2), EBUSY);
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    EXPECT_EQ(call(second, VIDIOC_STREAMON, &type), EBUSY);
    // Controls are shared.
    v4l2_control c {V4L2_CID_GAIN, 5};
    EXPECT_EQ(call(second, VIDIOC_S_CTRL, &c), 0);
    for (const auto& m : maps)
        sys.munmap(m.first, m.second);
    sys.close(first);
    EXPECT_EQ(setFormat(second), 0);
    sys.close(second);
}

TEST_F(SimUvc, AnUnpluggedCameraFailsEveryCall)
{
    useCameras({"UV510A"});
    const std::string node = uvctest::captureNode(0);
    const int fd = openNode(0);
    const auto maps = stream(fd);
    ASSERT_TRUE(hub.detach(1));

    pollfd p {fd, POLLIN, 0};
    EXPECT_EQ(sys.poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & POLLERR);
    v4l2_buffer b {};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    EXPECT_EQ(call(fd, VIDIOC_DQBUF, &b), EIO);
    v4l2_control c {V4L2_CID_GAIN, 0};
    EXPECT_EQ(call(fd, VIDIOC_G_CTRL, &c), ENODEV);
    EXPECT_EQ(setFormat(fd), ENODEV);
    // The node is gone; what the program mapped stays valid until it lets go.
    EXPECT_TRUE(hub.nodes().empty());
    EXPECT_EQ(sys.open(node.c_str(), O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
    static_cast<volatile uint8_t*>(maps[0].first)[0] = 1;
    for (const auto& m : maps)
        EXPECT_EQ(sys.munmap(m.first, m.second), 0);
    EXPECT_EQ(sys.close(fd), 0);
}

TEST_F(SimUvc, SettingsActOnThePicture)
{
    useCameras({"UV510A"});
    const int fd = openNode(0);
    for (auto c : {v4l2_control {V4L2_CID_BRIGHTNESS, 20}, v4l2_control {V4L2_CID_SATURATION, 32},
                   v4l2_control {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, v4l2_control {V4L2_CID_EXPOSURE_ABSOLUTE, 312}})
        ASSERT_EQ(call(fd, VIDIOC_S_CTRL, &c), 0);
    // The board's firmware white balance, switched to manual with its own gains.
    uint8_t manual = 0, gains[6] = {0, 1, 64, 0, 64, 0};  // red 256, green 64, blue 64
    uvc_xu_control_query mode {3, 9, 0x01, 1, &manual}, set {3, 10, 0x01, 6, gains};
    ASSERT_EQ(call(fd, UVCIOC_CTRL_QUERY, &mode), 0);
    ASSERT_EQ(call(fd, UVCIOC_CTRL_QUERY, &set), 0);
    const simscene::PictureSettings p = hub.camera(1)->pictureSettings();
    EXPECT_EQ(p.brightness, 20);
    EXPECT_EQ(p.saturation, 64);
    EXPECT_DOUBLE_EQ(p.exposure, 2.0);
    EXPECT_DOUBLE_EQ(p.wbGains[0], 2.0);
    EXPECT_DOUBLE_EQ(p.wbGains[1], 1.0);
    EXPECT_DOUBLE_EQ(p.wbGains[2], 0.5);
    sys.close(fd);
}

// The control answers of uvcvideo the back end must live with: slaves refused
// (and marked inactive) while their automatic master is on, and each model's
// own menus.
TEST_F(SimUvc, ControlsAnswerAsUvcvideoDoes)
{
    struct Step {
        const char* model;
        uint32_t id;
        int32_t value;
        int error;
    };
    // Each row on a fresh camera after the rows of its model above it.
    const Step steps[] = {
        // Aperture priority at start: exposure time refused, manual frees it.
        {"UV510A", V4L2_CID_EXPOSURE_ABSOLUTE, 100, EACCES},
        {"UV510A", V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO, EINVAL},  // not in its menu
        {"UV510A", V4L2_CID_EXPOSURE_AUTO, 4, ERANGE},
        {"UV510A", V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, 0},
        {"UV510A", V4L2_CID_EXPOSURE_ABSOLUTE, 100, 0},
        // White balance temperature and the balance components follow automatic white balance.
        {"UV510A", V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000, EACCES},
        {"UV510A", V4L2_CID_RED_BALANCE, 5, EACCES},
        {"UV510A", V4L2_CID_AUTO_WHITE_BALANCE, 0, 0},
        {"UV510A", V4L2_CID_RED_BALANCE, 5, 0},
        {"UV510A", V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_POWER_LINE_FREQUENCY_AUTO, ERANGE},
        {"UVWEB2", V4L2_CID_EXPOSURE_ABSOLUTE, 100, EACCES},
        {"UVWEB2", V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY, EINVAL},
        {"UVWEB2", V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_POWER_LINE_FREQUENCY_AUTO, 0},
        {"UVWEB2", V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, 0},
        {"UVWEB2", V4L2_CID_EXPOSURE_ABSOLUTE, 100, 0},
        {"UVMANUAL", V4L2_CID_EXPOSURE_ABSOLUTE, 100, 0},
        {"UVMANUAL", V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO, EINVAL},
        {"UVMANUAL", V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_POWER_LINE_FREQUENCY_DISABLED, ERANGE},
        {"UVMANUAL", V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_POWER_LINE_FREQUENCY_60HZ, 0},
        {"UVAUTO4", V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_SHUTTER_PRIORITY, 0},
        {"UVAUTO4", V4L2_CID_EXPOSURE_ABSOLUTE, 100, EACCES},  // shutter priority is no manual either
    };
    std::string model;
    int fd = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.model << " " << std::hex << step.id << " " << std::dec << step.value);
        if (model != step.model) {
            if (fd >= 0)
                sys.close(fd);
            model = step.model;
            useCameras({model});
            fd = openNode(0);
        }
        // The kernel marks a slave inactive exactly while it refuses it.
        v4l2_queryctrl q {};
        q.id = step.id;
        ASSERT_EQ(call(fd, VIDIOC_QUERYCTRL, &q), 0);
        EXPECT_EQ((q.flags & V4L2_CTRL_FLAG_INACTIVE) != 0, step.error == EACCES);
        v4l2_control c {step.id, step.value};
        EXPECT_EQ(call(fd, VIDIOC_S_CTRL, &c), step.error);
    }
    sys.close(fd);

    // A menu's range is its mapping's: the power-line menu without off starts at 50 Hz.
    useCameras({"UVMANUAL"});
    fd = openNode(0);
    v4l2_queryctrl q {};
    q.id = V4L2_CID_POWER_LINE_FREQUENCY;
    ASSERT_EQ(call(fd, VIDIOC_QUERYCTRL, &q), 0);
    EXPECT_EQ(std::make_pair(q.minimum, q.maximum), std::make_pair(1, 2));
    sys.close(fd);
}

// A control the camera does not mark auto-update is read once and then
// answered from the kernel's copy; nothing tells the two apart in QUERYCTRL.
TEST_F(SimUvc, OnlyAutoUpdateControlsAreReadAgain)
{
    for (auto row : {std::make_pair("UVWEB2", false), std::make_pair("UVAUTO4", true)}) {
        SCOPED_TRACE(row.first);
        useCameras({row.first});
        const int fd = openNode(0);
        v4l2_control manual {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, time {V4L2_CID_EXPOSURE_ABSOLUTE, 400};
        ASSERT_EQ(call(fd, VIDIOC_S_CTRL, &manual), 0);
        ASSERT_EQ(call(fd, VIDIOC_S_CTRL, &time), 0);
        v4l2_control automatic {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO};
        ASSERT_EQ(call(fd, VIDIOC_S_CTRL, &automatic), 0);  // the camera exposes for itself: 250
        EXPECT_EQ(readControl(fd, V4L2_CID_EXPOSURE_ABSOLUTE), row.second ? 250 : 400);
        v4l2_queryctrl q {};
        q.id = V4L2_CID_EXPOSURE_ABSOLUTE;
        ASSERT_EQ(call(fd, VIDIOC_QUERYCTRL, &q), 0);
        EXPECT_EQ(q.flags & V4L2_CTRL_FLAG_VOLATILE, 0u);
        sys.close(fd);
    }
}

// Control events as uvcvideo sends them: a handle hears of what another
// handle set and, where the control is auto-update, of what the camera
// changed itself; the master's switch marks its slave's flags changed for
// every subscriber. A waiting event makes poll answer POLLPRI.
TEST_F(SimUvc, ControlEventsReachTheSubscribersAsUvcvideoSendsThem)
{
    auto subscribe = [&](int fd, uint32_t id, uint32_t flags = 0) {
        v4l2_event_subscription s {};
        s.type = V4L2_EVENT_CTRL;
        s.id = id;
        s.flags = flags;
        return call(fd, VIDIOC_SUBSCRIBE_EVENT, &s);
    };
    // The waiting events of a handle: control, value and changes.
    auto events = [&](int fd) {
        std::vector<std::tuple<uint32_t, int32_t, uint32_t>> out;
        v4l2_event e {};
        while (call(fd, VIDIOC_DQEVENT, &e) == 0)
            out.emplace_back(e.id, e.u.ctrl.value, e.u.ctrl.changes);
        EXPECT_EQ(errno, ENOENT);
        return out;
    };
    const uint32_t value = V4L2_EVENT_CTRL_CH_VALUE, flags = V4L2_EVENT_CTRL_CH_FLAGS;
    for (auto row : {std::make_pair("UVWEB2", false), std::make_pair("UVAUTO4", true)}) {
        SCOPED_TRACE(row.first);
        useCameras({row.first});
        const int listener = openNode(0), setter = openNode(0);
        EXPECT_EQ(subscribe(listener, V4L2_CID_EXPOSURE_ABSOLUTE), 0);
        EXPECT_EQ(subscribe(listener, V4L2_CID_GAIN), 0);
        EXPECT_EQ(subscribe(setter, V4L2_CID_GAIN), 0);
        EXPECT_EQ(subscribe(listener, V4L2_CID_PAN_ABSOLUTE), EINVAL) << "a control the camera lacks";
        pollfd p {listener, POLLIN | POLLPRI, 0};
        sys.poll(&p, 1, 0);
        EXPECT_FALSE(p.revents & POLLPRI);

        // The setter's own change reaches only the other handle.
        v4l2_control gain {V4L2_CID_GAIN, 40};
        ASSERT_EQ(call(setter, VIDIOC_S_CTRL, &gain), 0);
        EXPECT_TRUE(events(setter).empty());
        sys.poll(&p, 1, 0);
        EXPECT_TRUE(p.revents & POLLPRI);
        EXPECT_EQ(events(listener), (std::vector<std::tuple<uint32_t, int32_t, uint32_t>> {{V4L2_CID_GAIN, 40, value}}));

        // Manual, then automatic: the exposure time's flags change each time;
        // in automatic mode an auto-update camera reports the time and gain it chose.
        v4l2_control mode {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL};
        ASSERT_EQ(call(setter, VIDIOC_S_CTRL, &mode), 0);
        v4l2_control time {V4L2_CID_EXPOSURE_ABSOLUTE, 400};
        ASSERT_EQ(call(setter, VIDIOC_S_CTRL, &time), 0);
        mode.value = row.second ? V4L2_EXPOSURE_APERTURE_PRIORITY : V4L2_EXPOSURE_AUTO;
        events(listener);
        ASSERT_EQ(call(setter, VIDIOC_S_CTRL, &mode), 0);
        std::vector<std::tuple<uint32_t, int32_t, uint32_t>> expected {{V4L2_CID_EXPOSURE_ABSOLUTE, 400, flags | value}};
        if (row.second)
            expected = {{V4L2_CID_EXPOSURE_ABSOLUTE, 250, flags | value}, {V4L2_CID_GAIN, 16, value}};
        EXPECT_EQ(events(listener), expected);
        EXPECT_EQ(events(setter).size(), row.second ? 1u : 0u) << "the camera's own change reaches every subscriber";

        // Less light: the automatic exposure lengthens, and says so where it may.
        hub.camera(1)->changeLight(0.5);
        expected.clear();
        if (row.second)
            expected = {{V4L2_CID_EXPOSURE_ABSOLUTE, 500, value}};
        EXPECT_EQ(events(listener), expected);
        EXPECT_EQ(readControl(listener, V4L2_CID_EXPOSURE_ABSOLUTE), row.second ? 500 : 400);

        // Unsubscribed, a handle hears nothing more.
        v4l2_event_subscription all {};
        all.type = V4L2_EVENT_ALL;
        EXPECT_EQ(call(listener, VIDIOC_UNSUBSCRIBE_EVENT, &all), 0);
        gain.value = 41;
        ASSERT_EQ(call(setter, VIDIOC_S_CTRL, &gain), 0);
        EXPECT_TRUE(events(listener).empty());
        sys.close(listener);
        sys.close(setter);
    }
}

// Events of one control merge while they wait: the newest value with the
// changes of both; a subscription may start with the control's value.
TEST_F(SimUvc, WaitingEventsOfOneControlMerge)
{
    useCameras({"UVAUTO4"});
    const int listener = openNode(0), setter = openNode(0);
    v4l2_event_subscription s {};
    s.type = V4L2_EVENT_CTRL;
    s.id = V4L2_CID_EXPOSURE_ABSOLUTE;
    s.flags = V4L2_EVENT_SUB_FL_SEND_INITIAL;
    ASSERT_EQ(call(listener, VIDIOC_SUBSCRIBE_EVENT, &s), 0);
    v4l2_control manual {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, time {V4L2_CID_EXPOSURE_ABSOLUTE, 300};
    ASSERT_EQ(call(setter, VIDIOC_S_CTRL, &manual), 0);
    ASSERT_EQ(call(setter, VIDIOC_S_CTRL, &time), 0);
    v4l2_event e {};
    ASSERT_EQ(call(listener, VIDIOC_DQEVENT, &e), 0);
    EXPECT_EQ(e.u.ctrl.value, 300);
    EXPECT_EQ(e.u.ctrl.changes, V4L2_EVENT_CTRL_CH_VALUE | V4L2_EVENT_CTRL_CH_FLAGS);
    EXPECT_EQ(e.u.ctrl.flags & V4L2_CTRL_FLAG_INACTIVE, 0u);
    EXPECT_EQ(e.pending, 0u);
    EXPECT_EQ(call(listener, VIDIOC_DQEVENT, &e), ENOENT);
    sys.close(listener);
    sys.close(setter);
}

// A stream the camera's alternate settings cannot carry fails with EIO
// (uvc_video_start_transfer), one the bus has no room for with ENOSPC.
TEST_F(SimUvc, StreamsTheBusCannotCarryFailToStart)
{
    useCameras({"UVWEB"});
    struct Row {
        uint32_t largestAlt;
        uint64_t bus;
        int error;
    };
    // Motion-JPEG 640 x 480 at 5 frames a second asks for 60 bytes a
    // microframe: the 128-byte setting, 1 MB a second.
    for (const Row& r : {Row {3072, 0, 0}, Row {64, 0, EIO}, Row {3072, 128 * 8000, 0}, Row {3072, 128 * 8000 - 1, ENOSPC}}) {
        SCOPED_TRACE(testing::Message() << r.largestAlt << " " << r.bus);
        hub.camera(1)->limitAltSettings(r.largestAlt);
        hub.camera(1)->limitBandwidth(r.bus);
        const int fd = openNode(0);
        ASSERT_EQ(setFormat(fd), 0);
        ASSERT_EQ(requestBuffers(fd, 1), 0);
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        EXPECT_EQ(call(fd, VIDIOC_STREAMON, &type), r.error);
        sys.close(fd);
    }
}

// uvc_xu_ctrl_query: GET_LEN takes two bytes, GET_INFO one, every other
// request exactly the selector's length.
TEST_F(SimUvc, ExtensionUnitRequestsTakeExactlyTheirLength)
{
    useCameras({"UV510A"});
    const int fd = openNode(0);
    uint8_t buffer[8] = {};
    struct Row {
        uint8_t selector, query;
        uint16_t size;
        int error;
    };
    const Row rows[] = {
        {9, 0x85, 2, 0}, {9, 0x85, 1, ENOBUFS}, {9, 0x86, 1, 0}, {9, 0x86, 2, ENOBUFS},
        {9, 0x01, 1, 0}, {9, 0x01, 6, ENOBUFS}, {9, 0x81, 1, 0}, {8, 0x81, 8, 0}, {8, 0x81, 6, ENOBUFS},
        {12, 0x85, 2, ENOENT},
    };
    for (const Row& r : rows) {
        uvc_xu_control_query q {3, r.selector, r.query, r.size, buffer};
        EXPECT_EQ(call(fd, UVCIOC_CTRL_QUERY, &q), r.error) << int(r.selector) << " " << int(r.query) << " " << r.size;
    }
    uvc_xu_control_query length {3, 9, 0x85, 2, buffer};
    ASSERT_EQ(call(fd, UVCIOC_CTRL_QUERY, &length), 0);
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 1);
    sys.close(fd);
}

TEST(SimUvcFrames, MotionJpegWithoutHuffmanTablesHasNoDhtSegment)
{
    const cv::Mat rgb(48, 64, CV_8UC3, cv::Scalar(10, 200, 90));
    auto hasDht = [](const std::vector<uint8_t>& j) {
        const uint8_t dht[] = {0xFF, 0xC4};
        return std::search(j.begin(), j.end(), std::begin(dht), std::end(dht)) != j.end();
    };
    const std::vector<uint8_t> full = simuvc::encodeMjpeg(rgb, true), bare = simuvc::encodeMjpeg(rgb, false);
    EXPECT_TRUE(hasDht(full));
    EXPECT_FALSE(hasDht(bare));
    EXPECT_LT(bare.size(), full.size());
    EXPECT_EQ(bare[bare.size() - 2], 0xFF);
    EXPECT_EQ(bare.back(), 0xD9);
}

TEST(SimUvcConfig, UvcSectionListsItsCameras)
{
    EXPECT_EQ(simcam::parseConfig("").uvc.size(), 1u);  // one by default
    const simcam::SimConfig c = simcam::parseConfig("[uvc]\ncamera = UVWEB 15\ncamera = UV510B\n");
    ASSERT_EQ(c.uvc.size(), 2u);
    EXPECT_EQ(c.uvc[0].model, "UVWEB");
    EXPECT_EQ(c.uvc[0].fps, 15.0);
    EXPECT_TRUE(c.problems.empty());
    EXPECT_TRUE(simcam::parseConfig("[uvc]\n").uvc.empty());
}

}  // namespace

// The network camera library as the program uses it: the list and its
// events, opening, frames through the Init callback, parameters and their
// ranges, recording a camera's stream.
#include "helddisk.h"
#include "simlibs.h"
#include "testenv.h"

#include "simcam/scene/picture.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// SetUp starts the library with the event log as callback context. TearDown closes the current
// handle, then finishes the library, then detaches every camera the test attached.
class NetCamera : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(lib.Vexanam_Init(&EventLog::netEvent, &events), 0); }
    void TearDown() override
    {
        if (cam)
            lib.Vexanam_Close(cam);
        lib.Vexanam_Fini();
        for (const std::string& id : attached)
            sim.netDetach(id.c_str());
    }

    // A network camera keeps its parameters, so each test opens one of its own.
    HVexanam attach(const char* model)
    {
        // The simulation writes the new camera's id into this buffer; on failure nothing is
        // recorded and no handle opens.
        char id[128] = {};
        if (sim.netAttach(model, id, sizeof id) != 0)
            return nullptr;
        // The id is kept before opening, so TearDown detaches it even if Vexanam_Open fails.
        attached.emplace_back(id);
        // cam holds only the newest handle, so a test that attaches again must close the earlier
        // one itself.
        return cam = lib.Vexanam_Open(id);
    }
    HVexanam reopen()
    {
        // Opens the last attached camera again, which is how settings applied at open, such as
        // resolution, take effect.
        lib.Vexanam_Close(cam);
        return cam = lib.Vexanam_Open(attached.back().c_str());
    }
    // Drives n frames on the current handle; the simulation refuses once the stream is stopped.
    void step(unsigned n) { ASSERT_EQ(sim.netStep(cam, n), 0); }

    SimLibs& sim = SimLibs::get();
    LXLibLoader& lib = sim.loader;
    HVexanam cam = nullptr;
    std::vector<std::string> attached;
    EventLog events;
};

TEST_F(NetCamera, ReportsItsListAfterInitAndWheneverItChanges)
{
    // Init alone raises one list-changed event, delivered off the test's thread.
    EXPECT_EQ(events.count(VEXANAM_EVENT_LISTCHANGED), 1);
    EXPECT_TRUE(events.cameOnlyFromOtherThreads());
    VexanamDevice devices[VEXANAM_MAX];
    EXPECT_EQ(lib.Vexanam_Enum(devices, VEXANAM_MAX), kNetCameraCount);

    char id[128] = {};
    ASSERT_EQ(sim.netAttach("NC1080", id, sizeof id), 0);
    EXPECT_EQ(events.count(VEXANAM_EVENT_LISTCHANGED), 2);
    EXPECT_EQ(lib.Vexanam_Enum(devices, VEXANAM_MAX), kNetCameraCount + 1);
    // The attached camera is listed after the kNetCameraCount present from the start.
    EXPECT_STREQ(devices[kNetCameraCount].name, "NC1080 (2)");
    ASSERT_EQ(sim.netDetach(id), 0);
    EXPECT_EQ(events.count(VEXANAM_EVENT_LISTCHANGED), 3);

    // The build configuration may switch network cameras off.
    lib.Vexanam_PriFlag(0, 2);
    EXPECT_EQ(events.count(VEXANAM_EVENT_LISTCHANGED), 4);
    EXPECT_EQ(lib.Vexanam_Enum(devices, VEXANAM_MAX), 0);
    lib.Vexanam_PriFlag(2, 2);
    EXPECT_EQ(lib.Vexanam_Enum(devices, VEXANAM_MAX), kNetCameraCount);
}

TEST_F(NetCamera, EnumerationNeverWritesMoreThanTheCapacity)
{
    VexanamDevice devices[3];
    // The 0xEE fill shows whether anything past the given capacity was written. A capacity of 0 or
    // -1 yields no cameras.
    std::memset(devices, 0xEE, sizeof devices);
    EXPECT_EQ(lib.Vexanam_Enum(devices, 1), 1);
    EXPECT_EQ(static_cast<unsigned char>(devices[1].id[0]), 0xEE);
    EXPECT_EQ(lib.Vexanam_Enum(devices, 0), 0);
    EXPECT_EQ(lib.Vexanam_Enum(devices, -1), 0);
}

TEST_F(NetCamera, DescribesItsParametersAndResolutions)
{
    VexanamDevice d {};
    ASSERT_NE(attach("NC1080"), nullptr);
    ASSERT_EQ(lib.Vexanam_get_Device(cam, &d), 0);
    EXPECT_STREQ(d.model, "NC1080");
    EXPECT_EQ(d.width, 1920u);
    // Range records are indexed by parameter id minus 1.
    const VexanamRange& expo = d.range[VEXANAM_PARA_EXPOTIME - 1];
    EXPECT_EQ(expo.unavailable, 0u);
    EXPECT_LT(expo.imin, expo.idef);
    EXPECT_NE(d.range[VEXANAM_PARA_WBREDGAIN - 1].unavailable, 0u) << "white balance by temperature and tint";

    VexanamResolution res {};
    // Returns the number of resolutions, looked up by id string; index 2 is 854×480. An unknown id
    // gives a negative result.
    EXPECT_EQ(lib.Vexanam_get_Resolution(d.id, &res), 3);
    EXPECT_EQ(res.count, 3u);
    EXPECT_EQ(res.width[2], 854);
    EXPECT_EQ(res.height[2], 480);
    EXPECT_LT(lib.Vexanam_get_Resolution("no such camera", &res), 0);
}

// Every parameter with a range record starts at its default, accepts its
// limits and refuses a value past them; ids the model lacks answer 0x80004001.
TEST_F(NetCamera, ParametersFollowTheirRangeRecords)
{
    for (const char* model : {"NC1080", "NC720G"}) {
        SCOPED_TRACE(model);
        ASSERT_NE(attach(model), nullptr);
        VexanamDevice d {};
        ASSERT_EQ(lib.Vexanam_get_Device(cam, &d), 0);
        // Every id from 1 to VEXANAM_PARA_MAX is checked on both models.
        for (unsigned id = 1; id <= VEXANAM_PARA_MAX; ++id) {
            const VexanamRange& r = d.range[id - 1];
            int v = 0;
            if (r.unavailable) {
                EXPECT_EQ(lib.Vexanam_get_Para(cam, id, &v), static_cast<VXRESULT>(0x80004001)) << id;
                EXPECT_EQ(lib.Vexanam_put_Para(cam, id, 0), static_cast<VXRESULT>(0x80004001)) << id;
                continue;
            }
            if (id == VEXANAM_PARA_AEXPO)
                continue;  // the camera moves exposure and gain itself
            ASSERT_EQ(lib.Vexanam_get_Para(cam, id, &v), 0) << id;
            EXPECT_EQ(v, r.idef) << id;
            // One past imax is refused, imin is accepted and read back, and the default is put
            // back before the next id.
            EXPECT_EQ(lib.Vexanam_put_Para(cam, id, r.imax + 1), VX_E_INVALIDARG) << id;
            EXPECT_EQ(lib.Vexanam_put_Para(cam, id, r.imin), 0) << id;
            lib.Vexanam_get_Para(cam, id, &v);
            EXPECT_EQ(v, r.imin) << id;
            EXPECT_EQ(lib.Vexanam_put_Para(cam, id, r.idef), 0) << id;
        }
        lib.Vexanam_Close(cam);
        cam = nullptr;
    }
}

// Each model takes flips through one pair of ids and refuses the other. Chrome accepts 1 but not
// 2.
TEST_F(NetCamera, FlipsThroughIds129And130WhenIds36And37AreMissing)
{
    const struct {
        const char* model;
        unsigned vflip, hflip, missing;
    } cases[] = {{"NC1080", VEXANAM_PARA_VFLIP, VEXANAM_PARA_HFLIP, VEXANAM_PARA_VFLIP_ALT},
                 {"NC720G", VEXANAM_PARA_VFLIP_ALT, VEXANAM_PARA_HFLIP_ALT, VEXANAM_PARA_VFLIP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NE(attach(c.model), nullptr);
        EXPECT_EQ(lib.Vexanam_put_Para(cam, c.vflip, 1), 0);
        EXPECT_EQ(lib.Vexanam_put_Para(cam, c.hflip, 1), 0);
        EXPECT_EQ(lib.Vexanam_put_Para(cam, c.missing, 1), static_cast<VXRESULT>(0x80004001));
        EXPECT_EQ(lib.Vexanam_put_Para(cam, VEXANAM_PARA_CHROME, 1), 0);
        EXPECT_EQ(lib.Vexanam_put_Para(cam, VEXANAM_PARA_CHROME, 2), VX_E_INVALIDARG);
        lib.Vexanam_Close(cam);
        cam = nullptr;
    }
}

// The resolution chosen with id 39 holds from the next open, as the program
// closes and opens the camera again for it.
TEST_F(NetCamera, StreamsBgrFramesThroughTheInitCallback)
{
    ASSERT_NE(attach("NC1080"), nullptr);
    // Resolution index 2 is 854×480 from the list above. Auto exposure is turned off before the
    // exposure time is set.
    ASSERT_EQ(lib.Vexanam_put_Para(cam, VEXANAM_PARA_RESOLUTION, 2), 0);
    ASSERT_EQ(lib.Vexanam_put_Para(cam, VEXANAM_PARA_AEXPO, 0), 0);
    ASSERT_EQ(lib.Vexanam_put_Para(cam, VEXANAM_PARA_EXPOTIME, 5000), 0);
    ASSERT_EQ(lib.Vexanam_put_Para(cam, VEXANAM_PARA_TEMP, 2000), 0);
    ASSERT_NE(reopen(), nullptr);
    int w = 0, h = 0;
    ASSERT_EQ(lib.Vexanam_get_Size(cam, &w, &h), 0);
    ASSERT_EQ(w, 854);
    ASSERT_EQ(h, 480);

    ASSERT_EQ(lib.Vexanam_StartPullModeWithCallback(cam, nullptr), 0);
    step(2);
    EXPECT_EQ(events.count(VEXANAM_EVENT_IMAGE), 2) << "to the callback and context given to Init";
    // One frame is the padded stride times the height. The 16 extra bytes of 0xEE must stay
    // untouched after the pull.
    const size_t bytes = simscene::rowBytes24(w) * static_cast<size_t>(h);
    std::vector<uint8_t> frame(bytes + 16, 0xEE);
    int fw = 0, fh = 0;
    // 24 asks for 3-byte pixels, which matches the stride used above.
    ASSERT_EQ(lib.Vexanam_PullImage(cam, frame.data(), 24, &fw, &fh), 0);
    EXPECT_EQ(fw, 854);
    EXPECT_EQ(fh, 480);
    EXPECT_TRUE(std::all_of(frame.begin() + static_cast<long>(bytes), frame.end(), [](uint8_t b) { return b == 0xEE; }));
    const cv::Scalar mean = cv::mean(cv::Mat(h, w, CV_8UC3, frame.data(), simscene::rowBytes24(w)));
    EXPECT_GT(mean[0], 1.5 * mean[2]) << "first byte blue, third red";

    // After Stop the simulation refuses to step, and no further image event arrives.
    ASSERT_EQ(lib.Vexanam_Stop(cam), 0);
    const int frames = events.count(VEXANAM_EVENT_IMAGE);
    EXPECT_NE(sim.netStep(cam, 1), 0) << "stopped";
    EXPECT_EQ(events.count(VEXANAM_EVENT_IMAGE), frames);
}

TEST_F(NetCamera, ReportsWhatItChangesItselfAsEvent3)
{
    ASSERT_NE(attach("NC720G"), nullptr);
    ASSERT_EQ(lib.Vexanam_put_Para(cam, VEXANAM_PARA_AWB, 1), 0);
    ASSERT_EQ(lib.Vexanam_StartPullModeWithCallback(cam, nullptr), 0);
    // With automatic balance on, ten frames let the camera change exposure and the red gain. Each
    // change arrives as a parameter-changed event carrying the id.
    step(10);
    std::vector<int> changed;
    for (const auto& e : events.all()) {
        if (e.first == VEXANAM_EVENT_PARACHANGED)
            changed.push_back(e.second);
    }
    EXPECT_NE(std::find(changed.begin(), changed.end(), VEXANAM_PARA_EXPOTIME), changed.end()) << "auto exposure";
    EXPECT_NE(std::find(changed.begin(), changed.end(), VEXANAM_PARA_WBREDGAIN), changed.end()) << "auto white balance";
}

// Automatic balance 1 looks at the picture's middle, 2 at the region; only a
// model with a region takes 2.
TEST_F(NetCamera, RegionBalanceLooksAtTheRegionAlone)
{
    // Each call closes the earlier handle and attaches a fresh NC1080R, so no earlier balance
    // carries over; all gains stay 0 if attach fails.
    const auto balancedGains = [this](int mode, int left, int top) {
        if (cam)
            lib.Vexanam_Close(cam);
        std::array<int, 3> gains {};
        if (!attach("NC1080R"))
            return gains;
        const std::pair<unsigned, int> settings[] = {{VEXANAM_PARA_WBROILEFT, left}, {VEXANAM_PARA_WBROITOP, top},
                                                     {VEXANAM_PARA_WBROIWIDTH, 320}, {VEXANAM_PARA_WBROIHEIGHT, 240},
                                                     {VEXANAM_PARA_AWB, mode}};
        for (const auto& [id, value] : settings)
            EXPECT_EQ(lib.Vexanam_put_Para(cam, id, value), 0) << id;
        EXPECT_EQ(lib.Vexanam_StartPullModeWithCallback(cam, nullptr), 0);
        step(1);  // the first frame is balanced
        const unsigned ids[] = {VEXANAM_PARA_WBREDGAIN, VEXANAM_PARA_WBGREENGAIN, VEXANAM_PARA_WBBLUEGAIN};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(lib.Vexanam_get_Para(cam, ids[i], &gains[i]), 0);
        return gains;
    };
    const std::array<int, 3> middle = balancedGains(1, 0, 0);
    // A 320×240 region centred at (800, 420) on the 1920×1080 picture balances like the middle in
    // mode 1.
    EXPECT_EQ(balancedGains(2, (1920 - 320) / 2, (1080 - 240) / 2), middle) << "a region in the middle";
    EXPECT_NE(balancedGains(2, 0, 0), middle) << "a region in the corner";
    EXPECT_EQ(balancedGains(1, 0, 0), middle) << "the region does not count in global mode";

    lib.Vexanam_Close(cam);
    ASSERT_NE(attach("NC1080"), nullptr);
    // The plain NC1080 refuses mode 2 but takes mode 1.
    EXPECT_LT(lib.Vexanam_put_Para(cam, VEXANAM_PARA_AWB, 2), 0) << "no region mode without a region";
    EXPECT_EQ(lib.Vexanam_put_Para(cam, VEXANAM_PARA_AWB, 1), 0);
}

TEST_F(NetCamera, RecordsItsStreamIntoAFile)
{
    const std::string path = testenv::scratchDir().toStdString() + "/stream.ser";
    ASSERT_NE(attach("NC720G"), nullptr);
    ASSERT_EQ(lib.Vexanam_StartPullModeWithCallback(cam, nullptr), 0);
    // Only the 5 frames stepped while recording reach the file, not the one before or after.
    step(1);
    ASSERT_EQ(lib.Vexanam_Record(cam, path.c_str()), 0);
    step(5);
    ASSERT_EQ(lib.Vexanam_Record(cam, nullptr), 0);
    step(1);

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 178u);
    int32_t colour = 0, width = 0, height = 0, count = 0;
    // Colour, width, height and frame count are read as 32-bit values at fixed offsets of the
    // 178-byte start.
    std::memcpy(&colour, &file[18], 4);
    std::memcpy(&width, &file[26], 4);
    std::memcpy(&height, &file[30], 4);
    std::memcpy(&count, &file[38], 4);
    EXPECT_EQ(colour, 101) << "the camera's own B,G,R";
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(count, 5);
    // 178 bytes, then 5 frames of 1280×720×3, then 8 more bytes per frame.
    EXPECT_EQ(file.size(), 178u + 5u * 1280 * 720 * 3 + 5u * 8);
    // A name ending in ".avi" is refused.
    EXPECT_LT(lib.Vexanam_Record(cam, (path + ".avi").c_str()), 0);
}

// A full disk ends the camera's recording at once: event 129 counts the
// frames the completed file holds, and ending the recording later does not
// report it well ended.
TEST_F(NetCamera, AFullDiskEndsItsRecordingWithAnEvent)
{
    const std::string path = testenv::scratchDir().toStdString() + "/full.ser";
    ASSERT_NE(attach("NC480A"), nullptr);
    ASSERT_EQ(lib.Vexanam_StartPullModeWithCallback(cam, nullptr), 0);
    ASSERT_EQ(lib.Vexanam_Record(cam, path.c_str()), 0);
    // NC480A frames are 640×480×3 bytes. The limit leaves room for the start, two whole frames and
    // 4 bytes, so the third frame cannot be written.
    const size_t frameBytes = 640 * 480 * 3;
    {
        // The limit holds only inside this block.
        testenv::FileSizeLimit full(static_cast<rlim_t>(178 + 2 * frameBytes + 4));
        ASSERT_TRUE(full.isSet());
        step(4);
    }
    const auto all = events.all();
    // The failure is reported once, as event 129 with a count of 2 frames.
    EXPECT_EQ(std::count(all.begin(), all.end(), std::make_pair(unsigned(VEXANAM_EVENT_RECORDFAIL), 2)), 1);
    EXPECT_EQ(lib.Vexanam_Record(cam, nullptr), VX_E_FAIL);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<size_t>(in.tellg()), 178 + 2 * frameBytes) << "whole frames, no torn trailer";
}

// What the library allows of calls on one handle from two threads at once is
// not known: the simulation records a call that meets another on its handle,
// for the tests to find; calls on two handles do not meet.
TEST_F(NetCamera, RecordsCallsThatMeetOnOneHandle)
{
    // Returns the overlaps recorded so far; taking them also clears them.
    const auto take = [this] {
        char text[256] = {};
        sim.netTakeOverlaps(text, sizeof text);
        return std::string(text);
    };
    ASSERT_NE(attach("NC480A"), nullptr);
    const HVexanam first = cam;
    ASSERT_NE(attach("NC480A"), nullptr);
    const HVexanam second = cam;
    // Both handles are open; cam returns to the first so TearDown closes it, and the second is
    // closed at the end.
    cam = first;
    ASSERT_EQ(lib.Vexanam_StartPullModeWithCallback(cam, nullptr), 0);
    ASSERT_EQ(lib.Vexanam_Record(cam, (testenv::scratchDir().toStdString() + "/met.ser").c_str()), 0);
    step(2);
    // Clears any overlap recorded while setting up.
    take();
    int value = 0;
    {
        // While the held disk stalls the stop on the first handle in another thread, a read on the
        // second handle and then on the first are made before release and join.
        HeldDisk disk;
        disk.arm();
        std::thread stop([&] { lib.Vexanam_Record(cam, nullptr); });
        EXPECT_TRUE(disk.holds());
        lib.Vexanam_get_Para(second, VEXANAM_PARA_HUE, &value);
        lib.Vexanam_get_Para(first, VEXANAM_PARA_HUE, &value);
        disk.release();
        stop.join();
    }
    // Only the read on the first handle is reported, named after the call still running on it.
    EXPECT_EQ(take(), "get_Para during Record\n");
    EXPECT_EQ(take(), "") << "taken once";
    lib.Vexanam_Close(second);
}

TEST_F(NetCamera, NoCallbackAndNoCameraAfterFini)
{
    ASSERT_NE(attach("NC480A"), nullptr);
    ASSERT_EQ(lib.Vexanam_StartPullModeWithCallback(cam, nullptr), 0);
    step(1);
    // The old handle is kept to test it after Fini; cam is cleared so TearDown does not close it.
    HVexanam closed = cam;
    lib.Vexanam_Fini();
    cam = nullptr;
    const int before = events.total();
    ASSERT_NE(attach("NC480A"), nullptr);
    // A camera attached after Fini raises no event.
    EXPECT_EQ(events.total(), before) << "no callback after Fini";
    EXPECT_NE(sim.netStep(closed, 1), 0);
    // The old handle is refused, even with null size pointers.
    EXPECT_EQ(lib.Vexanam_get_Size(closed, nullptr, nullptr), VX_E_INVALIDARG);
}

}  // namespace

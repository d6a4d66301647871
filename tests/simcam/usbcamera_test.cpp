// The USB camera library as the program uses it: enumeration, opening, pull
// mode, resolutions, stills, settings, trigger, hot-plug and the library's
// own measurements. Frames come only when the test steps the camera.
#include "simlibs.h"

#include "simcam/scene/picture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>

namespace {

// Fill byte for the buffer beyond the frame; any byte that changes after a pull means the library
// wrote past the frame.
const uint8_t kGuard = 0xEE;

// Holds one pulled frame, whose size comes from get_Size before the pull.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;  // the padded frame, then a guard band

    cv::Mat mat() const
    {
        // This wraps bytes without copying, so the Mat is valid only while bytes is unchanged. The
        // const_cast is needed because cv::Mat takes non-const data, and the row step follows the
        // padding.
        return cv::Mat(height, width, CV_8UC3, const_cast<uint8_t*>(bytes.data()), simscene::rowBytes24(width));
    }
    // Whether the library wrote past the frame.
    bool guardIntact() const
    {
        // The guard band starts right after height padded rows; every byte from there to the end
        // must still hold kGuard.
        const size_t end = simscene::rowBytes24(width) * static_cast<size_t>(height);
        return std::all_of(bytes.begin() + static_cast<long>(end), bytes.end(), [](uint8_t b) { return b == kGuard; });
    }
};

class UsbCamera : public ::testing::Test {
protected:
    // Tests that close the camera themselves reset cam to nullptr, so it is closed here only if
    // still open and never twice.
    void TearDown() override
    {
        if (cam)
            lib.Vexacam_Close(cam);
    }

    // Opens the first enumerated device whose model name matches and stores the handle in cam. If
    // no model matches, it records a failure and returns nullptr; if Open itself fails, that
    // nullptr is returned.
    HVexacam open(const char* model)
    {
        VexacamDeviceV2 devices[VEXACAM_MAX];
        const unsigned n = lib.Vexacam_EnumV2(devices);
        for (unsigned i = 0; i < n; ++i) {
            if (std::string(devices[i].model->name) == model)
                return cam = lib.Vexacam_Open(devices[i].id);
        }
        ADD_FAILURE() << "no camera of model " << model;
        return nullptr;
    }
    // Every event the camera raises is logged in events, which the tests count by event code.
    VXRESULT start() { return lib.Vexacam_StartPullModeWithCallback(cam, &EventLog::usbEvent, &events); }
    // Advances the simulated camera by n steps. The ASSERT inside a void helper ends only this
    // helper on failure, not the calling test.
    void step(unsigned n) { ASSERT_EQ(sim.usbStep(cam, n), 0); }

    // The frame size the camera reports now; the buffer has room for it and a guard band.
    VXRESULT pull(Frame& f)
    {
        // Reads the size first and sizes the buffer for it plus 64 guard bytes, then pulls as 24
        // bits per pixel. On success, the reported width and height must match the size read. On
        // failure, f keeps its guard-filled bytes.
        lib.Vexacam_get_Size(cam, &f.width, &f.height);
        f.bytes.assign(simscene::rowBytes24(f.width) * static_cast<size_t>(f.height) + 64, kGuard);
        unsigned w = 0, h = 0;
        const VXRESULT r = lib.Vexacam_PullImage(cam, f.bytes.data(), 24, &w, &h);
        if (r == VX_S_OK) {
            EXPECT_EQ(static_cast<int>(w), f.width);
            EXPECT_EQ(static_cast<int>(h), f.height);
        }
        return r;
    }

    // sim is one shared instance for all tests, and every library call goes through its loader.
    SimLibs& sim = SimLibs::get();
    LXLibLoader& lib = sim.loader;
    HVexacam cam = nullptr;
    EventLog events;
};

TEST_F(UsbCamera, EnumeratesTheConfiguredCamerasWithTheirModels)
{
    VexacamDeviceV2 devices[VEXACAM_MAX + 1];
    // A marker byte in every record, one past the largest count, shows whether enumeration wrote a
    // record it should not have.
    std::memset(devices, 0xEE, sizeof devices);
    ASSERT_EQ(lib.Vexacam_EnumV2(devices), static_cast<unsigned>(kUsbCameraCount));
    for (int i = 0; i < kUsbCameraCount; ++i) {
        EXPECT_STREQ(devices[i].displayname, kUsbModels[i]);
        EXPECT_STREQ(devices[i].model->name, kUsbModels[i]);
        EXPECT_GT(devices[i].model->res[0].width, 0u);
    }
    EXPECT_EQ(devices[kUsbCameraCount].displayname[0], static_cast<char>(0xEE));
    // The second configured camera must carry the monochrome flag, and the fifth must have a still
    // resolution list of its own.
    EXPECT_NE(devices[1].model->flag & VEXACAM_FLAG_MONO, 0u);
    EXPECT_NE(devices[4].model->still, devices[4].model->preview);
}

TEST_F(UsbCamera, EnumerationNeverWritesMoreThan128Records)
{
    std::vector<std::string> added;
    // Attaches SC1080C copies until there are VEXACAM_MAX + 3 cameras in all, three more than
    // enumeration may return.
    for (int i = kUsbCameraCount; i < VEXACAM_MAX + 3; ++i) {
        char id[64];
        ASSERT_EQ(sim.usbAttach("SC1080C", id, sizeof id), 0);
        added.emplace_back(id);
    }
    VexacamDeviceV2 devices[VEXACAM_MAX + 1];
    std::memset(devices, 0xEE, sizeof devices);
    EXPECT_EQ(lib.Vexacam_EnumV2(devices), static_cast<unsigned>(VEXACAM_MAX));
    EXPECT_EQ(devices[VEXACAM_MAX].displayname[0], static_cast<char>(0xEE));
    // The first added copy is named with " (2)" because an SC1080C is already configured.
    EXPECT_STREQ(devices[kUsbCameraCount].displayname, "SC1080C (2)");
    // Detaching every added copy must bring enumeration back to the configured count.
    for (const std::string& id : added)
        EXPECT_EQ(sim.usbDetach(id.c_str()), 0);
    EXPECT_EQ(lib.Vexacam_EnumV2(devices), static_cast<unsigned>(kUsbCameraCount));
}

TEST_F(UsbCamera, OpensAKnownCameraOnce)
{
    EXPECT_EQ(lib.Vexacam_Open("no such camera"), nullptr);
    ASSERT_NE(open("SC1080C"), nullptr);
    VexacamDeviceV2 devices[VEXACAM_MAX];
    lib.Vexacam_EnumV2(devices);
    // This relies on the first enumerated camera being the SC1080C opened above, so a second open
    // of it must fail.
    EXPECT_EQ(lib.Vexacam_Open(devices[0].id), nullptr) << "already open";
    lib.Vexacam_Close(cam);
    cam = lib.Vexacam_Open(devices[0].id);
    EXPECT_NE(cam, nullptr);
}

// Every preview resolution, the 1-pixel-unaligned one too: frames come one
// per step, rows padded to 4 bytes, nothing written past the frame.
TEST_F(UsbCamera, StreamsFramesOfEachResolution)
{
    const struct {
        unsigned index;
        int width, height;
    } cases[] = {{0, 1920, 1080}, {1, 1280, 720}, {2, 959, 539}};
    ASSERT_NE(open("SC1080C"), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(lib.Vexacam_put_eSize(cam, c.index), 0);
        Frame f;
        // Right after the size changes there is nothing to pull yet, so the pull must fail.
        EXPECT_NE(pull(f), 0) << "no frame of the new size yet";
        ASSERT_EQ(start(), 0);
        // Events accumulate across cases, so each case counts from its own starting value.
        const int before = events.count(VEXACAM_EVENT_IMAGE);
        step(2);
        EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), before + 2);
        ASSERT_EQ(pull(f), 0);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_TRUE(f.guardIntact());
        EXPECT_NE(lib.Vexacam_put_eSize(cam, c.index), 0) << "the resolution changes only while stopped";
        // Stopping here lets the next case change the resolution again.
        ASSERT_EQ(lib.Vexacam_Stop(cam), 0);
    }
    // No callback may run on the test's own thread.
    EXPECT_TRUE(events.cameOnlyFromOtherThreads());
}

// A warm white-balance setting turns the picture blue, which shows where blue
// lies in a pixel; a horizontal flip mirrors each row, which only holds when
// rows start where the padding says.
TEST_F(UsbCamera, PixelsAreRgbInRowsPaddedToFourBytes)
{
    ASSERT_NE(open("SC1080C"), nullptr);
    ASSERT_EQ(lib.Vexacam_put_eSize(cam, 2), 0);  // 959 pixels a row
    // Auto exposure is turned off so the exposure stays fixed between the plain and mirrored
    // frames compared below.
    ASSERT_EQ(lib.Vexacam_put_AutoExpoEnable(cam, 0), 0);
    ASSERT_EQ(lib.Vexacam_put_TempTint(cam, 2000, 1000), 0);
    ASSERT_EQ(start(), 0);
    step(1);
    Frame plain;
    ASSERT_EQ(pull(plain), 0);
    const cv::Scalar mean = cv::mean(plain.mat());
    EXPECT_GT(mean[2], 1.5 * mean[0]) << "third byte blue, first red";

    // Mirroring the new frame back must give the plain one exactly, which needs the scene to be
    // unchanged between the two steps.
    ASSERT_EQ(lib.Vexacam_put_HFlip(cam, 1), 0);
    step(1);
    Frame mirrored;
    ASSERT_EQ(pull(mirrored), 0);
    cv::Mat back;
    cv::flip(mirrored.mat(), back, 1);
    EXPECT_EQ(cv::norm(plain.mat(), back, cv::NORM_INF), 0.0);
}

TEST_F(UsbCamera, AMonochromeSensorGivesGreyFrames)
{
    ASSERT_NE(open("SC1080M"), nullptr);
    int mono = 0;
    ASSERT_EQ(lib.Vexacam_get_Chrome(cam, &mono), 0);
    // Monochrome must be reported by the camera and must also show in the frame.
    EXPECT_EQ(mono, 1);
    ASSERT_EQ(start(), 0);
    step(1);
    Frame f;
    ASSERT_EQ(pull(f), 0);
    std::vector<cv::Mat> channels;
    cv::split(f.mat(), channels);
    EXPECT_EQ(cv::norm(channels[0], channels[2], cv::NORM_INF), 0.0);
    const double mean = cv::mean(channels[1])[0];
    // The green mean between 40 and 230 shows the grey frame is neither blank nor saturated.
    EXPECT_GT(mean, 40.0);
    EXPECT_LT(mean, 230.0);
}

TEST_F(UsbCamera, SnapDeliversAStillAtTheStillResolution)
{
    const struct {
        const char* model;
        unsigned index;
        int width, height;
    } cases[] = {{"SC1080C", 1, 1280, 720}, {"SC5100S", 0, 2560, 1920}, {"SC5100S", 2, 640, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.index));
        ASSERT_NE(open(c.model), nullptr);
        // A snap is refused before streaming starts.
        EXPECT_NE(lib.Vexacam_Snap(cam, c.index), 0) << "not streaming";
        ASSERT_EQ(start(), 0);
        ASSERT_EQ(lib.Vexacam_Snap(cam, c.index), 0);
        step(1);
        EXPECT_EQ(events.count(VEXACAM_EVENT_STILLIMAGE), 1);
        unsigned w = 0, h = 0;
        // A null buffer reports the still's size without using up the still, since the next pull
        // with a buffer succeeds and only the one after fails.
        ASSERT_EQ(lib.Vexacam_PullStillImage(cam, nullptr, 24, &w, &h), 0);
        EXPECT_EQ(static_cast<int>(w), c.width);
        EXPECT_EQ(static_cast<int>(h), c.height);
        std::vector<uint8_t> still(simscene::rowBytes24(c.width) * static_cast<size_t>(c.height));
        EXPECT_EQ(lib.Vexacam_PullStillImage(cam, still.data(), 24, &w, &h), 0);
        EXPECT_NE(lib.Vexacam_PullStillImage(cam, still.data(), 24, &w, &h), 0) << "a still is pulled once";
        lib.Vexacam_Close(cam);
        cam = nullptr;
        // Clearing events lets the next case count still events from zero.
        events.clear();
    }
    ASSERT_NE(open("SC5100S"), nullptr);
    ASSERT_EQ(start(), 0);
    // Index 3 lies past SC5100S's still list and is refused with an invalid-argument code rather
    // than a generic failure.
    EXPECT_EQ(lib.Vexacam_Snap(cam, 3), VX_E_INVALIDARG);
}

// Each case has a model, a label, one call with an invalid value, and a reader. The reader returns
// the setting as an int so the values before and after can be compared.
struct RangeCase {
    const char* model;
    const char* what;
    std::function<VXRESULT(LXLibLoader&, HVexacam)> putBad;
    std::function<int(LXLibLoader&, HVexacam)> read;
};

int optionOf(LXLibLoader& l, HVexacam h, unsigned option)
{
    // A failing get leaves this value, so a setting the read cannot see compares equal before and
    // after.
    int v = -12345;
    l.Vexacam_get_Option(h, option, &v);
    return v;
}

// get points to a function-pointer member of the loader. T is deduced from the getter's out
// parameter and value-initialised, so a failing get reads 0; the result is cast to int.
template <typename T>
std::function<int(LXLibLoader&, HVexacam)> reader(VXRESULT (*LXLibLoader::*get)(HVexacam, T*))
{
    return [get](LXLibLoader& l, HVexacam h) {
        T v {};
        (l.*get)(h, &v);
        return static_cast<int>(v);
    };
}

TEST_F(UsbCamera, ASettingOutOfRangeIsRefusedAndChangesNothing)
{
    using L = LXLibLoader;
    // Each value is meant to lie outside what the model accepts. Combined reads such as
    // temperature*10000 + tint make a change in either part show up.
    const RangeCase cases[] = {
        {"SC1080C", "exposure above", [](L& l, HVexacam h) { return l.Vexacam_put_ExpoTime(h, 2000001); }, reader(&L::Vexacam_get_ExpoTime)},
        {"SC1080C", "exposure below", [](L& l, HVexacam h) { return l.Vexacam_put_ExpoTime(h, 49); }, reader(&L::Vexacam_get_ExpoTime)},
        {"SC1080C", "gain", [](L& l, HVexacam h) { return l.Vexacam_put_ExpoAGain(h, 5001); }, reader(&L::Vexacam_get_ExpoAGain)},
        {"SC1080C", "target", [](L& l, HVexacam h) { return l.Vexacam_put_AutoExpoTarget(h, 15); }, reader(&L::Vexacam_get_AutoExpoTarget)},
        {"SC1080C", "auto exposure", [](L& l, HVexacam h) { return l.Vexacam_put_AutoExpoEnable(h, 2); }, reader(&L::Vexacam_get_AutoExpoEnable)},
        {"SC1080C", "hue", [](L& l, HVexacam h) { return l.Vexacam_put_Hue(h, 181); }, reader(&L::Vexacam_get_Hue)},
        {"SC1080C", "saturation", [](L& l, HVexacam h) { return l.Vexacam_put_Saturation(h, 256); }, reader(&L::Vexacam_get_Saturation)},
        {"SC1080C", "brightness", [](L& l, HVexacam h) { return l.Vexacam_put_Brightness(h, -65); }, reader(&L::Vexacam_get_Brightness)},
        {"SC1080C", "contrast", [](L& l, HVexacam h) { return l.Vexacam_put_Contrast(h, 101); }, reader(&L::Vexacam_get_Contrast)},
        {"SC1080C", "gamma", [](L& l, HVexacam h) { return l.Vexacam_put_Gamma(h, 19); }, reader(&L::Vexacam_get_Gamma)},
        {"SC1080C", "flip", [](L& l, HVexacam h) { return l.Vexacam_put_VFlip(h, 2); }, reader(&L::Vexacam_get_VFlip)},
        {"SC1080C", "speed", [](L& l, HVexacam h) { return l.Vexacam_put_Speed(h, 3); }, reader(&L::Vexacam_get_Speed)},
        {"SC1080C", "light frequency", [](L& l, HVexacam h) { return l.Vexacam_put_HZ(h, 3); }, reader(&L::Vexacam_get_HZ)},
        {"SC1080C", "temperature", [](L& l, HVexacam h) { return l.Vexacam_put_TempTint(h, 1999, 1000); },
         [](L& l, HVexacam h) { int t = 0, n = 0; l.Vexacam_get_TempTint(h, &t, &n); return t; }},
        {"SC1080C", "tint", [](L& l, HVexacam h) { return l.Vexacam_put_TempTint(h, 5000, 2501); },
         [](L& l, HVexacam h) { int t = 0, n = 0; l.Vexacam_get_TempTint(h, &t, &n); return t * 10000 + n; }},
        {"SC1080C", "frame-rate limit", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_FRAMERATE, -1); },
         [](L& l, HVexacam h) { return optionOf(l, h, VEXACAM_OPTION_FRAMERATE); }},
        {"SC1080C", "histogram", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_HISTOGRAM, 2); },
         [](L& l, HVexacam h) { return optionOf(l, h, VEXACAM_OPTION_HISTOGRAM); }},
        {"SC6200TC", "fan", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_FAN, 3); },
         [](L& l, HVexacam h) { return optionOf(l, h, VEXACAM_OPTION_FAN); }},
        {"SC6200TC", "cooling target", [](L& l, HVexacam h) { return l.Vexacam_put_Temperature(h, 401); },
         [](L& l, HVexacam h) { return optionOf(l, h, VEXACAM_OPTION_TECTARGET); }},
        {"SC2000AF", "focus", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_FOCUSPOS, 2001); },
         [](L& l, HVexacam h) { return optionOf(l, h, VEXACAM_OPTION_FOCUSPOS); }},
        {"SC2000AF", "light", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_LIGHT, 101); },
         [](L& l, HVexacam h) { return optionOf(l, h, VEXACAM_OPTION_LIGHT); }},
        {"SC1300T", "external trigger on a software-only camera",
         [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_TRIGGER, 2); },
         [](L& l, HVexacam h) { return optionOf(l, h, VEXACAM_OPTION_TRIGGER); }},
        {"SC1080C", "levels crossing", [](L& l, HVexacam h) {
             // Red low at 200 lies above red high at 100, so the range crosses; reading back
             // low*1000 + high catches a change to either end.
             const unsigned short low[4] = {200, 0, 0, 0}, high[4] = {100, 255, 255, 255};
             return l.Vexacam_put_LevelRange(h, low, high); },
         [](L& l, HVexacam h) { unsigned short low[4] = {}, high[4] = {}; l.Vexacam_get_LevelRange(h, low, high); return low[0] * 1000 + high[0]; }},
        {"SC2100TR", "trigger source",
         [](L& l, HVexacam h) { int out = 0; return l.Vexacam_IoControl(h, 0, VEXACAM_IOCONTROL_SET_TRIGGERSOURCE, 6, &out); },
         [](L& l, HVexacam h) { int out = 0; l.Vexacam_IoControl(h, 0, VEXACAM_IOCONTROL_GET_TRIGGERSOURCE, 0, &out); return out; }},
    };
    // The bad call must return a negative result, and the reader must then see the same value as
    // before. The camera is closed and cam reset so the next case can open another model.
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.what);
        ASSERT_NE(open(c.model), nullptr);
        const int before = c.read(lib, cam);
        EXPECT_LT(c.putBad(lib, cam), 0);
        EXPECT_EQ(c.read(lib, cam), before);
        lib.Vexacam_Close(cam);
        cam = nullptr;
    }
}

TEST_F(UsbCamera, WhatAModelLacksAnswersNotImplemented)
{
    using L = LXLibLoader;
    // Uninitialised out values such as v, t and out are never read, because only the return code
    // is checked.
    const struct {
        const char* model;
        const char* what;
        std::function<VXRESULT(L&, HVexacam)> call;
    } cases[] = {
        {"SC1080M", "hue on a monochrome sensor", [](L& l, HVexacam h) { return l.Vexacam_put_Hue(h, 10); }},
        {"SC1080M", "white balance on a monochrome sensor", [](L& l, HVexacam h) { return l.Vexacam_put_TempTint(h, 5000, 1000); }},
        {"SC1080C", "fan", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_FAN, 1); }},
        {"SC1080C", "cooling", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_TEC, 1); }},
        {"SC1080C", "cooling target", [](L& l, HVexacam h) { int v; return l.Vexacam_get_Option(h, VEXACAM_OPTION_TECTARGET, &v); }},
        {"SC1080C", "an option no camera has", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, 999, 0); }},
        {"SC1080C", "temperature", [](L& l, HVexacam h) { short t; return l.Vexacam_get_Temperature(h, &t); }},
        {"SC1080C", "fan levels", [](L& l, HVexacam h) { return l.Vexacam_get_FanMaxSpeed(h); }},
        {"SC1080C", "input/output lines", [](L& l, HVexacam h) { int out; return l.Vexacam_IoControl(h, 0, 14, 5, &out); }},
        {"SC1080C", "trigger", [](L& l, HVexacam h) { return l.Vexacam_Trigger(h, 1); }},
        {"SC1080C", "focus", [](L& l, HVexacam h) { VexacamAfParam p; return l.Vexacam_get_AfParam(h, &p); }},
        {"SC1080C", "conversion gain", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_CG, 1); }},
        {"SC1080C", "light", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_LIGHT, 1); }},
        {"SC5100S", "bin/skip", [](L& l, HVexacam h) { return l.Vexacam_put_Mode(h, 1); }},
        {"SC1300T", "bit depth", [](L& l, HVexacam h) { return l.Vexacam_put_Option(h, VEXACAM_OPTION_BITDEPTH, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.what);
        ASSERT_NE(open(c.model), nullptr);
        // Every case must give exactly this one code, not just any failure.
        EXPECT_EQ(c.call(lib, cam), static_cast<VXRESULT>(0x80004001));
        lib.Vexacam_Close(cam);
        cam = nullptr;
    }
}

TEST_F(UsbCamera, TriggerDeliversExactlyTheTriggeredFrames)
{
    ASSERT_NE(open("SC2100TR"), nullptr);
    // Option 1 is software trigger mode: frames come only when Trigger asks for them.
    ASSERT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_TRIGGER, 1), 0);
    ASSERT_EQ(start(), 0);
    step(5);
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 0) << "no frame without a trigger";
    // Three triggered frames and no more arrive, even with eight steps of room.
    ASSERT_EQ(lib.Vexacam_Trigger(cam, 3), 0);
    step(8);
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 3);
    // 0xffff keeps triggering, so all four steps bring frames: 3 + 4 = 7.
    ASSERT_EQ(lib.Vexacam_Trigger(cam, 0xffff), 0);
    step(4);
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 7) << "continuous until stopped";
    ASSERT_EQ(lib.Vexacam_Trigger(cam, 0), 0);
    step(4);
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 7);
    // With the trigger option back at 0, each step brings a frame again: 7 + 2 = 9.
    ASSERT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_TRIGGER, 0), 0);
    step(2);
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 9) << "video mode again";
}

// The configured pulse interval is 1000 ms of the camera's time; a frame
// period of this camera is 25 ms.
TEST_F(UsbCamera, ExternalTriggerPulsesBringTheirBurstOfFrames)
{
    ASSERT_NE(open("SC2100TR"), nullptr);
    ASSERT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_TRIGGER, 2), 0);
    ASSERT_EQ(lib.Vexacam_put_AutoExpoEnable(cam, 0), 0);
    ASSERT_EQ(lib.Vexacam_put_ExpoTime(cam, 1000), 0);
    int out = 0;
    // Each pulse is to bring a burst of two frames.
    ASSERT_EQ(lib.Vexacam_IoControl(cam, 0, VEXACAM_IOCONTROL_BURSTCOUNTER, 2, &out), 0);
    ASSERT_EQ(start(), 0);
    // 80 steps of 25 ms are 2000 ms, enough for two pulses, yet the source set so far gives none.
    step(80);
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 0) << "the software source takes no pulses";
    ASSERT_EQ(lib.Vexacam_IoControl(cam, 0, VEXACAM_IOCONTROL_SET_TRIGGERSOURCE, 0, &out), 0);
    // 90 steps are 2250 ms, room for two pulses of the 1000 ms interval, each with its burst of
    // two.
    step(90);
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 4) << "two pulses of two frames";
}

TEST_F(UsbCamera, TriggerWithoutAFrameCountTakesOneFrameATime)
{
    ASSERT_NE(open("SC1300T"), nullptr);
    ASSERT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_TRIGGER, 1), 0);
    ASSERT_EQ(start(), 0);
    // This model refuses any frame count other than 1, including the continuous 0xffff.
    EXPECT_LT(lib.Vexacam_Trigger(cam, 3), 0);
    EXPECT_LT(lib.Vexacam_Trigger(cam, 0xffff), 0);
    ASSERT_EQ(lib.Vexacam_Trigger(cam, 1), 0);
    step(3);
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 1);
}

TEST_F(UsbCamera, IoControlStoresWhatItIsGivenAndReadsItBack)
{
    ASSERT_NE(open("SC2100TR"), nullptr);
    const struct {
        unsigned line, set;
        int value;
    } cases[] = {{0, VEXACAM_IOCONTROL_SET_TRIGGERSOURCE, 2}, {0, VEXACAM_IOCONTROL_BURSTCOUNTER, 4},
                 {1, VEXACAM_IOCONTROL_OUTPUTINVERTER, 1}, {3, VEXACAM_IOCONTROL_GPIODIR, 1},
                 {0, VEXACAM_IOCONTROL_STROBEDURATION, 1500}, {0, VEXACAM_IOCONTROL_USERVALUE, 77}};
    for (const auto& c : cases) {
        int out = -1;
        // The get code for each setting is its set code minus one, so the value read back must be
        // the one just stored.
        ASSERT_EQ(lib.Vexacam_IoControl(cam, c.line, c.set, c.value, &out), 0) << c.set;
        EXPECT_EQ(lib.Vexacam_IoControl(cam, c.line, c.set - 1, 0, &out), 0);
        EXPECT_EQ(out, c.value) << c.set;
    }
    int out = -1;
    lib.Vexacam_IoControl(cam, 2, VEXACAM_IOCONTROL_OUTPUTINVERTER - 1, 0, &out);
    EXPECT_EQ(out, 0) << "a line of its own";
    EXPECT_EQ(lib.Vexacam_IoControl(cam, 4, VEXACAM_IOCONTROL_GPIODIR, 1, &out), VX_E_INVALIDARG) << "four lines";
}

TEST_F(UsbCamera, HotPlugCallbackRunsOnALibraryThreadAtAttachAndDetach)
{
    EventLog plugs;
    lib.Vexacam_HotPlug([](void* ctx) { static_cast<EventLog*>(ctx)->add(0); }, &plugs);
    char id[64] = {};
    ASSERT_EQ(sim.usbAttach("SC6200TC", id, sizeof id), 0);
    // The callback has already run once by the time attach returns.
    EXPECT_EQ(plugs.total(), 1);
    VexacamDeviceV2 devices[VEXACAM_MAX];
    EXPECT_EQ(lib.Vexacam_EnumV2(devices), static_cast<unsigned>(kUsbCameraCount + 1));
    // The id filled in by usbAttach is what Open takes.
    cam = lib.Vexacam_Open(id);
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(start(), 0);
    ASSERT_EQ(sim.usbDetach(id), 0);
    EXPECT_EQ(plugs.total(), 2);
    EXPECT_EQ(lib.Vexacam_EnumV2(devices), static_cast<unsigned>(kUsbCameraCount));
    EXPECT_TRUE(plugs.cameOnlyFromOtherThreads());
    // Unregistering before the steps below means later plug changes cannot reach plugs after it
    // goes out of scope.
    lib.Vexacam_HotPlug(nullptr, nullptr);

    step(3);
    // After detach, three steps bring exactly one error event and no frames.
    EXPECT_EQ(events.count(VEXACAM_EVENT_ERROR), 1) << "the open camera notices it is gone, once";
    EXPECT_EQ(events.count(VEXACAM_EVENT_IMAGE), 0);
    // An unknown model is refused with -1 and adds no camera.
    EXPECT_EQ(sim.usbAttach("no such model", id, sizeof id), -1);
}

TEST_F(UsbCamera, AnInjectedErrorArrivesAsEvent128)
{
    ASSERT_NE(open("SC1080C"), nullptr);
    ASSERT_EQ(start(), 0);
    // The injected error reaches the callback only when the camera is stepped.
    ASSERT_EQ(sim.usbInjectError(cam), 0);
    step(1);
    EXPECT_EQ(events.count(VEXACAM_EVENT_ERROR), 1);
}

// Real time: the frames come by themselves, so this waits for them (bounded).
TEST_F(UsbCamera, NoCallbackArrivesAfterStopOrCloseReturns)
{
    struct Watch {
        std::atomic<int> frames {0};
        std::atomic<bool> inside {false};
    } watch;
    // The sleep keeps a callback running long enough that Stop or Close can arrive while it is
    // inside. inside shows whether one was still running when they returned.
    auto slowCallback = [](unsigned event, void* ctx) {
        auto* w = static_cast<Watch*>(ctx);
        w->inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        w->frames += event == VEXACAM_EVENT_IMAGE;
        w->inside = false;
    };
    // The manual clock is off only while this camera is opened, so it delivers frames without step
    // calls. Cameras opened later are stepped again.
    sim.usbSetManualClock(0);
    ASSERT_NE(open("SC1300T"), nullptr);
    sim.usbSetManualClock(1);
    ASSERT_EQ(lib.Vexacam_put_eSize(cam, 1), 0);
    // The Stop round leaves the camera open, and the Close round starts again on the same handle.
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "Close" : "Stop");
        const int before = watch.frames;
        ASSERT_EQ(lib.Vexacam_StartPullModeWithCallback(cam, slowCallback, &watch), 0);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits up to five seconds for three more frames than the round started with.
        while (watch.frames < before + 3 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(watch.frames, before + 3);
        if (close) {
            lib.Vexacam_Close(cam);
            cam = nullptr;
        } else {
            lib.Vexacam_Stop(cam);
        }
        // Stop and Close must wait for a running callback to finish before returning.
        EXPECT_FALSE(watch.inside);
        const int after = watch.frames;
        // 100 ms with no further frames shows the camera has stopped calling back.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(watch.frames, after);
    }
}

TEST_F(UsbCamera, AutoExposureConvergesOnItsTargetAndReportsIt)
{
    ASSERT_NE(open("SC1080C"), nullptr);
    // The size with index 2 is the 959x539 one.
    ASSERT_EQ(lib.Vexacam_put_eSize(cam, 2), 0);
    ASSERT_EQ(lib.Vexacam_put_AutoExpoTarget(cam, 60), 0);
    ASSERT_EQ(start(), 0);
    step(30);
    EXPECT_GT(events.count(VEXACAM_EVENT_EXPOSURE), 0);
    unsigned us = 0;
    lib.Vexacam_get_ExpoTime(cam, &us);
    EXPECT_LT(us, 10000u) << "a bright slide needs less than the default";

    VexacamRect r {};
    ASSERT_EQ(lib.Vexacam_get_AEAuxRect(cam, &r), 0);
    Frame f;
    ASSERT_EQ(pull(f), 0);
    // The rectangle's right and bottom are treated as exclusive, so its width is right - left.
    const cv::Scalar rgb = cv::mean(f.mat()(cv::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top)));
    // Its luma, with weights 0.299, 0.587 and 0.114, must lie within 6 of the target 60.
    EXPECT_NEAR(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2], 60.0, 6.0);
}

TEST_F(UsbCamera, WhiteBalanceOnceCallsBackOnALibraryThread)
{
    struct Found {
        EventLog calls;
        int temp = 0, tint = 0;
    } found;
    ASSERT_NE(open("SC1080C"), nullptr);
    // A one-off white balance is refused before streaming, even with no callback.
    EXPECT_NE(lib.Vexacam_AwbOnce(cam, nullptr, nullptr), 0) << "not streaming";
    ASSERT_EQ(start(), 0);
    ASSERT_EQ(lib.Vexacam_AwbOnce(cam,
                                  [](const int temp, const int tint, void* ctx) {
                                      auto* f = static_cast<Found*>(ctx);
                                      f->temp = temp;
                                      f->tint = tint;
                                      f->calls.add(0);
                                  },
                                  &found),
              0);
    // Two steps must bring exactly one callback, on a library thread, with one matching event.
    step(2);
    EXPECT_EQ(found.calls.total(), 1);
    EXPECT_TRUE(found.calls.cameOnlyFromOtherThreads());
    EXPECT_EQ(events.count(VEXACAM_EVENT_TEMPTINT), 1);
    int temp = 0, tint = 0;
    lib.Vexacam_get_TempTint(cam, &temp, &tint);
    EXPECT_EQ(temp, found.temp);
    EXPECT_EQ(tint, found.tint);
    // Combining the pair as temp*10000 + tint means a change in either part makes it differ from
    // 6503, 1000.
    EXPECT_NE(temp * 10000 + tint, 6503 * 10000 + 1000) << "the stained slide is not grey";
}

TEST_F(UsbCamera, HistogramsArriveWhileOptionFiveIsOn)
{
    struct Bins {
        EventLog calls;
        float sums[4] = {};
    } bins;
    ASSERT_NE(open("SC1080C"), nullptr);
    ASSERT_EQ(lib.Vexacam_put_eSize(cam, 2), 0);
    ASSERT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_HISTOGRAM, 1), 0);
    // The callback gets four 256-bin arrays and stores the sum of each.
    ASSERT_EQ(lib.Vexacam_GetHistogram(cam,
                                       [](const float y[256], const float a[256], const float b[256], const float c[256], void* ctx) {
                                           auto* h = static_cast<Bins*>(ctx);
                                           const float* all[4] = {y, a, b, c};
                                           for (int k = 0; k < 4; ++k)
                                               h->sums[k] = std::accumulate(all[k], all[k] + 256, 0.0f);
                                           h->calls.add(0);
                                       },
                                       &bins),
              0);
    ASSERT_EQ(start(), 0);
    step(1);
    EXPECT_EQ(bins.calls.total(), 1);
    for (float s : bins.sums)
        EXPECT_NEAR(s, 1.0f, 1e-3f);
    ASSERT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_HISTOGRAM, 0), 0);
    step(5);
    // With the option off, five more steps bring no further call.
    EXPECT_EQ(bins.calls.total(), 1);
}

// The mean absolute Laplacian of the grey picture, used to compare the sharpness of two frames.
double sharpness(const cv::Mat& rgb)
{
    cv::Mat grey, edges;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::Laplacian(grey, edges, CV_32F);
    return cv::mean(cv::abs(edges))[0];
}

TEST_F(UsbCamera, FocusAndLightActOnThePicture)
{
    ASSERT_NE(open("SC2000AF"), nullptr);
    VexacamAfParam af {};
    ASSERT_EQ(lib.Vexacam_get_AfParam(cam, &af), 0);
    // The default focus position lies strictly between the minimum and the maximum.
    EXPECT_LT(af.imin, af.idef);
    EXPECT_LT(af.idef, af.imax);
    int range = 0;
    ASSERT_EQ(lib.Vexacam_get_Option(cam, VEXACAM_OPTION_LIGHT_RANGE, &range), 0);
    ASSERT_EQ(lib.Vexacam_put_AutoExpoEnable(cam, 0), 0);
    // A fixed exposure keeps auto exposure from making up for the dimmer light.
    ASSERT_EQ(lib.Vexacam_put_ExpoTime(cam, 5000), 0);
    ASSERT_EQ(start(), 0);

    // Sets focus and light, steps once and pulls. The frame is cloned because f dies on return.
    const auto shot = [&](int focus, int light) {
        EXPECT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_FOCUSPOS, focus), 0);
        EXPECT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_LIGHT, light), 0);
        step(1);
        Frame f;
        EXPECT_EQ(pull(f), 0);
        return f.mat().clone();
    };
    // The dim shot has a quarter of the sharp shot's light, and its green mean must fall below
    // half.
    const cv::Mat sharp = shot(af.idef, range / 2);
    const cv::Mat blurred = shot(af.imax, range / 2);
    const cv::Mat dim = shot(af.idef, range / 8);
    EXPECT_GT(sharpness(sharp), 2 * sharpness(blurred));
    EXPECT_LT(cv::mean(dim)[1], 0.5 * cv::mean(sharp)[1]);
}

// A second of exposure makes each step a second of the camera's time.
TEST_F(UsbCamera, CooledSensorDriftsToTheTargetAsFarAsTheFanLets)
{
    const struct {
        int fan;
        short settles;  // tenths of a degree
    } cases[] = {{2, 0}, {0, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fan);
        ASSERT_NE(open("SC6200TC"), nullptr);
        ASSERT_EQ(lib.Vexacam_put_eSize(cam, 2), 0);
        ASSERT_EQ(lib.Vexacam_put_AutoExpoEnable(cam, 0), 0);
        ASSERT_EQ(lib.Vexacam_put_ExpoTime(cam, 1000000), 0);
        ASSERT_EQ(lib.Vexacam_put_Option(cam, VEXACAM_OPTION_FAN, c.fan), 0);
        ASSERT_EQ(lib.Vexacam_put_Temperature(cam, 0), 0);
        short t = 0;
        ASSERT_EQ(lib.Vexacam_get_Temperature(cam, &t), 0);
        // 300 tenths, which is 30.0 degrees, is the starting temperature before any cooling.
        EXPECT_EQ(t, 300);
        ASSERT_EQ(start(), 0);
        step(120);
        ASSERT_EQ(lib.Vexacam_get_Temperature(cam, &t), 0);
        // 120 steps are 120 seconds of the camera's time, and the reading must lie within half a
        // degree of where it settles.
        EXPECT_NEAR(t, c.settles, 5);
        lib.Vexacam_Close(cam);
        cam = nullptr;
    }
}

}  // namespace

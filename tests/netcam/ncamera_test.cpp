// The network camera on the simulated network library: what it reads when it
// opens, its frames, the device's own parameter reports, the settings it
// sends and the white-balance region.
#include "netcamfixture.h"

#include "base/maploader.h"
#include "base/settings.h"
#include "camera/LXLibLoader.h"
#include "views/lxauxrect.h"

#include <QImage>
#include <QSignalSpy>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Compares each of the four fields of one parameter entry separately, so a failure names the
// field, and the what label tells which entry it was.
void expectParam(const stParam& p, int64_t value, int64_t minimum, int64_t maximum, bool supported, const char* what)
{
    EXPECT_EQ(p.value, value) << what;
    EXPECT_EQ(p.minimum, minimum) << what;
    EXPECT_EQ(p.maximum, maximum) << what;
    EXPECT_EQ(p.supported, supported) << what;
}

}  // namespace

using NetCamera = NetCameraTest;

TEST_F(NetCamera, OpensWithRangesOfTheRecordAndValuesOfTheDevice)
{
    // The device is attached under its own name before opening, so the display name can be built
    // from dev.name and the list of resolutions comes from that model.
    const VexanamDevice dev = attach("NC1080");
    auto cam = open(dev);
    ASSERT_TRUE(cam->isOpen());
    EXPECT_EQ(cam->camType(), 2);
    EXPECT_EQ(cam->displayName(), g_ml->value("ids_video") + "[" + QString::fromLatin1(dev.name) + "]");
    EXPECT_EQ(cam->frameWidth(), 1920);
    EXPECT_EQ(cam->frameHeight(), 1080);
    EXPECT_EQ(cam->resolutionList(), (QList<QSize> {{1920, 1080}, {1280, 720}, {854, 480}}));

    // Values changed on the device behind the program are what the next opening reads.
    ASSERT_EQ(g_lib->Vexanam_put_Para(cam->handle(), VEXANAM_PARA_HUE, 30), VX_S_OK);
    // Both values are written straight to the simulated device through the library handle,
    // bypassing the camera's slots, so only a fresh openDevice can bring them into the entries.
    ASSERT_EQ(g_lib->Vexanam_put_Para(cam->handle(), VEXANAM_PARA_AEXPO, 0), VX_S_OK);
    ASSERT_EQ(cam->openDevice(), 0);
    // The default entry keeps the record's range and default (hue 0 within -180..180), while the
    // current entry holds the 30 the device reported.
    expectParam(cam->m_dftParam[PARAM_HUE], 0, -180, 180, true, "default hue");
    EXPECT_EQ(cam->m_curParam[PARAM_HUE].value, 30);
    EXPECT_EQ(cam->m_dftParam[PARAM_AUTOEXP].value, 1) << "automatic exposure is on by default where supported";
    EXPECT_EQ(cam->m_curParam[PARAM_AUTOEXP].value, 0);
    expectParam(cam->m_curParam[PARAM_EXPTIME], 10000, 100, 1000000, true, "exposure time");
    // An entry the model lacks comes back with value, minimum and maximum all zero and
    // unsupported, whereas a flag entry has a zero range but is still supported.
    expectParam(cam->m_curParam[PARAM_WBR], 0, 0, 0, false, "red gain of a temperature model");
    expectParam(cam->m_curParam[PARAM_EXPEXACT], 0, 0, 0, true, "flag entry");
    // Unsupported entries can still carry a range: cooling keeps 0..1 and frames per trigger keeps
    // 1..65534 with a value of 1.
    expectParam(cam->m_curParam[PARAM_TEC], 0, 0, 1, false, "cooling");
    expectParam(cam->m_curParam[PARAM_TRIGNUMBER], 1, 1, 65534, false, "frames per trigger");
    expectParam(cam->m_curParam[PARAM_CONVGAIN], 0, 0, 0, false, "conversion gain");

    // exp starts at a non-empty rectangle so the test can tell whether getRects wrote to it; it
    // must come back unchanged.
    QRect exp(1, 2, 3, 4), wb;
    cam->getRects(exp, wb);
    EXPECT_EQ(exp, QRect(1, 2, 3, 4)) << "a network camera has no exposure region";
    // The default white-balance region is centred: (1920 - 320) / 2 = 800 and (1080 - 240) / 2 =
    // 420.
    EXPECT_EQ(wb, QRect(800, 420, 320, 240)) << "the centred default";
}

TEST_F(NetCamera, WhiteBalanceIsAvailableByTheModelsOwnMeans)
{
    const struct {
        const char* model;
        bool region;
    } rows[] = {{"NC1080", false}, {"NC720G", false}, {"NC480A", false}, {"NC1080R", true}};
    // Every model reports white balance while open, only NC1080R reports a white-balance region,
    // and closing the device turns white balance off again.
    for (const auto& row : rows) {
        auto cam = open(row.model);
        EXPECT_TRUE(cam->isWBSupp()) << row.model;
        EXPECT_EQ(cam->isWBROISupp(), row.region) << row.model;
        cam->closeDevice();
        EXPECT_FALSE(cam->isWBSupp()) << row.model << " closed";
    }
}

TEST_F(NetCamera, StreamsFramesInRedGreenBlueOrder)
{
    auto cam = open("NC1080");
    QSignalSpy captured(cam.get(), &LxCamera::imageCaptured);
    // A single capture request followed by one stepped frame should emit exactly one imageCaptured
    // signal carrying the frame as a QImage.
    cam->onCaptureImageClicked(true);
    step(*cam);
    expectDeviceColours(*cam);
    ASSERT_EQ(captured.size(), 1);
    const QImage image = captured[0][0].value<QImage>();
    ASSERT_EQ(image.size(), QSize(1920, 1080));
    // Each row of the image is compared against the camera's frame buffer, stepping by
    // frameBytes(1920, 1) per row but comparing only the 1920 * 3 colour bytes of each row.
    const int stride = static_cast<int>(LxCamera::frameBytes(1920, 1));
    for (int y = 0; y < image.height(); ++y)
        ASSERT_EQ(std::memcmp(image.constScanLine(y), cam->frameData() + y * stride, 1920 * 3), 0) << "row " << y;

    // A second frame with no new request must not emit another snapshot, but the frame counter
    // does move on, so the frame-rate text ends in 2 after two steps.
    step(*cam);
    EXPECT_EQ(captured.size(), 1) << "one request, one snapshot";
    EXPECT_TRUE(cam->fpsInfo().endsWith(": 2")) << cam->fpsInfo().toStdString();
}

TEST_F(NetCamera, PassesOnWhatTheDeviceReportsAsChanged)
{
    const int none = -1;
    const struct {
        const char* model;
        unsigned id;
        int event;
    } rows[] = {
        {"NC1080", VEXANAM_PARA_EXPOTIME, EVENT_EXPTIME_READ},
        {"NC1080", VEXANAM_PARA_AGAIN, EVENT_GAIN_READ},
        {"NC1080", VEXANAM_PARA_AEXPOTARGET, EVENT_AETARGET},
        {"NC1080", VEXANAM_PARA_TEMP, EVENT_WBTEMP},
        {"NC1080", VEXANAM_PARA_TINT, EVENT_WBTINT},
        {"NC1080", VEXANAM_PARA_CONTRAST, EVENT_CONTRAST},
        {"NC1080", VEXANAM_PARA_HUE, EVENT_HUE},
        {"NC1080", VEXANAM_PARA_SATURATION, EVENT_SATURATION},
        {"NC1080", VEXANAM_PARA_BRIGHTNESS, EVENT_BRIGHTNESS},
        {"NC1080", VEXANAM_PARA_GAMMA, EVENT_GAMMA},
        {"NC1080", VEXANAM_PARA_AEXPO, EVENT_AUTOEXP},
        {"NC1080", VEXANAM_PARA_AWB, EVENT_AUTOWB},
        {"NC1080", VEXANAM_PARA_BINSKIP, EVENT_BINSKIP},
        {"NC1080", VEXANAM_PARA_HZ, EVENT_LIGHTFREQ},
        {"NC1080", VEXANAM_PARA_LOWLIGHTCOMPENSATION, EVENT_EXPCOMP},
        {"NC1080", VEXANAM_PARA_SHARPNESS, EVENT_SHARPNESS},
        {"NC1080", VEXANAM_PARA_DENOISE, EVENT_DENOISE},
        {"NC1080", VEXANAM_PARA_BPS, none},
        {"NC1080", VEXANAM_PARA_KEYFRAME, none},
        {"NC1080R", VEXANAM_PARA_WBROILEFT, none},
        {"NC1080", VEXANAM_PARA_VFLIP, none},
        {"NC720G", VEXANAM_PARA_WBREDGAIN, EVENT_WBR},
        {"NC720G", VEXANAM_PARA_WBGREENGAIN, EVENT_WBG},
        {"NC720G", VEXANAM_PARA_WBBLUEGAIN, EVENT_WBB},
    };
    std::unique_ptr<LxNCamera> cam;
    for (const auto& row : rows) {
        // Consecutive rows for the same model share one camera; a new one is opened only when the
        // model changes, and the previous one is destroyed at that point.
        if (!cam || std::strcmp(cam->device().model, row.model) != 0)
            cam = open(row.model);
        // The value is put on the device before the change event fires, so each report must carry
        // the device's value rather than anything the camera had cached.
        const int value = otherThanDefault(*cam, row.id);
        ASSERT_EQ(g_lib->Vexanam_put_Para(cam->handle(), row.id, value), VX_S_OK) << row.id;
        // sent is cleared just before the emit, so the comparison sees only what this one change
        // event produced.
        sent.clear();
        emit cam->eventOccurred(VEXANAM_EVENT_PARACHANGED, row.id);
        // Ids mapped to none, such as bit rate, key frame, region left and vertical flip, must
        // produce no report at all.
        if (row.event == none) {
            EXPECT_TRUE(sent.empty()) << "id " << row.id;
            continue;
        }
        EXPECT_EQ(sent, (std::vector<std::pair<int, int>> {{row.event, value}})) << "id " << row.id;
    }
    cam = open("NC1080");
    // With a fresh camera, a device-side exposure change not only produces a report but also
    // updates the current exposure entry.
    const int time = otherThanDefault(*cam, VEXANAM_PARA_EXPOTIME);
    g_lib->Vexanam_put_Para(cam->handle(), VEXANAM_PARA_EXPOTIME, time);
    emit cam->eventOccurred(VEXANAM_EVENT_PARACHANGED, VEXANAM_PARA_EXPOTIME);
    EXPECT_EQ(cam->m_curParam[PARAM_EXPTIME].value, time) << "the exposure time follows the device";
}

// Automatic exposure makes the device report its new exposure from its own thread.
TEST_F(NetCamera, FollowsTheDeviceExceptWhileASliderIsHeld)
{
    auto cam = open("NC1080");
    // While a slider is held, exposure changes the device makes from its own thread produce no
    // exposure-time or gain reports, even over three frames.
    cam->onSliderPressed();
    cam->onExpTgtValueChanged(220);
    sent.clear();
    step(*cam, 3);
    EXPECT_FALSE(wasSent(EVENT_EXPTIME_READ) || wasSent(EVENT_GAIN_READ));
    // This guards against the test passing vacuously: the device's exposure time or gain must have
    // moved away from 10000 and 100.
    EXPECT_TRUE(para(*cam, VEXANAM_PARA_EXPOTIME) != 10000 || para(*cam, VEXANAM_PARA_AGAIN) != 100)
        << "the device did change its exposure";

    cam->onSliderReleased();
    // After release, a low target of 16 makes the device shorten its exposure; the report carries
    // the device's current time, and the entry follows it.
    cam->onExpTgtValueChanged(16);
    sent.clear();
    step(*cam, 2);
    ASSERT_TRUE(wasSent(EVENT_EXPTIME_READ)) << "a dark target shortens the exposure";
    EXPECT_TRUE(wasSent(EVENT_EXPTIME_READ, para(*cam, VEXANAM_PARA_EXPOTIME)));
    EXPECT_EQ(cam->m_curParam[PARAM_EXPTIME].value, para(*cam, VEXANAM_PARA_EXPOTIME));
}

TEST_F(NetCamera, SendsEachSettingAsItsParameter)
{
    using Slot = void (LxNCamera::*)(int);
    const struct {
        const char* model;
        Slot slot;
        unsigned id;
        int entry;
        int event;
        bool kept;  // in the current entry
    } rows[] = {
        {"NC1080", &LxNCamera::onExpTgtValueChanged, VEXANAM_PARA_AEXPOTARGET, PARAM_AETARGET, EVENT_AETARGET, true},
        {"NC1080", &LxNCamera::onExpTimeValueChanged, VEXANAM_PARA_EXPOTIME, PARAM_EXPTIME, EVENT_EXPTIME, true},
        {"NC1080", &LxNCamera::onExpGainValueChanged, VEXANAM_PARA_AGAIN, PARAM_GAIN, EVENT_GAIN, true},
        {"NC1080", &LxNCamera::onWBTempValueChanged, VEXANAM_PARA_TEMP, PARAM_WBTEMP, EVENT_WBTEMP, true},
        {"NC1080", &LxNCamera::onWBTintValueChanged, VEXANAM_PARA_TINT, PARAM_WBTINT, EVENT_WBTINT, true},
        {"NC1080", &LxNCamera::onHueValueChanged, VEXANAM_PARA_HUE, PARAM_HUE, EVENT_HUE, true},
        {"NC1080", &LxNCamera::onSatValueChanged, VEXANAM_PARA_SATURATION, PARAM_SATURATION, EVENT_SATURATION, true},
        {"NC1080", &LxNCamera::onBriValueChanged, VEXANAM_PARA_BRIGHTNESS, PARAM_BRIGHTNESS, EVENT_BRIGHTNESS, true},
        {"NC1080", &LxNCamera::onContrastValueChanged, VEXANAM_PARA_CONTRAST, PARAM_CONTRAST, EVENT_CONTRAST, true},
        {"NC1080", &LxNCamera::onGammaValueChanged, VEXANAM_PARA_GAMMA, PARAM_GAMMA, EVENT_GAMMA, true},
        {"NC1080", &LxNCamera::onSharpnessValueChanged, VEXANAM_PARA_SHARPNESS, PARAM_SHARPNESS, EVENT_SHARPNESS, false},
        {"NC1080", &LxNCamera::onDenoiseValueChanged, VEXANAM_PARA_DENOISE, PARAM_DENOISE, EVENT_DENOISE, false},
        {"NC720G", &LxNCamera::onWBRValueChanged, VEXANAM_PARA_WBREDGAIN, PARAM_WBR, EVENT_WBR, true},
        {"NC720G", &LxNCamera::onWBGValueChanged, VEXANAM_PARA_WBGREENGAIN, PARAM_WBG, EVENT_WBG, true},
        {"NC720G", &LxNCamera::onWBBValueChanged, VEXANAM_PARA_WBBLUEGAIN, PARAM_WBB, EVENT_WBB, true},
    };
    std::unique_ptr<LxNCamera> cam;
    for (const auto& row : rows) {
        if (!cam || std::strcmp(cam->device().model, row.model) != 0)
            cam = open(row.model);
        // before records the entry's value prior to the slot call, so rows whose kept flag is
        // false (sharpness and denoise) can be checked as left unchanged.
        const int value = otherThanDefault(*cam, row.id);
        const int64_t before = cam->m_curParam[row.entry].value;
        sent.clear();
        ((*cam).*row.slot)(value);
        EXPECT_EQ(para(*cam, row.id), value) << "id " << row.id;
        // A setting the device took is told as such first, kept in its entry or not.
        const std::vector<std::pair<int, int>> told = {{EVENT_TAKEN, row.entry}, {row.event, value}};
        // Exactly two reports are expected, in this order: EVENT_TAKEN naming the entry, then the
        // setting's own event with the value.
        EXPECT_EQ(sent, told) << "id " << row.id;
        EXPECT_EQ(cam->m_curParam[row.entry].value, row.kept ? value : before) << "id " << row.id;
    }
}

// A choice the device refuses leaves the entry at the device's own value,
// which the host hears of in place of the choice, and which the files carry;
// taken afterwards, the choice holds and the host hears that it was taken.
TEST_F(NetCamera, ARefusedChoiceKeepsTheDevicesOwnValue)
{
    using Sent = std::vector<std::pair<int, int>>;
    const struct {
        unsigned id;
        int entry;
        std::function<void(LxNCamera&, int)> choose;
    } rows[] = {
        {VEXANAM_PARA_EXPOTIME, PARAM_EXPTIME, [](LxNCamera& c, int v) { c.onExpTimeValueChanged(v); }},
        {VEXANAM_PARA_HZ, PARAM_LIGHTFREQ, [](LxNCamera& c, int v) { c.onLightFrequencyClicked(v, true); }},
    };
    auto cam = open("NC1080");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const int own = para(*cam, row.id);
        const int chosen = otherThanDefault(*cam, row.id);
        ASSERT_NE(own, chosen);
        sent.clear();
        // netRefuse makes the simulated library refuse the put_Para call for this id; it is reset
        // to nullptr right after the choice, so the reads that follow and the second attempt go
        // through.
        sim.netRefuse(("put_Para " + std::to_string(row.id)).c_str());
        row.choose(*cam, chosen);
        sim.netRefuse(nullptr);
        EXPECT_EQ(para(*cam, row.id), own);
        EXPECT_EQ(cam->m_curParam[row.entry].value, own);
        // The refusal yields a single EVENT_REFUSED naming the entry; the chosen value's own event
        // is not sent.
        EXPECT_EQ(sent, (Sent {{EVENT_REFUSED, row.entry}}));
        if (row.entry == PARAM_EXPTIME) {
            // The capture keys carry the exposure in seconds computed from the device's own value,
            // for example an exposure time of 10000 gives 10000 / 1e6 = 0.01.
            EXPECT_DOUBLE_EQ(cam->captureKeys().exposureSeconds, own / 1e6);
        }

        sent.clear();
        // The same choice made again, with refusal off, is taken: device and entry hold it, and
        // EVENT_TAKEN comes first among the reports.
        row.choose(*cam, chosen);
        EXPECT_EQ(para(*cam, row.id), chosen);
        EXPECT_EQ(cam->m_curParam[row.entry].value, chosen);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), std::make_pair(int(EVENT_TAKEN), row.entry));
    }
}

TEST_F(NetCamera, DefaultButtonsPutTheDefaultsBack)
{
    using Sent = std::vector<std::pair<int, int>>;
    auto cam = open("NC1080");
    const CameraParam& d = cam->m_dftParam;
    auto dft = [&](int entry) { return static_cast<int>(d[entry].value); };
    // These values are written directly to the device so that each default button has something to
    // put back.
    for (unsigned id : {VEXANAM_PARA_HUE, VEXANAM_PARA_SATURATION, VEXANAM_PARA_BRIGHTNESS, VEXANAM_PARA_CONTRAST,
                        VEXANAM_PARA_GAMMA, VEXANAM_PARA_AEXPOTARGET, VEXANAM_PARA_EXPOTIME, VEXANAM_PARA_AGAIN})
        g_lib->Vexanam_put_Para(cam->handle(), id, otherThanDefault(*cam, id));

    sent.clear();
    cam->onColorDftClicked(true);
    // The colour default sends hue, saturation, brightness, contrast and gamma in that order, each
    // with its default, and finishes with a repaint request carrying 3.
    EXPECT_EQ(sent, (Sent {{EVENT_HUE, dft(PARAM_HUE)}, {EVENT_SATURATION, dft(PARAM_SATURATION)},
                           {EVENT_BRIGHTNESS, dft(PARAM_BRIGHTNESS)}, {EVENT_CONTRAST, dft(PARAM_CONTRAST)},
                           {EVENT_GAMMA, dft(PARAM_GAMMA)}, {EVENT_REPAINT, 3}}));
    EXPECT_EQ(para(*cam, VEXANAM_PARA_GAMMA), dft(PARAM_GAMMA));

    // Under automatic exposure only the target goes back.
    sent.clear();
    cam->onExpDftClicked(true);
    // With automatic exposure on, the exposure default restores only the target and sends a
    // repaint carrying 1; the exposure time on the device stays off its default.
    EXPECT_EQ(sent, (Sent {{EVENT_AETARGET, dft(PARAM_AETARGET)}, {EVENT_REPAINT, 1}}));
    EXPECT_EQ(para(*cam, VEXANAM_PARA_AEXPOTARGET), dft(PARAM_AETARGET));
    EXPECT_NE(para(*cam, VEXANAM_PARA_EXPOTIME), dft(PARAM_EXPTIME));

    cam->onAutoExpStateChanged(Qt::Unchecked);
    sent.clear();
    cam->onExpDftClicked(true);
    // Once automatic exposure is off, the same button restores exposure time and gain instead,
    // reports them as read values, and updates the exposure entry.
    EXPECT_EQ(sent, (Sent {{EVENT_EXPTIME_READ, dft(PARAM_EXPTIME)}, {EVENT_GAIN_READ, dft(PARAM_GAIN)}, {EVENT_REPAINT, 1}}));
    EXPECT_EQ(para(*cam, VEXANAM_PARA_EXPOTIME), dft(PARAM_EXPTIME));
    EXPECT_EQ(para(*cam, VEXANAM_PARA_AGAIN), dft(PARAM_GAIN));
    EXPECT_EQ(cam->m_curParam[PARAM_EXPTIME].value, dft(PARAM_EXPTIME));
}

// One push balances on the device's own frames and leaves it in manual with
// the values it found, which the panels are sent; a move afterwards holds.
TEST_F(NetCamera, OnePushBalanceEndsInManualWithTheValuesItFound)
{
    struct Value {
        unsigned id;
        int entry;
        int event;
        int start;  // far from balanced
    };
    const struct {
        const char* model;
        std::vector<Value> values;
    } rows[] = {
        {"NC1080", {{VEXANAM_PARA_TEMP, PARAM_WBTEMP, EVENT_WBTEMP, 15000}, {VEXANAM_PARA_TINT, PARAM_WBTINT, EVENT_WBTINT, 2500}}},
        {"NC720G", {{VEXANAM_PARA_WBREDGAIN, PARAM_WBR, EVENT_WBR, 127}, {VEXANAM_PARA_WBGREENGAIN, PARAM_WBG, EVENT_WBG, -127},
                    {VEXANAM_PARA_WBBLUEGAIN, PARAM_WBB, EVENT_WBB, 127}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        auto cam = open(row.model);
        using Slot = void (LxNCamera::*)(int);
        const std::map<unsigned, Slot> setters = {
            {VEXANAM_PARA_TEMP, &LxNCamera::onWBTempValueChanged}, {VEXANAM_PARA_TINT, &LxNCamera::onWBTintValueChanged},
            {VEXANAM_PARA_WBREDGAIN, &LxNCamera::onWBRValueChanged}, {VEXANAM_PARA_WBGREENGAIN, &LxNCamera::onWBGValueChanged},
            {VEXANAM_PARA_WBBLUEGAIN, &LxNCamera::onWBBValueChanged}};
        // Each starting value is set through the camera's own slot, looked up by parameter id in
        // the map, and two frames are then stepped before the one-push balance starts.
        for (const Value& v : row.values)
            ((*cam).*setters.at(v.id))(v.start);
        step(*cam, 2);
        sent.clear();
        cam->onWBClicked(false);
        EXPECT_EQ(para(*cam, VEXANAM_PARA_AWB), 1) << "the device balances";
        int frames = 0;
        // The loop allows at most 400 further frames, so a balance that never returns to manual
        // fails the ASSERT below instead of hanging the test.
        while (para(*cam, VEXANAM_PARA_AWB) != 0 && frames++ < 400)
            step(*cam);
        ASSERT_EQ(para(*cam, VEXANAM_PARA_AWB), 0) << "back to manual";
        EXPECT_EQ(cam->m_curParam[PARAM_AUTOWB].value, 0);
        bool moved = false;
        for (const Value& v : row.values) {
            const int found = para(*cam, v.id);
            moved = moved || found != v.start;
            EXPECT_EQ(cam->m_curParam[v.entry].value, found) << v.id;
            ASSERT_FALSE(sent.empty());
            // Searching from the end picks the most recent report for this value, since the
            // balance may report a value several times before it settles.
            const auto last = std::find_if(sent.rbegin(), sent.rend(), [&](const auto& e) { return e.first == v.event; });
            ASSERT_NE(last, sent.rend()) << v.id;
            EXPECT_EQ(last->second, found) << "the panel shows what the device found, id " << v.id;
        }
        // At least one balanced value must differ from its far-off start; otherwise the matching
        // checks above would prove nothing.
        EXPECT_TRUE(moved) << "the balance found other values";

        // The device no longer balances: a value set now stays.
        const Value& first = row.values.front();
        ((*cam).*setters.at(first.id))(first.start);
        // Thirty frames after resetting the first value to its start, the device must not have
        // changed it, showing that balancing has stopped.
        step(*cam, 30);
        EXPECT_EQ(para(*cam, first.id), first.start);
    }
}

// The white-balance defaults are manual; a device left balancing
// automatically opens in manual where automatic balance is only the one-push
// tool, and keeps it where it is a mode of its own.
TEST_F(NetCamera, WhiteBalanceDefaultsAndOpeningAreManualWithoutAnAutomaticMode)
{
    const struct {
        const char* model;
        int afterOpening;
    } rows[] = {{"NC1080", 0}, {"NC720G", 0}, {"NC480A", 1}, {"NC1080R", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        auto cam = open(row.model);
        // Automatic balance is switched on directly on the device before reopening; NC1080 and
        // NC720G open with it off, while NC480A and NC1080R keep it on.
        g_lib->Vexanam_put_Para(cam->handle(), VEXANAM_PARA_AWB, 1);
        cam->closeDevice();
        ASSERT_EQ(cam->openDevice(), 0);
        EXPECT_EQ(para(*cam, VEXANAM_PARA_AWB), row.afterOpening);
        EXPECT_EQ(cam->m_curParam[PARAM_AUTOWB].value, row.afterOpening);

        g_lib->Vexanam_put_Para(cam->handle(), VEXANAM_PARA_AWB, 1);
        sent.clear();
        // On every model the white-balance default turns automatic balance off on the device and
        // in the entry, reports AUTOWB 0, and requests a repaint carrying 2.
        cam->onWBDftClicked(true);
        EXPECT_EQ(para(*cam, VEXANAM_PARA_AWB), 0);
        EXPECT_EQ(cam->m_curParam[PARAM_AUTOWB].value, 0);
        EXPECT_TRUE(wasSent(EVENT_AUTOWB, 0)) << "the panel shows manual";
        EXPECT_TRUE(wasSent(EVENT_REPAINT, 2));
    }
}

TEST_F(NetCamera, FlipsThroughTheIdsTheModelHas)
{
    const struct {
        const char* model;
        unsigned vflip, hflip;
    } rows[] = {{"NC1080", VEXANAM_PARA_VFLIP, VEXANAM_PARA_HFLIP}, {"NC720G", VEXANAM_PARA_VFLIP_ALT, VEXANAM_PARA_HFLIP_ALT}};
    for (const auto& row : rows) {
        auto cam = open(row.model);
        // Clearing the recorded calls first means netCalls lists only the put_Para strings the two
        // flip clicks produced.
        clearCalls();
        cam->onVFlipClicked(true);
        cam->onHFlipClicked(true);
        const QStringList calls = netCalls();
        // NC720G flips through its _ALT ids rather than the plain ones, and the call text is
        // matched in full, including the value 1.
        EXPECT_TRUE(calls.contains(QStringLiteral("put_Para %1 1").arg(row.vflip))) << row.model;
        EXPECT_TRUE(calls.contains(QStringLiteral("put_Para %1 1").arg(row.hflip))) << row.model;
        EXPECT_EQ(para(*cam, row.vflip), 1) << row.model;
        EXPECT_EQ(para(*cam, row.hflip), 1) << row.model;

        ASSERT_EQ(cam->openDevice(), 0);
        EXPECT_EQ(cam->m_curParam[PARAM_VFLIP].value, 1) << row.model << ": read back through the same id";
        EXPECT_EQ(cam->m_curParam[PARAM_HFLIP].value, 1) << row.model;
    }
}

// Under mains light the exposure must follow the flicker; DC light leaves it alone.
TEST_F(NetCamera, MainsLightSwitchesAutomaticExposureOn)
{
    const struct {
        int choice;
        int frequency;  // on the device afterwards
        int autoExposure;
    } rows[] = {{2, 2, 0}, {0, 0, 1}, {1, 1, 1}, {-1, 2, 0}};
    auto cam = open("NC1080");
    for (const auto& row : rows) {
        // Each row resets the device frequency to 2, automatic exposure to 0 and the entry to 2,
        // so no row depends on the one before it.
        g_lib->Vexanam_put_Para(cam->handle(), VEXANAM_PARA_HZ, 2);
        g_lib->Vexanam_put_Para(cam->handle(), VEXANAM_PARA_AEXPO, 0);
        cam->m_curParam[PARAM_LIGHTFREQ].value = 2;
        // Traced from the rows: choices 0 and 1 set that frequency and turn automatic exposure on,
        // choice 2 keeps it off, and -1 leaves the frequency at 2 with exposure unchanged.
        cam->onLightFrequencyClicked(row.choice, true);
        EXPECT_EQ(para(*cam, VEXANAM_PARA_HZ), row.frequency) << row.choice;
        EXPECT_EQ(para(*cam, VEXANAM_PARA_AEXPO), row.autoExposure) << row.choice;
        EXPECT_EQ(cam->m_curParam[PARAM_LIGHTFREQ].value, row.frequency) << row.choice;
    }
}

TEST_F(NetCamera, WhiteBalanceRegionKeepsItsPlaceThroughFlipsAndReadBack)
{
    const VexanamDevice dev = attach("NC1080R");
    // The stored edges are written to the configuration before opening, so the region is built
    // from them when the camera opens.
    cfgWrite(dev.name, "WBRectLeftP", 100);
    cfgWrite(dev.name, "WBRectTopP", 50);
    cfgWrite(dev.name, "WBRectRightP", 5000);
    cfgWrite(dev.name, "WBRectBottomP", 290);
    auto cam = open(dev);
    QRect exp, wb;
    cam->getRects(exp, wb);
    // The right edge of 5000 is held to the 1920-wide picture, giving 1919, and the bottom of 290
    // becomes 289, so the stored right and bottom lie one past the region.
    EXPECT_EQ(wb, QRect(QPoint(100, 50), QPoint(1919, 289))) << "stored edges, the right one held to the picture";

    cam->onVFlipClicked(true);
    cam->onHFlipClicked(true);
    const QRect region(100, 50, 320, 240);
    cam->onAuxRectChanged(region, AUXRECT_WB);
    // An exposure-region change is sent as well, to show it leaves the white-balance parameters as
    // they were.
    cam->onAuxRectChanged(QRect(0, 0, 8, 8), AUXRECT_EXP);
    // With both flips on, the region is mirrored: left = 1920 - (100 + 320) = 1500 and top = 1080
    // - (50 + 240) = 790, while width and height are unchanged.
    EXPECT_EQ(para(*cam, VEXANAM_PARA_WBROILEFT), 1920 - 420) << "mirrored for the flips";
    EXPECT_EQ(para(*cam, VEXANAM_PARA_WBROITOP), 1080 - 290);
    EXPECT_EQ(para(*cam, VEXANAM_PARA_WBROIWIDTH), 320);
    EXPECT_EQ(para(*cam, VEXANAM_PARA_WBROIHEIGHT), 240);

    QSignalSpy recomputed(cam.get(), &LxCamera::auxRectChanged);
    // Changing the panel state recomputes the region from the device once; the mirroring is
    // undone, so the region comes back exactly as it was set.
    cam->onPanelHideStatusChanged(2);
    EXPECT_EQ(recomputed.size(), 1);
    cam->getRects(exp, wb);
    EXPECT_EQ(wb, region) << "read back from the device, not a pixel smaller";
}

// Live video of UVC cameras through the V4L2 back end against the simulated
// cameras: formats and sizes, every pixel format checked against the scene,
// the format and frame rate chosen for a size, the bus's refusal stepped
// around on the capture thread, resolution changes, frames dropped for damage (counted and logged
// with the reason) or lateness, a second program's stream refused, and an
// unplug ending the capture thread.
#include "logcapture.h"
#include "uvcfixture.h"

#include "camera/uvc/lxkamlooc.h"

#include "simcam/scene/framesource.h"
#include "simcam/uvc/uvcframes.h"

#include <fcntl.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using uvctest::FrameCollector;

class UvcCapture : public uvctest::UvcTest {
protected:
    std::unique_ptr<LXKAMLOOC> open(const QString& id, int camera = 0)
    {
        auto c = LXKAMLOOC::init(id, QString::fromStdString(uvctest::captureNode(camera)));
        if (c)
            c->installCallBack(&FrameCollector::callback, &frames);
        return c;
    }
    // Frames one camera has made so far reach the program.
    void step(int camera, int count = 1) { ASSERT_EQ(hub.camera(camera + 1)->step(count), count); }

    // How far a delivered frame is from the scene the camera looks at (in
    // grey for a monochrome camera).
    static double differenceFromScene(const FrameCollector::Frame& f, cv::Size field, bool mono = false)
    {
        simscene::FrameSource source(uvctest::kSeed, uvctest::stillStage(), field);
        const cv::Size out(f.width, f.height);
        std::vector<uint8_t> truth(simscene::rowBytes24(out.width) * static_cast<size_t>(out.height));
        source.produce(source.viewAt(0.0, 0.0, out, simscene::Sampling::Bin), simscene::PictureSettings(),
                       simscene::ChannelOrder::RGB, truth.data());
        cv::Mat a(out, CV_8UC3, truth.data(), simscene::rowBytes24(out.width));
        if (mono)
            cv::cvtColor(simuvc::greyOf(a), a, cv::COLOR_GRAY2RGB);
        const cv::Mat b(out, CV_8UC3, const_cast<uint8_t*>(f.rgb.data()), simscene::rowBytes24(out.width));
        return cv::norm(a, b, cv::NORM_L1) / (static_cast<double>(out.area()) * 3);
    }

    // Whether a condition the capture thread brings about holds within a generous deadline.
    template <typename Condition>
    static bool eventually(Condition done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }

    FrameCollector frames;
};

TEST_F(UvcCapture, ListsDistinctSizesAndPrefersMotionJpeg)
{
    useCameras({"UV510A", "UV510B", "UVYUYV"});
    auto a = open("0a47510a", 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getReso(), (QList<QSize> {{1920, 1080}, {1280, 720}, {640, 480}}));
    EXPECT_EQ(a->getRes(), QSize(1920, 1080));
    // This board's first format is left out.
    auto b = open("aa47510b", 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getReso(), (QList<QSize> {{1280, 720}, {640, 480}}));
    EXPECT_EQ(b->getRes(), QSize(1280, 720));
    auto y = open("05e30510", 2);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->getRes(), QSize(640, 480));
    EXPECT_FALSE(LXKAMLOOC::init("0a47510a", "/simcam/uvc/video999"));
}

TEST_F(UvcCapture, FramesShowTheSceneInEveryFormat)
{
    struct Case {
        const char* model;
        const char* id;
        int sizeIndex;
        cv::Size field;  // the camera's largest size
        uint32_t fourcc;  // what the size streams in
        bool mono;
    };
    const Case cases[] = {
        {"UV510A", "0a47510a", 1, {1920, 1080}, V4L2_PIX_FMT_MJPEG, false},  // with Huffman tables
        {"UVWEB", "0c456366", 0, {1280, 720}, V4L2_PIX_FMT_MJPEG, false},    // without them, stray bytes in every frame
        {"UVYUYV", "05e30510", 1, {640, 480}, V4L2_PIX_FMT_YUYV, false},
        // Motion-JPEG, YUYV and NV12 all run at full rate here: the cheapest to decode wins.
        {"UVNV12", "2ce33894", 2, {1920, 1080}, V4L2_PIX_FMT_NV12, false},
        {"UVYU12", "06033140", 0, {640, 480}, V4L2_PIX_FMT_YUV420, false},
        {"UVMONO", "1e4e0100", 1, {1280, 960}, V4L2_PIX_FMT_GREY, true},
        {"UVY16", "1e4e0102", 1, {1280, 960}, V4L2_PIX_FMT_Y16, true},
        {"UVY10", "1e4e0568", 1, {1280, 960}, V4L2_PIX_FMT_Y16, true},  // 10-bit samples in the words' low bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        useCameras({c.model});
        FrameCollector fresh;
        auto cam = LXKAMLOOC::init(c.id, QString::fromStdString(uvctest::captureNode(0)));
        ASSERT_TRUE(cam);
        cam->installCallBack(&FrameCollector::callback, &fresh, &FrameCollector::buffer);
        cam->setPreviewRes(c.sizeIndex);
        ASSERT_TRUE(cam->startPreview());
        step(0);
        ASSERT_TRUE(fresh.waitFor(1));
        const FrameCollector::Frame f = fresh.frame(0);
        EXPECT_TRUE(f.inBuffer) << "decoded straight into the receiver's buffer";
        EXPECT_EQ(QSize(f.width, f.height), cam->getRes());
        EXPECT_EQ(cam->pixelFormat(), c.fourcc);
        EXPECT_EQ(cam->videoW(), f.width);
        EXPECT_LT(differenceFromScene(f, c.field, c.mono), 4.0);
        EXPECT_EQ(cam->droppedFrames(), 0);
        cam->stopPreview();
    }
}

TEST_F(UvcCapture, SupportQueriesLeaveTheAutomaticModesOn)
{
    useCameras({"UV510A"});
    auto cam = open("0a47510a");
    ASSERT_TRUE(cam);
    ASSERT_TRUE(cam->setAutoExposure(false));
    ASSERT_TRUE(cam->setWhiteBalance(false));
    EXPECT_TRUE(cam->isAutoExposureSupport());
    EXPECT_TRUE(cam->cameraControl()->getAutoExposure());
    EXPECT_TRUE(cam->isWhiteBalanceSupport());
    EXPECT_TRUE(cam->cameraControl()->getAutoWhiteBalance());
}

TEST_F(UvcCapture, ResolutionChangeRestartsTheStream)
{
    useCameras({"UV510A"});
    auto cam = open("0a47510a");
    ASSERT_TRUE(cam);
    ASSERT_TRUE(cam->startPreview());
    step(0);
    ASSERT_TRUE(frames.waitFor(1));
    hub.clearRequests();
    cam->setPreviewRes(2);
    EXPECT_TRUE(cam->isCameraRunning());
    EXPECT_EQ(cam->getRes(), QSize(640, 480));
    std::vector<std::string> calls;
    for (const simuvc::Request& r : hub.requests())
        calls.push_back(r.call);
    // The frame rate is asked again after the format: S_FMT put the default back.
    EXPECT_EQ(calls, (std::vector<std::string> {"STREAMOFF", "REQBUFS", "S_FMT", "S_PARM", "REQBUFS", "STREAMON"}));
    step(0);
    ASSERT_TRUE(frames.waitFor(2));
    EXPECT_EQ(frames.frame(1).width, 640);
    EXPECT_EQ(frames.frame(1).height, 480);
    // Indices out of range change nothing.
    hub.clearRequests();
    cam->setPreviewRes(7);
    cam->setPreviewRes(-1);
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(UvcCapture, DamagedFramesAreDroppedCountedAndLoggedWithTheirReason)
{
    struct Fault {
        simuvc::Fault fault;
        const char* reason;
    };
    struct Case {
        const char* model;
        std::vector<Fault> faults;
    };
    const Case cases[] = {
        // A webcam whose every frame carries stray bytes: those are shown, damaged ones are not.
        {"UVWEB", {{simuvc::Fault::ErrorFlag, "flagged"}, {simuvc::Fault::Truncated, "truncated"},
                   {simuvc::Fault::NoEndMarker, "truncated"}, {simuvc::Fault::CorruptData, "Huffman"}}},
        {"UVYUYV", {{simuvc::Fault::ErrorFlag, "flagged"}, {simuvc::Fault::Truncated, "truncated"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        useCameras({c.model});
        LogCapture log("kelvrix.camera.uvc");
        FrameCollector fresh;
        auto cam = LXKAMLOOC::init("", QString::fromStdString(uvctest::captureNode(0)));
        ASSERT_TRUE(cam);
        cam->installCallBack(&FrameCollector::callback, &fresh);
        ASSERT_TRUE(cam->startPreview());
        EXPECT_TRUE(cam->dropReason().empty());
        // One frame at a time, so that none is left out as late instead.
        ASSERT_EQ(hub.camera(1)->step(1), 1);
        ASSERT_TRUE(fresh.waitFor(1));
        int count = 0;
        for (const Fault& f : c.faults) {
            hub.camera(1)->injectFault(f.fault);
            ASSERT_EQ(hub.camera(1)->step(1), 1);
            ++count;
            ASSERT_TRUE(eventually([&] { return cam->droppedFrames() == count; }));
            EXPECT_NE(cam->dropReason().find(f.reason), std::string::npos) << cam->dropReason();
        }
        // The first drop is logged at once with its reason.
        ASSERT_TRUE(eventually([&] { return !log.with(QStringLiteral("dropped")).isEmpty(); }));
        EXPECT_TRUE(log.with(QStringLiteral("dropped")).front().contains(QStringLiteral("flagged")));
        ASSERT_EQ(hub.camera(1)->step(1), 1);
        ASSERT_TRUE(fresh.waitFor(2));
        cam->stopPreview();
        EXPECT_EQ(fresh.count(), 2u);
        EXPECT_EQ(cam->droppedFrames(), count);
        // The rest are gathered, not logged one by one: the lines count every drop once.
        int logged = 0;
        for (const QString& line : log.with(QStringLiteral("dropped")))
            logged += line.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0).toInt();
        EXPECT_EQ(logged, count);
    }
}

// Counts the frames shown, for runs too long to keep them.
class FrameCounter {
public:
    static void callback(void* context, int, int, void*)
    {
        auto* self = static_cast<FrameCounter*>(context);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        ++self->m_count;
        self->m_changed.notify_all();
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    // Waits until more than `seen` frames were shown or dropped in all; false after a generous deadline.
    bool waitPast(size_t seen, const LXKAMLOOC& cam)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (int i = 0; i < 20000; ++i) {
            // A drop calls nothing back: it is looked for at each wake.
            if (m_count + static_cast<size_t>(cam.droppedFrames()) > seen)
                return true;
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_count = 0;
};

// Motion-JPEG streams at 1280 x 720 (where it alone fits the bus) of cameras
// that differ in what they add to their frames, one frame at a time so that
// none is left out as late instead.
class UvcMjpegStream : public UvcCapture {
protected:
    void start(const char* model, int sizeIndex)
    {
        useCameras({model});
        cam = LXKAMLOOC::init("", QString::fromStdString(uvctest::captureNode(0)));
        ASSERT_TRUE(cam);
        cam->installCallBack(&FrameCounter::callback, &shown);
        cam->setPreviewRes(sizeIndex);
        ASSERT_TRUE(cam->startPreview());
        ASSERT_EQ(cam->pixelFormat(), static_cast<uint32_t>(V4L2_PIX_FMT_MJPEG));
        ASSERT_EQ(cam->getRes(), QSize(1280, 720));
    }
    // One frame made with the fault and taken by the capture: whether it was shown.
    bool deliver(simuvc::Fault fault)
    {
        const size_t before = shown.count(), seen = before + static_cast<size_t>(cam->droppedFrames());
        hub.camera(1)->injectFault(fault);
        EXPECT_EQ(hub.camera(1)->step(1), 1);
        EXPECT_TRUE(shown.waitPast(seen, *cam));
        return shown.count() > before;
    }

    std::unique_ptr<LXKAMLOOC> cam;
    FrameCounter shown;
};

// Every frame of each habit is shown from the first on, and none is counted
// as damaged.
TEST_F(UvcMjpegStream, EveryFrameOfACamerasHabitIsShown)
{
    struct Case {
        const char* what;
        const char* model;
        int sizeIndex;
    };
    const Case cases[] = {
        {"clean", "UV510A", 1},
        {"zeros after the end-of-image marker", "UVMANUAL", 0},
        {"two stray bytes before every restart marker", "UVWEB", 0},
        {"a few before one or two restart markers, others every frame", "UVWEB2", 0},
    };
    const int kFrames = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.model, c.sizeIndex);
        int frames = 0;
        for (int i = 0; i < kFrames; ++i)
            frames += deliver(simuvc::Fault::None);
        EXPECT_EQ(frames, kFrames) << cam->dropReason();
        EXPECT_EQ(cam->droppedFrames(), 0);
        cam->stopPreview();
    }
}

// Two dozen bytes of the scan changed on the way, as a failing cable does,
// in every frame from the stream's first, or in every tenth: almost no
// damaged frame is shown, every sound one is, and only the damaged ones are
// counted as dropped. With restart markers, a damaged scan can end at one
// with what looks like a camera's stray bytes.
TEST_F(UvcMjpegStream, DamagedFramesAreDroppedFromTheFirstOn)
{
    struct Case {
        const char* what;
        const char* model;
        int sizeIndex;
        int frames;
        int every;  // every how many frames one is damaged
    };
    const Case cases[] = {
        {"no restart markers, all damaged", "UV510A", 1, 100, 1},
        {"no restart markers, one in ten damaged", "UV510A", 1, 200, 10},
        {"stray bytes before every restart marker, all damaged", "UVWEB", 0, 100, 1},
        {"a restart marker every MCU row, all damaged", "UVWEB2", 0, 100, 1},
        {"a restart marker every MCU row, one in ten damaged", "UVWEB2", 0, 200, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.model, c.sizeIndex);
        int damaged = 0, damagedShown = 0, soundShown = 0;
        for (int i = 0; i < c.frames; ++i) {
            const bool damage = i % c.every == 0;
            const bool ok = deliver(damage ? simuvc::Fault::FlippedBits : simuvc::Fault::None);
            damaged += damage;
            (damage ? damagedShown : soundShown) += ok;
        }
        EXPECT_LE(damagedShown * 20, damaged) << damagedShown << " of " << damaged << " damaged frames shown";
        EXPECT_EQ(soundShown, c.frames - damaged);
        EXPECT_EQ(cam->droppedFrames(), damaged - damagedShown);
        cam->stopPreview();
    }
}

TEST_F(UvcCapture, TheFastestRateIsAskedAfterEveryFormat)
{
    useCameras({"UV510A", "UVYUYV"});
    // The camera's own default after a format is its slowest rate.
    const uvcsys::SysCalls& sys = hub.calls();
    const int fd = sys.open(uvctest::captureNode(0).c_str(), O_RDWR);
    v4l2_format f {};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = 640;
    f.fmt.pix.height = 480;
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    ASSERT_EQ(sys.ioctl(fd, VIDIOC_S_FMT, &f), 0);
    v4l2_streamparm p {};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    ASSERT_EQ(sys.ioctl(fd, VIDIOC_G_PARM, &p), 0);
    EXPECT_EQ(p.parm.capture.timeperframe.denominator, 5u);
    sys.close(fd);

    struct Case {
        int camera;
        int sizeIndex;
        QSize size;
        double fps;  // what the bus carries there
    };
    const Case cases[] = {
        {0, 0, {1920, 1080}, 30.0},  // Motion-JPEG
        {0, 2, {640, 480}, 30.0},    // YUYV
        {1, 0, {640, 480}, 30.0},
    };
    for (const Case& c : cases) {
        auto cam = LXKAMLOOC::init("", QString::fromStdString(uvctest::captureNode(c.camera)));
        ASSERT_TRUE(cam);
        cam->setPreviewRes(c.sizeIndex);
        EXPECT_EQ(cam->getRes(), c.size);
        EXPECT_DOUBLE_EQ(cam->frameRate(), c.fps);
        EXPECT_EQ(hub.camera(c.camera + 1)->frameInterval(), static_cast<uint32_t>(1e7 / c.fps + 0.5));
    }
}

// The capture's notices, kept for the test thread with the thread they came on.
class NoticeCollector {
public:
    static void callback(void* context, LXKAMLOOC::Notice notice)
    {
        auto* self = static_cast<NoticeCollector*>(context);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_notices.push_back(notice);
        self->m_threads.push_back(std::this_thread::get_id());
        self->m_arrived.notify_all();
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices.size();
    }
    // The first notice of a start's outcome; false after a generous deadline.
    bool outcome(LXKAMLOOC::Notice& notice, std::thread::id& thread)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool arrived = m_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !m_notices.empty(); });
        if (arrived) {
            notice = m_notices.front();
            thread = m_threads.front();
        }
        return arrived;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<LXKAMLOOC::Notice> m_notices;
    std::vector<std::thread::id> m_threads;
};

// A bus without room for the stream, whether the host controller refuses its
// packets (ENOSPC) or no alternate setting of the camera carries it (EIO):
// the capture thread walks down the lower rates and sizes in the bandwidth
// each needs, Motion-JPEG while the camera offers it, and logs the walk once.
TEST_F(UvcCapture, ABusWithoutRoomStepsDownOffTheCallersThread)
{
    using Notice = LXKAMLOOC::Notice;
    struct Case {
        const char* what;
        const char* model;
        uint64_t bus;         // bytes a second; 0 no limit
        uint32_t largestAlt;  // bytes a microframe
        int error;            // what STREAMON answered before it took one
        QSize size;
        double fps;
        int refusals;
    };
    const Case cases[] = {
        {"the rate steps down", "UV510A", 1024 * 8000, 3072, ENOSPC, {1920, 1080}, 15.0, 2},
        {"the rate, then the size", "UV510A", 512 * 8000, 3072, ENOSPC, {1280, 720}, 15.0, 6},
        {"no alternate setting fast enough", "UV510A", 0, 1024, EIO, {1920, 1080}, 15.0, 2},
        // Not the uncompressed 640 x 480 at 30 frames a second, which asks far more.
        {"Motion-JPEG is kept", "UVWEB", 256 * 8000, 3072, ENOSPC, {640, 480}, 20.0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useCameras({c.model});
        hub.camera(1)->limitBandwidth(c.bus);
        hub.camera(1)->limitAltSettings(c.largestAlt);
        uvctest::UvcWarnings warnings;
        FrameCollector fresh;
        NoticeCollector notices;
        auto cam = LXKAMLOOC::init("", QString::fromStdString(uvctest::captureNode(0)));
        ASSERT_TRUE(cam);
        cam->installCallBack(&FrameCollector::callback, &fresh);
        cam->installNotice(&NoticeCollector::callback, &notices);
        hub.clearRequests();
        ASSERT_TRUE(cam->startPreview());
        Notice notice = Notice::NotStarted;
        std::thread::id thread;
        ASSERT_TRUE(notices.outcome(notice, thread));
        EXPECT_EQ(notice, Notice::SteppedDown);
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(cam->getRes(), c.size);
        EXPECT_DOUBLE_EQ(cam->frameRate(), c.fps);
        EXPECT_EQ(cam->pixelFormat(), static_cast<uint32_t>(V4L2_PIX_FMT_MJPEG));
        int refusals = 0;
        for (const simuvc::Request& r : requests("STREAMON")) {
            EXPECT_TRUE(r.result == 0 || r.result == c.error) << r.result;
            refusals += r.result != 0;
        }
        EXPECT_EQ(refusals, c.refusals);
        ASSERT_EQ(warnings.lines().size(), 1) << warnings.lines().join('\n').toStdString();
        EXPECT_EQ(warnings.lines().front().count(QStringLiteral(" fps")), c.refusals + 1) << "every step tried, and the one taken";
        step(0);
        ASSERT_TRUE(fresh.waitFor(1));
        EXPECT_EQ(QSize(fresh.frame(0).width, fresh.frame(0).height), c.size);
        cam->stopCamera();
    }
}

// No room at any size: the start fails on the capture thread, says why once,
// and the camera may be started again once the bus has room.
TEST_F(UvcCapture, ABusWithoutRoomForAnySizeEndsTheStartOnce)
{
    useCameras({"UV510A"});
    hub.camera(1)->limitBandwidth(1);
    uvctest::UvcWarnings warnings;
    NoticeCollector notices;
    auto cam = open("0a47510a");
    ASSERT_TRUE(cam);
    cam->installNotice(&NoticeCollector::callback, &notices);
    hub.clearRequests();
    ASSERT_TRUE(cam->startPreview());
    LXKAMLOOC::Notice notice = LXKAMLOOC::Notice::SteppedDown;
    std::thread::id thread;
    ASSERT_TRUE(notices.outcome(notice, thread));
    EXPECT_EQ(notice, LXKAMLOOC::Notice::NotStarted);
    EXPECT_TRUE(eventually([&] { return !cam->isCameraRunning(); }));
    EXPECT_EQ(cam->lastError(), ENOSPC);
    EXPECT_TRUE(LXKAMLOOC::bandwidthRefused(cam->lastError()));
    // Every Motion-JPEG size and rate, none of the uncompressed ones.
    EXPECT_EQ(requests("STREAMON").size(), 15u);
    ASSERT_EQ(warnings.lines().size(), 1) << warnings.lines().join('\n').toStdString();
    EXPECT_TRUE(warnings.lines().front().contains(QStringLiteral("640x480 MJPG at 5.0 fps")));
    EXPECT_FALSE(warnings.lines().front().contains(QStringLiteral("YUYV")));

    hub.camera(1)->limitBandwidth(0);
    cam->setPreviewRes(0);
    ASSERT_TRUE(cam->startPreview());
    step(0);
    EXPECT_TRUE(frames.waitFor(1));
}

// A camera that reports the values its automatic modes set, streaming, its
// notices collected.
class UvcReports : public UvcCapture {
protected:
    void SetUp() override
    {
        UvcCapture::SetUp();
        useCameras({"UVAUTO4"});
        cam = open("2ce33894");
        ASSERT_TRUE(cam);
        cam->installNotice(&NoticeCollector::callback, &notices);
        ASSERT_TRUE(cam->startPreview());
    }
    void TearDown() override
    {
        cam.reset();
        UvcCapture::TearDown();
    }

    NoticeCollector notices;
    std::unique_ptr<LXKAMLOOC> cam;
};

// The camera's reports wake the capture thread, which passes them on; the
// values then read fresh.
TEST_F(UvcReports, TheCamerasReportsOfItsAutomaticValuesAreNoticed)
{
    hub.camera(1)->changeLight(0.5);  // the automatic exposure doubles its time
    LXKAMLOOC::Notice notice = LXKAMLOOC::Notice::NotStarted;
    std::thread::id thread;
    ASSERT_TRUE(notices.outcome(notice, thread));
    EXPECT_EQ(notice, LXKAMLOOC::Notice::ControlsChanged);
    EXPECT_NE(thread, std::this_thread::get_id());
    int64_t time = 0;
    cam->getExposureTime(&time);
    EXPECT_EQ(time, 50000);
    // Frames still come.
    step(0);
    EXPECT_TRUE(frames.waitFor(1));
}

// The camera reports new automatic values without a frame while the window
// thread's control reads fail on the same device: the capture thread finds
// no frame after each report and decides so from its own call, whatever the
// reads left behind, and streams on.
TEST_F(UvcReports, ControlReadsFailingMeanwhileLeaveTheStreamRunning)
{
    // Exposure time is auto-update: each read reaches the busy camera and fails.
    hub.camera(1)->setBusy(true);
    const auto failingRead = [&] {
        int64_t time = -1;
        cam->getExposureTime(&time);
        EXPECT_EQ(time, 0);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 1000 && cam->isCameraRunning(); ++i) {
        const size_t before = notices.count();
        hub.camera(1)->changeLight(i % 2 ? 1.0 : 0.5);
        // Reads fail until the capture thread has taken the report, and on
        // while it looks for a frame after it.
        while (notices.count() == before && cam->isCameraRunning()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the report was not taken";
            failingRead();
        }
        for (int k = 0; k < 20; ++k)
            failingRead();
    }
    ASSERT_TRUE(cam->isCameraRunning());
    step(0);
    EXPECT_TRUE(frames.waitFor(1));
}

TEST_F(UvcCapture, OnlyTheNewestFrameIsDelivered)
{
    useCameras({"UV510A"});
    auto cam = open("0a47510a");
    ASSERT_TRUE(cam);
    cam->setPreviewRes(2);
    ASSERT_TRUE(cam->startPreview());
    frames.hold(true);  // the program is busy with the first frame
    step(0);
    ASSERT_TRUE(frames.waitFor(1));
    step(0, 3);
    frames.hold(false);
    ASSERT_TRUE(frames.waitFor(2));
    cam->stopPreview();
    EXPECT_EQ(frames.count(), 2u);
    EXPECT_EQ(cam->lateFrames(), 2);
}

TEST_F(UvcCapture, ASecondStreamOnTheSameCameraIsRefused)
{
    useCameras({"UV510A"});
    auto first = open("0a47510a");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->startPreview());
    auto second = open("0a47510a");
    ASSERT_TRUE(second);  // it may still look at the camera and its controls
    EXPECT_FALSE(second->startPreview());
    EXPECT_EQ(second->lastError(), EBUSY);
    EXPECT_FALSE(second->isCameraRunning());
    int64_t gain = -1;
    second->getGain(&gain);
    EXPECT_EQ(gain, 0);
    bool refused = false;
    for (const simuvc::Request& r : hub.requests())
        refused = refused || (r.call == "REQBUFS" && r.result == EBUSY);
    EXPECT_TRUE(refused);
    // Once the first lets go, the second may stream.
    first.reset();
    EXPECT_TRUE(second->startPreview());
}

TEST_F(UvcCapture, TwoCamerasOfOneModelStreamFromTheirOwnNodes)
{
    useCameras({"UV510A", "UV510A"});
    FrameCollector other;
    auto a = open("0a47510a", 0);
    auto b = LXKAMLOOC::init("0a47510a", QString::fromStdString(uvctest::captureNode(1)));
    ASSERT_TRUE(a && b);
    b->installCallBack(&FrameCollector::callback, &other);
    a->setPreviewRes(2);
    b->setPreviewRes(2);
    ASSERT_TRUE(a->startPreview());
    ASSERT_TRUE(b->startPreview());
    step(0);
    step(1);
    EXPECT_TRUE(frames.waitFor(1));
    EXPECT_TRUE(other.waitFor(1));
}

TEST_F(UvcCapture, UnplugWhileStreamingEndsTheCaptureThread)
{
    useCameras({"UV510A"}, false);  // the camera's own clock
    auto cam = open("0a47510a");
    ASSERT_TRUE(cam);
    cam->setPreviewRes(2);
    ASSERT_TRUE(cam->startPreview());
    ASSERT_TRUE(frames.waitFor(2));
    ASSERT_TRUE(hub.detach(1));
    // The thread notices on its next wait, within one poll timeout.
    EXPECT_TRUE(eventually([&] { return !cam->isCameraRunning(); }));
    EXPECT_FALSE(cam->startPreview());
    int64_t gain = -1;
    cam->getGain(&gain);
    EXPECT_EQ(gain, 0);
    cam->stopCamera();
}

}  // namespace

// Live video of UVC cameras through the V4L2 back end against the simulated
// cameras: formats and sizes, Motion-JPEG with and without Huffman tables and
// YUYV checked against the scene, resolution changes, frames dropped for
// damage or lateness, a second program's stream refused, and an unplug
// ending the capture thread.
#include "uvcfixture.h"

#include "camera/uvc/lxkamlooc.h"

#include "simcam/scene/framesource.h"

#include <opencv2/core.hpp>

#include <thread>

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

    // How far a delivered frame is from the scene the camera looks at.
    static double differenceFromScene(const FrameCollector::Frame& f, cv::Size field)
    {
        simscene::FrameSource source(uvctest::kSeed, uvctest::stillStage(), field);
        const cv::Size out(f.width, f.height);
        std::vector<uint8_t> truth(simscene::rowBytes24(out.width) * static_cast<size_t>(out.height));
        source.produce(source.viewAt(0.0, 0.0, out, simscene::Sampling::Bin), simscene::PictureSettings(),
                       simscene::ChannelOrder::RGB, truth.data());
        const cv::Mat a(out, CV_8UC3, truth.data(), simscene::rowBytes24(out.width));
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
    };
    const Case cases[] = {
        {"UV510A", "0a47510a", 2, {1920, 1080}},  // Motion-JPEG with Huffman tables
        {"UVWEB", "0c456366", 1, {1280, 720}},    // Motion-JPEG without them
        {"UVYUYV", "05e30510", 1, {640, 480}},    // YUYV
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        useCameras({c.model});
        FrameCollector fresh;
        auto cam = LXKAMLOOC::init(c.id, QString::fromStdString(uvctest::captureNode(0)));
        ASSERT_TRUE(cam);
        cam->installCallBack(&FrameCollector::callback, &fresh);
        cam->setPreviewRes(c.sizeIndex);
        ASSERT_TRUE(cam->startPreview());
        step(0);
        ASSERT_TRUE(fresh.waitFor(1));
        const FrameCollector::Frame f = fresh.frame(0);
        EXPECT_EQ(QSize(f.width, f.height), cam->getRes());
        EXPECT_EQ(cam->videoW(), f.width);
        EXPECT_LT(differenceFromScene(f, c.field), 4.0);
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
    EXPECT_EQ(calls, (std::vector<std::string> {"STREAMOFF", "REQBUFS", "S_FMT", "REQBUFS", "STREAMON"}));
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

TEST_F(UvcCapture, DamagedFramesAreDroppedAndCounted)
{
    for (const char* model : {"UV510A", "UVYUYV"}) {
        SCOPED_TRACE(model);
        useCameras({model});
        FrameCollector fresh;
        auto cam = LXKAMLOOC::init("", QString::fromStdString(uvctest::captureNode(0)));
        ASSERT_TRUE(cam);
        cam->installCallBack(&FrameCollector::callback, &fresh);
        cam->setPreviewRes(cam->getReso().size() - 1);
        ASSERT_TRUE(cam->startPreview());
        // One frame at a time, so that none is left out as late instead.
        hub.camera(1)->injectFault(simuvc::Fault::ErrorFlag);
        ASSERT_EQ(hub.camera(1)->step(1), 1);
        ASSERT_TRUE(eventually([&] { return cam->droppedFrames() == 1; }));
        hub.camera(1)->injectFault(simuvc::Fault::Truncated);
        ASSERT_EQ(hub.camera(1)->step(1), 1);
        ASSERT_TRUE(eventually([&] { return cam->droppedFrames() == 2; }));
        ASSERT_EQ(hub.camera(1)->step(1), 1);
        ASSERT_TRUE(fresh.waitFor(1));
        cam->stopPreview();
        EXPECT_EQ(fresh.count(), 1u);
        EXPECT_EQ(cam->droppedFrames(), 2);
    }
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

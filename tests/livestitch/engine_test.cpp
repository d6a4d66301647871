/*
 * Drives the whole CLxProcessor engine through EngineRun, which feeds simulated pan frames one at
 * a time and waits for each report in its Recorder. Placement is checked against the pan's known
 * frame positions, and the mosaic is compared with the scene by PSNR over the stitched pixels.
 * Other tests cover canvas growth in both directions, frames placed at the canvas edge, and
 * tracking loss on unrelated content. The rest cover input checks in pushBack (copying, row
 * strides, wrong sizes, null data) and how the worker ends on errors, on a failed canvas, and on
 * stop or destruction soon after start.
 */
#include "enginerun.h"
#include "bench/stitch/stitchrun.h"
#include "imagepro/livestitch/lxprocessor.h"
#include "simcam/scene/groundtruth.h"
#include "simcam/scene/truthmetrics.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Counts how many times event e occurs in the recorded sequence.
size_t count(const std::vector<eImageproStitchEvent>& events, eImageproStitchEvent e)
{
    return static_cast<size_t>(std::count(events.begin(), events.end(), e));
}

}  // namespace

// A serpentine and a closed loop; the loop ends where it began, so drift
// along it shows as the last frames' error.
class NoisyPan : public ::testing::TestWithParam<simscene::PanSpec::Shape>
{
};

// The default canvas is eight frames wide and high, so the first frame is placed at its centre, 4
// * 640 by 4 * 480. Making the canvas is reported as a resize on that first report.
TEST_P(NoisyPan, IsPlacedOnTheKnownPath)
{
    simscene::PanSpec spec = noisyPan();
    spec.shape = GetParam();
    const simscene::Pan pan(spec);
    EngineRun run(spec.frame);
    ASSERT_TRUE(run.feed(pan, inOrder(pan)));

    const std::vector<stitchrun::Report> reports = run.recorder.reports();
    ASSERT_EQ(reports.size(), pan.size());
    EXPECT_EQ(reports[0].quality, eStitchPlaced);
    EXPECT_EQ(reports[0].canvasPos, cv::Point(4 * 640, 4 * 480));
    EXPECT_TRUE(reports[0].resized);
    EXPECT_TRUE(reports[0].canvas);

    std::vector<cv::Point2d> truth;
    for (size_t i = 0; i < pan.size(); ++i)
        truth.push_back(pan.truth(i));
    const simscene::PlacementStats stats = simscene::placement(stitchrun::placedOffsets(reports), truth);
    // At least 90% of frames must be within a pixel of the truth, and none more than 2 pixels off.
    EXPECT_GE(stats.within1px, 0.9);
    EXPECT_LE(stats.max, 2.0);
    EXPECT_EQ(run.engine.m_blend.failedBlendCount(), 0);
    EXPECT_GT(run.psnr(pan, pan.origin()), 28.0);
}

INSTANTIATE_TEST_SUITE_P(Engine, NoisyPan,
                         ::testing::Values(simscene::PanSpec::Shape::Serpentine, simscene::PanSpec::Shape::Loop),
                         [](const ::testing::TestParamInfo<simscene::PanSpec::Shape>& info) {
                             // Gives each instance a readable suffix, "Loop" or "Serpentine".
                             return info.param == simscene::PanSpec::Shape::Loop ? "Loop" : "Serpentine";
                         });

TEST(Engine, NoiseFreeMosaicIsExactAwayFromTheSeams)
{
    // Whole-pixel steps as large as registration allows; each stop is shown
    // twice, so every position is blended once and every frame edge is a seam.
    simscene::PanSpec spec;
    spec.frame = cv::Size(640, 480);
    spec.lanes = 2;
    spec.laneLength = 600.0;
    spec.stepX = 300.0;
    spec.laneGap = 280.0;
    spec.stepY = 140.0;
    spec.dwell = 0;
    spec.seed = 17;
    const simscene::Pan pan(spec);
    std::vector<size_t> twice;
    for (size_t i = 0; i < pan.size(); ++i)
        twice.insert(twice.end(), {i, i});
    EngineRun run(spec.frame);
    ASSERT_TRUE(run.feed(pan, twice));
    ASSERT_EQ(run.engine.m_blend.blendedCount(), static_cast<int>(pan.size()));

    const stitchrun::Mosaic mosaic = stitchrun::readMosaic(run.engine);
    const cv::Point corner = pan.origin() + mosaic.offset;
    // Cuts the scene to the mosaic's footprint, so part and truth have the same size and can be
    // compared pixel by pixel.
    const simscene::Overlay onScene = simscene::overlay(mosaic.image, corner, pan.scene());
    const cv::Mat& part = onScene.mosaic;
    const cv::Mat& truth = onScene.scene;
    ASSERT_EQ(part.size(), mosaic.image.size());
    EXPECT_GT(simscene::mosaicPsnr(mosaic.image, corner, pan.scene()), 40.0);

    // Distance of every mosaic pixel to the nearest frame edge or uncovered pixel.
    cv::Mat inside(mosaic.image.size(), CV_8U, cv::Scalar(0));
    // Every frame's area is marked first. The borders drawn in the next loop then zero each frame
    // edge, even where it lies inside another frame.
    for (size_t i = 0; i < pan.size(); ++i)
        inside(cv::Rect(cv::Point(pan.truth(i)) - mosaic.offset, spec.frame)).setTo(255);
    for (size_t i = 0; i < pan.size(); ++i)
        cv::rectangle(inside, cv::Rect(cv::Point(pan.truth(i)) - mosaic.offset, spec.frame), cv::Scalar(0));
    cv::Mat distance;
    // The distance transform measures, for each marked pixel, how far it is from the nearest zero:
    // a frame edge or an uncovered pixel.
    cv::distanceTransform(inside, distance, cv::DIST_L2, 3);
    const int band = 64;  // the widest blend band of 640 x 480 frames
    const cv::Mat away = distance > band;
    // Requires enough pixels away from the seams that the exactness check below means something.
    ASSERT_GT(cv::countNonZero(away), 20000);
    cv::Mat differs;
    // Subtracting 8-bit images clips at zero, so adding both orders gives the absolute difference
    // per channel.
    cv::cvtColor(cv::abs(part - truth) + cv::abs(truth - part), differs, cv::COLOR_RGB2GRAY);
    EXPECT_EQ(cv::countNonZero(differs & away), 0);
}

TEST(Engine, CanvasGrowsLeftAndUpWhileFramesAreQueued)
{
    // The pan played backwards leaves a canvas twice the frame size to the
    // left and to the top.
    simscene::PanSpec spec = noisyPan();
    spec.lanes = 3;
    spec.laneLength = 800.0;
    // Playing the pan backwards grows the canvas on the left and top. The canvas starts at twice
    // the frame size, so at least two growths are expected.
    spec.laneGap = 270.0;  // two turns climb 526 pixels
    const simscene::Pan pan(spec);
    std::vector<size_t> order = inOrder(pan);
    std::reverse(order.begin(), order.end());
    EngineRun run(spec.frame, cv::Size(2 * 640, 2 * 480));
    ASSERT_TRUE(run.feed(pan, order));

    const std::vector<eImageproStitchEvent> events = run.recorder.events();
    EXPECT_GE(count(events, eStitchGrowing), 2u);
    // Every growth that starts has to finish, so the start and finish events are equal in number.
    EXPECT_EQ(count(events, eStitchGrowing), count(events, eStitchGrown));
    const std::vector<stitchrun::Report> reports = run.recorder.reports();
    EXPECT_GT(reports.back().canvasSize.width, 2 * 640);
    EXPECT_GT(reports.back().canvasSize.height, 2 * 480);
    // After growing to the left the last frame's canvas x is positive, so growth has moved it away
    // from the origin.
    EXPECT_GT(reports.back().canvasPos.x, 0);

    const cv::Point2d start = pan.truth(order.front());
    std::vector<cv::Point2d> truth;
    for (size_t i : order)
        truth.push_back(pan.truth(i) - start);
    // A long pan drifts a little; content moved by a growth would be far off.
    EXPECT_GE(simscene::placement(stitchrun::placedOffsets(reports), truth).within1px, 0.8);
    EXPECT_GT(run.psnr(pan, pan.origin() + cv::Point(start)), 22.0);
}

TEST(Engine, FrameEndingAtTheCanvasEdgeIsWritten)
{
    // The first frame sits at the centre of a canvas twice its size: its right
    // and bottom edges are the canvas's.
    const simscene::Pan pan(noisyPan());
    // The canvas is 1280 x 960, so a frame centred at (640, 480) ends exactly at x = 1280 and y =
    // 960.
    EngineRun run(cv::Size(640, 480), cv::Size(1280, 960));
    ASSERT_TRUE(run.feed(pan, {0}));
    EXPECT_EQ(run.engine.m_blend.blendedCount(), 1);
    int x, y, w, h;
    run.engine.getCropParams(x, y, w, h);
    // The crop rectangle is exactly the one frame, so the frame was written all the way to the
    // canvas edge.
    EXPECT_EQ(cv::Rect(x, y, w, h), cv::Rect(640, 480, 640, 480));
}

TEST(Engine, UnrelatedContentIsNeitherPlacedNorBlended)
{
    simscene::PanSpec other = noisyPan();
    other.seed = 999;
    const simscene::Pan pan(noisyPan()), unrelated(other);
    EngineRun run(cv::Size(640, 480));
    simscene::Frame first = pan.frame(0);
    // Stride 0 lets the engine use the frame's own padded stride.
    run.engine.pushBack(first.bytes.data(), 640, 480, 8, 0);
    ASSERT_TRUE(run.recorder.waitFor(1));
    // Failures below the lowest confidence add up until tracking is lost.
    size_t pushed = 1;
    // Pushes frames from an unrelated scene until an event arrives, up to 30 frames, and waits for
    // each one's report.
    while (pushed < 30 && run.recorder.events().empty()) {
        simscene::Frame f = unrelated.frame(pushed);
        run.engine.pushBack(f.bytes.data(), 640, 480, 8, 0);
        ASSERT_TRUE(run.recorder.waitFor(++pushed));
    }
    run.engine.stopProcess();

    const std::vector<stitchrun::Report> reports = run.recorder.reports();
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_TRUE(reports[i].quality == eStitchBadMatch || reports[i].quality == eStitchLost) << i;
    EXPECT_EQ(reports.back().quality, eStitchLost);
    // Tracking loss is the only event raised, and it is raised once.
    EXPECT_EQ(run.recorder.events(), std::vector<eImageproStitchEvent>{eStitchTrackLost});
    // Only the first frame was written, so nothing from the unrelated scene reached the canvas.
    EXPECT_EQ(run.engine.m_blend.blendedCount(), 1);
}

TEST(Engine, PushBackCopiesSoTheBufferCanBeReusedAtOnce)
{
    const simscene::Pan pan(noisyPan());
    EngineRun run(cv::Size(640, 480));
    simscene::Frame f = pan.frame(0);
    const cv::Mat original = f.view().clone();
    run.engine.pushBack(f.bytes.data(), 640, 480, 8, 0);
    // The buffer is cleared as soon as pushBack returns, so the mosaic can only match if pushBack
    // took a copy.
    std::fill(f.bytes.begin(), f.bytes.end(), 0);
    ASSERT_TRUE(run.recorder.waitFor(1));
    run.engine.stopProcess();
    const stitchrun::Mosaic mosaic = stitchrun::readMosaic(run.engine);
    // A single frame makes a mosaic exactly one frame in size.
    ASSERT_EQ(mosaic.image.size(), original.size());
    EXPECT_EQ(cv::norm(mosaic.image, original, cv::NORM_INF), 0.0);
}

TEST(Engine, RowsOfAnyStrideAreRead)
{
    // Odd widths leave padding at the end of every row; a larger stride too.
    const cv::Size size(643, 481);
    simscene::PanSpec spec = noisyPan();
    spec.frame = size;
    spec.lanes = 1;
    spec.laneLength = 120.0;
    const simscene::Pan pan(spec);
    // Pass 0 relies on the engine's default padded stride, and pass 12 gives an explicit stride 12
    // bytes longer.
    for (int extra : {0, 12}) {
        EngineRun run(size);
        for (size_t i = 0; i < pan.size(); ++i) {
            simscene::Frame f = pan.frame(i);
            std::vector<unsigned char> bytes(static_cast<size_t>(f.stride + extra) * size.height, 0);
            // Copies each padded row into the wider buffer, leaving the extra bytes as zeros.
            for (int row = 0; row < size.height; ++row)
                std::copy_n(&f.bytes[static_cast<size_t>(row) * f.stride], f.stride,
                            &bytes[static_cast<size_t>(row) * (f.stride + extra)]);
            // An explicit stride is passed only when rows are wider than the default, so both code
            // paths get used.
            run.engine.pushBack(bytes.data(), size.width, size.height, 8, extra ? f.stride + extra : 0);
            ASSERT_TRUE(run.recorder.waitFor(i + 1)) << extra;
        }
        run.engine.stopProcess();
        std::vector<cv::Point2d> truth;
        for (size_t i = 0; i < pan.size(); ++i)
            truth.push_back(pan.truth(i));
        EXPECT_GE(simscene::placement(stitchrun::placedOffsets(run.recorder.reports()), truth).within1px, 0.9)
            << extra;
        EXPECT_GT(run.psnr(pan, pan.origin()), 28.0) << extra;
    }
}

TEST(Engine, FramesOfAnotherSizeAreDroppedAndCounted)
{
    EngineRun run(cv::Size(640, 480));
    std::vector<unsigned char> small(static_cast<size_t>(paddedStride(320, 24)) * 240, 128);
    // Both a wrong-sized frame and null data are dropped before reaching the worker.
    run.engine.pushBack(small.data(), 320, 240, 8, 0);
    run.engine.pushBack(nullptr, 640, 480, 8, 0);
    // No report arrives within 200 ms, and badFrameCount counts both pushes.
    EXPECT_FALSE(run.recorder.waitFor(1, std::chrono::milliseconds(200)));
    EXPECT_EQ(run.engine.badFrameCount(), 2);
    EXPECT_TRUE(run.recorder.events().empty());
}

TEST(Engine, FramesTooSmallToRegisterEndTheWorkerWithAnError)
{
    // Smaller than the registration patch: the failure stays inside the engine.
    simscene::PanSpec spec = noisyPan();
    // A 150 x 120 frame is smaller than the registration patch, so the worker fails on the first
    // frame.
    spec.frame = cv::Size(150, 120);
    const simscene::Pan pan(spec);
    EngineRun run(spec.frame);
    simscene::Frame f = pan.frame(0);
    run.engine.pushBack(f.bytes.data(), f.width, f.height, 8, 0);
    EXPECT_FALSE(run.recorder.waitFor(1));
    // The worker raises a single eStitchError and sends no report.
    EXPECT_EQ(run.recorder.events(), std::vector<eImageproStitchEvent>{eStitchError});
    run.engine.pushBack(f.bytes.data(), f.width, f.height, 8, 0);  // ignored from now on
    run.engine.stopProcess();
    EXPECT_TRUE(run.recorder.reports().empty());
}

TEST(Engine, CanvasThatCannotBeMadeLeavesTheEngineInert)
{
    stitchrun::Recorder recorder;
    // A 400000 x 400000 canvas cannot be allocated, so making it fails.
    CLxProcessor engine(640, 480, 400000, 400000, &stitchrun::Recorder::onStitch, &stitchrun::Recorder::onEvent,
                        &recorder, eFmtRgb24);
    recorder.attach(&engine);
    // The canvas is not made in the constructor, so nothing is reported before startProcess.
    EXPECT_TRUE(recorder.events().empty()) << "the canvas is made once started";
    engine.startProcess();
    std::vector<unsigned char> frame(static_cast<size_t>(paddedStride(640, 24)) * 480, 90);
    engine.pushBack(frame.data(), 640, 480, 8, 0);
    EXPECT_FALSE(recorder.waitFor(1));
    // Making the canvas on the worker fails with eStitchNoMemory, and no frame is reported.
    EXPECT_EQ(recorder.events(), std::vector<eImageproStitchEvent>{eStitchNoMemory});
    EXPECT_FALSE(recorder.started());
    // A second start does not try again: it raises no second event and sends no report.
    engine.startProcess();  // stays inert
    engine.pushBack(frame.data(), 640, 480, 8, 0);
    engine.stopProcess();
    EXPECT_TRUE(recorder.reports().empty());
    EXPECT_EQ(recorder.events(), std::vector<eImageproStitchEvent>{eStitchNoMemory});
    int x, y, w, h;
    engine.getCropParams(x, y, w, h);
    EXPECT_EQ(w * h, 0);
}

// A 1080p camera's canvas, eight frames wide and high, is made on the
// worker: stopping or destroying the engine right after the start (most
// likely while it is still being made) ends it without an event; an engine
// stopped before its canvas was made reported nothing and keeps nothing.
TEST(Engine, StoppedRightAfterTheStartTheEngineEndsCleanly)
{
    // A 1920 x 1080 frame filled with 90, pushed three times right after the start while the 15360
    // x 8640 canvas may still be in the making.
    std::vector<unsigned char> frame(static_cast<size_t>(paddedStride(1920, 24)) * 1080, 90);
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        stitchrun::Recorder recorder;
        auto engine = std::make_unique<CLxProcessor>(1920, 1080, 8 * 1920, 8 * 1080, &stitchrun::Recorder::onStitch,
                                                     &stitchrun::Recorder::onEvent, &recorder, eFmtRgb24);
        recorder.attach(engine.get());
        engine->startProcess();
        for (int i = 0; i < 3; ++i)
            engine->pushBack(frame.data(), 1920, 1080, 8, 0);
        int x = 0, y = 0, w = 0, h = 0;
        if (!destroy) {
            // In the stop pass the crop is read after stopProcess. In the destroy pass the engine
            // is destroyed without being stopped first.
            engine->stopProcess();
            engine->getCropParams(x, y, w, h);
        }
        engine.reset();
        // Neither a stop nor destruction at this point raises an event such as an error.
        EXPECT_TRUE(recorder.events().empty());
        // If the canvas was never reported as started, no frame may have been reported and the
        // crop must be empty.
        if (!recorder.started()) {
            EXPECT_TRUE(recorder.reports().empty());
            EXPECT_EQ(w * h, 0);
        }
    }
}

TEST(Engine, DestructionJoinsWhileFramesAreQueued)
{
    const simscene::Pan pan(noisyPan());
    std::vector<simscene::Frame> frames;
    for (size_t i = 0; i < 25; ++i)
        frames.push_back(pan.frame(i));
    stitchrun::Recorder recorder;
    auto engine = std::make_unique<CLxProcessor>(640, 480, 8 * 640, 8 * 480, &stitchrun::Recorder::onStitch,
                                                 &stitchrun::Recorder::onEvent, &recorder, eFmtRgb24);
    recorder.attach(engine.get());
    // Pushed before startProcess, this frame is dropped.
    engine->pushBack(frames[0].bytes.data(), 640, 480, 8, 0);  // before the start: ignored
    engine->startProcess();
    for (simscene::Frame& f : frames)
        engine->pushBack(f.bytes.data(), 640, 480, 8, 0);
    // Destruction with frames still queued must join the worker without waiting for all 25 to be
    // processed.
    engine.reset();
    // Fewer reports than frames shows that destruction did not drain the queue.
    EXPECT_LT(recorder.reports().size(), frames.size());
    EXPECT_TRUE(recorder.events().empty());
}

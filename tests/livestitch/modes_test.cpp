// Tracking lost and regained, restart and repair, at the engine's interface.
#include "enginerun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Events = std::vector<eImageproStitchEvent>;

std::vector<size_t> range(size_t first, size_t last)
{
    std::vector<size_t> out;
    for (size_t i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

// The canvas position of an offset from the first frame, from the last report.
cv::Point canvasOf(const stitchrun::Recorder& recorder, cv::Point offset)
{
    const stitchrun::Report last = recorder.reports().back();
    return offset + last.canvasPos - cv::Point(last.offset);
}

cv::Point rounded(cv::Point2d p)
{
    return cv::Point(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

double error(const stitchrun::Report& r, cv::Point2d truth)
{
    return std::hypot(r.offset.x - truth.x, r.offset.y - truth.y);
}

// Share of the reports for pan frames from..to that were placed within 1 pixel.
double placedShare(const std::vector<stitchrun::Report>& reports, const simscene::Pan& pan, size_t firstReport,
                   size_t firstFrame, size_t count)
{
    size_t good = 0;
    for (size_t k = 0; k < count; ++k) {
        const stitchrun::Report& r = reports.at(firstReport + k);
        if (r.quality == eStitchPlaced && error(r, pan.truth(firstFrame + k)) <= 1.0)
            ++good;
    }
    return static_cast<double>(good) / static_cast<double>(count);
}

simscene::PanSpec unrelatedPan()
{
    simscene::PanSpec other = noisyPan();
    other.seed = 999;
    return other;
}

// A pan, frames of another scene, and an engine.
class Modes : public ::testing::Test
{
protected:
    // Unrelated frames until their failures add up to a loss.
    void loseTracking()
    {
        for (size_t i = 1; i < unrelated.size() && run.engine.mode() != 2; ++i)
            ASSERT_TRUE(run.push(unrelated, {i}));
        ASSERT_EQ(run.engine.mode(), 2);
    }

    const simscene::Pan pan{noisyPan()};
    const simscene::Pan unrelated{unrelatedPan()};
    EngineRun run{cv::Size(640, 480)};
};

}  // namespace

TEST_F(Modes, TrackingLostOverUnrelatedFramesIsRegainedWhenThePanComesBack)
{
    ASSERT_TRUE(run.push(pan, range(0, 15)));
    const int blendedBefore = run.engine.m_blend.blendedCount();
    loseTracking();
    const size_t back = run.recorder.reports().size();
    ASSERT_TRUE(run.feed(pan, range(16, pan.size() - 1)));

    EXPECT_EQ(run.recorder.events(), (Events{eStitchTrackLost, eStitchTrackRegained}));
    EXPECT_EQ(run.engine.mode(), 1);
    const std::vector<stitchrun::Report> reports = run.recorder.reports();
    for (size_t i = 16; i < back; ++i)
        EXPECT_NE(reports[i].quality, eStitchPlaced) << i;
    const size_t after = pan.size() - 16;
    EXPECT_GE(placedShare(reports, pan, back, 16, after), 0.9);
    EXPECT_GT(run.engine.m_blend.blendedCount(), blendedBefore + 3);
    EXPECT_GT(run.psnr(pan, pan.origin()), 28.0);
}

TEST_F(Modes, ACameraBackOverStitchedGroundElsewhereIsFoundOnTheCanvas)
{
    ASSERT_TRUE(run.push(pan, range(0, 40)));
    loseTracking();
    // Back over the first lane, far from the frame where tracking was lost.
    const size_t back = run.recorder.reports().size();
    ASSERT_TRUE(run.feed(pan, range(4, 20)));

    EXPECT_EQ(run.recorder.events(), (Events{eStitchTrackLost, eStitchTrackRegained}));
    const std::vector<stitchrun::Report> reports = run.recorder.reports();
    // Found within a few frames (the first ones touch the mosaic's edge),
    // then placed as before the loss.
    size_t found = back;
    while (found < reports.size() && reports[found].quality != eStitchPlaced)
        ++found;
    EXPECT_LE(found - back, 5u);
    ASSERT_LT(found, reports.size());
    EXPECT_GE(placedShare(reports, pan, found, 4 + found - back, reports.size() - found), 0.9);
    EXPECT_GT(run.psnr(pan, pan.origin()), 28.0);
}

TEST_F(Modes, RestartPlacesTheNextFrameAtTheChosenPositionAndContinuesTheMosaic)
{
    ASSERT_TRUE(run.push(pan, range(0, 12)));
    run.engine.setRestartMode(true);
    EXPECT_EQ(run.engine.mode(), 5);
    // While restarting, a frame is first reported placed where the camera was last seen.
    const size_t before = run.recorder.reports().size();
    ASSERT_TRUE(run.push(pan, {13}));
    const std::vector<stitchrun::Report> pair = run.recorder.reports();
    EXPECT_EQ(pair[before].quality, eStitchPlaced);
    EXPECT_EQ(pair[before].offset, pair[before - 1].offset);

    // The camera jumped ahead; the user puts the new start where it is.
    const size_t jump = 24;
    const cv::Point start = rounded(pan.truth(jump));
    EXPECT_TRUE(run.engine.setRefPos(canvasOf(run.recorder, start).x, canvasOf(run.recorder, start).y));
    run.engine.doRestart(true);
    EXPECT_EQ(run.engine.mode(), 1);
    const size_t restarted = run.recorder.reports().size();
    ASSERT_TRUE(run.feed(pan, range(jump, pan.size() - 1)));

    EXPECT_EQ(run.recorder.events(), (Events{eStitchRestartOn, eStitchRestartRefSet, eStitchRestartOff}));
    const std::vector<stitchrun::Report> reports = run.recorder.reports();
    EXPECT_EQ(reports[restarted].quality, eStitchPlaced);
    EXPECT_EQ(reports[restarted].offset, cv::Point2d(start));
    // Registered from the new start on, within the rounding of the start.
    size_t near = 0;
    for (size_t k = restarted + 1; k < reports.size(); ++k) {
        const cv::Point2d truth = pan.truth(jump + k - restarted);
        near += reports[k].quality == eStitchPlaced && error(reports[k], truth) <= 1.5;
    }
    EXPECT_GE(near, (reports.size() - restarted - 1) * 9 / 10);
    EXPECT_GT(run.psnr(pan, pan.origin()), 27.0);
}

TEST_F(Modes, RepairAtAReferenceOnTheCanvasPlacesTheNextFrameThere)
{
    ASSERT_TRUE(run.push(pan, range(0, 30)));

    run.engine.setMRepairMode(true);
    EXPECT_EQ(run.engine.mode(), 3);
    // Without a request frames are first reported lost where the camera was.
    const size_t before = run.recorder.reports().size();
    ASSERT_TRUE(run.push(pan, {31}));
    EXPECT_EQ(run.recorder.reports()[before].quality, eStitchLost);

    // A reference whose patch leaves the canvas is refused.
    EXPECT_FALSE(run.engine.setRefPos(-1, 10));
    const cv::Point ref = rounded(pan.truth(20));
    const cv::Point at = canvasOf(run.recorder, ref);
    ASSERT_TRUE(run.engine.setRefPos(at.x, at.y));

    // A failed attempt stays in repair mode; the next one places its frame.
    run.engine.doMRepair(true);
    ASSERT_TRUE(run.push(unrelated, {5}));
    EXPECT_EQ(run.engine.mode(), 3);
    run.engine.doMRepair(true);
    const size_t attempt = run.recorder.reports().size();
    ASSERT_TRUE(run.push(pan, {21}));
    EXPECT_EQ(run.engine.mode(), 1);
    ASSERT_TRUE(run.feed(pan, range(22, 30)));

    EXPECT_EQ(run.recorder.events(), (Events{eStitchRepairOn, eStitchRepairRefOutside, eStitchRepairRefTaken,
                                             eStitchRepairFailed, eStitchRepairOff}));
    const std::vector<stitchrun::Report> reports = run.recorder.reports();
    EXPECT_EQ(reports[attempt].quality, eStitchPlaced);
    EXPECT_LE(error(reports[attempt], pan.truth(21)), 1.0);
    EXPECT_GE(placedShare(reports, pan, attempt, 21, 10), 0.8);
}

TEST_F(Modes, SwitchesOutsideTheirModeChangeNothing)
{
    ASSERT_EQ(run.engine.mode(), 1);
    run.engine.setMRepairMode(false);
    run.engine.setRestartMode(false);
    run.engine.doRestart(true);
    run.engine.doMRepair(true);
    EXPECT_FALSE(run.engine.setRefPos(2560, 1920));
    EXPECT_EQ(run.engine.mode(), 1);
    EXPECT_TRUE(run.recorder.events().empty());

    // Each mode is left by its own switch; entering one replaces the other.
    run.engine.setRestartMode(true);
    run.engine.setMRepairMode(true);
    run.engine.setRestartMode(false);
    EXPECT_EQ(run.engine.mode(), 3);
    run.engine.setMRepairMode(false);
    EXPECT_EQ(run.engine.mode(), 1);
    EXPECT_EQ(run.recorder.events(), (Events{eStitchRestartOn, eStitchRepairOn, eStitchRepairOff}));
}

// Ground truth: fusing a synthetic focus series must come much closer to
// the all-in-focus image than any single frame of it.
#include "edftestutil.h"
#include "simcam/scene/focusstack.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class FusedStack : public ::testing::TestWithParam<simscene::DepthShape> {};

TEST_P(FusedStack, BeatsTheBestSingleFrame)
{
    simscene::FocusStackSettings settings;
    settings.shape = GetParam();  // 640 x 480, 12 frames
    const simscene::FocusStack stack(settings);
    const cv::Rect field = stack.commonField();
    const cv::Mat truth = stack.allInFocus()(field);

    edftest::Recorder rec;
    CEdfPro edf(EDF_METHOD_PYRAMID_MAX, &edftest::Recorder::onResult, &edftest::Recorder::onEvent, &rec,
                eImageproFormat(0));
    ASSERT_TRUE(edf.startProcess());
    double bestFrame = 0.0;
    for (int k = 0; k < stack.frameCount(); ++k) {
        const cv::Mat frame = stack.frame(k);
        bestFrame = std::max(bestFrame, cv::PSNR(frame(field), truth));
        edftest::pushPadded(edf, frame);
        ASSERT_TRUE(rec.waitResults(k + 1));  // the camera's pace: nothing dropped
    }
    // Alignment is to the whole pixel, so sub-pixel drift keeps the result
    // some way from the truth; the margin is still several dB on most stacks.
    const double fused = cv::PSNR(rec.last()(field), truth);
    EXPECT_GT(fused, bestFrame + 1.5) << "fused " << fused << " dB, best frame " << bestFrame << " dB";
}

INSTANTIATE_TEST_SUITE_P(DepthMaps, FusedStack,
                         ::testing::Values(simscene::DepthShape::TiltedPlane, simscene::DepthShape::Step,
                                           simscene::DepthShape::Hemisphere));

}  // namespace

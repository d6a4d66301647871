// Ground truth: fusing a synthetic focus series must come closer to the
// all-in-focus image than any single frame of it, even one aligned with its
// known drift and magnification, and near what an offline fusion of truly
// aligned frames reaches.
#include "edftestutil.h"
#include "edftruth.h"
#include "simcam/scene/focusstack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class FusedStack : public ::testing::TestWithParam<simscene::DepthShape> {};

TEST_P(FusedStack, ComesNearTheAlignedOracle)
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
    double bestAligned = 0.0;
    std::vector<cv::Mat> aligned;
    for (int k = 0; k < stack.frameCount(); ++k) {
        const cv::Mat frame = stack.frame(k);
        aligned.push_back(edftest::alignedToTruth(stack, frame, k));
        bestAligned = std::max(bestAligned, cv::PSNR(aligned.back()(field), truth));
        edftest::pushPadded(edf, frame);
        ASSERT_TRUE(rec.waitResults(k + 1));  // the camera's pace: nothing dropped
    }
    const double fused = cv::PSNR(rec.last()(field), truth);
    const double oracle = cv::PSNR(edftest::alignedOracle(aligned)(field), truth);
    EXPECT_GT(fused, bestAligned + 3.0) << "fused " << fused << " dB, best aligned frame " << bestAligned << " dB";
    EXPECT_GT(fused, oracle - 1.5) << "fused " << fused << " dB, aligned oracle " << oracle << " dB";
}

INSTANTIATE_TEST_SUITE_P(DepthMaps, FusedStack,
                         ::testing::Values(simscene::DepthShape::TiltedPlane, simscene::DepthShape::Step,
                                           simscene::DepthShape::Hemisphere));

}  // namespace

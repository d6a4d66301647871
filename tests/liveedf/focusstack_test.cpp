// The synthetic focus series: repeatable, with the depth maps and the
// defocus it promises.
#include "simcam/scene/focusstack.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// Builds a small 200 × 150, five-frame stack. Two calls with the same shape and seed give equal
// settings, which is what the repeatability test compares.
simscene::FocusStackSettings small(simscene::DepthShape shape, unsigned seed = 1)
{
    simscene::FocusStackSettings s;
    s.width = 200;
    s.height = 150;
    s.frames = 5;
    s.shape = shape;
    s.seed = seed;
    return s;
}

// Mean squared Laplacian of the green channel: higher is sharper.
double sharpness(const cv::Mat& rgb, const cv::Rect& area)
{
    cv::Mat green, lap;
    // Channel 1 is green in both RGB and BGR order.
    cv::extractChannel(rgb(area), green, 1);
    cv::Laplacian(green, lap, CV_32F);
    // The result is averaged over the whole rectangle, so areas of different size are comparable.
    return cv::mean(lap.mul(lap))[0];
}

TEST(FocusStack, SameSeedSameFrames)
{
    const simscene::FocusStack a(small(simscene::DepthShape::Step)), b(small(simscene::DepthShape::Step));
    const simscene::FocusStack other(small(simscene::DepthShape::Step, 2));
    // An infinity norm of zero means the two frames match in every byte.
    EXPECT_EQ(cv::norm(a.frame(3), b.frame(3), cv::NORM_INF), 0.0);
    // An L1 norm above zero only requires the two seeds to differ somewhere in the texture.
    EXPECT_GT(cv::norm(a.allInFocus(), other.allInFocus(), cv::NORM_L1), 0.0);
    // Frame 0 is the reference: unit gain, no drift and unit scale. The last of the five frames
    // sits at focus 1.0.
    EXPECT_EQ(a.truth(0).gain, 1.0);
    EXPECT_EQ(a.truth(0).dx, 0.0);
    EXPECT_EQ(a.truth(0).scale, 1.0);
    EXPECT_EQ(a.truth(4).focus, 1.0);
}

TEST(FocusStack, DepthMapsHaveTheirShape)
{
    const simscene::FocusStack tilted(small(simscene::DepthShape::TiltedPlane));
    const simscene::FocusStack step(small(simscene::DepthShape::Step));
    const simscene::FocusStack dome(small(simscene::DepthShape::Hemisphere));
    const cv::Mat& t = tilted.depth();
    // Along the middle row, the tilted plane must rise strictly from left to right.
    EXPECT_LT(t.at<float>(75, 10), t.at<float>(75, 100));
    EXPECT_LT(t.at<float>(75, 100), t.at<float>(75, 190));
    // The step holds exactly 0.15 on its left side and 0.85 on its right side.
    EXPECT_FLOAT_EQ(step.depth().at<float>(75, 10), 0.15f);
    EXPECT_FLOAT_EQ(step.depth().at<float>(75, 190), 0.85f);
    // The hemisphere peaks near 1 at the image centre and is exactly 0 in the corner, outside the
    // dome.
    EXPECT_NEAR(dome.depth().at<float>(75, 100), 1.0f, 0.01f);
    EXPECT_EQ(dome.depth().at<float>(2, 2), 0.0f);
}

TEST(FocusStack, FramesAreSharpOnlyNearTheirFocalPlane)
{
    simscene::FocusStackSettings settings = small(simscene::DepthShape::Step);
    settings.noise = 0.0;  // the Laplacian would measure the noise
    const simscene::FocusStack step(settings);
    const cv::Rect nearSide(10, 10, 60, 130), farSide(130, 10, 60, 130);  // depth 0.15 and 0.85
    const cv::Mat nearFocus = step.frame(1), farFocus = step.frame(3);  // planes 0.25 and 0.75
    // A factor of three in sharpness keeps the check clear of texture-dependent noise in the
    // measure.
    EXPECT_GT(sharpness(nearFocus, nearSide), 3.0 * sharpness(farFocus, nearSide));
    EXPECT_GT(sharpness(farFocus, farSide), 3.0 * sharpness(nearFocus, farSide));
    // The in-focus frame must also be at least 3 dB closer to the truth over the near side.
    EXPECT_GT(cv::PSNR(nearFocus(nearSide), step.allInFocus()(nearSide)),
              cv::PSNR(farFocus(nearSide), step.allInFocus()(nearSide)) + 3.0);
}

}  // namespace

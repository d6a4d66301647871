// Ground truth from the simulated scene: camera paths with known positions,
// frames cut as a camera hands them over, and the measures a composition is
// judged by.
#include "simcam/scene/groundtruth.h"
#include "simcam/scene/picture.h"
#include "simcam/scene/truthmetrics.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace simscene;

// The numbers give a path with known corners. A lane of 100 px at steps of 27.3 px fits three
// steps (81.9; a fourth would reach 109.2). A lane gap of 50 px at 23.9 px fits two steps (47.8).
PanSpec smallPan(PanSpec::Shape shape)
{
    PanSpec spec;
    spec.shape = shape;
    spec.frame = {161, 120};  // odd width: padded rows
    spec.lanes = 3;
    spec.laneLength = 100.0;
    spec.stepX = 27.3;  // three steps a pass, sub-pixel
    spec.laneGap = 50.0;
    spec.stepY = 23.9;  // two steps a turn
    spec.dwell = 1;
    spec.seed = 7;
    return spec;
}

// Keeps only the corner of each take, in path order, for comparison.
std::vector<cv::Point2d> cornersOf(const std::vector<Take>& takes)
{
    std::vector<cv::Point2d> corners;
    for (const Take& t : takes)
        corners.push_back(t.corner);
    return corners;
}

TEST(PanPath, SerpentineAndLoopFollowTheirShape)
{
    // The path starts at (16, 16), which the frames test confirms as pan.origin(); x holds the
    // four positions of one pass, 27.3 px apart.
    const cv::Point2d o(16, 16);
    const std::vector<cv::Point2d> x = {o, o + cv::Point2d(27.3, 0), o + cv::Point2d(54.6, 0), o + cv::Point2d(81.9, 0)};
    const cv::Point2d down1(0, 23.9), down2(0, 47.8);
    struct Row { PanSpec::Shape shape; std::vector<cv::Point2d> path; };
    // The serpentine visits three lanes in 20 takes. The loop returns up the left side to its
    // starting corner in 16 takes, so it has two lanes.
    const Row rows[] = {
        // Rests at the start and after every leg; lanes alternate; the last lane ends the pan.
        {PanSpec::Shape::Serpentine,
         {x[0], x[0], x[1], x[2], x[3], x[3], x[3] + down1, x[3] + down2, x[3] + down2, x[2] + down2, x[1] + down2,
          x[0] + down2, x[0] + down2, x[0] + down2 + down1, x[0] + 2 * down2, x[0] + 2 * down2, x[1] + 2 * down2,
          x[2] + 2 * down2, x[3] + 2 * down2, x[3] + 2 * down2}},
        // Round the rectangle and back onto the first position.
        {PanSpec::Shape::Loop,
         {x[0], x[0], x[1], x[2], x[3], x[3], x[3] + down1, x[3] + down2, x[3] + down2, x[2] + down2, x[1] + down2,
          x[0] + down2, x[0] + down2, x[0] + down1, x[0], x[0]}},
    };
    for (const Row& row : rows) {
        const std::vector<cv::Point2d> path = cornersOf(panTakes(smallPan(row.shape)));
        ASSERT_EQ(path.size(), row.path.size()) << static_cast<int>(row.shape);
        for (size_t i = 0; i < path.size(); ++i)
            EXPECT_LT(cv::norm(path[i] - row.path[i]), 1e-9) << static_cast<int>(row.shape) << " frame " << i;
    }
}

TEST(PanPath, GainAndFocusChangeFrameByFrame)
{
    // With gain 0.05 every take's gain stays within 0.95 to 1.05. With blurEvery 4 the focus is 6
    // on takes 3, 7, 11 and so on, and 0 elsewhere.
    PanSpec spec = smallPan(PanSpec::Shape::Serpentine);
    spec.gain = 0.05;
    spec.blurEvery = 4;
    spec.blurFocus = 6.0;
    const std::vector<Take> takes = panTakes(spec);
    // The starting values lie outside the allowed range, so the first take sets both bounds.
    double low = 2.0, high = 0.0;
    for (size_t i = 0; i < takes.size(); ++i) {
        low = std::min(low, takes[i].gain);
        high = std::max(high, takes[i].gain);
        EXPECT_EQ(takes[i].focus, i % 4 == 3 ? 6.0 : 0.0) << i;
    }
    EXPECT_GE(low, 0.95);
    EXPECT_LE(high, 1.05);
    EXPECT_GT(high - low, 0.03);
    // The same spec gives the same path again, and gain and blur leave the corners untouched.
    EXPECT_EQ(cornersOf(panTakes(spec)), cornersOf(takes));
    // Without gain or blur settings every take has gain 1 and focus 0.
    for (const Take& t : panTakes(smallPan(PanSpec::Shape::Serpentine)))
        EXPECT_TRUE(t.gain == 1.0 && t.focus == 0.0);
}

TEST(PanFrames, AreTheSceneAtTheirPosition)
{
    const Pan pan(smallPan(PanSpec::Shape::Serpentine));
    ASSERT_EQ(pan.origin(), cv::Point(16, 16));
    for (size_t i : {size_t(0), size_t(7)}) {
        Frame f = pan.frame(i);
        // Frame rows use the padded 24-bit stride, so a frame holds stride times height bytes, not
        // 161 times 3 times 120.
        EXPECT_EQ(f.stride, rowBytes24(161));
        ASSERT_EQ(f.bytes.size(), f.stride * 120);
        const cv::Point2d corner = pan.take(i).corner;
        // Whole positions are cut exactly; sub-pixel ones interpolate.
        if (corner.x == std::floor(corner.x) && corner.y == std::floor(corner.y)) {
            // An infinity norm of 0 means every byte matches the scene cut at the corner.
            EXPECT_EQ(cv::norm(f.view(), pan.scene()(cv::Rect(cv::Point(corner), cv::Size(161, 120))), cv::NORM_INF), 0.0);
        } else {
            cv::Mat expected;
            // With WARP_INVERSE_MAP the matrix maps output (x, y) to scene (x + corner.x, y +
            // corner.y), sampled bilinearly. A tolerance of one level allows for rounding.
            cv::warpAffine(pan.scene(), expected, cv::Matx23d(1, 0, corner.x, 0, 1, corner.y), cv::Size(161, 120),
                           cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
            EXPECT_LE(cv::norm(f.view(), expected, cv::NORM_INF), 1.0) << i;
        }
        // Truth is the offset from the first take's corner, so frame 0's truth is (0, 0).
        EXPECT_EQ(pan.truth(i), corner - pan.take(0).corner);
    }
    // The scene holds the whole path.
    for (size_t i = 0; i < pan.size(); ++i) {
        // The far corner of every take must stay inside the scene, so no frame reads past it.
        const cv::Point2d far = pan.take(i).corner + cv::Point2d(161, 120);
        EXPECT_LE(far.x, pan.scene().cols);
        EXPECT_LE(far.y, pan.scene().rows);
    }
}

TEST(PanFrames, CarryGainBlurAndNoiseRepeatably)
{
    // Each spec adds one thing to the one before: blur on every third take, then gain 0.1 and
    // noise of 3 levels.
    PanSpec clean = smallPan(PanSpec::Shape::Loop);
    PanSpec blurred = clean;
    blurred.blurEvery = 3;
    PanSpec spec = blurred;
    spec.gain = 0.1;
    spec.noise = 3.0;
    const Pan plain(clean), soft(blurred), taken(spec);

    // Mean absolute Laplacian of the grey image; it drops as a frame blurs.
    const auto sharpness = [](const cv::Mat& rgb) {
        cv::Mat grey, lap;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        cv::Laplacian(grey, lap, CV_32F);
        return cv::mean(cv::abs(lap))[0];
    };
    for (size_t i = 0; i < 6; ++i) {
        // Two calls for the same frame give identical bytes, so the noise repeats for a given
        // spec.
        Frame f = taken.frame(i), again = taken.frame(i), base = plain.frame(i);
        EXPECT_EQ(f.bytes, again.bytes) << i;
        const double gain = taken.take(i).gain;
        if (taken.take(i).focus == 0.0) {
            // What is left after the gain is the noise.
            cv::Mat lit, residue;
            // Subtracting the clean frame scaled by the take's gain leaves only noise: mean near 0
            // and spread near the configured 3.0.
            base.view().convertTo(lit, CV_32FC3, gain);
            f.view().convertTo(residue, CV_32FC3);
            residue -= lit;
            cv::Scalar mean, sd;
            cv::meanStdDev(residue.reshape(1), mean, sd);
            EXPECT_NEAR(mean[0], 0.0, 0.3) << i;
            EXPECT_NEAR(sd[0], 3.0, 0.4) << i;
        } else {
            // The blur is measured on the pan without gain and noise, since noise would raise the
            // Laplacian.
            EXPECT_LT(sharpness(soft.frame(i).view()), 0.7 * sharpness(base.view())) << i;
        }
    }
}

TEST(Placement, CountsMissingAndFarFramesAsMisplaced)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<cv::Point2d> truth = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    // Errors are 0, sqrt(0.6² + 0.8²) = 1.0, 1.5, plus one missing frame. within1px counts 2 of
    // all 4 frames; mean, max and p95 cover only the 3 placed frames: (0 + 1 + 1.5) / 3 = 2.5 / 3.
    const PlacementStats s = placement({{0, 0}, {10.6, 0.8}, {21.5, 0}, {nan, nan}}, truth);
    EXPECT_DOUBLE_EQ(s.within1px, 0.5);  // an error of exactly 1 px counts as within
    EXPECT_NEAR(s.mean, 2.5 / 3.0, 1e-9);
    EXPECT_NEAR(s.max, 1.5, 1e-9);
    EXPECT_NEAR(s.p95, 1.5, 1e-9);

    // With no estimates nothing is within 1 px. With only missing frames the mean is 0, not NaN.
    const PlacementStats none = placement({}, truth);
    EXPECT_EQ(none.within1px, 0.0);
    EXPECT_EQ(placement({{nan, nan}}, {{0, 0}}).mean, 0.0);
}

TEST(MosaicPsnr, ComparesWhatLiesOnTheScene)
{
    cv::Mat scene(60, 80, CV_8UC3);
    // Values stay below 200, so adding 10 never saturates and every error is exactly 10.
    cv::randu(scene, 0, 200);
    const cv::Rect part(10, 5, 40, 30);
    const cv::Mat same = scene(part).clone();
    const cv::Mat brighter = same + cv::Scalar::all(10);  // an error of 10 levels: 28.13 dB
    cv::Mat halfWrong = same.clone();
    halfWrong.colRange(20, 40) += cv::Scalar::all(10);
    cv::Mat leftHalf = cv::Mat::zeros(30, 40, CV_8U);
    leftHalf.colRange(0, 20).setTo(255);
    const double inf = std::numeric_limits<double>::infinity();

    struct Row { const char* what; cv::Mat mosaic; cv::Point corner; cv::Mat mask; double psnr; };
    // PSNR is 10·log10(255² / MSE). +10 everywhere gives MSE 100. +10 on half the columns gives
    // MSE 50. Masking those columns out leaves only exact pixels, so PSNR is infinite.
    const Row rows[] = {
        {"the scene itself", same, part.tl(), cv::Mat(), inf},
        {"every pixel off by 10", brighter, part.tl(), cv::Mat(), 10.0 * std::log10(255.0 * 255.0 / 100.0)},
        {"half off, all compared", halfWrong, part.tl(), cv::Mat(), 10.0 * std::log10(255.0 * 255.0 / 50.0)},
        {"half off, masked out", halfWrong, part.tl(), leftHalf, inf},
    };
    for (const Row& row : rows) {
        const double psnr = simscene::mosaicPsnr(row.mosaic, row.corner, scene, row.mask);
        if (std::isinf(row.psnr))
            EXPECT_EQ(psnr, row.psnr) << row.what;
        else
            EXPECT_NEAR(psnr, row.psnr, 1e-6) << row.what;
    }

    // Hanging past the scene's edge: only the part on it counts.
    cv::Mat overhanging = cv::Mat::zeros(30, 40, CV_8UC3);
    // At (60, 45) a 40×30 mosaic overlaps the 80×60 scene by only 20×15. That part is an exact
    // copy and the rest is zero, so an infinite result shows the rest is ignored, even under a
    // full mask.
    scene(cv::Rect(60, 45, 20, 15)).copyTo(overhanging(cv::Rect(0, 0, 20, 15)));
    EXPECT_EQ(simscene::mosaicPsnr(overhanging, {60, 45}, scene), inf);
    EXPECT_EQ(simscene::mosaicPsnr(overhanging, {60, 45}, scene, cv::Mat(30, 40, CV_8U, cv::Scalar(255))), inf);
    // overlay crops mosaic and scene alike to that 20×15 overlap.
    const Overlay o = overlay(overhanging, {60, 45}, scene);
    EXPECT_EQ(o.mosaic.size(), cv::Size(20, 15));
    EXPECT_EQ(o.scene.size(), cv::Size(20, 15));

    // Nothing to compare gives NaN, whether the mosaic lies wholly off the scene or the mask is
    // all zero.
    EXPECT_TRUE(std::isnan(simscene::mosaicPsnr(same, {100, 100}, scene)));
    EXPECT_TRUE(std::isnan(simscene::mosaicPsnr(same, part.tl(), scene, cv::Mat::zeros(30, 40, CV_8U))));
}

}  // namespace

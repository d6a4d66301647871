// The frame step: resampling, brightness balance and the alignment search.
#include "edftestutil.h"
#include "imagepro/liveedf/lxprocess.h"
#include "simcam/scene/focusstack.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

namespace {

// Every pixel holds its own coordinates, so a resampling shows where it read from.
cv::Mat coordinateImage(int w, int h)
{
    cv::Mat img(h, w, CV_8UC3);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            img.at<cv::Vec3b>(i, j) = cv::Vec3b(static_cast<uchar>(i), static_cast<uchar>(j), 7);
    return img;
}

TEST(FrameStep, ResamplingReadsWhereTheModelSays)
{
    const int w = 40, h = 20;
    const cv::Mat source = coordinateImage(w, h);
    struct Case {
        int dx, dy;
        float scale;
    };
    for (const Case& c : {Case{-8, 0, 1.0f}, Case{0, 3, 1.0f}, Case{0, 0, 2.0f}}) {
        cv::Mat img = source.clone();
        CLxProcess::transImg(img, c.dx, c.dy, c.scale);
        for (int i = 0; i < h; ++i) {
            for (int j = 0; j < w; ++j) {
                const int sy = static_cast<int>((i - c.dy - h / 2) * c.scale + h / 2);
                const int sx = static_cast<int>((j - c.dx - w / 2) * c.scale + w / 2);
                const bool inside = sy >= 0 && sy < h && sx >= 0 && sx < w;
                const cv::Vec3b expected = inside ? source.at<cv::Vec3b>(sy, sx) : source.at<cv::Vec3b>(i, j);
                ASSERT_EQ(img.at<cv::Vec3b>(i, j), expected) << c.dx << "," << c.dy << "," << c.scale << " at " << i << "," << j;
            }
        }
    }
    // Between pixels the value is interpolated: a ramp of 4 a column moved by
    // a quarter column reads 1 less.
    cv::Mat ramp(h, w, CV_8UC3);
    for (int j = 0; j < w; ++j)
        ramp.col(j).setTo(cv::Scalar::all(4 * j));
    cv::Mat moved = ramp.clone();
    CLxProcess::transImg(moved, 0.25f, 0.0f, 1.0f);
    EXPECT_EQ(moved.at<cv::Vec3b>(5, 10), cv::Vec3b(39, 39, 39));
    EXPECT_EQ(moved.at<cv::Vec3b>(5, 0), ramp.at<cv::Vec3b>(5, 0));  // its source lies outside
    // The 8 rightmost columns keep their own pixels when the picture moves left.
    cv::Mat img = source.clone();
    CLxProcess::transImg(img, -8, 0, 1.0f);
    EXPECT_EQ(img.at<cv::Vec3b>(5, 3), source.at<cv::Vec3b>(5, 11));
    EXPECT_EQ(img.at<cv::Vec3b>(5, w - 1), source.at<cv::Vec3b>(5, w - 1));
}

TEST(FrameStep, ResamplingMatchesTheImageLibrarysWarpOnAnyNumberOfThreads)
{
    // Fractions of a pixel, magnified and shrunk, with and without a gain:
    // within two levels of the image library's bilinear warp brightened
    // after (it steps a pixel in 32nds, and rounds before the gain), and the
    // same figures on one thread as on many.
    const cv::Mat source = edftest::texture(cv::Size(97, 61), 5);
    struct Case {
        float dx, dy, scale;
        double gain;
    };
    const int threads = cv::getNumThreads();
    for (const Case& c : {Case{0.3f, -0.7f, 1.0f, 1.0}, Case{-2.6f, 1.2f, 1.04f, 1.0}, Case{1.5f, 0.25f, 0.93f, 1.0},
                          Case{0.4f, 0.6f, 1.01f, 1.3}, Case{-0.4f, 0.1f, 0.99f, 0.7}, Case{0.0f, 0.0f, 1.0f, 1.6}}) {
        const int w = source.cols, h = source.rows;
        const double cx = w / 2, cy = h / 2;
        const cv::Matx23d toSource(c.scale, 0.0, (-c.dx - cx) * c.scale + cx, 0.0, c.scale,
                                   (-c.dy - cy) * c.scale + cy);
        cv::Mat warped;
        cv::warpAffine(source, warped, toSource, source.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        // Only pixels whose source lies inside: elsewhere the picture stays.
        cv::Mat expected = source.clone();
        for (int i = 0; i < h; ++i) {
            for (int j = 0; j < w; ++j) {
                const double sx = (j - c.dx - cx) * c.scale + cx, sy = (i - c.dy - cy) * c.scale + cy;
                if (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)
                    expected.at<cv::Vec3b>(i, j) = warped.at<cv::Vec3b>(i, j);
            }
        }
        cv::Mat table(1, 256, CV_8U);
        for (int v = 0; v < 256; ++v)
            table.at<uchar>(v) = cv::saturate_cast<uchar>(std::floor(v * c.gain + 1e-9));
        cv::LUT(expected, table, expected);
        cv::Mat got[2];
        for (int run = 0; run < 2; ++run) {
            cv::setNumThreads(run == 0 ? 1 : std::max(threads, 4));
            got[run] = source.clone();
            CLxProcess::transImg(got[run], c.dx, c.dy, c.scale, c.gain);
        }
        cv::setNumThreads(threads);
        const std::string name = std::to_string(c.dx) + "," + std::to_string(c.dy) + " x" + std::to_string(c.scale)
                                 + " gain " + std::to_string(c.gain);
        EXPECT_LE(cv::norm(got[0], expected, cv::NORM_INF), 2.0) << name;
        EXPECT_EQ(cv::norm(got[0], got[1], cv::NORM_INF), 0.0) << name;
    }
}

TEST(FrameStep, BalanceMovesBothTowardsTheirMean)
{
    cv::Mat image(200, 200, CV_8UC3, cv::Scalar::all(40));
    cv::Mat reference(200, 200, CV_8UC3, cv::Scalar::all(80));
    image.at<cv::Vec3b>(199, 199) = cv::Vec3b(200, 200, 200);  // never sampled, but scaled
    CLxProcess::balanceBrightness(image, reference);
    EXPECT_NEAR(image.at<cv::Vec3b>(0, 0)[0], 60, 1);       // 3/2 of 40
    EXPECT_NEAR(reference.at<cv::Vec3b>(0, 0)[0], 60, 1);   // 3/4 of 80
    EXPECT_EQ(image.at<cv::Vec3b>(199, 199)[0], 255);       // 300 saturates
}

TEST(FrameStep, TinyAndFlatFramesNeitherHangNorRunAway)
{
    // Too small to refine, or without any texture to align on.
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(3, 2), cv::Size(99, 7), cv::Size(320, 240)}) {
        cv::Mat image(size, CV_8UC3, cv::Scalar::all(40)), reference(size, CV_8UC3, cv::Scalar::all(80));
        CLxProcess::balanceBrightness(image, reference);
        int dx = 0, dy = 0;
        float scale = 1.0f;
        CLxProcess::calTransParams(image, reference, dx, dy, scale);
        EXPECT_GT(scale, 0.9f);
        EXPECT_LT(scale, 1.1f);
        float fdx = 0.0f, fdy = 0.0f;
        CLxProcess::estimateAlignment(image, reference, fdx, fdy, scale);
        EXPECT_TRUE(std::isfinite(fdx) && std::isfinite(fdy)) << size;
        EXPECT_GT(scale, 0.9f) << size;
        EXPECT_LT(scale, 1.1f) << size;
    }
}

TEST(FrameStep, IdenticalFrameNeedsNoAlignment)
{
    const cv::Mat frame = edftest::texture(cv::Size(320, 240), 9);
    int dx = 0, dy = 0;
    float scale = 1.0f;
    CLxProcess::calTransParams(frame, frame, dx, dy, scale);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(scale, 1.0f);
    float fdx = 1.0f, fdy = 1.0f;
    CLxProcess::estimateAlignment(frame, frame, fdx, fdy, scale);
    EXPECT_EQ(fdx, 0.0f);
    EXPECT_EQ(fdy, 0.0f);
    EXPECT_EQ(scale, 1.0f);
    cv::Mat image = frame.clone(), reference = frame.clone();
    CLxProcess::alignment(image, reference);
    EXPECT_EQ(cv::norm(image, frame, cv::NORM_INF), 0.0);
}

// Frames of the synthetic stack against its all-in-focus image: defocused,
// drifted by a fraction of a pixel and magnified, as focus racking does.
TEST(FrameStep, AlignmentRecoversTheStackDriftAndMagnification)
{
    struct Case {
        simscene::DepthShape shape;
        double magnification;
    };
    for (const Case& c : {Case{simscene::DepthShape::TiltedPlane, 0.0}, Case{simscene::DepthShape::Step, 0.002},
                          Case{simscene::DepthShape::Hemisphere, 0.02}}) {
        simscene::FocusStackSettings settings;
        settings.frames = 4;
        settings.drift = 9.0;
        settings.magnification = c.magnification;
        settings.shape = c.shape;
        const simscene::FocusStack stack(settings);
        for (int k = 1; k < stack.frameCount(); ++k) {
            float dx = 0, dy = 0, scale = 1.0f;
            CLxProcess::estimateAlignment(stack.frame(k), stack.allInFocus(), dx, dy, scale);
            const simscene::FrameTruth& t = stack.truth(k);
            EXPECT_LT(std::abs(dx - t.dx), 0.1) << "magnification " << c.magnification << ", frame " << k;
            EXPECT_LT(std::abs(dy - t.dy), 0.1) << "magnification " << c.magnification << ", frame " << k;
            EXPECT_NEAR(scale, 1.0 / t.scale, 0.0005) << "magnification " << c.magnification << ", frame " << k;
        }
    }
}

TEST(FrameStep, AlignmentIsTheSameOnAnyNumberOfThreads)
{
    // The fit's sums are shared out among threads; the figures must not
    // depend on how many there are, or a run could not be repeated.
    simscene::FocusStackSettings settings;
    settings.frames = 3;
    settings.drift = 9.0;
    settings.magnification = 0.02;
    settings.shape = simscene::DepthShape::Hemisphere;
    const simscene::FocusStack stack(settings);
    const int threads = cv::getNumThreads();
    float got[2][3] = {};
    for (int run = 0; run < 2; ++run) {
        cv::setNumThreads(run == 0 ? 1 : std::max(threads, 4));
        float dx = 0, dy = 0, scale = 1.0f;
        CLxProcess::estimateAlignment(stack.frame(2), stack.allInFocus(), dx, dy, scale);
        got[run][0] = dx;
        got[run][1] = dy;
        got[run][2] = scale;
    }
    cv::setNumThreads(threads);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(got[0][k], got[1][k]) << "parameter " << k;
}

TEST(FrameStep, AlignmentFindsMagnification)
{
    const cv::Mat reference = edftest::texture(cv::Size(320, 240), 11);
    cv::Mat zoomed = reference.clone();
    CLxProcess::transImg(zoomed, 0, 0, 1.0f / 1.05f);  // the picture grown by 5 %
    int dx = 0, dy = 0;
    float scale = 1.0f;
    CLxProcess::calTransParams(zoomed, reference, dx, dy, scale);
    EXPECT_NEAR(scale, 1.0f / 1.05f, 0.011f);
    EXPECT_LE(std::abs(dx), 1);
    EXPECT_LE(std::abs(dy), 1);
}

TEST(FrameStep, SecondFrameIsAlignedToTheFirst)
{
    // The second frame shows the first moved by a fraction of a pixel and
    // darker: balanced and aligned, it fuses back into the first.
    const cv::Mat first = edftest::texture(cv::Size(320, 240), 12);
    cv::Mat second;
    const cv::Matx23d moved(1.0, 0.0, 2.4, 0.0, 1.0, -1.3);
    cv::warpAffine(first, second, moved, first.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    second.convertTo(second, CV_8U, 0.8);
    CLxProcess step(EDF_METHOD_PYRAMID_MAX);
    step.init(first);
    cv::Mat fused;
    step.process(second, fused);
    const cv::Rect inner(8, 8, first.cols - 16, first.rows - 16);
    // Both were brought to their common brightness; undo that before comparing.
    cv::Mat rescaled;
    fused.convertTo(rescaled, CV_8U, cv::sum(first)[0] / cv::sum(fused)[0]);
    const double meanError = cv::norm(rescaled(inner), first(inner), cv::NORM_L1) / inner.area() / 3.0;
    EXPECT_LT(meanError, 3.0);
}

}  // namespace

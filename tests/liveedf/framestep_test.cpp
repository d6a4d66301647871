// The frame step: resampling, brightness balance and the alignment search.
#include "edftestutil.h"
#include "imagepro/liveedf/lxprocess.h"
#include "imagepro/liveedf/pyrfuser.h"
#include "simcam/scene/focusstack.h"

#include <gtest/gtest.h>

#include <cmath>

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
    // The 8 rightmost columns keep their own pixels when the picture moves left.
    cv::Mat img = source.clone();
    CLxProcess::transImg(img, -8, 0, 1.0f);
    EXPECT_EQ(img.at<cv::Vec3b>(5, 3), source.at<cv::Vec3b>(5, 11));
    EXPECT_EQ(img.at<cv::Vec3b>(5, w - 1), source.at<cv::Vec3b>(5, w - 1));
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

TEST(FrameStep, TinyFramesNeitherHangNorChange)
{
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(3, 2), cv::Size(99, 7)}) {
        cv::Mat image(size, CV_8UC3, cv::Scalar::all(40)), reference(size, CV_8UC3, cv::Scalar::all(80));
        CLxProcess::balanceBrightness(image, reference);
        int dx = 0, dy = 0;
        float scale = 1.0f;
        CLxProcess::calTransParams(image, reference, dx, dy, scale);
        EXPECT_GT(scale, 0.9f);
        EXPECT_LT(scale, 1.1f);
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
}

TEST(FrameStep, AlignmentRecoversTheStackDrift)
{
    simscene::FocusStackSettings settings;
    settings.width = 320;
    settings.height = 240;
    settings.frames = 6;
    settings.drift = 9.0;
    settings.magnification = 0.0;
    settings.shape = simscene::DepthShape::Step;
    const simscene::FocusStack stack(settings);
    for (int k = 1; k < stack.frameCount(); ++k) {
        int dx = 0, dy = 0;
        float scale = 1.0f;
        CLxProcess::calTransParams(stack.frame(k), stack.allInFocus(), dx, dy, scale);
        // A whole-pixel search on defocused frames: within a pixel and a half.
        EXPECT_LT(std::abs(dx - stack.truth(k).dx), 1.5) << "frame " << k;
        EXPECT_LT(std::abs(dy - stack.truth(k).dy), 1.5) << "frame " << k;
        EXPECT_NEAR(scale, 1.0f, 0.015f) << "frame " << k;
    }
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

TEST(FrameStep, SecondFrameIsFusedAsItComes)
{
    // No reference yet: neither balanced nor aligned, so the step's output is
    // exactly the fuser's.
    const cv::Mat first = edftest::texture(cv::Size(160, 120), 12);
    cv::Mat second;
    cv::Mat(edftest::texture(cv::Size(160, 120), 13) * 0.5).copyTo(second);
    CLxProcess step(EDF_METHOD_PYRAMID_MAX);
    CPyrFuser fuser(0);
    step.init(first);
    fuser.init(first);
    cv::Mat viaStep, viaFuser, secondCopy = second.clone();
    step.process(second, viaStep);
    fuser.doFuse(secondCopy, viaFuser);
    EXPECT_EQ(cv::norm(viaStep, viaFuser, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(second, secondCopy, cv::NORM_INF), 0.0);
}

}  // namespace

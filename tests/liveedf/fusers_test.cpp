// The fusers: what each method keeps of two frames, the stacking fuser's
// helpers, and errors raised inside channel threads.
#include "edftestutil.h"
#include "imagepro/liveedf/pyrfuser.h"
#include "imagepro/liveedf/stackfuser.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

double maxAbsDiff(const cv::Mat& a, const cv::Mat& b)
{
    return cv::norm(a, b, cv::NORM_INF);
}

// Two frames of one scene, each sharp in one half and blurred in the other.
struct HalfFocus {
    cv::Mat truth, leftSharp, rightSharp;
    cv::Rect left, right;

    HalfFocus()
    {
        truth = edftest::texture(cv::Size(256, 128), 3);
        cv::Mat blurred;
        cv::GaussianBlur(truth, blurred, cv::Size(), 3.0);
        left = cv::Rect(0, 0, 128, 128);
        right = cv::Rect(128, 0, 128, 128);
        leftSharp = blurred.clone();
        truth(left).copyTo(leftSharp(left));
        rightSharp = blurred.clone();
        truth(right).copyTo(rightSharp(right));
    }
};

TEST(PyrFuser, PyramidCollapsesBackToItsChannel)
{
    cv::Mat channel;
    cv::extractChannel(edftest::texture(cv::Size(97, 61), 1), channel, 0);
    std::vector<cv::Mat> pyr;
    CPyrFuser::buildPyr(channel, pyr);
    ASSERT_EQ(pyr.size(), 8u);
    cv::Mat back;
    CPyrFuser::fusePyr(pyr, back);
    EXPECT_LE(maxAbsDiff(back, channel), 1.0);
}

TEST(PyrFuser, PyramidRefusesWideSamples)
{
    std::vector<cv::Mat> pyr;
    EXPECT_THROW(CPyrFuser::buildPyr(cv::Mat(16, 16, CV_16U, cv::Scalar(1)), pyr), cv::Exception);
}

TEST(PyrFuser, IdenticalFramesGiveTheFrameBack)
{
    const cv::Mat frame = edftest::texture(cv::Size(120, 90), 2);
    for (int method : {0, 1}) {
        CPyrFuser fuser(method);
        fuser.init(frame);
        cv::Mat out;
        fuser.doFuse(frame, out);
        EXPECT_LE(maxAbsDiff(out, frame), 1.0) << "method " << method;
    }
}

TEST(PyrFuser, LargerDetailWinsInEachHalf)
{
    const HalfFocus scene;
    CPyrFuser fuser(0);
    fuser.init(scene.leftSharp);
    cv::Mat out;
    fuser.doFuse(scene.rightSharp, out);
    // Sharp in both halves: far closer to the truth than either input's blurred half.
    for (const cv::Rect& half : {scene.left, scene.right}) {
        const double blurredPsnr = cv::PSNR(half == scene.left ? scene.rightSharp(half) : scene.leftSharp(half),
                                            scene.truth(half));
        EXPECT_GT(cv::PSNR(out(half), scene.truth(half)), blurredPsnr + 6.0);
    }
}

TEST(PyrFuser, BandsChooseAsWholeLevels)
{
    // The choice is made in bands of rows; at this size level 0 has several
    // bands and window sums that reach across them, so every band must come
    // out as the whole level would, pixel for pixel.
    const cv::Mat first = edftest::texture(cv::Size(640, 480), 5), second = edftest::texture(cv::Size(640, 480), 6);
    CPyrFuser fuser(0);
    fuser.init(first);
    cv::Mat out;
    fuser.doFuse(second, out);

    std::vector<cv::Mat> kept[3], fresh[3], planes(3);
    for (int c = 0; c < 3; ++c) {
        cv::extractChannel(first, planes[c], c);
        CPyrFuser::buildPyr(planes[c], kept[c]);
        cv::extractChannel(second, planes[c], c);
        CPyrFuser::buildPyr(planes[c], fresh[c]);
    }
    const cv::Mat ones = cv::Mat::ones(CPyrFuser::kWindow, 1, CV_32F);
    auto energy = [&](const std::vector<cv::Mat>* pyrs, int i) {
        cv::Mat squares = pyrs[0][i].mul(pyrs[0][i]), sums;
        for (int c = 1; c < 3; ++c)
            squares += pyrs[c][i].mul(pyrs[c][i]);
        cv::sepFilter2D(squares, sums, CV_32F, ones, ones, cv::Point(-1, -1), 0.0, cv::BORDER_REFLECT_101);
        return sums;
    };
    for (int i = 0; i < CPyrFuser::kLevels - 1; ++i) {
        const cv::Mat wins = energy(fresh, i) > energy(kept, i);
        for (int c = 0; c < 3; ++c)
            fresh[c][i].copyTo(kept[c][i], wins);
    }
    for (int c = 0; c < 3; ++c) {
        cv::Mat& residual = kept[c][CPyrFuser::kLevels - 1];
        cv::addWeighted(residual, 0.5, fresh[c][CPyrFuser::kLevels - 1], 0.5, 0.0, residual);
        CPyrFuser::fusePyr(kept[c], planes[c]);
    }
    cv::Mat expected;
    cv::merge(planes, expected);
    EXPECT_EQ(maxAbsDiff(out, expected), 0.0);
}

TEST(PyrFuser, SensorNoiseDoesNotPileUp)
{
    // One sharp scene seen again and again through fresh noise: where every
    // frame is equally sharp the result must stay as clean as one frame,
    // not gather the largest noise of all of them.
    const cv::Mat scene = edftest::texture(cv::Size(160, 120), 7);
    cv::RNG rng(7);
    auto noisy = [&] {
        cv::Mat noise(scene.size(), CV_16SC3), frame;
        rng.fill(noise, cv::RNG::NORMAL, 0.0, 4.0);
        cv::add(scene, noise, frame, cv::noArray(), CV_8U);
        return frame;
    };
    const cv::Mat first = noisy();
    CPyrFuser fuser(0);
    fuser.init(first);
    cv::Mat out;
    for (int k = 0; k < 10; ++k)
        fuser.doFuse(noisy(), out);
    EXPECT_GT(cv::PSNR(out, scene), cv::PSNR(first, scene) - 0.5);
}

TEST(PyrFuser, BrightnessIsTheMeanOfTheFrames)
{
    // Frames without detail differ only in brightness: the larger value must
    // not win, or every brighter frame would lift the result for good.
    CPyrFuser fuser(0);
    fuser.init(cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(100)));
    cv::Mat out;
    for (int level : {110, 90, 104, 96})
        fuser.doFuse(cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(level)), out);
    EXPECT_LE(maxAbsDiff(out, cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(100))), 1.0);
}

TEST(PyrFuser, SoftWeightsIgnoreAFrameWithoutDetail)
{
    const cv::Mat frame = edftest::texture(cv::Size(120, 90), 4);
    CPyrFuser fuser(1);
    fuser.init(frame);
    cv::Mat first, second;
    fuser.doFuse(frame, first);
    fuser.doFuse(cv::Mat::zeros(frame.size(), CV_8UC3), second);  // no detail, no base: weight 0
    EXPECT_EQ(maxAbsDiff(first, second), 0.0);
}

TEST(PyrFuser, ChannelThreadErrorsReachTheCaller)
{
    // A frame of another size fails inside the channel workers; the error
    // must come back to the caller instead of ending the process.
    for (int method : {0, 1}) {
        CPyrFuser fuser(method);
        fuser.init(edftest::texture(cv::Size(64, 64), 5));
        cv::Mat out;
        EXPECT_THROW(fuser.doFuse(edftest::texture(cv::Size(80, 64), 5), out), cv::Exception) << method;
        // The channel workers outlive the error and fuse the next frame.
        EXPECT_NO_THROW(fuser.doFuse(edftest::texture(cv::Size(64, 64), 6), out)) << method;
        EXPECT_EQ(out.size(), cv::Size(64, 64)) << method;
    }
}

TEST(StackFuser, SharperFrameWinsWhereItHasTexture)
{
    const HalfFocus scene;
    CStackFuser fuser;
    fuser.init(scene.leftSharp);
    cv::Mat out;
    fuser.doFuse(scene.rightSharp, out);
    const cv::Rect inner(140, 10, 100, 108);  // away from the seam
    EXPECT_GT(cv::PSNR(out(inner), scene.truth(inner)), cv::PSNR(scene.leftSharp(inner), scene.truth(inner)) + 6.0);
}

TEST(StackFuser, FlatAreasMixBothFrames)
{
    CStackFuser fuser;
    fuser.init(cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(100)));
    cv::Mat out;
    fuser.doFuse(cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(200)), out);
    EXPECT_LE(maxAbsDiff(out, cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(150))), 1.0);
}

TEST(StackFuser, ThresholdFromBlockMeans)
{
    struct Case {
        int low, high;
        short expected;
    };
    for (const Case& c : {Case{5, 200, 20}, Case{5, 40, 5}, Case{0, 0, 1}, Case{-3, 7, 1}}) {
        cv::Mat fm(64, 64, CV_16S, cv::Scalar(c.low));
        fm(cv::Rect(56, 56, 8, 8)).setTo(c.high);  // one block of the 8 x 8 grid
        EXPECT_EQ(CStackFuser::calThresh(fm), c.expected) << c.low << ".." << c.high;
    }
    // Smaller than the grid: the whole image is one block.
    EXPECT_EQ(CStackFuser::calThresh(cv::Mat(5, 3, CV_16S, cv::Scalar(9))), 9);
}

TEST(StackFuser, InterpolationRoundsEachTermAndCaps)
{
    const cv::Mat weight(1, 3, CV_32F, cv::Scalar(0.5f));
    cv::Mat current(1, 3, CV_8UC3), previous(1, 3, CV_8UC3), out;
    current.at<cv::Vec3b>(0) = cv::Vec3b(255, 3, 0);
    previous.at<cv::Vec3b>(0) = cv::Vec3b(255, 1, 0);
    current.at<cv::Vec3b>(1) = cv::Vec3b(5, 100, 7);
    previous.at<cv::Vec3b>(1) = cv::Vec3b(5, 50, 9);
    current.at<cv::Vec3b>(2) = previous.at<cv::Vec3b>(2) = cv::Vec3b(1, 1, 1);
    CStackFuser::depthMatInterpolate(current, previous, weight, out);
    EXPECT_EQ(out.at<cv::Vec3b>(0), cv::Vec3b(255, 2, 0));  // 128 + 128 capped; 1.5 and 0.5 round to even
    EXPECT_EQ(out.at<cv::Vec3b>(1), cv::Vec3b(4, 75, 8));   // 2.5 + 2.5 -> 2 + 2
    EXPECT_EQ(out.at<cv::Vec3b>(2), cv::Vec3b(0, 0, 0));    // 0.5 + 0.5 -> 0 + 0
}

}  // namespace

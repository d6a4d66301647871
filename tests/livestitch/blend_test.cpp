/*
 * Checks the multi-band blender and the overlap compositor against direct constructions. These
 * cover full and empty masks, constant inputs, reuse of one blender, and the pyramids it builds
 * and the blend they collapse to. They also cover how the compositor picks its band width and
 * depth and where it writes. Pictures come from seeded synthetic specimens or a seeded generator,
 * so each comparison can demand exact equality. The last test rebuilds the whole-frame blend that
 * the compositor stands for and requires the two to match pixel for pixel.
 */
#include "simcam/scene/specimen.h"
#include "imagepro/livestitch/lxmultiband.h"
#include "imagepro/livestitch/lxoverlap.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

// A fresh blender is built for every call. Tests use its 8-bit result as the reference for reused
// or composed blends.
cv::Mat blended(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, int levels)
{
    CLxMultiBandBlend blender(left, right, mask, levels);
    cv::Mat out;
    blender.blend().convertTo(out, CV_8UC3);
    return out;
}

bool same(const cv::Mat& a, const cv::Mat& b)
{
    // The size check comes first because the norm of two matrices of different size raises an
    // error instead of returning false.
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

}  // namespace

TEST(MultiBandBlend, FullMasksReturnOneSideExactly)
{
    // Odd sizes: every pyramid level is rebuilt at the exact size below it.
    const cv::Mat left = simscene::Specimen({3, cv::Size(101, 75)}).allInFocus();
    const cv::Mat right = simscene::Specimen({4, cv::Size(101, 75)}).allInFocus();
    // One level and three levels both must reproduce a side exactly.
    for (int levels : {1, 3}) {
        EXPECT_TRUE(same(blended(left, right, cv::Mat(75, 101, CV_8U, cv::Scalar(255)), levels), left));
        EXPECT_TRUE(same(blended(left, right, cv::Mat::zeros(75, 101, CV_8U), levels), right));
    }
}

TEST(MultiBandBlend, ConstantInputsStayConstantAcrossTheSeam)
{
    cv::Mat mask = cv::Mat::zeros(64, 128, CV_8U);
    // The left 64 columns favour the left picture and the rest favour the right.
    mask.colRange(0, 64).setTo(255);
    const cv::Mat grey(64, 128, CV_8UC3, cv::Scalar::all(100));
    EXPECT_TRUE(same(blended(grey, grey, mask, 4), grey));

    // Dark on the left, bright on the right: the seam is a ramp from one to the other.
    const cv::Mat out = blended(cv::Mat(64, 128, CV_8UC3, cv::Scalar::all(50)),
                                cv::Mat(64, 128, CV_8UC3, cv::Scalar::all(150)), mask, 3);
    const cv::Mat row = out.row(32);
    // The ends of the row keep their own side's value exactly. The loop then requires the values
    // never to fall from left to right.
    EXPECT_EQ(row.at<cv::Vec3b>(0, 0)[0], 50);
    EXPECT_EQ(row.at<cv::Vec3b>(0, 127)[0], 150);
    for (int x = 1; x < 128; ++x)
        EXPECT_GE(row.at<cv::Vec3b>(0, x)[0], row.at<cv::Vec3b>(0, x - 1)[0]) << x;
}

TEST(MultiBandBlend, ABlenderUsedAgainGivesWhatAFreshOneGives)
{
    // Deeper, then shallower, then another size: no level of an earlier blend may leak in.
    const cv::Mat a = simscene::Specimen({5, cv::Size(101, 75)}).allInFocus();
    const cv::Mat b = simscene::Specimen({6, cv::Size(101, 75)}).allInFocus();
    const cv::Mat c = simscene::Specimen({7, cv::Size(64, 48)}).allInFocus();
    const cv::Mat d = simscene::Specimen({8, cv::Size(64, 48)}).allInFocus();
    cv::Mat halves = cv::Mat::zeros(75, 101, CV_8U);
    halves.colRange(0, 50).setTo(255);
    cv::Mat corner = cv::Mat::zeros(48, 64, CV_8U);
    corner(cv::Rect(0, 0, 30, 20)).setTo(200);
    struct Case
    {
        cv::Mat left, right, mask;
        int levels;
    };
    // The order runs 4 levels, then 1, then a smaller size, then 3, so any leftover deeper level
    // or larger buffer would show.
    const Case cases[] = {{a, b, halves, 4}, {b, a, halves, 1}, {c, d, corner, 2}, {a, b, halves, 3}};
    // It is default-constructed and receives each case only through setInputs.
    CLxMultiBandBlend reused;
    for (const Case& k : cases) {
        reused.setInputs(k.left, k.right, k.mask, k.levels);
        cv::Mat again;
        reused.blend().convertTo(again, CV_8UC3);
        EXPECT_TRUE(same(again, blended(k.left, k.right, k.mask, k.levels))) << k.levels;
    }
}

TEST(MultiBandBlend, BuildPyrBuildsThePyramidsTheBlendMixes)
{
    // The pyramids the textbook way; mixed level by level and collapsed,
    // they must give what blend gives.
    const cv::Mat left = simscene::Specimen({9, cv::Size(101, 75)}).allInFocus();
    const cv::Mat right = simscene::Specimen({10, cv::Size(101, 75)}).allInFocus();
    cv::Mat mask = cv::Mat::zeros(75, 101, CV_8U);
    mask.colRange(0, 50).setTo(255);
    // Columns 45 to 55 are overwritten with 128, giving a soft stripe inside which both sides mix.
    mask.colRange(45, 56).setTo(128);
    for (int levels : {1, 3}) {
        CLxMultiBandBlend blender(left, right, mask, levels);
        blender.buildPyr();
        const cv::Mat sides[] = {left, right};
        cv::Mat highest[2];
        for (int side = 0; side < 2; ++side) {
            cv::Mat current = sides[side];
            for (int level = 0; level < levels; ++level) {
                cv::Mat down, up, detail;
                cv::pyrDown(current, down);
                cv::pyrUp(down, up, current.size());
                // A detail level is the image minus the upsampled copy of its own downsampling at
                // the exact size. It is kept in 16-bit signed form so negative detail survives.
                cv::subtract(current, up, detail, cv::noArray(), CV_16S);
                EXPECT_TRUE(same(blender.detailLevel(side, level), detail)) << side << " " << level;
                current = down;
            }
            // After the loop, current holds the smallest image, which is the pyramid's top level.
            current.convertTo(highest[side], CV_16S);
            EXPECT_TRUE(same(blender.highestLevel(side), highest[side])) << side;
        }
        cv::Mat maskLevel = mask;
        for (int level = 1; level <= levels; ++level) {
            cv::Mat down;
            // Each mask level is downsampled to the size the blender reports. Level 0 is the mask
            // itself, which the collapse below reads.
            cv::pyrDown(maskLevel, down, blender.maskLevel(level).size());
            EXPECT_TRUE(same(blender.maskLevel(level), down)) << level;
            maskLevel = down;
        }

        cv::Mat top3, topMask, leftF, rightF, mixed;
        cv::cvtColor(blender.maskLevel(levels), top3, cv::COLOR_GRAY2BGR);
        top3.convertTo(topMask, CV_32F, 1.0f / 255.0f);
        highest[0].convertTo(leftF, CV_32F, 1.0f / 255.0f);
        highest[1].convertTo(rightF, CV_32F, 1.0f / 255.0f);
        // The top level is mixed in float with weights mask / 255 and scaled back by 255 into 16
        // bits. A mask value of 128 gives the left side about 0.502.
        cv::Mat(leftF.mul(topMask) + rightF.mul(cv::Scalar::all(1.0) - topMask)).convertTo(mixed, CV_16S, 255.0);
        cv::Mat collapsed = mixed;
        for (int level = levels - 1; level >= 0; --level) {
            cv::Mat detail = blender.detailLevel(0, level).clone();
            const cv::Mat& r = blender.detailLevel(1, level);
            const cv::Mat& m = blender.maskLevel(level);
            for (int y = 0; y < detail.rows; ++y)
                for (int x = 0; x < detail.cols; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const int w = m.at<uchar>(y, x);
                        short& d = detail.at<cv::Vec3s>(y, x)[c];
                        // Detail levels are mixed in integers, and C++ division truncates toward
                        // zero. For d = 100, r = -50 and w = 128, the sum 12800 - 6350 = 6450
                        // divided by 255 gives 25.
                        d = static_cast<short>((d * w + r.at<cv::Vec3s>(y, x)[c] * (255 - w)) / 255);
                    }
            cv::Mat up;
            // Each step upsamples to the next detail level's exact size and adds the mixed detail,
            // down to level 0.
            cv::pyrUp(collapsed, up, detail.size());
            cv::add(up, detail, collapsed);
        }
        // The blend's output is compared before any 8-bit conversion, so its rounding cannot hide
        // a difference.
        EXPECT_TRUE(same(blender.blend(), collapsed)) << levels;
    }
}

class Overlap : public ::testing::Test
{
protected:
    const cv::Size size{320, 240};
    CLxOverlap overlap{3};  // the level limit of 320 x 240 frames
    // The two pictures come from different seeds, so old and new content are told apart in every
    // check.
    const cv::Mat frame = simscene::Specimen({11, size}).allInFocus();
    const cv::Mat old = simscene::Specimen({12, size}).allInFocus();
};

TEST_F(Overlap, EmptyCanvasTakesTheFrameUnchanged)
{
    cv::Mat out;
    // An all-zero coverage mask means no old content, and the frame must pass through unchanged.
    overlap.fillOverlapArea(old, cv::Mat::zeros(size, CV_8U), frame, out);
    EXPECT_TRUE(same(out, frame));
}

TEST_F(Overlap, FullyCoveredKeepsOldContentOnlyInARing)
{
    cv::Mat out;
    overlap.fillOverlapArea(old, cv::Mat(size, CV_8U, cv::Scalar(255)), frame, out);
    // With full coverage, old content survives at the corners while the centre is entirely the new
    // frame.
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), old.at<cv::Vec3b>(0, 0));
    EXPECT_EQ(out.at<cv::Vec3b>(size.height - 1, size.width - 1), old.at<cv::Vec3b>(size.height - 1, size.width - 1));
    const cv::Rect centre(100, 80, 120, 80);
    EXPECT_TRUE(same(out(centre), frame(centre)));
}

TEST_F(Overlap, HalfCoveredBlendsAcrossAPowerOfTwoBand)
{
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    mask.colRange(0, 160).setTo(255);
    int diff = 0, band = 0, levels = 0;
    overlap.diffBrightness(old, frame, mask, diff);
    ASSERT_TRUE(overlap.calMinWidth(mask, band, levels, diff));
    EXPECT_GE(band, 8);
    // The expression band & (band - 1) is zero only for a power of two, or for zero, which the
    // previous check excludes.
    EXPECT_EQ(band & (band - 1), 0);

    cv::Mat out;
    overlap.fillOverlapArea(old, mask, frame, out);
    // Left of 160 - 2 × band is untouched old content, and right of 160 + band is untouched new
    // frame. The blend stays inside those limits.
    EXPECT_TRUE(same(out.colRange(0, 160 - 2 * band), old.colRange(0, 160 - 2 * band)));
    EXPECT_TRUE(same(out.colRange(160 + band, size.width), frame.colRange(160 + band, size.width)));
}

TEST_F(Overlap, BrightnessStepChoosesTheDepth)
{
    // Covered columns on the left; the limit for these frames is 3 levels, and
    // 2 while old and new are equally bright.
    struct Row { int covered, diff, levels; };
    // With 24 covered columns the depth never exceeds 2, and a negative step drops it to 1. With
    // 200 columns, any brightness step reaches the limit of 3.
    const Row rows[] = {{24, 0, 2}, {24, 5, 2}, {24, -5, 1}, {200, 0, 2}, {200, 5, 3}, {200, -5, 3}};
    for (const Row& row : rows) {
        cv::Mat mask = cv::Mat::zeros(size, CV_8U);
        mask.colRange(0, row.covered).setTo(255);
        int band = 0, levels = 0;
        EXPECT_TRUE(overlap.calMinWidth(mask, band, levels, row.diff));
        EXPECT_EQ(levels, row.levels) << row.covered << " " << row.diff;
        // The band follows the depth: 2 levels give 1 << 4 = 16.
        EXPECT_EQ(band, 1 << (levels + 2));
    }

    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    mask.colRange(0, 200).setTo(255);
    // Dimmed first, so that no pixel of the brighter picture saturates.
    const cv::Mat dim = old * 0.75;
    // The dimmed picture peaks near 191, so adding 20 stays below 255 and the two differ by
    // exactly 20 everywhere.
    const cv::Mat brighter = dim + cv::Scalar::all(20);
    int diff = 0;
    overlap.diffBrightness(dim, brighter, mask, diff);
    EXPECT_NEAR(diff, 20, 1);
    // With nothing covered there is nothing to compare, and the difference reported is 0.
    overlap.diffBrightness(dim, brighter, cv::Mat::zeros(size, CV_8U), diff);
    EXPECT_EQ(diff, 0);
}

TEST_F(Overlap, CoverageTouchingOnlyACornerGivesOneLevel)
{
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    mask.at<unsigned char>(0, 0) = 255;
    int band = 0, levels = 0;
    // A single covered corner pixel yields no band, yet the outputs still hold one level and a
    // band of 1 << 3 = 8.
    EXPECT_FALSE(overlap.calMinWidth(mask, band, levels, 0));
    EXPECT_EQ(levels, 1);
    EXPECT_EQ(band, 8);
}

TEST_F(Overlap, FlowCorrectionFindsTheShiftOfTheCoveredContent)
{
    const cv::Mat scene = simscene::Specimen({21, cv::Size(400, 300)}).allInFocus();
    const cv::Mat canvasPart = scene(cv::Rect(40, 30, 320, 240));
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    mask.colRange(0, 200).setTo(255);
    struct Row { cv::Point truth; bool moves; };
    for (const Row& row : {Row{{40, 30}, false}, Row{{43, 28}, true}}) {
        // The canvas part sits at (40, 30) in the scene. The new view sits at the true position,
        // either the same place or moved by (3, -2).
        const cv::Mat shifted = scene(cv::Rect(row.truth, size));
        int x = 40, y = 30;
        bool moved = true;
        // The search starts from (40, 30), must end at the true position, and must report movement
        // only when there was some.
        EXPECT_EQ(overlap.reCheck(canvasPart, shifted, mask, x, y, moved), row.moves);
        EXPECT_EQ(cv::Point(x, y), row.truth);
    }
}

TEST(OverlapComposition, MatchesTheWholeFrameBlendItStandsFor)
{
    // The composition blends only around the edge of the weights and takes
    // the rest from one side; it must give what a blend of the whole frame
    // gives, pixel for pixel, whatever the shape of the coverage. Noise shows
    // any difference; the old side is dimmed for some rows so that the
    // brightness step picks deeper pyramids.
    const cv::Size size(640, 480);
    cv::Mat frame(size, CV_8UC3), bright(size, CV_8UC3);
    cv::RNG random(7);
    random.fill(frame, cv::RNG::UNIFORM, 0, 256);
    random.fill(bright, cv::RNG::UNIFORM, 0, 256);
    // The old side, dimmed to 0.8, has a lower mean brightness, so the brightness step becomes
    // non-zero and chooses deeper pyramids.
    const cv::Mat dim = bright * 0.8;
    struct Row
    {
        cv::Rect covered;  // covered by old content
        cv::Rect hole;     // and not covered inside it
        bool dimmed;
    };
    // The coverage shapes are a left strip, a top strip, a top-left block, a bottom-right block,
    // full coverage, full coverage with a hole, and coverage missing its right edge and top rows.
    const Row rows[] = {
        {{0, 0, 300, 480}, {}, false},       {{0, 0, 640, 200}, {}, true},         {{0, 0, 250, 180}, {}, true},
        {{420, 330, 220, 150}, {}, false},   {{0, 0, 640, 480}, {}, false},        {{0, 0, 640, 480}, {200, 150, 90, 70}, true},
        {{0, 0, 600, 480}, {0, 0, 600, 64}, false},
    };
    // The level limit of 640 x 480 frames, and that of full-HD frames, whose
    // wider bands take the other way of eroding.
    for (int limit : {4, 6})
    for (const Row& row : rows) {
        // A fresh compositor is made for each limit and row, so nothing carries over between
        // cases.
        CLxOverlap overlap(limit);
        cv::Mat mask = cv::Mat::zeros(size, CV_8U);
        mask(row.covered).setTo(255);
        if (!row.hole.empty())
            mask(row.hole).setTo(0);
        const cv::Mat old = row.dimmed ? dim : bright;

        // The whole-frame composition: brightness from HSV, erosion by a square.
        cv::Mat oldHsv, frameHsv;
        cv::cvtColor(old, oldHsv, cv::COLOR_BGR2HSV);
        cv::cvtColor(frame, frameHsv, cv::COLOR_BGR2HSV);
        cv::Mat oldValue, frameValue;
        cv::extractChannel(oldHsv, oldValue, 2);
        cv::extractChannel(frameHsv, frameValue, 2);
        // The cast truncates toward zero, so a mean difference of -4.7 becomes -4.
        const int diff = static_cast<int>(cv::mean(frameValue, mask)[0] - cv::mean(oldValue, mask)[0]);
        int band = 0, levels = 0;
        const bool found = overlap.calMinWidth(mask, band, levels, diff);
        cv::Mat left = old.clone(), weights = mask.clone();
        if (found) {
            // When a band is found, old content outside the coverage is zeroed, and the weights
            // are the mask eroded by a band-sized square. The constant border counts as uncovered.
            left.setTo(cv::Scalar::all(0), mask == 0);
            cv::erode(mask, weights, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(band, band)),
                      cv::Point(-1, -1), 1, cv::BORDER_CONSTANT);
        } else {
            // Otherwise the weights keep only a band / 2 border of the mask; a band of 8 leaves a
            // 4-pixel ring.
            weights(cv::Rect(band / 2, band / 2, size.width - band, size.height - band)).setTo(0);
        }
        cv::Mat out;
        overlap.fillOverlapArea(old, mask, frame, out);
        // The compositor must equal a blend of the whole frame with these weights at the chosen
        // depth.
        EXPECT_TRUE(same(out, blended(left, frame, weights, levels)))
            << row.covered << " " << row.hole << " limit " << limit << " levels " << levels << " band " << band;
    }
}

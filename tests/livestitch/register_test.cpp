/*
 * Tests CLxRegister against known offsets. Every frame and reference is a window cut from one
 * synthetic specimen scene, which is converted to float grey. The scene is built once per suite in
 * SetUpTestSuite and kept in a function-local static, so all tests read the same image. Most tests
 * fix the sampling seed through setSeedSource, so registration results can be compared exactly.
 * The checks cover full registration, 8-bit input against float input, sub-pixel shifts, the
 * coarse and template steps, feature alignment and its helpers, and a Hamming matcher compared
 * with OpenCV's brute-force matcher.
 */
#include "simcam/scene/specimen.h"
#include "imagepro/livestitch/hammingmatch.h"
#include "imagepro/livestitch/lxregister.h"

#include <gtest/gtest.h>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

// Every frame cut is 640×480 unless a test gives another size.
const cv::Size kFrame(640, 480);

class Registration : public ::testing::Test
{
protected:
    // The scene is 1200×900, so every window in kOffsets fits: the widest right edge is 250 + 210
    // + 640 = 1100, and the highest top is 200 - 130 = 70.
    static void SetUpTestSuite() { scene() = grey(simscene::Specimen({5, cv::Size(1200, 900)}).allInFocus()); }
    static cv::Mat& scene()
    {
        // A function-local static keeps the scene alive between tests of the suite.
        static cv::Mat s;
        return s;
    }
    static cv::Mat grey(const cv::Mat& colour)
    {
        cv::Mat g, f;
        // The registration inputs are single-channel float: colour goes to grey, then to CV_32F.
        cv::cvtColor(colour, g, cv::COLOR_RGB2GRAY);
        g.convertTo(f, CV_32F);
        return f;
    }
    // The reference at (250, 200) of the scene; the current frame at offset d from it.
    static cv::Mat ref() { return scene()(cv::Rect(cv::Point(250, 200), kFrame)); }
    // A window moved by d from the reference, so the content's true offset is d.
    static cv::Mat cur(cv::Point d) { return scene()(cv::Rect(cv::Point(250, 200) + d, kFrame)); }
    // A constant seed makes the sampled points the same on every run.
    static unsigned fixedSeed() { return 77u; }
};

// The offsets include zero, both signs on each axis, and moves of up to 210 pixels.
const cv::Point kOffsets[] = {{0, 0}, {37, -21}, {-150, 60}, {210, 95}, {-90, -130}};

}  // namespace

TEST_F(Registration, FullRegistrationRecoversKnownOffsets)
{
    for (const cv::Point& d : kOffsets) {
        CLxRegister reg(kFrame.width, kFrame.height);
        reg.setSeedSource(fixedSeed);
        double dx = 0.0, dy = 0.0;
        const eImageproStitchQuality q = reg.doRegister(cur(d), ref(), 0.5, dx, dy);
        // Either quality counts as success, as long as the offset is right.
        EXPECT_TRUE(q == eStitchPlaced || q == eStitchMatched) << d;
        EXPECT_NEAR(dx, d.x, 1.0) << d;
        EXPECT_NEAR(dy, d.y, 1.0) << d;
    }
    CLxRegister reg(kFrame.width, kFrame.height);
    // The outputs start away from zero, so a result of 0 shows the call wrote them.
    double dx = 1.0, dy = 1.0;
    EXPECT_EQ(reg.doRegister(ref(), ref(), 0.5, dx, dy), eStitchPlaced);  // a frame equal to its reference
    EXPECT_NEAR(dx, 0.0, 0.01);
    EXPECT_NEAR(dy, 0.0, 0.01);
}

TEST_F(Registration, EightBitGreyRegistersExactlyAsItsFloatForm)
{
    // The engine registers 8-bit grey images: every step must see what it
    // sees in float, on frames whose sides are multiples of the coarse scale
    // and on others.
    for (const cv::Size frame : {kFrame, cv::Size(646, 485)}) {
        // 646×485 has sides that are not multiples of 10, unlike 640×480, so the reduced frame at
        // 1/10 drops a remainder.
        for (const cv::Point& d : kOffsets) {
            const cv::Mat refF = scene()(cv::Rect(cv::Point(250, 200), frame));
            const cv::Mat curF = scene()(cv::Rect(cv::Point(250, 200) + d, frame));
            cv::Mat ref8, cur8;
            refF.convertTo(ref8, CV_8U);
            curF.convertTo(cur8, CV_8U);
            CLxRegister inFloat(frame.width, frame.height), inBytes(frame.width, frame.height);
            inFloat.setSeedSource(fixedSeed);
            inBytes.setSeedSource(fixedSeed);
            // The byte results start from other values than the float ones, so the equality checks
            // below hold only if both calls wrote their outputs.
            double fx = 0.0, fy = 0.0, bx = 1.0, by = 1.0;
            // The quality must match too, not only the offsets; the comparison is exact, with no
            // tolerance.
            EXPECT_EQ(inBytes.doRegister(cur8, ref8, 0.5, bx, by), inFloat.doRegister(curF, refF, 0.5, fx, fy)) << d;
            EXPECT_EQ(bx, fx) << frame << d;
            EXPECT_EQ(by, fy) << frame << d;
            // The coarse step's score reads every pixel of the reduced frame.
            cv::Mat refSmall;
            // Size / 10 divides each side as integers: 646×485 gives 64×48.
            cv::resize(refF, refSmall, frame / 10, 0, 0, cv::INTER_LINEAR);
            // Both coarse calls take the same float reduced reference, so any difference comes
            // from the 8-bit current frame.
            EXPECT_EQ(inBytes.preRegister(cur8, refSmall, bx, by), inFloat.preRegister(curF, refSmall, fx, fy)) << d;
        }
    }
}

TEST_F(Registration, OffsetsBetweenPixelsAreFoundToAFractionOfAPixel)
{
    // Whole-pixel corners alone would leave up to half a pixel here, and a
    // long pan would add such errors up.
    const cv::Point2d shifts[] = {{37.4, -21.3}, {-150.5, 60.25}, {12.7, 8.6}};
    for (const cv::Point2d& d : shifts) {
        // Content at reference position p lies at p - d in the current frame.
        const std::vector<double> move{1, 0, -(250 + d.x), 0, 1, -(200 + d.y)};
        cv::Mat curFrame;
        // The cast only satisfies cv::Mat's constructor; warpAffine reads the matrix without
        // writing to it.
        cv::warpAffine(scene(), curFrame, cv::Mat(2, 3, CV_64F, const_cast<double*>(move.data())), kFrame,
                       cv::INTER_CUBIC);
        CLxRegister reg(kFrame.width, kFrame.height);
        reg.setSeedSource(fixedSeed);
        double dx = 0.0, dy = 0.0;
        const eImageproStitchQuality q = reg.doRegister(curFrame, ref(), 0.5, dx, dy);
        EXPECT_TRUE(q == eStitchPlaced || q == eStitchMatched) << d;
        // The tolerance of 0.2 px is well under the half-pixel error that whole-pixel corners
        // would leave.
        EXPECT_NEAR(dx, d.x, 0.2) << d;
        EXPECT_NEAR(dy, d.y, 0.2) << d;
    }
}

TEST_F(Registration, CoarseAndTemplatePathsRecoverKnownOffsets)
{
    for (const cv::Point& d : kOffsets) {
        CLxRegister reg(kFrame.width, kFrame.height);
        cv::Mat refSmall;
        // The reduced reference is 64×48, one tenth of each side.
        cv::resize(ref(), refSmall, cv::Size(kFrame.width / 10, kFrame.height / 10), 0, 0, cv::INTER_LINEAR);
        double sx = 0.0, sy = 0.0;
        EXPECT_GT(reg.preRegister(cur(d), refSmall, sx, sy), 0.8) << d;
        // The coarse offsets are in reduced pixels: scaling them by 10 allows an error of one
        // reduced pixel, that is 10 px.
        EXPECT_NEAR(10 * sx, d.x, 10.0) << d;
        EXPECT_NEAR(10 * sy, d.y, 10.0) << d;

        double dx = 0.0, dy = 0.0;
        bool unique = true;
        // templateMatch returns a pair whose first member is the match score; it also writes a
        // uniqueness flag.
        const double b = reg.templateMatch(cur(d), ref(), dx, dy, unique).first;
        EXPECT_GT(b, 0.9) << d;
        EXPECT_NEAR(dx, d.x, 1.0) << d;
        EXPECT_NEAR(dy, d.y, 1.0) << d;
    }
}

TEST_F(Registration, FeaturesRecoverAKnownDisplacement)
{
    CLxRegister reg(kFrame.width, kFrame.height);
    reg.setSeedSource(fixedSeed);
    const cv::Mat curPatch = scene()(cv::Rect(400, 300, 300, 300));
    // curPatch's corner (400, 300) lies at (7, -4) in refPatch, which gives the expected
    // displacement.
    const cv::Mat refPatch = scene()(cv::Rect(393, 304, 300, 300));  // content sits 7 right, 4 up
    const cv::Point2f r = reg.featureAlign(curPatch, refPatch);
    ASSERT_FALSE(CLxRegister::failed(r));
    EXPECT_NEAR(r.x, 7.0, 1.0);
    EXPECT_NEAR(r.y, -4.0, 1.0);

    // A flat image has no corners, so alignment must report failure.
    const cv::Mat flat(300, 300, CV_32F, cv::Scalar(90));
    EXPECT_TRUE(CLxRegister::failed(reg.featureAlign(flat, flat)));
}

TEST_F(Registration, SeededSamplingIsRepeatable)
{
    // Noise makes the sample matter; the same seed gives the same answer.
    cv::Mat noisy = cur(cv::Point(31, 17)).clone();
    // The noise goes into a clone, so the shared scene is not changed for later tests.
    cv::Mat noise(noisy.size(), CV_32F);
    cv::randn(noise, 0.0, 6.0);
    noisy += noise;
    std::vector<cv::Point2d> results;
    for (int run = 0; run < 2; ++run) {
        CLxRegister reg(kFrame.width, kFrame.height);
        reg.setSeedSource(fixedSeed);
        double dx = 0.0, dy = 0.0;
        reg.doRegister(noisy, ref(), 0.5, dx, dy);
        results.emplace_back(dx, dy);
    }
    // The two runs use the same noisy input and the same seed, so they must agree exactly.
    EXPECT_EQ(results[0], results[1]);
}

TEST(RegistrationParts, RobustDisplacementOfAgreeingPairs)
{
    CLxRegister reg(640, 480);
    std::vector<cv::Point2f> p1, p2;
    for (int i = 0; i < 40; ++i) {
        // Points spread over 0..289 on both axes, each paired with the same move of (12, -5).
        p1.emplace_back(static_cast<float>(i * 7 % 290), static_cast<float>(i * 13 % 290));
        p2.push_back(p1.back() + cv::Point2f(12.0f, -5.0f));
    }
    // Every pair agrees, so the result must equal the common move exactly.
    EXPECT_EQ(reg.chGoodPoint(p1, p2, p1, p2, 20, 0.1), cv::Point2f(12.0f, -5.0f));
}

TEST(RegistrationParts, FastThresholdFollowsTheTexture)
{
    CLxRegister reg(640, 480);
    // A flat image gives a threshold of 3, and uniform noise gives 30.
    EXPECT_EQ(reg.calThreshold(cv::Mat(300, 300, CV_8U, cv::Scalar(128))), 3);
    cv::Mat busy(300, 300, CV_8U);
    cv::randu(busy, 0, 256);
    EXPECT_EQ(reg.calThreshold(busy), 30);
}

TEST(RegistrationParts, CentroidRefusesOtherImageTypes)
{
    cv::Mat bytes(10, 10, CV_8U, cv::Scalar(1));
    double mean = 0.0;
    // Only float images are accepted; an 8-bit image throws.
    EXPECT_THROW(CLxRegister::weightedCentroid(bytes, cv::Point(5, 5), cv::Size(5, 5), mean), cv::Exception);
    cv::Mat peak = cv::Mat::zeros(10, 10, CV_32F);
    // Two equal peaks at x = 6 and x = 7 on row 4 put the weighted centre at (6.5, 4.0).
    peak.at<float>(4, 6) = 1.0f;
    peak.at<float>(4, 7) = 1.0f;
    const cv::Point2d c = CLxRegister::weightedCentroid(peak, cv::Point(6, 4), cv::Size(5, 5), mean);
    EXPECT_NEAR(c.x, 6.5, 1e-9);
    EXPECT_NEAR(c.y, 4.0, 1e-9);
}

TEST(RegistrationParts, HammingMatchesAreTheLibraryMatchers)
{
    // Random descriptors; descriptors from a few bit patterns, so that most
    // distances tie; a length with bytes beyond whole words; a single train row.
    struct Case
    {
        int queries, trains, bytes, patterns;  // patterns 0: every bit random
    };
    // 61 bytes is seven 8-byte words plus 5 bytes; with a single train row, each query gets only
    // one neighbour.
    const Case cases[] = {{300, 400, 32, 0}, {200, 250, 32, 3}, {50, 60, 61, 4}, {20, 1, 32, 0}};
    cv::RNG rng(5);
    auto descriptors = [&rng](int rows, int bytes, int patterns) {
        cv::Mat d(rows, bytes, CV_8U);
        rng.fill(d, cv::RNG::UNIFORM, 0, 256);
        if (patterns > 0) {
            cv::Mat kinds(patterns, bytes, CV_8U);
            rng.fill(kinds, cv::RNG::UNIFORM, 0, 256);
            // Rows copied from a few patterns make many distances tie, so trainIdx checks that
            // ties resolve in the same order as in BFMatcher.
            for (int r = 0; r < rows; ++r)
                kinds.row(rng.uniform(0, patterns)).copyTo(d.row(r));
        }
        return d;
    };
    for (const Case& c : cases) {
        const cv::Mat query = descriptors(c.queries, c.bytes, c.patterns);
        const cv::Mat train = descriptors(c.trains, c.bytes, c.patterns);
        std::vector<std::vector<cv::DMatch>> expected, got;
        // OpenCV's brute-force Hamming matcher with k = 2 is the reference result.
        cv::BFMatcher(cv::NORM_HAMMING).knnMatch(query, train, expected, 2);
        nearestTwoHamming(query, train, got);
        ASSERT_EQ(got.size(), expected.size()) << c.trains;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].size(), expected[i].size()) << c.trains;
            for (size_t k = 0; k < got[i].size(); ++k) {
                EXPECT_EQ(got[i][k].queryIdx, expected[i][k].queryIdx);
                EXPECT_EQ(got[i][k].trainIdx, expected[i][k].trainIdx) << c.patterns << " " << i << " " << k;
                EXPECT_EQ(got[i][k].distance, expected[i][k].distance);
            }
        }
    }
}

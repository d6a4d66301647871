// The simulated scene: the truth that composition checks itself against.
// A view in focus is exactly the specimen at its field, and any view lies
// where its field says; the raster path visits overlapping fields; defocus
// blurs with distance; settings act on the picture.
#include "simcam/scene/framesource.h"
#include "simcam/scene/framestats.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace simscene;

// Only the path kind is set, so every other Motion field keeps its default; callers such as the
// defocus test change the focus sweep on top of it.
Motion still()
{
    Motion m;
    m.path = Motion::Path::Still;
    return m;
}

// The returned Mat wraps buf without copying, so the next produce into the same buf overwrites it.
// Callers that keep a picture across calls clone it first.
cv::Mat produce(FrameSource& src, const View& v, const PictureSettings& s, ChannelOrder order, std::vector<uint8_t>& buf)
{
    // Each row takes rowBytes24(width) bytes, so the buffer holds exactly the padded frame,
    // zero-filled before the source writes into it.
    buf.assign(rowBytes24(v.out.width) * static_cast<size_t>(v.out.height), 0);
    src.produce(v, s, order, buf.data());
    // The step argument must match the padded row. With an odd width such as 641, the pixels fill
    // 1923 bytes of each row, and wrapping without the step would shear the picture.
    return cv::Mat(v.out, CV_8UC3, buf.data(), rowBytes24(v.out.width));
}

TEST(Scene, AViewInFocusIsTheSpecimenAtItsField)
{
    // The output is the same size as the field, so no resampling happens, and the frame must equal
    // the specimen crop byte for byte (NORM_INF of 0).
    FrameSource src(3, still(), {641, 480});
    const View v = src.viewAt(0.0, 0.0, {641, 480}, Sampling::Bin);
    const cv::Mat truth = src.specimen().allInFocus()(v.field);
    std::vector<uint8_t> buf;
    EXPECT_EQ(cv::norm(produce(src, v, PictureSettings(), ChannelOrder::RGB, buf), truth, cv::NORM_INF), 0.0);

    // BGR order only swaps bytes within each pixel, so it is checked against the same truth
    // swapped by OpenCV.
    cv::Mat swapped;
    cv::cvtColor(truth, swapped, cv::COLOR_RGB2BGR);
    EXPECT_EQ(cv::norm(produce(src, v, PictureSettings(), ChannelOrder::BGR, buf), swapped, cv::NORM_INF), 0.0);

    // Reading 640x480 into 320x240 halves each side, so INTER_AREA averages each 2x2 block. Exact
    // equality requires the source to bin and round the same way OpenCV does.
    FrameSource even(3, still(), {640, 480});
    const View half = even.viewAt(0.0, 0.0, {320, 240}, Sampling::Bin);
    cv::Mat binned;
    cv::resize(even.specimen().allInFocus()(half.field), binned, half.out, 0, 0, cv::INTER_AREA);
    EXPECT_EQ(cv::norm(produce(even, half, PictureSettings(), ChannelOrder::RGB, buf), binned, cv::NORM_INF), 0.0);
}

// Converts to float grey so the Gaussian blur and ECC in the defocus test work on one channel
// without 8-bit rounding in between.
cv::Mat greyOf(const cv::Mat& rgb)
{
    cv::Mat grey, f;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    grey.convertTo(f, CV_32F);
    return f;
}

// Splits a real corner into a whole field origin and a fraction. For example, (101.5, 75.25) gives
// a field at (101, 75) with subpixel (0.5, 0.25). cvFloor also floors negatives: -0.5 gives -1
// with a fraction of 0.5.
View viewAtCorner(cv::Point2d corner, cv::Size field, cv::Size out, double focus)
{
    View v;
    v.field = cv::Rect(cv::Point(cvFloor(corner.x), cvFloor(corner.y)), field);
    v.subpixel = corner - cv::Point2d(v.field.tl());
    v.out = out;
    v.focus = focus;
    return v;
}

TEST(Scene, ASubPixelCornerInterpolatesBetweenWholeOnes)
{
    const Specimen specimen({3, {400, 300}});
    ViewRenderer renderer;
    const cv::Size size(160, 120);
    // The field and the output are the same size at focus 0. The render is converted to float so
    // the weighted sums below neither saturate nor round.
    const auto seen = [&](cv::Point2d corner) {
        cv::Mat f;
        renderer.render(specimen, viewAtCorner(corner, size, size, 0.0)).convertTo(f, CV_32FC3);
        return f;
    };
    // These are the four whole corners around (40, 30), and a fractional corner is compared
    // against them.
    const cv::Mat a = seen({40, 30}), right = seen({41, 30}), down = seen({40, 31}), both = seen({41, 31});
    struct Row { cv::Point2d corner; cv::Mat expected; };
    // These are bilinear weights. At (40.25, 30.75) they are 0.75*0.25, 0.25*0.25, 0.75*0.75 and
    // 0.25*0.75, which sum to 1. The tolerance of 1.0 below allows for 8-bit rounding of each
    // render.
    const Row rows[] = {
        {{40.5, 30.0}, (a + right) / 2},
        {{40.0, 30.5}, (a + down) / 2},
        {{40.25, 30.75}, 0.75 * 0.25 * a + 0.25 * 0.25 * right + 0.75 * 0.75 * down + 0.25 * 0.75 * both},
    };
    for (const Row& row : rows)
        EXPECT_LE(cv::norm(seen(row.corner), row.expected, cv::NORM_INF), 1.0) << row.corner;

    // A fraction past the specimen's edge is held inside it, like a whole field.
    const cv::Point2d edge(400 - size.width, 300 - size.height);
    // edge is (240, 180), the last whole corner at which a 160x120 field still fits inside
    // 400x300. Adding half a pixel must give exactly the edge render.
    EXPECT_EQ(cv::norm(seen(edge + cv::Point2d(0.5, 0.5)), seen(edge), cv::NORM_INF), 0.0);
}

TEST(Scene, DefocusedViewsLieWhereTheirFieldIs)
{
    // Against the in-focus view of the same field blurred alike, at whole
    // corners of either parity and a sub-pixel one, read out in full and binned.
    const Specimen specimen({3, {900, 700}});
    ViewRenderer renderer;
    const cv::Size field(320, 240);
    for (double focus : {4.0, 7.3, 18.6}) {  // one, one and a half, two and a half pyramid levels
        for (cv::Point2d corner : {cv::Point2d(101, 75), cv::Point2d(102, 76), cv::Point2d(103, 77), cv::Point2d(101.5, 75.25)}) {
            // Each view is read out in full (320x240) and binned to half size (160x120).
            for (cv::Size out : {field, field / 2}) {
                const cv::Mat defocused = greyOf(renderer.render(specimen, viewAtCorner(corner, field, out, focus)));
                cv::Mat sharp = greyOf(renderer.render(specimen, viewAtCorner(corner, field, out, 0.0)));
                // The reference blur is given in output pixels, so it shrinks with binning. Taking
                // the loop's one level at focus 4, sigma is 0.6*2 = 1.2 in full readout and 0.6
                // when binned.
                const double sigma = 0.6 * std::pow(2.0, blurLevel(focus)) * out.width / field.width;
                cv::GaussianBlur(sharp, sharp, cv::Size(), sigma);
                cv::Mat shift = cv::Mat::eye(2, 3, CV_32F);
                // This estimates a pure translation from the blurred sharp view to the defocused
                // one. It starts from identity and stops after 100 iterations or a 1e-5 change,
                // with 5-pixel smoothing inside ECC. The shift it finds is measured in output
                // pixels.
                cv::findTransformECC(sharp, defocused, shift, cv::MOTION_TRANSLATION,
                                     cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 100, 1e-5),
                                     cv::noArray(), 5);
                // Converts the shift from output pixels to field pixels. When binned, scale is 2,
                // so a 0.07-pixel shift counts as 0.14 and just passes the 0.15 bound.
                const double scale = static_cast<double>(field.width) / out.width;
                EXPECT_LT(scale * std::hypot(shift.at<float>(0, 2), shift.at<float>(1, 2)), 0.15)
                    << "focus " << focus << " corner " << corner << " out " << out;
            }
        }
    }
}

TEST(Scene, TheSameSeedGivesTheSameSpecimen)
{
    const Specimen a({5, {300, 200}}), b({5, {300, 200}}), c({6, {300, 200}});
    EXPECT_EQ(cv::norm(a.allInFocus(), b.allInFocus(), cv::NORM_INF), 0.0);
    // L1 over the whole picture is above zero as soon as any pixel differs between seeds 5 and 6.
    EXPECT_GT(cv::norm(a.allInFocus(), c.allInFocus(), cv::NORM_L1), 0.0);
    // This compares the returned handles, not the pictures: while shared is held, a second call
    // must return the same instance.
    const auto shared = Specimen::shared({5, {300, 200}});
    EXPECT_EQ(Specimen::shared({5, {300, 200}}), shared) << "one specimen while it is held";
}

TEST(Scene, TheRasterVisitsOverlappingFieldsInsideTheSpecimenAndComesBack)
{
    Motion m;
    m.cols = 3;
    m.rows = 2;
    m.overlap = 0.25;
    m.speed = 100;
    const StagePath path(m, {400, 300});
    // Steps are 400*(1-0.25) = 300 across and 300*0.75 = 225 down, starting 64 pixels in. That
    // gives x at 64, 364, 664 and y at 64, 289, and the second row runs right to left.
    const std::vector<cv::Point> expected = {{64, 64}, {364, 64}, {664, 64}, {664, 289}, {364, 289}, {64, 289}};
    EXPECT_EQ(path.stops(), expected) << "serpentine, a quarter of each field seen again";
    // The width is a 64-pixel margin on each side (128), plus one field (400), plus two steps
    // (600), giving 1128. The height is 128 + 300 + 225 = 653.
    EXPECT_EQ(path.sceneSize(), cv::Size(128 + 400 + 600, 128 + 300 + 225));

    // The legs are 300 + 300 across, 225 down and 300 + 300 back, 1425 pixels in all, which at
    // speed 100 take 14.25. The path reaches the last stop then and is back at the first after
    // twice that.
    const double oneWay = (300 + 300 + 225 + 300 + 300) / m.speed;
    EXPECT_EQ(path.at(oneWay).field, expected.back());
    EXPECT_EQ(path.at(2 * oneWay).field, expected.front());
    const cv::Rect scene({0, 0}, path.sceneSize());
    cv::Point last = path.at(0).field;
    // Every 0.05, each field must lie wholly inside the scene, meaning its intersection with the
    // scene equals itself. It may move at most speed*0.05 = 5 pixels, plus 1.5 for rounding the
    // integer corner.
    for (double t = 0.05; t < 2 * oneWay; t += 0.05) {
        const cv::Point p = path.at(t).field;
        EXPECT_EQ(cv::Rect(p, cv::Size(400, 300)) & scene, cv::Rect(p, cv::Size(400, 300))) << t;
        EXPECT_LE(cv::norm(p - last), m.speed * 0.05 + 1.5) << t;
        last = p;
    }
}

// The mean absolute Laplacian grows with fine detail. It is used only to order pictures by
// sharpness.
double sharpness(const cv::Mat& rgb)
{
    cv::Mat grey, lap;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::Laplacian(grey, lap, CV_32F);
    return cv::mean(cv::abs(lap))[0];
}

TEST(Scene, DefocusBlursMoreWithDistanceFromTheFocalPlane)
{
    FrameSource src(3, still(), {640, 480});
    std::vector<uint8_t> buf;
    // The start is far above any real sharpness, so only the order between successive focus values
    // is tested.
    double previous = 1e9;
    for (double focus : {0.0, 2.5, 10.0, 40.0}) {
        // The clone is needed because buf is reused for the next focus.
        const double s = sharpness(produce(src, src.viewAt(0.0, focus, {640, 480}, Sampling::Bin), PictureSettings(),
                                           ChannelOrder::RGB, buf).clone());
        EXPECT_LT(s, previous) << focus;
        previous = s;
    }
    const cv::Mat above = produce(src, src.viewAt(0.0, 10.0, {640, 480}, Sampling::Bin), PictureSettings(), ChannelOrder::RGB, buf).clone();
    // No clone is needed here because buf is not produced into again. Equality with the view at
    // +10 means defocus depends only on the distance from the focal plane.
    const cv::Mat below = produce(src, src.viewAt(0.0, -10.0, {640, 480}, Sampling::Bin), PictureSettings(), ChannelOrder::RGB, buf);
    EXPECT_EQ(cv::norm(above, below, cv::NORM_INF), 0.0);

    Motion sweep = still();
    sweep.focusRange = 40;
    sweep.focusPeriod = 8;
    // With range 40 and period 8, focus is 0 at t = 0, reaches +40 at a quarter period (t = 2) and
    // -40 at three quarters (t = 6).
    const StagePath path(sweep, {64, 64});
    EXPECT_DOUBLE_EQ(path.at(0).focus, 0.0);
    EXPECT_DOUBLE_EQ(path.at(2).focus, 40.0);
    EXPECT_DOUBLE_EQ(path.at(6).focus, -40.0);
}

TEST(Scene, SettingsActOnThePicture)
{
    FrameSource src(3, still(), {320, 240});
    const View v = src.viewAt(0.0, 0.0, {320, 240}, Sampling::Bin);
    std::vector<uint8_t> buf;
    const cv::Mat plain = produce(src, v, PictureSettings(), ChannelOrder::RGB, buf).clone();
    const cv::Scalar base = cv::mean(plain);
    // The base mean and luma come from the default settings and are the reference every case below
    // compares against.
    const double baseLuma = luma({base[0], base[1], base[2]});

    // Each case changes one setting and checks one property of the frame. For example, exposure
    // 0.5 must bring the green mean within 1 of half the base. Contrast -100 must leave every byte
    // at exactly 128. The flip case compares against plain, which the lambdas capture by
    // reference.
    const struct {
        const char* what;
        std::function<void(PictureSettings&)> set;
        std::function<bool(const cv::Mat&)> holds;
    } cases[] = {
        {"half the exposure halves the levels", [](PictureSettings& s) { s.exposure = 0.5; },
         [&](const cv::Mat& m) { return std::abs(cv::mean(m)[1] - base[1] / 2) < 1.0; }},
        {"monochrome makes the channels equal", [](PictureSettings& s) { s.mono = true; },
         [](const cv::Mat& m) { std::vector<cv::Mat> c; cv::split(m, c); return cv::norm(c[0], c[2], cv::NORM_INF) == 0.0; }},
        {"no saturation is grey too", [](PictureSettings& s) { s.saturation = 0; },
         [](const cv::Mat& m) { std::vector<cv::Mat> c; cv::split(m, c); return cv::norm(c[0], c[1], cv::NORM_INF) <= 1.0; }},
        {"white balance gains tint the picture", [](PictureSettings& s) { s.wbGains = {1.0, 1.0, 0.5}; },
         [&](const cv::Mat& m) { return std::abs(cv::mean(m)[2] - base[2] / 2) < 1.0; }},
        {"brightness lifts every level", [](PictureSettings& s) { s.brightness = 20; },
         [&](const cv::Mat& m) { return cv::mean(m)[1] > base[1] + 15; }},
        {"no contrast leaves mid grey", [](PictureSettings& s) { s.contrast = -100; },
         [](const cv::Mat& m) { double lo, hi; cv::minMaxLoc(m.reshape(1), &lo, &hi); return lo == 128 && hi == 128; }},
        {"gamma above 100 lifts the mid tones", [](PictureSettings& s) { s.gamma = 180; },
         [&](const cv::Mat& m) { const cv::Scalar c = cv::mean(m); return luma({c[0], c[1], c[2]}) > baseLuma + 10; }},
        {"levels stretch the range", [](PictureSettings& s) { s.levelLow = {100, 100, 100, 100}; },
         [&](const cv::Mat& m) { const cv::Scalar c = cv::mean(m); return luma({c[0], c[1], c[2]}) < baseLuma - 10; }},
        {"a vertical flip mirrors the rows", [](PictureSettings& s) { s.vflip = true; },
         [&](const cv::Mat& m) { cv::Mat back; cv::flip(m, back, 0); return cv::norm(back, plain, cv::NORM_INF) == 0.0; }},
    };
    // Starting from default settings means each case differs from plain in just one field. The
    // produced Mat is checked before the next produce overwrites buf.
    for (const auto& c : cases) {
        PictureSettings s;
        c.set(s);
        EXPECT_TRUE(c.holds(produce(src, v, s, ChannelOrder::RGB, buf))) << c.what;
    }
}

}  // namespace

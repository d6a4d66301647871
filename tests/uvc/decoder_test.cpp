// The frame decoder of the capture thread: rows padded to 4 bytes, the
// frame's own size for Motion-JPEG, warnings told apart by their kind (stray
// bytes passed over as a camera's habit, a cut or corrupt frame refused
// rather than shown with grey fill), and the uncompressed formats, Y16 over
// the range its samples show.
#include "camera/uvc/uvcframedecoder.h"

#include "simcam/uvc/uvcframes.h"

#include <linux/videodev2.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(UvcFrameDecoder, RowsArePaddedToFourBytes)
{
    struct Case {
        int width;
        size_t row;
    };
    for (const Case& c : {Case {1280, 3840}, Case {1278, 3836}, Case {2, 8}, Case {1, 4}})
        EXPECT_EQ(UvcFrameDecoder::rowBytes(c.width), c.row) << c.width;

    // A YUYV frame 1278 wide decodes into those rows.
    const cv::Mat rgb(4, 1278, CV_8UC3, cv::Scalar(200, 40, 90));
    std::vector<uint8_t> yuyv(1278 * 4 * 2);
    simuvc::encodeYuyv(rgb, yuyv.data());
    UvcFrameDecoder decoder;
    std::vector<uint8_t> out;
    int w = 1278, h = 4;
    ASSERT_TRUE(decoder.decode(V4L2_PIX_FMT_YUYV, yuyv.data(), yuyv.size(), w, h, out));
    EXPECT_EQ(out.size(), 3836u * 4);
    EXPECT_NEAR(out[3836 + 3 * 1277], 200, 3);  // the last pixel of the second row, red
    EXPECT_NEAR(out[3836 + 3 * 1277 + 1], 40, 3);
}

TEST(UvcFrameDecoder, MotionJpegTakesTheFramesOwnSizeAndRefusesTruncation)
{
    const cv::Mat rgb(30, 42, CV_8UC3, cv::Scalar(10, 120, 240));
    UvcFrameDecoder decoder;
    std::vector<uint8_t> out;
    for (bool tables : {true, false}) {
        const std::vector<uint8_t> jpeg = simuvc::encodeMjpeg(rgb, tables);
        int w = 640, h = 480;  // the stream's format; the frame says otherwise
        ASSERT_TRUE(decoder.decode(V4L2_PIX_FMT_MJPEG, jpeg.data(), jpeg.size(), w, h, out)) << tables;
        EXPECT_EQ(w, 42);
        EXPECT_EQ(h, 30);
        EXPECT_EQ(out.size(), UvcFrameDecoder::rowBytes(42) * 30);
        EXPECT_NEAR(out[2], 240, 4);
        EXPECT_FALSE(decoder.decode(V4L2_PIX_FMT_MJPEG, jpeg.data(), jpeg.size() * 2 / 3, w, h, out)) << tables;
    }
    int w = 10, h = 10;  // a header far beyond the stream's format
    const std::vector<uint8_t> jpeg = simuvc::encodeMjpeg(rgb, true);
    EXPECT_FALSE(decoder.decode(V4L2_PIX_FMT_MJPEG, jpeg.data(), jpeg.size(), w, h, out));
    w = 42;
    h = 30;
    const std::vector<uint8_t> noise(500, 0x5A);
    EXPECT_FALSE(decoder.decode(V4L2_PIX_FMT_MJPEG, noise.data(), noise.size(), w, h, out));
    EXPECT_FALSE(decoder.decode(V4L2_PIX_FMT_YUYV, noise.data(), noise.size(), w, h, out));  // shorter than 42 x 30 x 2
    EXPECT_FALSE(decoder.decode(V4L2_PIX_FMT_H264, noise.data(), noise.size(), w, h, out));
    EXPECT_FALSE(decoder.decode(V4L2_PIX_FMT_MJPEG, nullptr, 0, w, h, out));
}

// The decode goes into the buffer its target gives for the frame's own size
// (Motion-JPEG: the size in its header), and a target that gives none
// refuses the frame whatever its format.
TEST(UvcFrameDecoder, DecodesIntoTheTargetsBufferForTheFramesSize)
{
    const cv::Mat rgb(30, 42, CV_8UC3, cv::Scalar(10, 120, 240));
    std::vector<uint8_t> yuyv(42 * 30 * 2);
    simuvc::encodeYuyv(rgb, yuyv.data());
    const struct {
        uint32_t fourcc;
        std::vector<uint8_t> frame;
    } cases[] = {{V4L2_PIX_FMT_MJPEG, simuvc::encodeMjpeg(rgb, true)}, {V4L2_PIX_FMT_YUYV, yuyv}};
    UvcFrameDecoder decoder;
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(UvcFrameDecoder::rowBytes(42) * 30);
        std::vector<std::pair<int, int>> asked;
        int w = 42, h = 30;
        ASSERT_TRUE(decoder.decode(c.fourcc, c.frame.data(), c.frame.size(), w, h, [&](int width, int height) {
            asked.emplace_back(width, height);
            return buffer.data();
        }));
        EXPECT_EQ(asked, (std::vector<std::pair<int, int>> {{42, 30}})) << c.fourcc;
        EXPECT_NEAR(buffer[UvcFrameDecoder::rowBytes(42) * 29 + 3 * 41 + 2], 240, 4) << c.fourcc;

        EXPECT_FALSE(decoder.decode(c.fourcc, c.frame.data(), c.frame.size(), w, h, [](int, int) { return nullptr; }));
        EXPECT_FALSE(decoder.fault().empty());
        // The decoder is whole after a refusal.
        std::vector<uint8_t> out;
        EXPECT_TRUE(decoder.decode(c.fourcc, c.frame.data(), c.frame.size(), w, h, out)) << c.fourcc;
    }
}

// A picture with detail in every block, so that every part of the scan matters.
cv::Mat testPicture(int width, int height)
{
    cv::Mat rgb(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(x * 3 + y), static_cast<uint8_t>(y * 5),
                                                static_cast<uint8_t>((x * y) & 0xFF));
    return rgb;
}

TEST(UvcFrameDecoder, MotionJpegWarningsAreToldApartByTheirKind)
{
    const cv::Mat rgb = testPicture(160, 120);
    UvcFrameDecoder decoder;
    std::vector<uint8_t> clean, out;
    int w = 160, h = 120;
    const std::vector<uint8_t> plain = simuvc::encodeMjpeg(rgb, false);
    ASSERT_TRUE(decoder.decode(V4L2_PIX_FMT_MJPEG, plain.data(), plain.size(), w, h, clean));
    EXPECT_EQ(decoder.passedStrayBytes(), 0);

    const std::vector<uint8_t> stray = simuvc::encodeMjpeg(rgb, false, simuvc::JpegHabit::EveryMarker);
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        const char* fault;  // null: shown
    };
    std::vector<uint8_t> noEnd = stray, corrupt = stray, half(stray.begin(), stray.begin() + static_cast<long>(stray.size() / 2));
    simuvc::damageMjpeg(noEnd, simuvc::JpegDamage::NoEndMarker);
    simuvc::damageMjpeg(corrupt, simuvc::JpegDamage::CorruptData);
    const Case cases[] = {
        {"stray bytes before restart markers and after the end", stray, nullptr},
        {"no end-of-image marker", noEnd, "truncated"},
        {"cut in the middle", half, "truncated"},
        {"a run of bytes that is no Huffman code", corrupt, "Huffman"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w = 160;
        h = 120;
        const bool ok = decoder.decode(V4L2_PIX_FMT_MJPEG, c.frame.data(), c.frame.size(), w, h, out);
        if (!c.fault) {
            ASSERT_TRUE(ok) << decoder.fault();
            EXPECT_GT(decoder.passedStrayBytes(), 0);
            EXPECT_TRUE(decoder.fault().empty());
            EXPECT_EQ(out, clean);  // pixel for pixel the clean frame
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(decoder.fault().find(c.fault), std::string::npos) << decoder.fault();
        }
    }
    // A refused frame leaves nothing behind: the next frame without tables decodes as before.
    w = 160;
    h = 120;
    ASSERT_TRUE(decoder.decode(V4L2_PIX_FMT_MJPEG, plain.data(), plain.size(), w, h, out));
    EXPECT_EQ(out, clean);
}

// Stray bytes pass as a camera's habit from the first frame on, each frame
// judged alone: a few before one or two markers, or the same few before
// every restart marker as libjpeg reports them (the bytes of the markers its
// bit reader read past come with the next warning).
TEST(UvcFrameDecoder, StrayBytesPassOnlyAsACamerasHabit)
{
    using Stray = UvcFrameDecoder::Stray;
    struct Case {
        const char* name;
        std::vector<Stray> strays;
        int restartMarkers;
        bool habit;
    };
    const Case cases[] = {
        {"none", {}, 0, true},
        {"a few before one restart marker", {{4, 0xD3}}, 44, true},
        {"before the end marker", {{10, 0xD9}}, 0, true},
        {"before two markers", {{1, 0xD2}, {9, 0xD6}}, 44, true},
        {"two markers' worth in one warning", {{16, 0xD4}}, 44, true},
        {"more than two markers' worth", {{21, 0xD4}}, 44, false},
        {"a scan gone astray", {{37, 0xD5}}, 44, false},
        {"a few before three markers", {{1, 0xD1}, {2, 0xD3}, {1, 0xD5}}, 44, false},
        // Two before each of 20 restart markers, gathered round the numbering.
        {"the same before every marker", {{2, 0xD0}, {4, 0xD2}, {2, 0xD3}, {24, 0xD7}, {6, 0xD2}, {2, 0xD3}}, 20, true},
        {"... and before the end marker", {{2, 0xD0}, {2, 0xD1}, {2, 0xD2}, {8, 0xD9}}, 6, true},
        {"... the end marker's partly taken in", {{2, 0xD0}, {2, 0xD1}, {2, 0xD2}, {7, 0xD9}}, 6, true},
        {"... and the last markers' never reported", {{3, 0xD0}, {3, 0xD1}, {6, 0xD3}}, 40, true},
        {"one count broken", {{2, 0xD0}, {2, 0xD1}, {5, 0xD2}, {2, 0xD3}}, 20, false},
        {"a count that skips a marker's number", {{2, 0xD0}, {2, 0xD1}, {2, 0xD3}, {2, 0xD4}}, 20, false},
        {"more markers than the frame has", {{2, 0xD0}, {2, 0xD1}, {2, 0xD2}, {2, 0xD3}}, 3, false},
        {"more than the end marker has left", {{2, 0xD0}, {2, 0xD1}, {2, 0xD2}, {12, 0xD9}}, 6, false},
        {"more than ten before each", {{11, 0xD0}, {11, 0xD1}, {11, 0xD2}}, 20, false},
        {"before a marker that is no restart", {{2, 0xD0}, {2, 0xD1}, {2, 0xC4}}, 20, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UvcFrameDecoder::strayBytesAreHabit(c.strays, c.restartMarkers), c.habit) << c.name;
}

// Whole frames of each habit decode pixel for pixel as the clean frame, from
// the first on and whatever the frames before; two dozen bytes changed on the
// way are refused.
TEST(UvcFrameDecoder, FramesOfEachHabitShowDamagedOnesDoNot)
{
    const cv::Mat rgb = testPicture(320, 240);
    const std::vector<uint8_t> plain = simuvc::encodeMjpeg(rgb, false);
    UvcFrameDecoder decoder;
    std::vector<uint8_t> clean, out;
    int w = 320, h = 240;
    ASSERT_TRUE(decoder.decode(V4L2_PIX_FMT_MJPEG, plain.data(), plain.size(), w, h, clean));
    const int kFrames = 100;
    for (simuvc::JpegHabit habit : {simuvc::JpegHabit::Padding, simuvc::JpegHabit::EveryMarker, simuvc::JpegHabit::SomeMarkers}) {
        SCOPED_TRACE(static_cast<int>(habit));
        int shown = 0, damagedShown = 0;
        for (uint32_t seed = 0; seed < kFrames; ++seed) {
            std::vector<uint8_t> frame = simuvc::encodeMjpeg(rgb, false, habit, seed);
            w = 320;
            h = 240;
            if (decoder.decode(V4L2_PIX_FMT_MJPEG, frame.data(), frame.size(), w, h, out) && out == clean)
                ++shown;
            simuvc::damageMjpeg(frame, simuvc::JpegDamage::FlippedBits, seed);
            damagedShown += decoder.decode(V4L2_PIX_FMT_MJPEG, frame.data(), frame.size(), w, h, out);
        }
        EXPECT_EQ(shown, kFrames);
        EXPECT_LE(damagedShown, kFrames / 20);
    }
}

// Y16 words carry fewer bits than 16 in their low bits where the sensor has
// fewer: the samples of the stream tell how many. A 16-bit stream whose
// brightest sample stays low is a dark scene and shown dark.
TEST(UvcFrameDecoder, Y16IsShownOverTheSensorsRange)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> brightest;  // of each frame in turn
        int shown;                        // the last frame's brightest pixel, 8 bits
    };
    const Case cases[] = {
        {"16 bits", {65535}, 255},
        {"10 bits", {1023}, 255},
        {"12 bits", {4000}, 249},
        {"14 bits", {16383}, 255},
        {"a dark 16-bit scene", {2000}, 8},
        {"a dark 16-bit scene just past 10 bits", {1100}, 4},
        {"a 10-bit scene that brightens", {600, 900}, 224},
        {"16 bits dark for a moment, then bright", {1000, 60000, 1000}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UvcFrameDecoder decoder;
        std::vector<uint8_t> out;
        for (uint16_t most : c.brightest) {
            // A ramp from black to the brightest sample.
            std::vector<uint16_t> frame(64 * 8);
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = static_cast<uint16_t>(most * i / (frame.size() - 1));
            int w = 64, h = 8;
            ASSERT_TRUE(decoder.decode(V4L2_PIX_FMT_Y16, reinterpret_cast<const uint8_t*>(frame.data()), frame.size() * 2,
                                       w, h, out));
        }
        const size_t last = UvcFrameDecoder::rowBytes(64) * 7 + 3 * 63;
        EXPECT_NEAR(out[last], c.shown, 1);
        EXPECT_EQ(out[last], out[last + 2]);
    }
}

TEST(UvcFrameDecoder, UncompressedFormatsShowThePicture)
{
    // Smooth colours (red across, blue down), which shared chroma keeps.
    cv::Mat rgb(48, 64, CV_8UC3);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            rgb.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(30 + 3 * x), 90, static_cast<uint8_t>(40 + 4 * y));
    const cv::Mat grey = simuvc::greyOf(rgb);
    cv::Mat greyRgb;
    cv::cvtColor(grey, greyRgb, cv::COLOR_GRAY2RGB);
    struct Case {
        uint32_t fourcc;
        bool mono;
        double tolerance;  // mean difference per channel
    };
    const Case cases[] = {
        {V4L2_PIX_FMT_GREY, true, 0.0},
        {V4L2_PIX_FMT_Y16, true, 0.0},
        {V4L2_PIX_FMT_YUYV, false, 2.0},  // video levels and chroma shared by two pixels
        {V4L2_PIX_FMT_NV12, false, 2.0},  // ... and by two rows
        {V4L2_PIX_FMT_YUV420, false, 2.0},
    };
    UvcFrameDecoder decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourcc);
        std::vector<uint8_t> frame(simuvc::rawFrameBytes(c.fourcc, 64, 48)), out;
        simuvc::encodeRaw(c.fourcc, rgb, frame.data());
        int w = 64, h = 48;
        ASSERT_TRUE(decoder.decode(c.fourcc, frame.data(), frame.size(), w, h, out));
        const cv::Mat shown(48, 64, CV_8UC3, out.data(), UvcFrameDecoder::rowBytes(64));
        EXPECT_LE(cv::norm(shown, c.mono ? greyRgb : rgb, cv::NORM_L1) / (64.0 * 48 * 3), c.tolerance);
        // One byte short: the frame is refused, as a stale tail would show.
        EXPECT_FALSE(decoder.decode(c.fourcc, frame.data(), frame.size() - 1, w, h, out));
    }
    // 4:2:0 needs even rows.
    std::vector<uint8_t> frame(64 * 48 * 2), out;
    int w = 64, h = 47;
    EXPECT_FALSE(decoder.decode(V4L2_PIX_FMT_NV12, frame.data(), frame.size(), w, h, out));
    EXPECT_FALSE(decoder.decode(V4L2_PIX_FMT_YUV420, frame.data(), frame.size(), w, h, out));
}

}  // namespace

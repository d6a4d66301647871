// The frame decoder of the capture thread: rows padded to 4 bytes, the
// frame's own size for Motion-JPEG, and frames that cannot be decoded whole
// refused rather than shown with grey fill.
#include "camera/uvc/uvcframedecoder.h"

#include "simcam/uvc/uvcframes.h"

#include <linux/videodev2.h>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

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

}  // namespace

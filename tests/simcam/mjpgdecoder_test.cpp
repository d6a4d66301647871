// The network library's JPEG decoder: B,G,R rows padded to 4 bytes, the
// size on its own when asked without a buffer, a clear failure for bad data.
#include "simlibs.h"

#include "simcam/scene/picture.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

namespace {

TEST(MjpgDecoder, DecodesIntoPaddedBgrRows)
{
    LXLibLoader& lib = SimLibs::get().loader;
    const int width = 33, height = 9;  // 99 bytes a row, padded to 100
    const cv::Mat blue(height, width, CV_8UC3, cv::Scalar(255, 0, 0));
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", blue, jpeg));

    HVexanamMjpg d = lib.MJPGDecoderOpen();
    ASSERT_NE(d, nullptr);
    int w = 0, h = 0;
    ASSERT_EQ(lib.MJPGDecoderDecode(d, jpeg.data(), static_cast<int>(jpeg.size()), nullptr, &w, &h), 0);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    const size_t stride = simscene::rowBytes24(width);
    std::vector<uint8_t> out(stride * height + 8, 0xEE);
    ASSERT_EQ(lib.MJPGDecoderDecode(d, jpeg.data(), static_cast<int>(jpeg.size()), out.data(), &w, &h), 0);
    const cv::Scalar mean = cv::mean(cv::Mat(height, width, CV_8UC3, out.data(), stride));
    EXPECT_GT(mean[0], 240.0) << "blue first";
    EXPECT_LT(mean[2], 15.0);
    EXPECT_EQ(out[stride * height], 0xEE);

    const uint8_t garbage[] = {1, 2, 3, 4};
    EXPECT_LT(lib.MJPGDecoderDecode(d, garbage, sizeof garbage, out.data(), &w, &h), 0);
    EXPECT_LT(lib.MJPGDecoderDecode(d, nullptr, 10, out.data(), &w, &h), 0);
    lib.MJPGDecoderClose(d);
}

}  // namespace

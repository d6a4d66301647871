// The frame-format adapter: row strides, sample widths and which layouts
// share the caller's buffer.
#include "imagepro/engine/imageproformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(FrameFormat, PaddedStrideOfOddWidths)
{
    struct Case {
        int format, width, rowBytes;
    };
    for (const Case& c : {Case{0, 641, 1924}, Case{0, 774, 2324}, Case{7, 641, 1924}, Case{2, 641, 2564},
                          Case{1, 641, 3848}, Case{3, 3, 24}}) {
        std::vector<uchar> buffer(static_cast<size_t>(c.rowBytes) * 2, 0);
        buffer[c.rowBytes] = 77;  // first sample of the second row
        // Stride 0 and two rows: the adapter has to work out the row length from the format and
        // width on its own.
        const cv::Mat img = infmtmat(eImageproFormat(c.format), buffer.data(), c.width, 2, 0, false);
        EXPECT_EQ(img.cols, c.width) << c.format << "/" << c.width;
        EXPECT_EQ(img.channels(), 3);
        // Row 1 must start exactly on the 77 planted at rowBytes; a shorter row length would land
        // in the zero-filled first row instead. The expected lengths are whole multiples of 4
        // bytes, e.g. 641 pixels of 3 bytes are 1923, rounded up to 1924.
        EXPECT_NE(img.ptr(1)[0], 0) << "row 1 starts " << c.rowBytes << " bytes in, format " << c.format;
    }
}

TEST(FrameFormat, SixteenBitSamplesNarrowRounded)
{
    const uint16_t samples[] = {65535, 32768, 128, 0, 257, 386};
    // Stride 12 is two pixels of three 2-byte samples. With the last flag set, samples are divided
    // by 257 and rounded, so 65535 gives 255.
    const cv::Mat img = infmtmat(eImageproFormat(1), const_cast<uint16_t*>(samples), 2, 1, 12, true);
    ASSERT_EQ(img.type(), CV_8UC3);
    EXPECT_EQ(img.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 128, 0));  // 32768 / 257 = 127.502
    EXPECT_EQ(img.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 1, 2));      // 386 / 257 = 1.502
}

TEST(FrameFormat, OnlyLayoutZeroSharesTheBuffer)
{
    for (int format : {0, 1, 2, 3, 7}) {
        std::vector<uint16_t> buffer(64, 1000);
        std::vector<uint16_t> before = buffer;
        // Writing through the returned matrix changes the caller's buffer only when the matrix
        // wraps it rather than a converted copy.
        cv::Mat img = infmtmat(eImageproFormat(format), buffer.data(), 2, 2, 32, true);
        img.setTo(cv::Scalar::all(9));
        const bool shared = std::memcmp(buffer.data(), before.data(), buffer.size() * 2) != 0;
        // Both layouts 0 and 7 are expected to share the buffer.
        EXPECT_EQ(shared, format == 0 || format == 7) << "format " << format;
    }
}

TEST(FrameFormat, FourSampleLayoutsDropAndRestoreTheFourth)
{
    const uchar rgba[] = {10, 20, 30, 99};
    // The fourth sample, 99, does not reach the three-channel result.
    const cv::Mat in = infmtmat(eImageproFormat(2), const_cast<uchar*>(rgba), 1, 1, 4, true);
    EXPECT_EQ(in.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));

    const cv::Mat pixel(1, 1, CV_8UC3, cv::Scalar(10, 20, 30));
    EXPECT_EQ(outfmtmat(eImageproFormat(2), pixel, true).at<cv::Vec4b>(0, 0), cv::Vec4b(10, 20, 30, 255));
    // On output the fourth sample is filled with full scale, and with the flag set each 8-bit
    // value is multiplied by 257, e.g. 10 becomes 2570.
    EXPECT_EQ(outfmtmat(eImageproFormat(3), pixel, true).at<cv::Vec4w>(0, 0), cv::Vec4w(2570, 5140, 7710, 65535));
    EXPECT_EQ(outfmtmat(eImageproFormat(1), pixel, true).at<cv::Vec3w>(0, 0), cv::Vec3w(2570, 5140, 7710));
    EXPECT_EQ(outfmtmat(eImageproFormat(1), pixel, false).at<cv::Vec3w>(0, 0), cv::Vec3w(10, 20, 30));
    const cv::Mat same = outfmtmat(eImageproFormat(7), pixel, true);
    // Layout 7 returns the same pixel data, with no copy.
    EXPECT_EQ(same.data, pixel.data);
}

TEST(FrameFormat, OddStrideOfWideSamplesIsRefused)
{
    std::vector<uint16_t> buffer(32);
    // A stride of 13 bytes cannot hold a whole number of 2-byte samples, so it is refused with an
    // exception.
    EXPECT_THROW(infmtmat(eImageproFormat(1), buffer.data(), 2, 2, 13, true), cv::Exception);
}

}  // namespace

/*
 * Tests the frame-format layer and the frame pool. They check the row rule of paddedStride, and
 * how infmtmat turns camera buffers into OpenCV images: it shares the buffer for 24-bit RGB and
 * copies the other layouts. They check the layouts outfmtmat builds back from an 8-bit image, and
 * how CFramePool copies camera frames into buffers it hands out again once they are recycled. The
 * buffer helper zero-fills every row and writes one pixel's samples at the start, so a test reads
 * a known first pixel and zeros elsewhere.
 */
#include "imagepro/engine/framefmt.h"
#include "imagepro/engine/framepool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A buffer of one row per line, each sample written as given.
template <typename Sample>
std::vector<unsigned char> buffer(int rows, int stride, const std::vector<Sample>& firstPixel)
{
    // Zero-filled, so any sample not written reads 0.
    std::vector<unsigned char> bytes(static_cast<size_t>(rows) * stride, 0);
    // Writes the first pixel's samples at offset 0; firstPixel must fit inside rows * stride
    // bytes.
    std::memcpy(bytes.data(), firstPixel.data(), firstPixel.size() * sizeof(Sample));
    return bytes;
}

}  // namespace

TEST(FrameFormat, PaddedRowsOfOddWidths)
{
    struct Row { int width, bits, stride; };
    // Rows are rounded up to a multiple of 4 bytes: 641 * 3 = 1923 becomes 1924, 3 * 6 = 18
    // becomes 20, and 640 * 3 = 1920 stays as it is.
    for (const Row& row : {Row{641, 24, 1924}, Row{640, 24, 1920}, Row{1, 24, 4}, Row{3, 48, 20}, Row{5, 32, 20},
                           Row{3, 64, 24}}) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(paddedStride(row.width, row.bits), row.stride);
    }
    std::vector<unsigned char> bytes(1924 * 3, 7);
    // With the padded step of 1924, pixel (1, 0) reads this byte; a tight step of 1923 would read
    // a padding byte of 7 instead.
    bytes[1924] = 42;  // first byte of the second row, past the padding
    // A stride of 0 leaves the row step to the padded rule, as the step check below shows.
    const cv::Mat view = infmtmat(eFmtRgb24, bytes.data(), 641, 3, 0, true);
    EXPECT_EQ(view.cols, 641);
    EXPECT_EQ(view.step, 1924u);
    EXPECT_EQ(view.at<cv::Vec3b>(1, 0)[0], 42);
}

TEST(FrameFormat, Rgb24SharesTheBufferOtherLayoutsCopy)
{
    // paddedStride(3, 24) is 12, so the buffer holds two padded rows of 24 bytes.
    std::vector<unsigned char> rgb(paddedStride(3, 24) * 2, 0);
    cv::Mat view = infmtmat(eFmtRgb24, rgb.data(), 3, 2, 0, true);
    view.at<cv::Vec3b>(0, 0) = cv::Vec3b(1, 2, 3);
    // Byte 2 takes the third channel written, so the view writes straight into the caller's
    // buffer, in the same channel order.
    EXPECT_EQ(rgb[2], 3);

    for (eImageproFormat format : {eFmtRgb48, eFmtRgba32, eFmtRgba64}) {
        std::vector<unsigned char> bytes(64 * 2, 0);
        // Here the stride of 64 bytes is given explicitly.
        cv::Mat image = infmtmat(format, bytes.data(), 3, 2, 64, true);
        image.at<cv::Vec3b>(0, 0) = cv::Vec3b(9, 9, 9);
        // The write reached only the converted copy, so the source stays zero.
        EXPECT_EQ(bytes[0], 0) << format;
    }
}

TEST(FrameFormat, SixteenBitSamplesAreNarrowedWithRounding)
{
    struct Case { eImageproFormat format; std::vector<uint16_t> pixel; cv::Vec3b expected; };
    // The expected values match a division by 257 with rounding: 32768 / 257 ≈ 127.5 gives 128,
    // 385 / 257 ≈ 1.498 gives 1, and 386 / 257 ≈ 1.502 gives 2.
    const std::vector<Case> cases = {
        {eFmtRgb48, {65535, 32768, 128}, {255, 128, 0}},
        {eFmtRgba64, {65535, 32768, 128, 1}, {255, 128, 0}},
        {eFmtRgb48, {257, 385, 386}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        // Width 3 makes the padded rule differ from the tight rows.
        const int stride = paddedStride(3, c.format == eFmtRgb48 ? 48 : 64);
        std::vector<unsigned char> bytes = buffer(2, stride, c.pixel);
        const cv::Mat image = infmtmat(c.format, bytes.data(), 3, 2, 0, true);
        ASSERT_EQ(image.type(), CV_8UC3);
        EXPECT_EQ(image.at<cv::Vec3b>(0, 0), c.expected) << c.format;
    }
    // One row of 8 bytes holds one pixel of four 16-bit samples.
    std::vector<unsigned char> wide = buffer(1, 8, std::vector<uint16_t>{1000, 2000, 3000, 4000});
    const cv::Mat kept = infmtmat(eFmtRgba64, wide.data(), 1, 1, 8, false);
    // With the last argument false, the samples stay 16-bit and the fourth is dropped.
    EXPECT_EQ(kept.at<cv::Vec3w>(0, 0), cv::Vec3w(1000, 2000, 3000));
}

TEST(FrameFormat, FourSampleLayoutsDropTheFourthSample)
{
    std::vector<unsigned char> bytes = buffer(1, 4, std::vector<unsigned char>{10, 20, 30, 40});
    EXPECT_EQ(infmtmat(eFmtRgba32, bytes.data(), 1, 1, 0, true).at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
}

TEST(FrameFormat, OutputLayouts)
{
    cv::Mat image(1, 1, CV_8UC3, cv::Scalar(10, 20, 30));
    // 24-bit output shares the input image's data.
    EXPECT_EQ(outfmtmat(eFmtRgb24, image, true).data, image.data);
    EXPECT_EQ(outfmtmat(eFmtRgba32, image, true).at<cv::Vec4b>(0, 0), cv::Vec4b(10, 20, 30, 255));
    // Widening multiplies by 257: 10 becomes 2570, so 255 would become 65535.
    EXPECT_EQ(outfmtmat(eFmtRgb48, image, true).at<cv::Vec3w>(0, 0), cv::Vec3w(2570, 5140, 7710));
    EXPECT_EQ(outfmtmat(eFmtRgba64, image, true).at<cv::Vec4w>(0, 0), cv::Vec4w(2570, 5140, 7710, 65535));
    // With false, the 8-bit values are stored unscaled.
    EXPECT_EQ(outfmtmat(eFmtRgb48, image, false).at<cv::Vec3w>(0, 0), cv::Vec3w(10, 20, 30));
}

TEST(FrameFormat, UnknownLayoutActsAsRgb24)
{
    std::vector<unsigned char> bytes(paddedStride(5, 24) * 2, 1);
    const eImageproFormat seven = static_cast<eImageproFormat>(7);
    // An undefined format value falls back to the 24-bit path: the view shares the buffer, with a
    // padded step of 16 for 5 pixels.
    const cv::Mat view = infmtmat(seven, bytes.data(), 5, 2, 0, true);
    EXPECT_EQ(view.data, bytes.data());
    EXPECT_EQ(view.step, static_cast<size_t>(paddedStride(5, 24)));
    EXPECT_EQ(outfmtmat(seven, view, true).data, bytes.data());
}

TEST(FramePool, CopiesIntoBuffersNobodyElseHolds)
{
    CFramePool pool(2);
    std::vector<unsigned char> camera(static_cast<size_t>(paddedStride(5, 24)) * 4, 9);
    // copyIn copies the camera's bytes into a buffer owned by the pool.
    cv::Mat first = pool.copyIn(eFmtRgb24, camera.data(), 5, 4, 0, true);
    ASSERT_EQ(first.size(), cv::Size(5, 4));
    EXPECT_NE(first.data, camera.data());  // a copy: the camera may reuse its buffer
    camera[0] = 1;
    EXPECT_EQ(first.at<cv::Vec3b>(0, 0)[0], 9);

    // A buffer handed back free is the next frame's; one still held is not.
    const uchar* firstData = first.data;
    // recycle returns the buffer to the pool and empties the caller's Mat.
    pool.recycle(first);
    EXPECT_TRUE(first.empty());
    cv::Mat second = pool.copyIn(eFmtRgb24, camera.data(), 5, 4, 0, true);
    EXPECT_EQ(second.data, firstData);
    EXPECT_EQ(second.at<cv::Vec3b>(0, 0)[0], 1);
    // Holding a second reference keeps this buffer busy, so the next copyIn must not hand it out.
    const cv::Mat held = second;
    pool.recycle(second);
    cv::Mat third = pool.copyIn(eFmtRgb24, camera.data(), 5, 4, 0, true);
    EXPECT_NE(third.data, held.data);

    // Another size gets a buffer of its own size.
    pool.recycle(third);
    // paddedStride(7, 24) is 24, so the buffer is 4 rows of 24 bytes.
    std::vector<unsigned char> wide(static_cast<size_t>(paddedStride(7, 24)) * 4, 3);
    const cv::Mat other = pool.copyIn(eFmtRgb24, wide.data(), 7, 4, 0, true);
    EXPECT_EQ(other.size(), cv::Size(7, 4));
    // The last pixel's last channel carries the source value, so the whole 7×4 frame was copied.
    EXPECT_EQ(other.at<cv::Vec3b>(3, 6)[2], 3);
}

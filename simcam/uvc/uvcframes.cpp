#include "uvcframes.h"

#include "simcam/common/jpegcodec.h"

#include <opencv2/imgproc.hpp>

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace simuvc {

namespace {

// Drops every DHT segment (marker FF C4) before the scan.
std::vector<uint8_t> withoutHuffmanTables(const std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> out;
    out.reserve(jpeg.size());
    size_t i = 0;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        const uint8_t marker = jpeg[i + 1];
        if (marker == 0xD8) {  // start of image: no length
            out.insert(out.end(), jpeg.begin() + static_cast<long>(i), jpeg.begin() + static_cast<long>(i) + 2);
            i += 2;
            continue;
        }
        const size_t length = 2u + (static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]);
        if (marker == 0xDA)  // start of scan: the rest is the picture
            break;
        if (marker != 0xC4)
            out.insert(out.end(), jpeg.begin() + static_cast<long>(i), jpeg.begin() + static_cast<long>(std::min(i + length, jpeg.size())));
        i += length;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<long>(std::min(i, jpeg.size())), jpeg.end());
    return out;
}

// Where the scan begins (after its header), or 0 without one.
size_t scanBegin(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 0; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i + 2 + (static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    return 0;
}

// before[n] zero bytes before the scan's n-th restart marker. A scan's 0xFF
// bytes are stuffed (FF 00), so FF D0 to FF D7 inside it are restart markers.
std::vector<uint8_t> withStrayBytes(const std::vector<uint8_t>& jpeg, const std::vector<int>& before)
{
    std::vector<uint8_t> out;
    out.reserve(jpeg.size() + jpeg.size() / 64 + 32);
    const size_t scan = scanBegin(jpeg);
    size_t marker = 0;
    for (size_t i = 0; i < jpeg.size(); ++i) {
        if (scan > 0 && i >= scan && jpeg[i] == 0xFF && i + 1 < jpeg.size() && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) {
            if (marker < before.size())
                out.insert(out.end(), static_cast<size_t>(before[marker]), 0x00);
            ++marker;
        }
        out.push_back(jpeg[i]);
    }
    return out;
}

// How many stray bytes a common webcam puts before each of `markers`
// restart markers of one frame.
std::vector<int> someMarkers(int markers, uint32_t seed)
{
    std::vector<int> before(static_cast<size_t>(std::max(markers, 0)));
    if (before.empty())
        return before;
    std::mt19937 random(seed);
    const int places = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 2 : 1;
    for (int i = 0; i < places; ++i) {
        const int count = std::uniform_int_distribution<int>(0, 9)(random) < 8 ? std::uniform_int_distribution<int>(1, 4)(random)
                                                                                : std::uniform_int_distribution<int>(5, 10)(random);
        before[std::uniform_int_distribution<size_t>(0, before.size() - 1)(random)] = count;
    }
    return before;
}

// Two dozen bytes of the scan (from its header's end to the end-of-image
// marker) changed on the way, as over a failing cable, their bits changed at
// random. The driver passes the payload on as it came
// (uvc_video_decode_data copies it without looking), and a change the bus's
// checksum missed raises no error flag: the decoder alone can tell.
void flipScanBits(std::vector<uint8_t>& jpeg, uint32_t seed)
{
    const size_t begin = scanBegin(jpeg);
    size_t end = jpeg.size();
    for (size_t i = jpeg.size(); i-- > 1;)
        if (jpeg[i - 1] == 0xFF && jpeg[i] == 0xD9) {
            end = i - 1;
            break;
        }
    if (begin == 0 || begin >= end)
        return;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> bits(1, 255);
    std::uniform_int_distribution<size_t> where(begin, end - 1);
    for (int i = 0; i < 24; ++i)
        jpeg[where(random)] ^= static_cast<uint8_t>(bits(random));
}

}  // namespace

// A camera's JPEG: quality 90, colour at half resolution both ways (MCUs of
// 16 x 16 pixels).
std::vector<uint8_t> encodeMjpeg(const cv::Mat& rgb, bool huffmanTables, JpegHabit habit, uint32_t seed)
{
    if (rgb.type() != CV_8UC3)
        return {};
    const int mcusAcross = (rgb.cols + 15) / 16, mcus = mcusAcross * ((rgb.rows + 15) / 16);
    const int interval = habit == JpegHabit::EveryMarker ? 8 : habit == JpegHabit::SomeMarkers ? mcusAcross : 0;
    std::vector<uint8_t> jpeg = simcam::compressJpeg(rgb.data, rgb.cols, rgb.rows, rgb.step, 90, static_cast<unsigned>(interval));
    if (!huffmanTables)
        jpeg = withoutHuffmanTables(jpeg);
    const int markers = interval > 0 ? (mcus - 1) / interval : 0;
    if (habit == JpegHabit::EveryMarker)
        jpeg = withStrayBytes(jpeg, std::vector<int>(static_cast<size_t>(markers), 2));
    else if (habit == JpegHabit::SomeMarkers)
        jpeg = withStrayBytes(jpeg, someMarkers(markers, seed));
    if (habit == JpegHabit::Padding || habit == JpegHabit::EveryMarker)
        jpeg.insert(jpeg.end(), 16, 0x00);
    return jpeg;
}

void damageMjpeg(std::vector<uint8_t>& jpeg, JpegDamage damage, uint32_t seed)
{
    if (damage == JpegDamage::FlippedBits) {
        flipScanBits(jpeg, seed);
        return;
    }
    if (damage == JpegDamage::NoEndMarker) {
        // Everything before the end-of-image marker, which is the last FF D9.
        for (size_t i = jpeg.size(); i-- > 1;)
            if (jpeg[i - 1] == 0xFF && jpeg[i] == 0xD9) {
                jpeg.resize(i - 1);
                return;
            }
    } else if (jpeg.size() > 64) {
        // Stuffed FF bytes in the middle of the scan: a run of one bits, which no Huffman code is.
        for (size_t i = jpeg.size() / 2, k = 0; k < 12; ++k, i += 2) {
            jpeg[i] = 0xFF;
            jpeg[i + 1] = 0x00;
        }
    }
}

cv::Mat greyOf(const cv::Mat& rgb)
{
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

size_t rawFrameBytes(uint32_t fourcc, int width, int height)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (fourcc) {
    case V4L2_PIX_FMT_GREY: return pixels;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420: return pixels * 3 / 2;
    default: return pixels * 2;  // YUYV, Y16
    }
}

void encodeRaw(uint32_t fourcc, const cv::Mat& rgb, uint8_t* out, int bits)
{
    const int w = rgb.cols, h = rgb.rows;
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        encodeYuyv(rgb, out);
        break;
    case V4L2_PIX_FMT_GREY: {
        cv::Mat grey(h, w, CV_8UC1, out);
        greyOf(rgb).copyTo(grey);
        break;
    }
    case V4L2_PIX_FMT_Y16: {
        // Each 8-bit level spread over the sensor's range: 16 bits fill the
        // word; fewer stay in its low bits, which the format allows.
        cv::Mat deep(h, w, CV_16UC1, out);
        greyOf(rgb).convertTo(deep, CV_16U, ((1 << bits) - 1) / 255.0);
        break;
    }
    case V4L2_PIX_FMT_YUV420: {
        cv::Mat planar(h * 3 / 2, w, CV_8UC1, out);
        cv::cvtColor(rgb, planar, cv::COLOR_RGB2YUV_I420);
        break;
    }
    case V4L2_PIX_FMT_NV12: {
        // The planar form, its two chroma planes then interleaved.
        cv::Mat planar;
        cv::cvtColor(rgb, planar, cv::COLOR_RGB2YUV_I420);
        const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h), quarter = luma / 4;
        std::memcpy(out, planar.data, luma);
        for (size_t i = 0; i < quarter; ++i) {
            out[luma + 2 * i] = planar.data[luma + i];
            out[luma + 2 * i + 1] = planar.data[luma + quarter + i];
        }
        break;
    }
    default:
        break;
    }
}

void encodeYuyv(const cv::Mat& rgb, uint8_t* out)
{
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        uint8_t* o = out + static_cast<size_t>(y) * static_cast<size_t>(rgb.cols) * 2;
        for (int x = 0; x + 1 < rgb.cols; x += 2, p += 6, o += 4) {
            double u = 0, v = 0;
            for (int k = 0; k < 2; ++k) {
                const double r = p[3 * k], g = p[3 * k + 1], b = p[3 * k + 2];
                o[2 * k] = cv::saturate_cast<uint8_t>(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
                u += 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0;
                v += 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0;
            }
            o[1] = cv::saturate_cast<uint8_t>(u / 2);
            o[3] = cv::saturate_cast<uint8_t>(v / 2);
        }
    }
}

}  // namespace simuvc

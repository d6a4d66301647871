#include "uvcframes.h"

#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>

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

}  // namespace

// A camera's JPEG: quality 90, colour at half resolution both ways, with the
// standard Huffman tables. One compressor per streaming thread.
std::vector<uint8_t> encodeMjpeg(const cv::Mat& rgb, bool huffmanTables)
{
    thread_local const std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> jpeg;
    if (compressor && rgb.type() == CV_8UC3
        && tjCompress2(compressor.get(), rgb.data, rgb.cols, static_cast<int>(rgb.step), rgb.rows, TJPF_RGB, &out,
                       &size, TJSAMP_420, 90, 0) == 0)
        jpeg.assign(out, out + size);
    tjFree(out);
    return huffmanTables ? jpeg : withoutHuffmanTables(jpeg);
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

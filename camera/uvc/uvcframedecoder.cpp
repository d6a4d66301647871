#include "uvcframedecoder.h"

#include <linux/videodev2.h>
#include <turbojpeg.h>

#include <opencv2/imgproc.hpp>

#include <limits>

namespace {

// A frame far larger than the stream's format is a damaged header, not a
// picture: it would make the program allocate whatever it claims.
bool implausible(int w, int h, int formatWidth, int formatHeight)
{
    const int64_t area = static_cast<int64_t>(formatWidth) * formatHeight;
    return area > 0 && static_cast<int64_t>(w) * h > 4 * area;
}

}  // namespace

UvcFrameDecoder::UvcFrameDecoder()
    : m_jpeg(tjInitDecompress())
{
}

UvcFrameDecoder::~UvcFrameDecoder()
{
    if (m_jpeg)
        tjDestroy(m_jpeg);
}

bool UvcFrameDecoder::decode(uint32_t fourcc, const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& rgb)
{
    if (!data || size == 0)
        return false;
    if (fourcc == V4L2_PIX_FMT_MJPEG) {
        if (!m_jpeg || size > std::numeric_limits<unsigned long>::max())
            return false;
        int w = 0, h = 0, subsampling = 0, colorspace = 0;
        if (tjDecompressHeader3(m_jpeg, data, static_cast<unsigned long>(size), &w, &h, &subsampling, &colorspace) == 0
            && w > 0 && h > 0 && !implausible(w, h, width, height)) {
            width = w;
            height = h;
            const size_t row = rowBytes(w);
            if (rgb.size() != row * static_cast<size_t>(h))
                rgb.resize(row * static_cast<size_t>(h));
            if (tjDecompress2(m_jpeg, data, static_cast<unsigned long>(size), rgb.data(), w, static_cast<int>(row), h,
                              TJPF_RGB, TJFLAG_STOPONWARNING) == 0)
                return true;
        }
        // A decompressor that gave up inside a frame can keep broken Huffman
        // tables, which the next frame without tables of its own would use.
        tjDestroy(m_jpeg);
        m_jpeg = tjInitDecompress();
        return false;
    }
    if (fourcc == V4L2_PIX_FMT_YUYV) {
        if (width <= 0 || height <= 0 || width % 2 != 0
            || size < static_cast<size_t>(width) * static_cast<size_t>(height) * 2)
            return false;  // a short frame would leave part of the picture stale
        const size_t row = rowBytes(width);
        if (rgb.size() != row * static_cast<size_t>(height))
            rgb.resize(row * static_cast<size_t>(height));
        const cv::Mat yuyv(height, width, CV_8UC2, const_cast<uint8_t*>(data));
        cv::Mat out(height, width, CV_8UC3, rgb.data(), row);
        cv::cvtColor(yuyv, out, cv::COLOR_YUV2RGB_YUYV);
        return true;
    }
    return false;
}

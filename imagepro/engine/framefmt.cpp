/*
 * Converts between a caller's frame buffers in four layouts and three-channel images. infmtmat
 * views or converts an incoming buffer, and outfmtmat turns an 8-bit image back into a layout.
 * Both map unknown layout values to 24-bit through known. infmtmat takes its row step from
 * paddedStride when no positive stride is given.
 */
#include "imagepro/engine/framefmt.h"

#include <opencv2/imgproc.hpp>

namespace {

// Any value outside the three wider layouts is treated as eFmtRgb24, so the switches below need
// only those cases.
eImageproFormat known(eImageproFormat format)
{
    switch (format) {
    case eFmtRgb48:
    case eFmtRgba32:
    case eFmtRgba64:
        return format;
    default:
        return eFmtRgb24;
    }
}

int bitsPerPixel(eImageproFormat format)
{
    switch (format) {
    case eFmtRgb48: return 48;
    case eFmtRgba32: return 32;
    case eFmtRgba64: return 64;
    default: return 24;
    }
}

}  // namespace

int paddedStride(int width, int bitsPerPixel)
{
    // For example, width 5 at 24 bits is 120 bits, and (120 + 31) / 32 = 4 words, so 16 bytes, one
    // of them padding.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

cv::Mat infmtmat(eImageproFormat format, void* data, int width, int height, int stride, bool narrow)
{
    format = known(format);
    // A zero or negative stride falls back to rows padded to 4 bytes.
    const size_t step = stride > 0 ? static_cast<size_t>(stride)
                                   : static_cast<size_t>(paddedStride(width, bitsPerPixel(format)));
    switch (format) {
    case eFmtRgba32: {
        cv::Mat out;
        cv::cvtColor(cv::Mat(height, width, CV_8UC4, data, step), out, cv::COLOR_BGRA2BGR);
        return out;
    }
    case eFmtRgb48:
    case eFmtRgba64: {
        cv::Mat wide;
        if (format == eFmtRgb48)
            wide = cv::Mat(height, width, CV_16UC3, data, step);
        else
            cv::cvtColor(cv::Mat(height, width, CV_16UC4, data, step), wide, cv::COLOR_BGRA2BGR);
        cv::Mat out;
        // Scaling by 1/257 maps 65535 to 255, and convertTo rounds and saturates the result.
        if (narrow)
            wide.convertTo(out, CV_8U, 1.0 / 257.0);
        else
            out = format == eFmtRgb48 ? wide.clone() : wide;
        return out;
    }
    default:
        // A view of the caller's memory, with no copy.
        return cv::Mat(height, width, CV_8UC3, data, step);
    }
}

cv::Mat outfmtmat(eImageproFormat format, const cv::Mat& image, bool widen)
{
    switch (known(format)) {
    case eFmtRgba32: {
        cv::Mat out;
        cv::cvtColor(image, out, cv::COLOR_BGR2BGRA);
        return out;
    }
    case eFmtRgb48:
    case eFmtRgba64: {
        cv::Mat wide;
        // Without widen, samples keep their 8-bit values, so 200 stays 200 rather than becoming
        // 51400.
        image.convertTo(wide, CV_16U, widen ? 257.0 : 1.0);
        if (known(format) == eFmtRgb48)
            return wide;
        cv::Mat out;
        cv::cvtColor(wide, out, cv::COLOR_BGR2BGRA);
        return out;
    }
    default:
        return image;
    }
}

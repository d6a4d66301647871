/*
 * Converts caller frame buffers to three-channel images and back. layoutOf chooses each layout's
 * bit depth and how its raw buffer is read. infmtmat wraps the buffer in a view and converts it,
 * except for 24-bit, where the view itself is returned. outfmtmat converts an 8-bit image to the
 * layout's sample width and channel count.
 */
#include "imagepro/engine/imageproformat.h"

#include <opencv2/imgproc.hpp>

namespace {

struct Layout {
    int bitsPerPixel;
    int viewType;  // how the raw buffer is read
};

// Layouts 1, 2 and 3 are 16-bit three-channel, 8-bit four-channel and 16-bit four-channel; any
// other value reads as 24-bit.
Layout layoutOf(eImageproFormat format)
{
    switch (static_cast<int>(format)) {
    case 1: return {48, CV_16UC3};
    case 2: return {32, CV_8UC4};
    case 3: return {64, CV_16UC4};
    default: return {24, CV_8UC3};
    }
}

}  // namespace

cv::Mat infmtmat(eImageproFormat format, void* data, int width, int height, int stride, bool narrow8)
{
    const Layout layout = layoutOf(format);
    size_t step = static_cast<size_t>(stride);
    if (stride == 0)  // the camera's rule: rows padded to a multiple of 4 bytes
        step = (static_cast<size_t>(width) * layout.bitsPerPixel + 31) / 32 * 4;
    // The view neither owns nor copies data, so the buffer must outlive any result that shares it.
    const cv::Mat view(height, width, layout.viewType, data, step);

    switch (layout.viewType) {
    case CV_8UC4: {
        cv::Mat rgb;
        cv::cvtColor(view, rgb, cv::COLOR_BGRA2BGR);
        return rgb;
    }
    case CV_16UC3:
    case CV_16UC4: {
        cv::Mat rgb16;
        if (layout.viewType == CV_16UC4)
            cv::cvtColor(view, rgb16, cv::COLOR_BGRA2BGR);
        else
            rgb16 = view;
        cv::Mat out;
        // Dividing by 257 maps 65535 to 255, with rounding.
        if (narrow8)
            rgb16.convertTo(out, CV_8U, 1.0 / 257.0);
        else
            out = rgb16.clone();  // never share the caller's buffer outside layout 0
        return out;
    }
    default:
        // Layout 0 returns the view itself, sharing the caller's memory.
        return view;
    }
}

cv::Mat outfmtmat(eImageproFormat format, const cv::Mat& image, bool widen16)
{
    const Layout layout = layoutOf(format);
    switch (layout.viewType) {
    case CV_8UC4: {
        cv::Mat rgba;
        cv::cvtColor(image, rgba, cv::COLOR_BGR2BGRA);
        return rgba;
    }
    case CV_16UC3:
    case CV_16UC4: {
        cv::Mat rgb16;
        // Without widen16, an 8-bit sample keeps its value in 16 bits, so 255 stays 255.
        image.convertTo(rgb16, CV_16U, widen16 ? 257.0 : 1.0);
        if (layout.viewType == CV_16UC3)
            return rgb16;
        cv::Mat rgba16;
        cv::cvtColor(rgb16, rgba16, cv::COLOR_BGR2BGRA);
        return rgba16;
    }
    default:
        return image;
    }
}

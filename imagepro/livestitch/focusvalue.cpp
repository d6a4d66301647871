/*
 * Scores sharpness from the stronger of the horizontal and vertical Sobel magnitudes at each
 * pixel, remapped by a squaring table and averaged as a root mean square.
 */
#include "imagepro/livestitch/focusvalue.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// i -> i * i / 255: weak gradients from noise count for little.
const cv::Mat& squareLut()
{
    static const cv::Mat lut = [] {
        cv::Mat values(1, 256, CV_64F);
        for (int i = 0; i < 256; ++i)
            values.at<double>(0, i) = i * i / 255.0;
        cv::Mat bytes;
        // Rounds to the nearest byte: 255 stays 255, 16 becomes 1 and 11 becomes 0.
        values.convertTo(bytes, CV_8U);
        return bytes;
    }();
    return lut;
}

}  // namespace

double calFV(const cv::Mat& image)
{
    if (image.empty())
        return 0.0;
    cv::Mat grey;
    if (image.channels() > 1)
        cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
    else
        grey = image.clone();
    cv::Mat gx, gy, ax, ay, strongest, mapped, squared;
    cv::Sobel(grey, gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_DEFAULT);
    cv::Sobel(grey, gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_DEFAULT);
    cv::convertScaleAbs(gx, ax);
    cv::convertScaleAbs(gy, ay);
    cv::max(ax, ay, strongest);
    cv::LUT(strongest, squareLut(), mapped);
    cv::multiply(mapped, mapped, squared, 1.0, CV_64F);
    // The largest result is 1: every pixel at 255 gives sqrt(65025) / 255.
    return std::sqrt(cv::mean(squared)[0]) / 255.0;
}

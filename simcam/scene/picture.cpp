#include "picture.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <utility>

namespace simscene {

bool PictureSettings::operator==(const PictureSettings& o) const
{
    return exposure == o.exposure && wbGains == o.wbGains && hue == o.hue && saturation == o.saturation &&
           brightness == o.brightness && contrast == o.contrast && gamma == o.gamma && levelLow == o.levelLow &&
           levelHigh == o.levelHigh && mono == o.mono && hflip == o.hflip && vflip == o.vflip;
}

namespace {

// R,G,B to luma and two colour differences (BT.601), and back.
const cv::Matx33d kToYcc(0.299, 0.587, 0.114, -0.168736, -0.331264, 0.5, 0.5, -0.418688, -0.081312);

cv::Matx33d colourMatrix(const PictureSettings& s)
{
    const double a = s.hue * CV_PI / 180.0;
    const double k = s.mono ? 0.0 : s.saturation / 128.0;
    const cv::Matx33d turn(1, 0, 0, 0, k * std::cos(a), -k * std::sin(a), 0, k * std::sin(a), k * std::cos(a));
    const cv::Matx33d light = cv::Matx33d::diag({s.exposure * s.wbGains[0], s.exposure * s.wbGains[1],
                                                 s.exposure * s.wbGains[2]});
    return kToYcc.inv() * turn * kToYcc * light;
}

bool tonesAreLinear(const PictureSettings& s)
{
    for (int c = 0; c < 4; ++c) {
        if (s.levelLow[c] != 0 || s.levelHigh[c] != 255)
            return false;
    }
    return s.gamma == 100;
}

double contrastScale(const PictureSettings& s)
{
    return 1.0 + s.contrast / 100.0;
}

// One channel's tone curve; pair is the level pair (0..2 colour, 3 grey).
double tone(const PictureSettings& s, int pair, int v)
{
    const double low = s.levelLow[pair];
    const double high = std::max<double>(low + 1, s.levelHigh[pair]);
    double x = std::clamp((v - low) / (high - low), 0.0, 1.0);
    x = std::pow(x, 100.0 / std::max(1, s.gamma));
    return (255.0 * x - 128.0) * contrastScale(s) + 128.0 + s.brightness;
}

}  // namespace

Picture::Picture()
{
    set(PictureSettings(), ChannelOrder::RGB);
}

void Picture::set(const PictureSettings& s, ChannelOrder order)
{
    if (s == m_settings && order == m_order && !m_table.empty())
        return;
    m_settings = s;
    m_order = order;

    cv::Matx33d m = colourMatrix(s);
    cv::Vec3d offset(0, 0, 0);
    m_toneTable = !tonesAreLinear(s);
    if (!m_toneTable) {
        // Contrast and brightness alone are a straight line: fold them into the matrix.
        m = m * contrastScale(s);
        const double shift = 128.0 * (1.0 - contrastScale(s)) + s.brightness;
        offset = cv::Vec3d(shift, shift, shift);
    }
    // One curve for all channels is the common case, and OpenCV's table lookup
    // is much faster with one than with three.
    const bool sameCurves = s.mono || (s.levelLow[0] == s.levelLow[1] && s.levelLow[1] == s.levelLow[2] &&
                                       s.levelHigh[0] == s.levelHigh[1] && s.levelHigh[1] == s.levelHigh[2]);
    m_table.create(1, 256, sameCurves ? CV_8UC1 : CV_8UC3);
    for (int v = 0; v < 256; ++v) {
        if (sameCurves) {
            m_table.at<uchar>(0, v) = cv::saturate_cast<uchar>(tone(s, s.mono ? 3 : 0, v));
            continue;
        }
        for (int c = 0; c < 3; ++c)
            m_table.at<cv::Vec3b>(0, v)[c] = cv::saturate_cast<uchar>(tone(s, c, v));
    }
    if (order == ChannelOrder::BGR) {
        for (int j = 0; j < 3; ++j)
            std::swap(m(0, j), m(2, j));
        std::swap(offset[0], offset[2]);
        for (int v = 0; v < 256 && m_table.channels() == 3; ++v) {
            cv::Vec3b& e = m_table.at<cv::Vec3b>(0, v);
            std::swap(e[0], e[2]);
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < 3; ++j)
            m_matrix(r, j) = static_cast<float>(m(r, j));
        m_matrix(r, 3) = static_cast<float>(offset[r]);
    }
    // OpenCV takes a diagonal matrix down a per-channel path that is many times
    // slower on 8-bit pictures than the general one; a negligible cross term
    // keeps it on the fast path.
    if (std::abs(m_matrix(0, 1)) <= FLT_EPSILON)
        m_matrix(0, 1) = 1e-6f;
}

void Picture::apply(const cv::Mat& view, uint8_t* frame, size_t stride)
{
    cv::Mat out(view.rows, view.cols, CV_8UC3, frame, stride);
    const cv::Mat* src = &view;
    if (m_settings.hflip || m_settings.vflip) {
        cv::flip(view, m_flipped, m_settings.hflip && m_settings.vflip ? -1 : (m_settings.vflip ? 0 : 1));
        src = &m_flipped;
    }
    if (!m_toneTable) {
        cv::transform(*src, out, m_matrix);
        return;
    }
    cv::transform(*src, m_mixed, m_matrix);
    cv::LUT(m_mixed, m_table, out);
}

}  // namespace simscene

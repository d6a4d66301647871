#include "view.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace simscene {

namespace {
const double kBlurPerMicron = 0.25;
// Below this share of the next level a blend is not worth its cost.
const double kBlendStep = 1.0 / 32.0;

// Binning by a whole factor is exact and fast (OpenCV's area path); any other
// factor is many times slower there, so such pictures are read from a pyramid
// level (already averaged) with linear interpolation instead.
bool wholeFactor(cv::Size from, cv::Size to)
{
    return from.width % to.width == 0 && from.height % to.height == 0;
}

cv::Rect insideOf(cv::Rect r, cv::Size bounds)
{
    r.width = std::clamp(r.width, 1, bounds.width);
    r.height = std::clamp(r.height, 1, bounds.height);
    r.x = std::clamp(r.x, 0, bounds.width - r.width);
    r.y = std::clamp(r.y, 0, bounds.height - r.height);
    return r;
}
}  // namespace

double blurLevel(double focus)
{
    return std::log2(1.0 + std::abs(focus) * kBlurPerMicron);
}

cv::Mat ViewRenderer::fieldAt(const Specimen& specimen, int level, cv::Rect field)
{
    const cv::Mat& src = specimen.level(level);
    const double f = std::ldexp(1.0, -level);
    const cv::Rect scaled(cvRound(field.x * f), cvRound(field.y * f), std::max(1, cvRound(field.width * f)),
                          std::max(1, cvRound(field.height * f)));
    return src(insideOf(scaled, src.size()));
}

cv::Mat ViewRenderer::readOut(const cv::Mat& picture, int level, const View& view)
{
    if (picture.size() == view.out)
        return picture;
    int interpolation = cv::INTER_LINEAR;
    if (picture.cols > view.out.width || picture.rows > view.out.height) {
        if (level == 0 && view.sampling == Sampling::Skip)
            interpolation = cv::INTER_NEAREST;
        else if (wholeFactor(picture.size(), view.out))
            interpolation = cv::INTER_AREA;
    }
    cv::resize(picture, m_out, view.out, 0, 0, interpolation);
    return m_out;
}

cv::Mat ViewRenderer::render(const Specimen& specimen, const View& view)
{
    double blur = blurLevel(view.focus);
    const double scale = static_cast<double>(view.field.width) / view.out.width;
    if (view.sampling == Sampling::Bin && scale >= 2.0 && !wholeFactor(view.field.size(), view.out))
        blur = std::max(blur, std::floor(std::log2(scale)));
    blur = std::min(blur, static_cast<double>(specimen.levelCount() - 1));
    int level = static_cast<int>(blur);
    double share = blur - level;
    if (share > 1.0 - kBlendStep) {
        ++level;
        share = 0.0;
    }
    const cv::Mat near = fieldAt(specimen, level, view.field);
    if (share < kBlendStep)
        return readOut(near, level, view);
    // Blend at the nearer level's own size, which is smaller than the picture
    // when defocused, and enlarge once.
    cv::resize(fieldAt(specimen, level + 1, view.field), m_far, near.size(), 0, 0, cv::INTER_LINEAR);
    cv::addWeighted(near, 1.0 - share, m_far, share, 0.0, m_blend);
    return readOut(m_blend, level, view);
}

}  // namespace simscene

#include "view.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace simscene {

namespace {
const double kBlurPerMicron = 0.25;
// Below this share of the next level a blend is not worth its cost.
const double kBlendStep = 1.0 / 32.0;
// Pixels kept around the field on every level: interpolation and the
// pyramid's expansion read a neighbour, and an expansion's outermost pixels
// are not exact.
const int kApron = 2;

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

// A blur in pyramid levels as the level to read and its blend with the next.
struct Depth {
    int level;
    double share;
};

Depth depthOf(double blur)
{
    Depth d {static_cast<int>(blur), 0.0};
    d.share = blur - d.level;
    if (d.share > 1.0 - kBlendStep) {
        ++d.level;
        d.share = 0.0;
    } else if (d.share < kBlendStep) {
        d.share = 0.0;
    }
    return d;
}

// The pixels of a level that a field at corner (specimen pixels, pixel
// centres) reaches, with the apron, inside the level. Level k's pixel i lies
// at specimen pixel i * 2^k: the pyramid's reduction keeps the even pixels.
cv::Rect windowOn(const Specimen& specimen, int level, cv::Point2d corner, cv::Size field)
{
    const double f = std::ldexp(1.0, -level);
    const cv::Size bounds = specimen.level(level).size();
    const int x0 = std::max(0, cvFloor(corner.x * f) - kApron);
    const int y0 = std::max(0, cvFloor(corner.y * f) - kApron);
    const int x1 = std::min(bounds.width, cvCeil((corner.x + field.width - 1) * f) + kApron + 1);
    const int y1 = std::min(bounds.height, cvCeil((corner.y + field.height - 1) * f) + kApron + 1);
    return cv::Rect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

double blurLevel(double focus)
{
    return std::log2(1.0 + std::abs(focus) * kBlurPerMicron);
}

ViewRenderer::Patch ViewRenderer::expand(const Patch& patch, cv::Rect finer)
{
    cv::Mat& up = m_up[m_next];
    m_next ^= 1;
    cv::pyrUp(patch.picture, up);
    return {up(finer - 2 * patch.window.tl()), finer};
}

cv::Mat ViewRenderer::readOut(const cv::Mat& picture, const View& view)
{
    if (picture.size() == view.out)
        return picture;
    int interpolation = cv::INTER_LINEAR;
    if (picture.cols > view.out.width || picture.rows > view.out.height) {
        if (view.sampling == Sampling::Skip)
            interpolation = cv::INTER_NEAREST;
        else if (wholeFactor(picture.size(), view.out))
            interpolation = cv::INTER_AREA;
    }
    cv::resize(picture, m_out, view.out, 0, 0, interpolation);
    return m_out;
}

cv::Mat ViewRenderer::render(const Specimen& specimen, const View& view)
{
    const cv::Size size = specimen.size();
    const cv::Rect field = insideOf(view.field, size);
    const cv::Point2d corner(std::clamp(field.x + view.subpixel.x, 0.0, static_cast<double>(size.width - field.width)),
                             std::clamp(field.y + view.subpixel.y, 0.0, static_cast<double>(size.height - field.height)));
    const bool whole = corner.x == std::floor(corner.x) && corner.y == std::floor(corner.y);
    const double sx = static_cast<double>(field.width) / view.out.width;
    const double sy = static_cast<double>(field.height) / view.out.height;

    const double top = specimen.levelCount() - 1;
    const double blur = blurLevel(view.focus);
    Depth depth = depthOf(std::min(blur, top));
    // A binned view reads a level already averaged down near its own
    // resolution, unless level 0 can be binned exactly.
    const bool areaBinning = view.sampling == Sampling::Bin && whole && wholeFactor(field.size(), view.out);
    if (view.sampling == Sampling::Bin && sx >= 2.0 && !(areaBinning && depth.level == 0))
        depth = depthOf(std::min(std::max(blur, std::floor(std::log2(sx))), top));

    // The level's picture around the field; a blend with the next level is
    // made at this level's own size, which is small when defocused.
    const cv::Rect window = windowOn(specimen, depth.level, corner, field.size());
    Patch patch {specimen.level(depth.level)(window), window};
    if (depth.share > 0.0) {
        const int next = depth.level + 1;
        const cv::Rect coarse = windowOn(specimen, next, corner, field.size());
        const Patch far = expand({specimen.level(next)(coarse), coarse}, window);
        cv::addWeighted(patch.picture, 1.0 - depth.share, far.picture, depth.share, 0.0, m_blend);
        patch.picture = m_blend;
    }

    const cv::Point whole0(cvFloor(corner.x), cvFloor(corner.y));
    if (depth.level == 0 && whole)
        return readOut(patch.picture(cv::Rect(whole0 - window.tl(), field.size())), view);
    int level = depth.level;
    if (field.size() == view.out) {
        // One specimen pixel per output pixel: expand to level 0, where a
        // whole position is a plain cut.
        for (; level > 0; --level)
            patch = expand(patch, windowOn(specimen, level - 1, corner, field.size()));
        if (whole)
            return patch.picture(cv::Rect(whole0 - patch.window.tl(), view.out));
    }
    // Every output pixel's centre read from the level by interpolation.
    const double f = std::ldexp(1.0, -level);
    const cv::Matx23d toLevel(sx * f, 0.0, (corner.x + (sx - 1.0) / 2.0) * f - patch.window.x,
                              0.0, sy * f, (corner.y + (sy - 1.0) / 2.0) * f - patch.window.y);
    const int interpolation = level == 0 && view.sampling == Sampling::Skip ? cv::INTER_NEAREST : cv::INTER_LINEAR;
    cv::warpAffine(patch.picture, m_out, toLevel, view.out, interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return m_out;
}

}  // namespace simscene

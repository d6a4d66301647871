/*
 * Scores a composition against the scene's truth. placement() pairs estimated and true positions
 * by index and reports error statistics. overlay() cuts a mosaic and the scene down to the
 * rectangle where they meet. mosaicPsnr() builds on overlay(), optionally limited to a mask of the
 * mosaic's size.
 */
#include "truthmetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace simscene {

namespace {
// Where a mosaic with its top-left pixel at corner lies on the scene.
cv::Rect onScene(cv::Size mosaic, cv::Point corner, cv::Size scene)
{
    // The intersection is empty when the mosaic lies wholly off the scene; the corner may be
    // negative.
    return cv::Rect(corner, mosaic) & cv::Rect(cv::Point(0, 0), scene);
}
}  // namespace

PlacementStats placement(const std::vector<cv::Point2d>& estimated, const std::vector<cv::Point2d>& truth)
{
    PlacementStats stats;
    // Entries beyond the shorter list are ignored.
    const size_t n = std::min(estimated.size(), truth.size());
    if (n == 0)
        return stats;
    std::vector<double> errors;
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2d d = estimated[i] - truth[i];
        const double e = std::hypot(d.x, d.y);
        // A NaN estimate gives a NaN error. It is left out of mean, p95 and max, but still counts
        // in n, so it lowers within1px.
        if (!std::isnan(e))
            errors.push_back(e);
    }
    const auto within = std::count_if(errors.begin(), errors.end(), [](double e) { return e <= 1.0; });
    stats.within1px = static_cast<double>(within) / static_cast<double>(n);
    // With every error NaN, within1px is 0 and the other statistics keep their zero defaults.
    if (errors.empty())
        return stats;
    std::sort(errors.begin(), errors.end());
    double sum = 0.0;
    for (double e : errors)
        sum += e;
    stats.mean = sum / static_cast<double>(errors.size());
    // Nearest rank on the sorted errors: 20 errors read index 19, 10 errors read index 9.
    stats.p95 = errors[std::min(errors.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(errors.size())))];
    stats.max = errors.back();
    return stats;
}

Overlay overlay(const cv::Mat& mosaic, cv::Point corner, const cv::Mat& scene)
{
    const cv::Rect inScene = onScene(mosaic.size(), corner, scene.size());
    if (inScene.empty())
        return {};
    // Subtracting corner moves the scene rectangle into the mosaic's own coordinates.
    return {mosaic(inScene - corner), scene(inScene)};
}

double mosaicPsnr(const cv::Mat& mosaic, cv::Point corner, const cv::Mat& scene, const cv::Mat& mask)
{
    const Overlay o = overlay(mosaic, corner, scene);
    if (o.mosaic.empty())
        return std::numeric_limits<double>::quiet_NaN();
    cv::Mat diff;
    cv::absdiff(o.mosaic, o.scene, diff);
    // Samples are counted per channel, so the mean squared error is per channel value.
    double samples = static_cast<double>(diff.total()) * diff.channels();
    if (!mask.empty()) {
        const cv::Mat used = mask(onScene(mosaic.size(), corner, scene.size()) - corner);
        samples = static_cast<double>(cv::countNonZero(used)) * diff.channels();
        // Unmasked pixels are zeroed so that they add nothing to the squared norm.
        diff.setTo(cv::Scalar::all(0), used == 0);
    }
    if (samples == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    const double mse = cv::norm(diff, cv::NORM_L2SQR) / samples;
    // A mean squared error of 65.025 gives 10 * log10(65025 / 65.025) = 30 dB.
    return mse == 0.0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace simscene

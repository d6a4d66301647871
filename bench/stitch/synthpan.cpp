/*
 * Builds a seeded synthetic scene, cuts camera frames from it along a serpentine path of known
 * sub-pixel positions, and scores estimated positions against that path. Pan's constructor plans
 * the path, sizes the scene to cover every frame on it and prepares a noise field. frame(i) seeds
 * its own RNG from i, so frames can be asked for in any order and come out the same.
 */
#include "bench/stitch/synthpan.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace synthpan {

namespace {

const int kMargin = 16;

int paddedRow(int width)
{
    // Bytes per 24-bit row rounded up to a multiple of 4: width 641 needs 1923 bytes and gets
    // 1924, width 640 gets exactly 1920.
    return ((width * 24 + 31) / 32) * 4;
}

std::vector<cv::Point2d> serpentine(const PanSpec& spec)
{
    std::vector<cv::Point2d> path;
    cv::Point2d p(kMargin, kMargin);
    path.insert(path.end(), static_cast<size_t>(spec.dwell) + 1, p);
    for (int lane = 0; lane < spec.lanes; ++lane) {
        const double dir = lane % 2 == 0 ? 1.0 : -1.0;
        const double startX = p.x;
        // Steps only while the next step still fits in laneLength: with the defaults 640 / 23.3
        // gives 27 steps covering 629.1 px, and the 1e-9 keeps an exact multiple from losing its
        // last step.
        while (std::abs(p.x - startX) + spec.stepX <= spec.laneLength + 1e-9) {
            p.x += dir * spec.stepX;
            path.push_back(p);
        }
        path.insert(path.end(), static_cast<size_t>(spec.dwell), p);
        // No turn after the last pass, so the defaults give 3 + 3 × (27 + 2) + 2 × (11 + 2) = 116
        // points.
        if (lane + 1 == spec.lanes)
            break;
        const double startY = p.y;
        while (p.y - startY + spec.stepY <= spec.laneGap + 1e-9) {
            p.y += spec.stepY;
            path.push_back(p);
        }
        path.insert(path.end(), static_cast<size_t>(spec.dwell), p);
    }
    return path;
}

}  // namespace

cv::Mat Frame::view()
{
    return cv::Mat(height, width, CV_8UC3, bytes.data(), static_cast<size_t>(stride));
}

cv::Mat makeScene(cv::Size size, unsigned seed)
{
    cv::RNG rng(seed);
    cv::Mat low(size.height / 48 + 2, size.width / 48 + 2, CV_8UC3);
    rng.fill(low, cv::RNG::UNIFORM, 40, 215);
    cv::Mat scene;
    cv::resize(low, scene, size, 0, 0, cv::INTER_CUBIC);

    // About one cell per 900 pixels of area; roughly a tenth may reach axes up to 59, the rest up
    // to 17.
    const int cells = size.area() / 900;
    for (int i = 0; i < cells; ++i) {
        const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const int big = rng.uniform(0, 10) == 0 ? 60 : 18;
        const cv::Size axes(rng.uniform(3, big), rng.uniform(3, big));
        const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        const double angle = rng.uniform(0.0, 180.0);
        cv::ellipse(scene, centre, axes, angle, 0, 360, colour, cv::FILLED, cv::LINE_AA);
        if (i % 3 == 0)
            cv::ellipse(scene, centre, axes, angle, 0, 360, colour * 0.4, 2, cv::LINE_AA);
    }

    cv::Mat grain(size, CV_16SC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 14);
    cv::GaussianBlur(grain, grain, cv::Size(3, 3), 0.8);
    cv::Mat out;
    // The grain is signed 16-bit so it can darken; the mixed inputs need the explicit CV_8U
    // result, which saturates to 0..255.
    cv::add(scene, grain, out, cv::noArray(), CV_8U);
    return out;
}

Pan::Pan(const PanSpec& spec) : m_spec(spec), m_path(serpentine(spec))
{
    double maxX = 0.0, maxY = 0.0;
    for (const cv::Point2d& p : m_path) {
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The path starts kMargin in from the top-left, and the added kMargin leaves the same border
    // past the furthest frame's edges.
    const cv::Size sceneSize(static_cast<int>(std::ceil(maxX)) + spec.frame.width + kMargin,
                             static_cast<int>(std::ceil(maxY)) + spec.frame.height + kMargin);
    m_scene = makeScene(sceneSize, spec.seed);
    if (spec.noise > 0.0) {
        cv::RNG rng(spec.seed * 7919u + 1u);
        // 64 pixels larger each way, so a window at offset 0..63 always fits.
        m_noise.create(spec.frame.height + 64, spec.frame.width + 64, CV_16SC3);
        rng.fill(m_noise, cv::RNG::NORMAL, 0, spec.noise);
    }
}

cv::Point Pan::origin() const
{
    return cv::Point(static_cast<int>(m_path[0].x), static_cast<int>(m_path[0].y));
}

Frame Pan::frame(size_t i) const
{
    const cv::Point2d p = m_path[i];
    const cv::Size fs = m_spec.frame;
    cv::Mat cut;
    // Whole-pixel positions take a plain ROI; sub-pixel ones are resampled bilinearly by shifting
    // the scene by -p.
    if (p.x == std::floor(p.x) && p.y == std::floor(p.y)) {
        cut = m_scene(cv::Rect(static_cast<int>(p.x), static_cast<int>(p.y), fs.width, fs.height));
    } else {
        const cv::Matx23d shift(1, 0, -p.x, 0, 1, -p.y);
        cv::warpAffine(m_scene, cut, shift, fs, cv::INTER_LINEAR, cv::BORDER_REFLECT);
    }

    // The gain is drawn before the noise window, so reordering the draws changes every frame's
    // bytes.
    cv::RNG rng(m_spec.seed + 104729u * static_cast<unsigned>(i + 1));
    cv::Mat shot;
    const double gain = 1.0 + (m_spec.gain > 0.0 ? rng.uniform(-m_spec.gain, m_spec.gain) : 0.0);
    cut.convertTo(shot, CV_16SC3, gain);
    // Blurs frames with i % blurEvery == blurEvery - 1: with 5, frames 4, 9, 14 and on.
    if (m_spec.blurEvery > 0 && i % static_cast<size_t>(m_spec.blurEvery) == static_cast<size_t>(m_spec.blurEvery) - 1)
        cv::GaussianBlur(shot, shot, cv::Size(0, 0), 1.5);
    if (!m_noise.empty()) {
        const cv::Rect window(rng.uniform(0, 64), rng.uniform(0, 64), fs.width, fs.height);
        shot += m_noise(window);
    }

    Frame f;
    f.width = fs.width;
    f.height = fs.height;
    f.stride = paddedRow(fs.width);
    // Zero-filled so the row padding stays 0; convertTo writes into bytes through view, which
    // already has the target size and type.
    f.bytes.assign(static_cast<size_t>(f.stride) * fs.height, 0);
    shot.convertTo(f.view(), CV_8UC3);
    return f;
}

PlacementStats placement(const std::vector<cv::Point2d>& estimated, const std::vector<cv::Point2d>& truth)
{
    PlacementStats stats;
    const size_t n = std::min(estimated.size(), truth.size());
    if (n == 0)
        return stats;
    std::vector<double> errors;
    size_t within = 0;
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2d d = estimated[i] - truth[i];
        const double e = std::hypot(d.x, d.y);
        if (std::isnan(e))
            continue;
        errors.push_back(e);
        if (e <= 1.0)
            ++within;
    }
    // The share is taken over all n pairs, so NaN estimates lower it, while mean, p95 and max use
    // only the measured errors.
    stats.within1px = static_cast<double>(within) / static_cast<double>(n);
    if (errors.empty())
        return stats;
    std::sort(errors.begin(), errors.end());
    double sum = 0.0;
    for (double e : errors)
        sum += e;
    stats.mean = sum / static_cast<double>(errors.size());
    // Index floor(0.95 × count), clamped: 10 errors pick index 9, the maximum; 100 errors pick
    // index 95.
    stats.p95 = errors[std::min(errors.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(errors.size())))];
    stats.max = errors.back();
    return stats;
}

}  // namespace synthpan

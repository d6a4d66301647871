/*
 * Builds a seeded synthetic focus series on a canvas wider than the field by m_margin on each
 * side. The constructor paints the specimen, blurs it once per sigma of a ladder into m_levels,
 * computes depth over the whole canvas and draws every frame's truth from a second generator.
 * frame(k) blends, for each canvas pixel, the two levels whose sigmas bracket that pixel's
 * defocus, then warps the field by the frame's scale and drift and adds gain and seeded noise.
 * commonField trims the band that drift and magnification can move in.
 */
#include "simcam/scene/focusstack.h"

#include "simcam/scene/specimen.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace simscene {

namespace {

// Smooth random values in -1..1 with features about cell pixels wide.
cv::Mat smoothNoise(cv::RNG& rng, cv::Size size, int cell, int channels)
{
    // The grid has two spare cells on each side, so the crop taken one cell in avoids the resize's
    // edges and always fits. For 640x480 with cell 96: grid 10x9, upscaled to 960x864, crop
    // (96,96) to (736,576).
    const cv::Size grid(size.width / cell + 4, size.height / cell + 4);
    cv::Mat coarse(grid, CV_32FC(channels));
    rng.fill(coarse, cv::RNG::UNIFORM, -1.0, 1.0);
    cv::Mat fine;
    cv::resize(coarse, fine, cv::Size(grid.width * cell, grid.height * cell), 0, 0, cv::INTER_CUBIC);
    return fine(cv::Rect(cell, cell, size.width, size.height)).clone();
}

// A stained specimen: smooth colour, texture at several scales and cells
// with dark outlines, so that every scale has detail to lose when defocused.
cv::Mat makeSpecimen(cv::RNG& rng, cv::Size size)
{
    // Base colour about 128 plus or minus 45, texture up to 87 more, weaker in the later channels;
    // values beyond 0..255 are saturated when levels are made 8-bit.
    cv::Mat specimen = smoothNoise(rng, size, 96, 3) * 45.0 + cv::Scalar::all(128.0);
    const cv::Mat texture = smoothNoise(rng, size, 24, 1) * 35.0 + smoothNoise(rng, size, 6, 1) * 30.0
                            + smoothNoise(rng, size, 3, 1) * 22.0;
    cv::Mat texture3;
    cv::merge(std::vector<cv::Mat>{texture, texture * 0.8, texture * 0.6}, texture3);
    specimen += texture3;

    // One cell per 3000 canvas pixels, at least one: a 700x540 canvas gets 126. Outlines alternate
    // between 1 and 2 pixels wide.
    const int cells = std::max(1, size.area() / 3000);
    for (int i = 0; i < cells; ++i) {
        const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Size axes(rng.uniform(4, 30), rng.uniform(4, 30));
        const double angle = rng.uniform(0.0, 180.0);
        const cv::Scalar fill(rng.uniform(40.0, 220.0), rng.uniform(40.0, 220.0), rng.uniform(40.0, 220.0));
        cv::ellipse(specimen, centre, axes, angle, 0, 360, fill, cv::FILLED);
        cv::ellipse(specimen, centre, axes, angle, 0, 360, cv::Scalar::all(25.0), 1 + i % 2);
    }
    return specimen;
}

// Depth 0..1 over the specimen; (u, v) are the field's own 0..1 coordinates.
float depthAt(DepthShape shape, double u, double v, double aspect)
{
    switch (shape) {
    case DepthShape::TiltedPlane:
        // Depth rises mostly along u; canvas pixels outside the field would go beyond 0..1, hence
        // the clamp.
        return static_cast<float>(std::clamp(0.75 * u + 0.25 * v, 0.0, 1.0));
    case DepthShape::Step:
        // Two depths split by a slightly slanted line: at v 0 the step is at u 0.575, at v 1 at u
        // 0.425.
        return u + 0.15 * (v - 0.5) < 0.5 ? 0.15f : 0.85f;
    case DepthShape::Hemisphere: {
        // A dome in the middle of the field, its radius 0.42 of the shorter
        // side; lengths in widths.
        const double radius = 0.42 * std::min(1.0, aspect);
        // y is scaled by the aspect so both lengths are in widths. For 640x480 the aspect is 0.75
        // and the radius 0.315 widths, about 202 pixels: 0.42 of 480. Depth is 1 at the centre, 0
        // outside.
        const double x = u - 0.5, y = (v - 0.5) * aspect;
        const double r2 = (x * x + y * y) / (radius * radius);
        return r2 < 1.0 ? static_cast<float>(std::sqrt(1.0 - r2)) : 0.0f;
    }
    }
    return 0.0f;
}

}  // namespace

FocusStack::FocusStack(const FocusStackSettings& settings)
    : m_settings(settings)
{
    const int w = settings.width, h = settings.height;
    const int frames = std::max(1, settings.frames);
    const double magShift = std::abs(settings.magnification) * std::max(w, h) / 2.0;
    // Covers drift, the magnification shift at the far edge and three sigmas of the strongest
    // blur, plus 4. Defaults: 3 + 0.64 + 24 rounded up to 28, margin 32.
    m_margin = static_cast<int>(std::ceil(std::abs(settings.drift) + magShift + 3.0 * settings.maxBlur)) + 4;
    const cv::Size canvas(w + 2 * m_margin, h + 2 * m_margin);

    cv::RNG rng(settings.seed);
    const cv::Mat specimen = makeSpecimen(rng, canvas);

    // Defocus blur levels close enough that blending neighbours looks like
    // the blur between. Every level includes the optics' own in-focus blur.
    m_sigmas = {0.0, 0.5, 1.0, 1.5, 2.0};
    // The ladder grows by 1.3 until it reaches maxBlur, so it covers every defocus, as depth and
    // focus differ by at most 1. With maxBlur 8 it ends 5.71, 7.43, 9.65.
    while (m_sigmas.back() < settings.maxBlur)
        m_sigmas.push_back(m_sigmas.back() * 1.3);
    for (double defocus : m_sigmas) {
        // Level 0 is the optics blur alone; defocus adds to it in quadrature.
        const double sigma = std::hypot(kOpticsBlur, defocus);
        cv::Mat blurred;
        cv::GaussianBlur(specimen, blurred, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
        cv::Mat level;
        blurred.convertTo(level, CV_8U);
        m_levels.push_back(level);
    }

    m_canvasDepth.create(canvas, CV_32F);
    const double aspect = static_cast<double>(h) / w;
    for (int y = 0; y < canvas.height; ++y) {
        float* d = m_canvasDepth.ptr<float>(y);
        for (int x = 0; x < canvas.width; ++x)
            d[x] = depthAt(settings.shape, (x - m_margin + 0.5) / w, (y - m_margin + 0.5) / h, aspect);
    }

    const cv::Rect field(m_margin, m_margin, w, h);
    m_allInFocus = m_levels.front()(field).clone();
    m_depth = m_canvasDepth(field).clone();

    // The way the frames were taken does not depend on the specimen's size.
    cv::RNG takes(settings.seed * 2654435761u + 1u);
    const double angle = takes.uniform(0.0, 2.0 * CV_PI);
    for (int k = 0; k < frames; ++k) {
        // Focal planes are evenly spaced from 0 to 1: twelve frames step by 1/11. Frame 0 keeps
        // the identity values.
        const double along = frames > 1 ? static_cast<double>(k) / (frames - 1) : 0.0;
        FrameTruth t{along, 1.0, 1.0, 0.0, 0.0};
        if (k > 0) {
            t.gain = 1.0 + takes.uniform(-settings.gainJitter, settings.gainJitter);
            t.scale = 1.0 + settings.magnification * along;
            t.dx = settings.drift * along * std::cos(angle) + takes.uniform(-0.3, 0.3);
            t.dy = settings.drift * along * std::sin(angle) + takes.uniform(-0.3, 0.3);
        }
        m_truth.push_back(t);
    }
}

cv::Mat FocusStack::frame(int k) const
{
    const FrameTruth& t = m_truth.at(k);
    const cv::Size canvas = m_canvasDepth.size();
    const int last = static_cast<int>(m_sigmas.size()) - 1;

    // Each specimen point blurred by its distance from the focal plane.
    cv::Mat blended(canvas, CV_32FC3);
    for (int y = 0; y < canvas.height; ++y) {
        const float* d = m_canvasDepth.ptr<float>(y);
        cv::Vec3f* out = blended.ptr<cv::Vec3f>(y);
        for (int x = 0; x < canvas.width; ++x) {
            const double sigma = m_settings.maxBlur * std::abs(d[x] - t.focus);
            int j = 0;
            // Finds j with sigmas[j] at or below sigma and below sigmas[j+1], capped so j+1 is a
            // level; a clamps to 0..1, so a sigma beyond the last pair takes the upper level.
            // Sigma 1.2 gives j 2 (1.0 to 1.5) and a 0.4.
            while (j < last - 1 && m_sigmas[j + 1] <= sigma)
                ++j;
            const double span = m_sigmas[j + 1] - m_sigmas[j];
            const float a = static_cast<float>(std::clamp((sigma - m_sigmas[j]) / span, 0.0, 1.0));
            const cv::Vec3b lo = m_levels[j].at<cv::Vec3b>(y, x);
            const cv::Vec3b hi = m_levels[j + 1].at<cv::Vec3b>(y, x);
            out[x] = cv::Vec3f(lo) * (1.0f - a) + cv::Vec3f(hi) * a;
        }
    }

    // The frame shows the field at cx + (x - dx - cx) / scale.
    const double cx = m_settings.width / 2, cy = m_settings.height / 2;
    const double inv = 1.0 / t.scale;
    // With the inverse map, output x samples the canvas at margin + cx + (x - dx - cx) / scale.
    const cv::Matx23d toCanvas(inv, 0.0, cx + m_margin - (cx + t.dx) * inv,
                               0.0, inv, cy + m_margin - (cy + t.dy) * inv);
    cv::Mat warped;
    cv::warpAffine(blended, warped, toCanvas, cv::Size(m_settings.width, m_settings.height),
                   cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);

    // Each frame's noise has its own seed, so frame(k) gives the same image every time.
    cv::RNG rng(m_settings.seed * 7919u + static_cast<unsigned>(k) + 1u);
    cv::Mat noise(warped.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, m_settings.noise);
    const cv::Mat exposed = warped * t.gain + noise;
    cv::Mat frame;
    // Saturates gain and noise into 0..255.
    exposed.convertTo(frame, CV_8U);
    return frame;
}

cv::Rect FocusStack::commonField() const
{
    const double magShift = std::abs(m_settings.magnification) * std::max(m_settings.width, m_settings.height) / 2.0;
    const int band = static_cast<int>(std::ceil(std::abs(m_settings.drift) + magShift)) + 2;
    // The band holds drift and magnification shift plus 2 pixels, not blur; defaults give 6, a
    // 628x468 rectangle. Sizes stay at least 0.
    return cv::Rect(band, band, std::max(0, m_settings.width - 2 * band), std::max(0, m_settings.height - 2 * band));
}

}  // namespace simscene

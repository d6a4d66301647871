/*
 * Builds a pan's takes once, sizes and shares a specimen that holds all of them, and fills one
 * noise field. frame(i) then renders take i through its own ViewRenderer and Picture, so calls
 * share no mutable state. Each frame's noise comes from an offset into that field fixed at
 * construction.
 */
#include "groundtruth.h"

#include "picture.h"
#include "view.h"

#include <cmath>

namespace simscene {

namespace {
const int kMargin = 16;      // scene beyond the path's farthest frame
const int kNoiseRoom = 64;   // where a frame's noise may start in the field
}  // namespace

cv::Mat Frame::view()
{
    // Wraps bytes without copying, so the Mat is valid only while this Frame's vector is not
    // resized or destroyed.
    return cv::Mat(height, width, CV_8UC3, bytes.data(), stride);
}

Pan::Pan(const PanSpec& spec)
    : m_spec(spec)
    , m_takes(panTakes(spec))
{
    cv::Point2d far(0.0, 0.0);
    for (const Take& t : m_takes)
        far = cv::Point2d(std::max(far.x, t.corner.x), std::max(far.y, t.corner.y));
    SpecimenSpec scene;
    scene.seed = spec.seed;
    // Example: farthest corner (400.3, 230) with a 640x480 frame gives 401+640+16 by 230+480+16,
    // which is 1057x726.
    scene.size = cv::Size(cvCeil(far.x) + spec.frame.width + kMargin, cvCeil(far.y) + spec.frame.height + kMargin);
    m_specimen = Specimen::shared(scene);
    if (spec.noise > 0.0) {
        // Seeded from the spec, so the same spec gives the same noise and cuts.
        cv::RNG rng(spec.seed * 7919u + 1u);
        m_noise.create(spec.frame.height + kNoiseRoom, spec.frame.width + kNoiseRoom, CV_16SC3);
        rng.fill(m_noise, cv::RNG::NORMAL, 0, spec.noise);
        // One cut per take, each in [0, kNoiseRoom), so the frame-sized window stays inside the
        // noise field.
        for (size_t i = 0; i < m_takes.size(); ++i)
            m_noiseCuts.emplace_back(rng.uniform(0, kNoiseRoom), rng.uniform(0, kNoiseRoom));
    }
}

cv::Point Pan::origin() const
{
    return cv::Point(cvFloor(m_takes[0].corner.x), cvFloor(m_takes[0].corner.y));
}

Frame Pan::frame(size_t i) const
{
    const Take& t = m_takes.at(i);
    View v;
    v.field = cv::Rect(cv::Point(cvFloor(t.corner.x), cvFloor(t.corner.y)), m_spec.frame);
    // subpixel keeps the fraction that the floor dropped: a corner x of 23.3 gives field x 23 and
    // subpixel 0.3.
    v.subpixel = t.corner - cv::Point2d(v.field.tl());
    v.out = m_spec.frame;
    v.focus = t.focus;

    Frame f;
    f.width = m_spec.frame.width;
    f.height = m_spec.frame.height;
    f.stride = rowBytes24(f.width);
    f.bytes.assign(f.stride * static_cast<size_t>(f.height), 0);
    PictureSettings settings;
    settings.exposure = t.gain;
    ViewRenderer renderer;
    Picture picture;
    picture.set(settings, ChannelOrder::RGB);
    picture.apply(renderer.render(*m_specimen, v), f.bytes.data(), f.stride);

    if (!m_noise.empty()) {
        cv::Mat pixels = f.view();
        // The signed noise is added with an 8-bit result, so sums saturate at 0 and 255.
        cv::add(pixels, m_noise(cv::Rect(m_noiseCuts[i], m_spec.frame)), pixels, cv::noArray(), CV_8U);
    }
    return f;
}

}  // namespace simscene

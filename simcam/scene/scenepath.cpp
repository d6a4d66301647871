/*
 * Lays out a pan as a Walk: legs of equal sub-pixel steps with rests between them. panTakes then
 * attaches each frame's gain and focus. framePath picks the leg sequence by shape. The RNG is
 * seeded from spec.seed and drawn once per frame only when gain is on, so a given spec yields the
 * same takes.
 */
#include "scenepath.h"

#include <cmath>

namespace simscene {

namespace {

const int kMargin = 16;

// Frames of a leg: whole steps that fit its length. Positions are counted
// from the leg's start, so a leg run back lands exactly where it began.
int stepsOf(double length, double step)
{
    // The 1e-9 lets an exact multiple count despite float error. 640 / 23.3 = 27.47 gives 27
    // steps; a zero or negative step gives none.
    return step > 0.0 ? static_cast<int>(std::floor(length / step + 1e-9)) : 0;
}

class Walk {
public:
    // Starts at (kMargin, kMargin) with dwell + 1 frames there: the first frame plus the dwell.
    explicit Walk(int dwell) : m_dwell(dwell), m_at(kMargin, kMargin) { rest(m_dwell + 1); }

    void leg(cv::Point2d step, int steps)
    {
        const cv::Point2d from = m_at;
        for (int k = 1; k <= steps; ++k)
            m_path.push_back(from + k * step);
        m_at = m_path.back();
        rest(m_dwell);
    }

    std::vector<cv::Point2d> path() const { return m_path; }

private:
    void rest(int frames) { m_path.insert(m_path.end(), static_cast<size_t>(std::max(0, frames)), m_at); }

    int m_dwell;
    cv::Point2d m_at;
    std::vector<cv::Point2d> m_path;
};

std::vector<cv::Point2d> framePath(const PanSpec& spec)
{
    Walk walk(spec.dwell);
    const int across = stepsOf(spec.laneLength, spec.stepX);
    const int down = stepsOf(spec.laneGap, spec.stepY);
    if (spec.shape == PanSpec::Shape::Loop) {
        walk.leg({spec.stepX, 0.0}, across);
        walk.leg({0.0, spec.stepY}, down);
        walk.leg({-spec.stepX, 0.0}, across);
        walk.leg({0.0, -spec.stepY}, down);
        return walk.path();
    }
    for (int lane = 0; lane < spec.lanes; ++lane) {
        // Even lanes run right and odd lanes run left; the step down is skipped after the last
        // lane.
        walk.leg({lane % 2 == 0 ? spec.stepX : -spec.stepX, 0.0}, across);
        if (lane + 1 < spec.lanes)
            walk.leg({0.0, spec.stepY}, down);
    }
    return walk.path();
}

}  // namespace

std::vector<Take> panTakes(const PanSpec& spec)
{
    std::vector<Take> takes;
    const std::vector<cv::Point2d> path = framePath(spec);
    cv::RNG rng(spec.seed);
    for (size_t i = 0; i < path.size(); ++i) {
        Take t;
        t.corner = path[i];
        if (spec.gain > 0.0)
            t.gain = 1.0 + rng.uniform(-spec.gain, spec.gain);
        // Marks the last frame of each group of blurEvery: with 3, frames 2, 5 and 8 get
        // blurFocus.
        if (spec.blurEvery > 0 && i % static_cast<size_t>(spec.blurEvery) == static_cast<size_t>(spec.blurEvery) - 1)
            t.focus = spec.blurFocus;
        takes.push_back(t);
    }
    return takes;
}

}  // namespace simscene

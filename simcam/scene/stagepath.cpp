/*
 * Lays the stage path out as a serpentine raster of field corners, each a margin in from the
 * scene's edge and one field less its overlap from the last, and records the path length up to
 * each corner. at() turns a time into a distance along that polyline at constant speed, folding
 * the distance so the stage runs to the last corner and back. It then interpolates between the two
 * corners around that distance and adds a triangle-wave focus sweep. The scene size is derived
 * from the same steps, so every field on the path fits with a margin on each side.
 */
#include "stagepath.h"

#include <algorithm>
#include <cmath>

namespace simscene {

namespace {
// Scene pixels left free before the first field and after the last one, on both axes.
const int kMargin = 64;

// A triangle wave through 0: up to 1 at a quarter period, down to -1 at three
// quarters, back to 0; so a sweep starts in focus.
double triangle(double phase)
{
    // Only the fractional part counts, so times past one period repeat it: phase 1.3 becomes 0.3
    // and gives 2 - 1.2 = 0.8.
    phase -= std::floor(phase);
    if (phase < 0.25)
        return 4.0 * phase;
    if (phase < 0.75)
        return 2.0 - 4.0 * phase;
    return 4.0 * phase - 4.0;
}
}  // namespace

StagePath::StagePath(const Motion& motion, cv::Size field)
    : m_motion(motion)
{
    const bool raster = motion.path == Motion::Path::Raster;
    const int cols = raster ? std::max(1, motion.cols) : 1;
    const int rows = raster ? std::max(1, motion.rows) : 1;
    // keep is the share of a field that is new at each step; capping overlap at 0.95 keeps steps
    // at least 5% of a field. A 1000-pixel field with overlap 0.3 steps 700 pixels.
    const double keep = 1.0 - std::clamp(motion.overlap, 0.0, 0.95);
    const int stepX = std::max(1, static_cast<int>(std::lround(field.width * keep)));
    const int stepY = std::max(1, static_cast<int>(std::lround(field.height * keep)));

    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < cols; ++i) {
            const int c = r % 2 == 0 ? i : cols - 1 - i;  // serpentine: every other row runs back
            m_stops.emplace_back(kMargin + c * stepX, kMargin + r * stepY);
        }
    }
    // Cumulative lengths start at 0 and never decrease, which the upper_bound in at() relies on.
    m_distance.push_back(0.0);
    for (size_t i = 1; i < m_stops.size(); ++i)
        m_distance.push_back(m_distance.back() + cv::norm(m_stops[i] - m_stops[i - 1]));
    // For 3 columns of a 1000-wide field stepping 700: 128 + 1000 + 1400 = 2528 pixels across.
    m_scene = cv::Size(2 * kMargin + field.width + (cols - 1) * stepX, 2 * kMargin + field.height + (rows - 1) * stepY);
}

Pose StagePath::at(double seconds) const
{
    Pose pose;
    pose.field = m_stops.front();
    const double length = m_distance.back();
    // A still stage or zero speed stays on the first corner.
    if (length > 0.0 && m_motion.speed > 0.0) {
        // The distance runs over a round trip of twice the path; past the far end it is folded
        // back. Negative times count as 0.
        double d = std::fmod(m_motion.speed * std::max(0.0, seconds), 2.0 * length);
        if (d > length)
            d = 2.0 * length - d;
        // upper_bound finds the first corner beyond d, at index 1 or more since the first distance
        // is 0. At d equal to the full length it is past the end and is clamped to the last
        // corner.
        const size_t i = static_cast<size_t>(std::upper_bound(m_distance.begin(), m_distance.end(), d) - m_distance.begin());
        const size_t to = std::min(i, m_stops.size() - 1);
        const size_t from = to - 1;
        const double span = m_distance[to] - m_distance[from];
        const double f = span > 0.0 ? (d - m_distance[from]) / span : 0.0;
        const cv::Point2d p = cv::Point2d(m_stops[from]) + f * cv::Point2d(m_stops[to] - m_stops[from]);
        pose.field = cv::Point(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }
    // Focus moves only when both range and period are positive, and starts at 0 because the
    // triangle does.
    if (m_motion.focusRange > 0.0 && m_motion.focusPeriod > 0.0)
        pose.focus = m_motion.focusRange * triangle(seconds / m_motion.focusPeriod);
    return pose;
}

}  // namespace simscene

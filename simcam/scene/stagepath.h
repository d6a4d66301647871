// Where the virtual stage is at a given time: the field of view moving over
// the specimen along a path (a serpentine raster of overlapping fields, for
// stitching) while the focus sweeps through the focal plane (for depth of field).
#ifndef KELVRIX_SIMSCENE_STAGEPATH_H
#define KELVRIX_SIMSCENE_STAGEPATH_H

#include <opencv2/core.hpp>

#include <vector>

namespace simscene {

struct Motion {
    enum class Path { Still, Raster };
    Path path = Path::Raster;
    int cols = 3;               // raster fields across
    int rows = 3;               // raster fields down
    double overlap = 0.3;       // share of a field that its neighbour sees again
    double speed = 200.0;       // stage speed, scene pixels per second
    double focusRange = 0.0;    // sweep reach either side of the focal plane, micrometres; 0 stays in focus
    double focusPeriod = 8.0;   // seconds for one sweep down, up and back
};

struct Pose {
    cv::Point field;    // top-left corner of the field of view, whole scene pixels
    double focus = 0.0; // micrometres from the focal plane
};

class StagePath {
public:
    StagePath(const Motion& motion, cv::Size field);

    // The specimen size that holds every field of the path with a margin.
    cv::Size sceneSize() const { return m_scene; }
    // The raster fields' corners in path order (one for a still stage).
    const std::vector<cv::Point>& stops() const { return m_stops; }
    // The stage runs the path at constant speed and back again, so it never jumps.
    Pose at(double seconds) const;

private:
    Motion m_motion;
    std::vector<cv::Point> m_stops;
    std::vector<double> m_distance;  // path length up to each stop
    cv::Size m_scene;
};

}  // namespace simscene

#endif

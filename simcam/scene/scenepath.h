// Camera paths over the scene for ground truth: where each frame of a pan
// lies (sub-pixel steps, pauses at the corners) and how it is taken (gain,
// focus), frame by frame. A serpentine sweeps lanes back and forth; a closed
// loop runs round a rectangle and ends where it began.
#ifndef KELVRIX_SIMSCENE_SCENEPATH_H
#define KELVRIX_SIMSCENE_SCENEPATH_H

#include <opencv2/core.hpp>

#include <vector>

namespace simscene {

struct PanSpec {
    enum class Shape { Serpentine, Loop };
    Shape shape = Shape::Serpentine;
    cv::Size frame {640, 480};
    int lanes = 3;              // serpentine: horizontal passes, alternating direction
    double laneLength = 640.0;  // pixels along a pass; the loop's width
    double stepX = 23.3;        // pixels per frame along a pass
    double laneGap = 240.0;     // pixels between passes; the loop's height
    double stepY = 21.7;        // pixels per frame between passes
    int dwell = 2;              // frames the stage rests at the start and at every corner
    double noise = 0.0;         // sensor noise sigma, in grey levels
    double gain = 0.0;          // largest relative brightness change of a frame
    int blurEvery = 0;          // every n-th frame is out of focus; 0: none
    double blurFocus = 4.0;     // how far such a frame is from the focal plane, micrometres
    unsigned seed = 1;
};

struct Take {
    cv::Point2d corner;   // the frame's top-left corner, scene pixels
    double gain = 1.0;    // light against the scene's own levels
    double focus = 0.0;   // micrometres from the focal plane
};

// The frames of a pan in order. The first lies at whole pixels, with room
// around the path; the same spec gives the same takes.
std::vector<Take> panTakes(const PanSpec& spec);

}  // namespace simscene

#endif

// Ground truth for the stitching engine: a seeded textured specimen larger than
// the sensor, and camera frames cut from it along a known serpentine path, with
// sub-pixel steps, sensor noise, gain changes and a few blurred frames. A
// stand-in for the simulated scene library, with the same job: frames whose
// true positions are known.
#ifndef KELVRIX_BENCH_SYNTHPAN_H
#define KELVRIX_BENCH_SYNTHPAN_H

#include <opencv2/core.hpp>

#include <vector>

namespace synthpan {

struct PanSpec
{
    cv::Size frame{640, 480};
    int lanes = 3;              // horizontal passes, alternating direction
    double laneLength = 640.0;  // pixels travelled along one pass
    double stepX = 23.3;        // pixels per frame along a pass
    double laneGap = 240.0;     // pixels between passes
    double stepY = 21.7;        // pixels per frame between passes
    int dwell = 2;              // frames the stage rests at the start, after each pass and each turn
    double noise = 0.0;         // standard deviation of the sensor noise, in grey levels
    double gain = 0.0;          // largest relative brightness change of a frame
    int blurEvery = 0;          // every n-th frame is out of focus; 0: none
    unsigned seed = 1;
};

// A camera frame as the camera hands it over: 24-bit RGB, rows padded to 4 bytes.
struct Frame
{
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
    int stride = 0;
    cv::Mat view();
};

class Pan
{
public:
    explicit Pan(const PanSpec& spec);

    size_t size() const { return m_path.size(); }
    // True position of frame i's top-left corner relative to frame 0's.
    cv::Point2d truth(size_t i) const { return m_path[i] - m_path[0]; }
    // Frame i, the same bytes on every call.
    Frame frame(size_t i) const;
    const cv::Mat& scene() const { return m_scene; }
    // Where frame 0's top-left corner lies in the scene (whole pixels).
    cv::Point origin() const;

private:
    PanSpec m_spec;
    std::vector<cv::Point2d> m_path;  // in scene coordinates
    cv::Mat m_scene;
    cv::Mat m_noise;                  // a field larger than a frame, cut at a random place per frame
};

// A seeded textured picture: smooth colour regions, cells of every size and
// fine grain, so that there is structure at every scale.
cv::Mat makeScene(cv::Size size, unsigned seed);

struct PlacementStats
{
    double mean = 0.0;
    double p95 = 0.0;
    double max = 0.0;
    double within1px = 0.0;  // share of the frames placed within 1 pixel
};

// Errors of estimated positions against the truth; a missing estimate (NaN)
// counts as not placed.
PlacementStats placement(const std::vector<cv::Point2d>& estimated, const std::vector<cv::Point2d>& truth);

}  // namespace synthpan

#endif

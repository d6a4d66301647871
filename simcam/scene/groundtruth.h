// Ground truth for composition: the frames of a pan cut from the simulated
// scene, as a camera hands them over, each with its known position. Frames
// are rendered by the scene's own view renderer and pictured at the take's
// gain; sensor noise is a seeded field cut at a random place per frame.
#ifndef KELVRIX_SIMSCENE_GROUNDTRUTH_H
#define KELVRIX_SIMSCENE_GROUNDTRUTH_H

#include "scenepath.h"
#include "specimen.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace simscene {

// A 24-bit R,G,B frame with rows padded to 4 bytes.
struct Frame {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    size_t stride = 0;
    cv::Mat view();
};

// Immutable once built: any thread may cut frames.
class Pan {
public:
    explicit Pan(const PanSpec& spec);

    size_t size() const { return m_takes.size(); }
    const Take& take(size_t i) const { return m_takes[i]; }
    // Frame i's top-left corner relative to frame 0's.
    cv::Point2d truth(size_t i) const { return m_takes[i].corner - m_takes[0].corner; }
    // Frame i; the same bytes on every call.
    Frame frame(size_t i) const;
    // The scene in focus, R,G,B: what a mosaic is compared with.
    const cv::Mat& scene() const { return m_specimen->allInFocus(); }
    // Where frame 0's top-left corner lies in the scene.
    cv::Point origin() const;

private:
    PanSpec m_spec;
    std::vector<Take> m_takes;
    std::shared_ptr<const Specimen> m_specimen;
    cv::Mat m_noise;                    // larger than a frame by the room a random cut needs
    std::vector<cv::Point> m_noiseCuts;  // where each frame's noise is cut from it
};

}  // namespace simscene

#endif

// A simulated camera's frames: a sensor with a field of view on the specimen,
// carried along the stage path. A frame is its view at a moment (render), then
// the camera's settings applied and packed into a 24-bit frame (Picture).
// Not thread-safe: one per frame producer.
#ifndef KELVRIX_SIMSCENE_FRAMESOURCE_H
#define KELVRIX_SIMSCENE_FRAMESOURCE_H

#include "picture.h"
#include "specimen.h"
#include "stagepath.h"
#include "view.h"

#include <cstdint>
#include <memory>

namespace simscene {

class FrameSource {
public:
    // field: the sensor's full resolution, one specimen pixel per sensor pixel.
    // Builds (or shares) the specimen the path needs; that may take a moment.
    FrameSource(uint32_t seed, const Motion& motion, cv::Size field);

    const Specimen& specimen() const { return *m_specimen; }
    const StagePath& path() const { return m_path; }
    cv::Size field() const { return m_field; }

    // Where the view is at a time (seconds), with a focus offset added to the path's.
    View viewAt(double seconds, double focusOffset, cv::Size out, Sampling sampling) const;
    // Renders the view and writes it with the settings as a 24-bit frame with
    // rows of rowBytes24(width) bytes. Returns the view as the sensor saw it,
    // before the settings, for the camera's own measurements; it stays valid
    // until the next call.
    cv::Mat produce(const View& view, const PictureSettings& settings, ChannelOrder order, uint8_t* frame);

private:
    cv::Size m_field;
    StagePath m_path;
    std::shared_ptr<const Specimen> m_specimen;
    ViewRenderer m_renderer;
    Picture m_picture;
};

}  // namespace simscene

#endif

/*
 * Places a fixed-size sensor window on a shared specimen along a stage path. viewAt turns a time
 * into a View, and produce renders that View and pictures it into the caller's 24-bit buffer.
 */
#include "framesource.h"

namespace simscene {

FrameSource::FrameSource(uint32_t seed, const Motion& motion, cv::Size field)
    : m_field(field)
    , m_path(motion, field)
{
    SpecimenSpec spec;
    spec.seed = seed;
    // The specimen is sized to the path's scene, and Specimen::shared hands sources with an equal
    // spec the same specimen.
    spec.size = m_path.sceneSize();
    m_specimen = Specimen::shared(spec);
}

View FrameSource::viewAt(double seconds, double focusOffset, cv::Size out, Sampling sampling) const
{
    const Pose pose = m_path.at(seconds);
    View v;
    v.field = cv::Rect(pose.field, m_field);
    v.out = out;
    v.focus = pose.focus + focusOffset;
    v.sampling = sampling;
    return v;
}

cv::Mat FrameSource::produce(const View& view, const PictureSettings& settings, ChannelOrder order, uint8_t* frame)
{
    const cv::Mat seen = m_renderer.render(*m_specimen, view);
    m_picture.set(settings, order);
    m_picture.apply(seen, frame, rowBytes24(view.out.width));
    return seen;
}

}  // namespace simscene

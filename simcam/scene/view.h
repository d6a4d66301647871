// Renders what a sensor sees of the specimen: a field of view at a stage
// position and focus, read out at the sensor's resolution (binned or skipped
// when it is smaller than the field).
#ifndef KELVRIX_SIMSCENE_VIEW_H
#define KELVRIX_SIMSCENE_VIEW_H

#include "specimen.h"

#include <opencv2/core.hpp>

namespace simscene {

enum class Sampling {
    Bin,   // neighbouring pixels averaged
    Skip,  // pixels left out (aliases, as on a real sensor)
};

struct View {
    cv::Rect field;      // in specimen pixels; the true position of the frame
    cv::Size out;        // the picture's size
    double focus = 0.0;  // micrometres from the focal plane
    Sampling sampling = Sampling::Bin;
};

// How far a defocus spreads, in pyramid levels: the blur doubles with each
// level, so a level is a fixed factor of blur rather than a fixed distance.
double blurLevel(double focus);

// Keeps its scratch pictures between calls; one renderer per thread.
class ViewRenderer {
public:
    // The view as R,G,B. It may point into the specimen (an in-focus view at
    // full resolution is not copied); it stays valid until the next call.
    // The field is moved inside the specimen when it reaches past its edge.
    cv::Mat render(const Specimen& specimen, const View& view);

private:
    // The field on a pyramid level, in place.
    static cv::Mat fieldAt(const Specimen& specimen, int level, cv::Rect field);
    // The picture at the view's output size: itself when it has that size.
    cv::Mat readOut(const cv::Mat& picture, int level, const View& view);

    cv::Mat m_far;
    cv::Mat m_blend;
    cv::Mat m_out;
};

}  // namespace simscene

#endif

// Renders what a sensor sees of the specimen: a field of view at a stage
// position and focus, read out at the sensor's resolution (binned or skipped
// when it is smaller than the field). The geometry is exact at every focus
// and position, so a view is also the truth a composition is measured against.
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
    cv::Rect field;        // in specimen pixels
    cv::Point2d subpixel;  // the field's corner lies this far (0 to below 1) right of and below field.tl()
    cv::Size out;          // the picture's size
    double focus = 0.0;    // micrometres from the focal plane
    Sampling sampling = Sampling::Bin;
};

// How far a defocus spreads, in pyramid levels: the blur doubles with each
// level, so a level is a fixed factor of blur rather than a fixed distance.
double blurLevel(double focus);

// Keeps its scratch pictures between calls; one renderer per thread.
class ViewRenderer {
public:
    // The view as R,G,B. It may point into the specimen (an in-focus view at
    // full resolution and a whole position is not copied); it stays valid
    // until the next call. The field is moved inside the specimen when it
    // reaches past its edge.
    cv::Mat render(const Specimen& specimen, const View& view);

private:
    // A level's picture over a window of that level's pixel grid.
    struct Patch {
        cv::Mat picture;
        cv::Rect window;
    };
    // One level finer: the pyramid's own expansion, which undoes its
    // reduction's geometry exactly; cut to the window that level needs.
    Patch expand(const Patch& patch, cv::Rect finer);
    // The picture at the view's output size, from level 0 at a whole position.
    cv::Mat readOut(const cv::Mat& picture, const View& view);

    cv::Mat m_blend;
    cv::Mat m_up[2];
    int m_next = 0;  // which of m_up the next expansion writes
    cv::Mat m_out;
};

}  // namespace simscene

#endif

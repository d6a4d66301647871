// One frame meets the canvas content beneath it: the position is corrected by
// optical flow against what is already there, then the frame is composed with
// it (a plain copy over empty canvas, else multi-band blending across a band
// whose width and depth follow the covered area and the brightness step).
//
// Threading: the canvas's blending thread is its only user; it keeps the
// multi-band blender's and its own working buffers between frames.
#ifndef KELVRIX_LIVESTITCH_LXOVERLAP_H
#define KELVRIX_LIVESTITCH_LXOVERLAP_H

#include "imagepro/livestitch/lxmultiband.h"

#include <opencv2/core.hpp>

#include <vector>

class CLxOverlap
{
public:
    explicit CLxOverlap(int maxLevels);

    // Optical-flow check of the frame against the covered old content. True when
    // it decided something: moved set means (x, y) were corrected, moved clear
    // means the flow is unreliable and nothing may be written. False: write at
    // (x, y) as given.
    bool reCheck(const cv::Mat& old, const cv::Mat& frame, const cv::Mat& mask, int& x, int& y, bool& moved);
    // The most textured template-sized square of a grey image, chosen at 1/10
    // scale among the squares that lie wholly where coverage is 255 (the edge
    // of the covered area is no texture of the specimen). A rectangle at
    // (-1, -1) when no square qualifies.
    cv::Rect findSearchErea(const cv::Mat& img, const cv::Mat& coverage) const;
    // Composes frame over old (covered where mask is 255, else 0) into out.
    void fillOverlapArea(const cv::Mat& old, const cv::Mat& mask, const cv::Mat& frame, cv::Mat& out);
    // Mean brightness of frame minus that of old over the covered pixels.
    // The brightness of a pixel is its largest channel (the value of HSV).
    void diffBrightness(const cv::Mat& old, const cv::Mat& frame, const cv::Mat& mask, int& diff);
    // Blend band and pyramid depth from the coverage shape; true when the
    // coverage boundary crosses the frame edge.
    bool calMinWidth(const cv::Mat& mask, int& band, int& levels, int diff);

    // Template side for frames of cols x rows (also the registration's).
    static int templateSide(int cols, int rows);

private:
    // The part of a frame where a blend of levels under weights (0 or 255)
    // differs from taking each pixel from the side its weight picks; empty
    // when it nowhere does.
    cv::Rect blendedPart(const cv::Mat& weights, int levels);
    // The largest channel of each pixel of image, into value.
    void brightness(const cv::Mat& image, cv::Mat& value);
    // Erodes a coverage of 0 and 255 by a band x band square (cv::erode with
    // a constant border); wide bands by counting the uncovered pixels under
    // the square.
    void erodeCoverage(const cv::Mat& mask, int band, cv::Mat& out);

    int m_maxLevels;
    CLxMultiBandBlend m_blender;  // kept, so that its pyramids keep their buffers
    // Working buffers of frame size, kept between frames.
    cv::Mat m_grey, m_masked, m_left, m_weights, m_gaps, m_eroded, m_edge, m_steps;
    std::vector<int> m_columnGaps;  // the erosion's running counts, one a column
    cv::Mat m_planes[3], m_oldValue, m_frameValue;
};

#endif

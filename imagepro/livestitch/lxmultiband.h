// Multi-band blending of two equally sized images under an 8-bit mask: each
// frequency band of the Laplacian pyramids is mixed under a smoothed copy of the
// mask, so seams vanish without ghosting fine detail.
//
// Threading: an object is used by one thread. The images and the mask are
// shared, not copied: keep them alive and unchanged until blend() returns. An
// object may blend again with new inputs (setInputs): its pyramids keep their
// buffers, so blends of one size allocate nothing after the first.
#ifndef KELVRIX_LIVESTITCH_LXMULTIBAND_H
#define KELVRIX_LIVESTITCH_LXMULTIBAND_H

#include <opencv2/core.hpp>

#include <vector>

class CLxMultiBandBlend
{
public:
    CLxMultiBandBlend() = default;
    // left and right: 8-bit, 3 channels; mask: 8-bit, 255 selects left, 0 right.
    // levels: number of detail levels, at least 1.
    CLxMultiBandBlend(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, int levels);
    void setInputs(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, int levels);

    // The blended image, 3 channels of 16-bit signed samples (may leave 0..255
    // near strong edges). It shares the object's buffer: use it before the
    // next blend.
    cv::Mat blend();
    // Both Laplacian pyramids and the mask pyramid, the first steps of blend.
    void buildPyr();

private:
    void buildLaplacianPyr(const cv::Mat& image, std::vector<cv::Mat>& pyramid, cv::Mat& highest);
    void buildGaussianPyr();
    void blendLapPyrs();
    cv::Mat reconstructImgFromLapPyr();

    int m_levels = 1;
    cv::Mat m_left;
    cv::Mat m_right;
    cv::Mat m_blendMask;
    std::vector<cv::Mat> m_leftLapPyr;
    std::vector<cv::Mat> m_rightLapPyr;
    std::vector<cv::Mat> m_resultLapPyr;
    cv::Mat m_leftHighestLevel;
    cv::Mat m_rightHighestLevel;
    cv::Mat m_resultHighestLevel;
    std::vector<cv::Mat> m_maskGaussianPyr;
    // Working buffers kept between blends: the reduced images of each level,
    // their expansions, and the collapsed levels.
    std::vector<cv::Mat> m_down;
    std::vector<cv::Mat> m_up;
    std::vector<cv::Mat> m_wide;  // the level widened to 16 bits
    std::vector<cv::Mat> m_expanded;
    std::vector<cv::Mat> m_collapsed;
};

#endif

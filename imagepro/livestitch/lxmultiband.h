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

#include <deque>

class CLxMultiBandBlend
{
public:
    CLxMultiBandBlend() = default;
    // left and right: 8-bit, 3 channels; mask: 8-bit, 255 selects left, 0 right.
    // levels: number of detail levels, at least 1.
    CLxMultiBandBlend(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, int levels);
    // whole: the size of the picture the inputs are a part of, when they are;
    // the buffers are made for it at once, so that no later part outgrows them.
    void setInputs(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, int levels,
                   cv::Size whole = cv::Size());

    // The blended image, 3 channels of 16-bit signed samples (may leave 0..255
    // near strong edges). It shares the object's buffer: use it before the
    // next blend.
    cv::Mat blend();

    // Both Laplacian pyramids and the mask pyramid, each level as blend
    // builds it, kept apart for the caller to read (blend does not call it:
    // it mixes the right side's details into the left's as they are made).
    // What it built is valid until the next blend or buildPyr.
    void buildPyr();
    // What buildPyr built: the detail level of a side (0 left, 1 right),
    // 3 channels of 16-bit signed samples; the coarsest level of a side;
    // and the mask's level (level 0 is the mask given, level levels the
    // coarsest).
    const cv::Mat& detailLevel(int side, int level) const;
    const cv::Mat& highestLevel(int side) const;
    const cv::Mat& maskLevel(int level) const;

private:
    // Images of one kind, one for each level (or use), whose memory outlives
    // their size: each is the top-left part of a buffer that only grows, so
    // that blends of parts of different sizes allocate nothing once the
    // largest has been seen.
    class Levels
    {
    public:
        // The image of level, made size x type, in a buffer of at least
        // capacity (when larger than size).
        cv::Mat& at(int level, cv::Size size, int type, cv::Size capacity = cv::Size());
        const cv::Mat& operator[](int level) const { return m_views[static_cast<size_t>(level)]; }
        // The image of level as it was last made.
        cv::Mat& at(int level) { return m_views[static_cast<size_t>(level)]; }

    private:
        // Growing a deque keeps its images where they are: what at returned stays valid.
        std::deque<cv::Mat> m_store;
        std::deque<cv::Mat> m_views;
    };
    // Uses of the coarsest level's buffers.
    enum { kLeft, kRight, kMask3, kMaskF, kLeftF, kRightF, kResult };

    // The Laplacian pyramid of image, its coarsest level into highest: the
    // details into pyr, or (mix) each mixed into pyr's details under the
    // mask pyramid as it is made, so that the right side's are never stored.
    void buildLaplacianPyr(const cv::Mat& image, Levels& pyr, cv::Mat& highest, int side, bool mix);
    // a - b of two 8-bit images into out, 16-bit signed of their size.
    static void difference(const cv::Mat& a, const cv::Mat& b, cv::Mat& out);
    // The detail a - b (8-bit, 3 channels) mixed into left's under mask
    // (255 keeps left, 0 takes the detail).
    static void mixDetail(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, cv::Mat& left);
    // The size of level in the whole picture.
    cv::Size wholeLevel(int level) const;
    void buildGaussianPyr();
    void blendHighestLevel();
    cv::Mat reconstructImgFromLapPyr();

    int m_levels = 1;
    cv::Size m_whole;
    cv::Mat m_left;
    cv::Mat m_right;
    cv::Mat m_blendMask;
    Levels m_leftLapPyr;
    Levels m_rightLapPyr;  // only buildPyr's
    cv::Mat m_leftHighestLevel;
    cv::Mat m_rightHighestLevel;
    cv::Mat m_resultHighestLevel;
    Levels m_maskGaussianPyr;  // from level 1; level 0 is the mask given
    // Working buffers kept between blends: the reduced images of each level,
    // the expansion of the level at hand (one buffer for all, as for the
    // expansion while collapsing) and the coarsest level's. The left pyramid
    // takes the blended details and then the collapsed levels.
    Levels m_down;
    Levels m_up;
    Levels m_expanded;
    Levels m_top;
};

#endif

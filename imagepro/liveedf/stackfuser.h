// Depth-map stacking: a per-pixel weight between the new frame and the last
// result, from multi-scale Laplacian focus measures.
#ifndef KELVRIX_STACKFUSER_H
#define KELVRIX_STACKFUSER_H

#include "imagepro/liveedf/edffuser.h"

// Threading: everything runs on the caller's thread (the engine's worker);
// no thread is started and nothing is shared.
class CStackFuser : public CEdfFuser {
public:
    void doFuse(const cv::Mat& frame, cv::Mat& output) override;
    void init(const cv::Mat& frame) override;

    void multiScaleStack(const cv::Mat& current, const cv::Mat& previous, cv::Mat& output) const;
    // Sum of absolute Laplacians over 8 pyramid scales of one 8-bit channel
    // (16-bit signed, saturated).
    static void multiScaleLapPyr(const cv::Mat& channel, cv::Mat& fm);
    // Detail level that separates texture from flat areas, from the means
    // of an 8 x 8 grid of blocks; never 0.
    static short calThresh(const cv::Mat& fm);
    // current x weight + previous x (1 - weight), per channel, each term
    // rounded and saturated, the sum capped at 255.
    static void depthMatInterpolate(const cv::Mat& current, const cv::Mat& previous, const cv::Mat& weight,
                                    cv::Mat& output);

private:
    cv::Mat m_previous;
};

#endif

// The fuser interface: holds the accumulated all-in-focus state of one run
// and folds every new frame into it.
#ifndef KELVRIX_EDFFUSER_H
#define KELVRIX_EDFFUSER_H

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// Threading: a fuser belongs to one frame step and is called on that step's
// thread only (the engine's worker). Frames are three 8-bit channels, the
// first red, all of one size for a whole run.
class CEdfFuser {
public:
    virtual ~CEdfFuser() = default;
    // Folds frame into the accumulated state and writes the fused image.
    virtual void doFuse(const cv::Mat& frame, cv::Mat& output) = 0;
    // doFuse, and the fused image's gray level into gray (three-channel
    // frames only). A fuser that can make it while the picture is in cache
    // does so; this one reads the picture again.
    virtual void doFuseWithGray(const cv::Mat& frame, cv::Mat& output, cv::Mat& gray)
    {
        doFuse(frame, output);
        cv::cvtColor(output, gray, cv::COLOR_RGB2GRAY);
    }
    // Starts the accumulation from the first frame of a run.
    virtual void init(const cv::Mat& frame) = 0;
};

#endif

// The per-frame work of the depth-of-field engine: bring a frame to the
// brightness of the last result, undo its drift and magnification against
// it, and fuse it in.
#ifndef KELVRIX_LXPROCESS_H
#define KELVRIX_LXPROCESS_H

#include "imagepro/liveedf/edftypes.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>

class CEdfFuser;

// Threading: one thread at a time (the engine's worker) calls every member;
// the fuser may start and join channel threads inside process. Nothing is
// caught here: image-library errors reach the caller.
//
// Alignment model: the frame pixel (x, y) shows what the reference shows at
// (cx + (x - dx - cx) * scale, cy + (y - dy - cy) * scale), with cx, cy the
// integer half width and height.
class CLxProcess {
public:
    explicit CLxProcess(eImageproEdfMethod method);
    ~CLxProcess();
    CLxProcess(const CLxProcess&) = delete;
    CLxProcess& operator=(const CLxProcess&) = delete;

    // Seeds the fuser with the first frame of a run.
    void init(const cv::Mat& frame);
    // Balances and aligns frame in place, fuses it into output and keeps a
    // copy of output as the reference for the next frame. Without a fuser
    // (unknown method) output stays empty.
    void process(cv::Mat& frame, cv::Mat& output);

    // Scales both images in place to their common sampled mean brightness.
    static void balanceBrightness(cv::Mat& image, cv::Mat& reference);
    // Coarse-to-fine search of the alignment, starting from the values passed in.
    static void calTransParams(const cv::Mat& image, const cv::Mat& reference, int& dx, int& dy, float& scale);
    // Nearest-pixel resampling in place; pixels whose source lies outside keep their values.
    static void transImg(cv::Mat& image, const int& dx, const int& dy, const float& scale);
    // Sampled sum of squared differences of two equally sized gray levels.
    static int64_t calcL1Norm(const cv::Mat& refLevel, const cv::Mat& level, const int& dx, const int& dy,
                              const float& scale);
    // Searches the alignment of image against reference and undoes it.
    static void alignment(cv::Mat& image, cv::Mat& reference);

private:
    std::unique_ptr<CEdfFuser> m_fuser;
    cv::Mat m_reference;
};

#endif

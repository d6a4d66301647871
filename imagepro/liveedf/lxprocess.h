// The per-frame work of the depth-of-field engine: bring a frame to the
// brightness of the last result, undo its drift and magnification against
// it, and fuse it in.
#ifndef KELVRIX_LXPROCESS_H
#define KELVRIX_LXPROCESS_H

#include "imagepro/liveedf/alignrefiner.h"
#include "imagepro/liveedf/edftypes.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class CEdfFuser;

// Threading: one thread at a time (the engine's worker) calls every member;
// the fuser's channel workers run inside process and are done when it
// returns. Nothing is caught here: image-library errors reach the caller.
// The static members keep no state and may run on any thread.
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

    // Seeds the fuser with the first frame of a run, which becomes the
    // reference the next frame is balanced and aligned against (its gray
    // level and brightness are kept, not the picture).
    void init(const cv::Mat& frame);
    // Balances and aligns frame in place (its buffer may come back
    // exchanged for one of the step's own, of the same size), fuses it into
    // output, which becomes the reference for the next frame. Without a fuser
    // (unknown method) output stays empty.
    void process(cv::Mat& frame, cv::Mat& output);

    // Scales both images in place to their common sampled mean brightness.
    static void balanceBrightness(cv::Mat& image, cv::Mat& reference);
    // Coarse-to-fine whole-pixel search of the alignment, starting from the
    // values passed in. A magnification is taken only when it lowers the
    // score clearly, not by the noise of a few samples.
    static void calTransParams(const cv::Mat& image, const cv::Mat& reference, int& dx, int& dy, float& scale);
    // Resamples in place under the model: pixel (i, j) takes the image at
    // ((j - dx - cx) * scale + cx, (i - dy - cy) * scale + cy), bilinear;
    // pixels whose source lies outside keep their values. (0, 0, 1) leaves
    // the image as it is. With a gain every pixel, resampled or kept, is
    // brightened by it (8-bit images: rounded down and saturated, as the
    // brightness balance does).
    static void transImg(cv::Mat& image, const int& dx, const int& dy, const float& scale);
    static void transImg(cv::Mat& image, float dx, float dy, float scale, double gain = 1.0);
    // Sampled sum of squared differences of two equally sized gray levels.
    static int64_t calcL1Norm(const cv::Mat& refLevel, const cv::Mat& level, const int& dx, const int& dy,
                              const float& scale);
    // The alignment of image against reference to a fraction of a pixel: the
    // whole-pixel search refined by least squares. An identical image gives
    // (0, 0, 1).
    static void estimateAlignment(const cv::Mat& image, const cv::Mat& reference, float& dx, float& dy, float& scale);
    // Estimates the alignment of image against reference and undoes it.
    static void alignment(cv::Mat& image, cv::Mat& reference);

private:
    // Buffers of one alignment, kept from frame to frame by the step.
    struct AlignScratch {
        std::vector<cv::Mat> imagePyr, refPyr;  // gray pyramids
        CAlignRefiner refiner;
        cv::Mat source;  // the frame before resampling; in the frame step the buffer resampled into
    };
    // The sum of about 100 x 100 evenly spread pixels' samples, plus one;
    // images of one size are sampled at the same pixels.
    static int64_t sampledSum(const cv::Mat& image);
    // The tables that scale image and reference, of the sampled sums given,
    // to their common sampled mean brightness.
    static void brightnessTables(int64_t imageSum, int64_t refSum, cv::Mat& imageTable, cv::Mat& refTable);
    // The gray level of frame, through table, into gray.
    static void balancedGray(const cv::Mat& frame, const cv::Mat& table, cv::Mat& gray);
    static void align(cv::Mat& image, const cv::Mat& reference, AlignScratch& scratch);
    static void estimate(const cv::Mat& image, const cv::Mat& reference, AlignScratch& scratch, float& dx, float& dy,
                         float& scale);
    // The alignment from the gray pyramids in scratch.
    static void estimateOnPyramids(AlignScratch& scratch, float& dx, float& dy, float& scale);
    static void buildGrayPyramids(const cv::Mat& image, const cv::Mat& reference, std::vector<cv::Mat>& imagePyr,
                                  std::vector<cv::Mat>& refPyr);
    // Levels 1 and up of both pyramids from their level 0.
    static void buildUpperLevels(std::vector<cv::Mat>& imagePyr, std::vector<cv::Mat>& refPyr);
    // Searches from the coarsest level down to finestLevel; dx and dy come
    // back in full-resolution pixels.
    static void searchTransParams(const std::vector<cv::Mat>& imagePyr, const std::vector<cv::Mat>& refPyr, int& dx,
                                  int& dy, float& scale, int finestLevel = 0);
    // transImg's resampling of source into image (made source's size and
    // type).
    static void resample(const cv::Mat& source, cv::Mat& image, float dx, float dy, float scale,
                         double gain = 1.0);

    std::unique_ptr<CEdfFuser> m_fuser;
    cv::Mat m_refGray;      // the reference's gray level, empty before init
    int64_t m_refSum = 0;   // its sampled sum
    AlignScratch m_scratch;
};

#endif

// Sub-pixel refinement of a frame's drift and magnification against the
// fused reference, by Gauss-Newton least squares on gray pyramid levels.
#ifndef KELVRIX_ALIGNREFINER_H
#define KELVRIX_ALIGNREFINER_H

#include <opencv2/core.hpp>

#include <vector>

// Threading: one thread at a time (the engine's worker) uses an instance; it
// keeps scratch images from frame to frame so that they are not reallocated.
//
// The model is the frame step's: the frame pixel (x, y) shows what the
// reference shows at (cx + (x - dx - cx) * scale, cy + (y - dy - cy) * scale),
// cx, cy the integer half width and height, dx and dy in full-resolution
// pixels. Level k of a pyramid is 2^k times smaller than level 0.
class CAlignRefiner {
public:
    // Refines dx, dy and scale, starting from the values passed in (a
    // whole-pixel search's result). A magnification is kept only when it
    // lowers the residual beyond what its extra freedom would by noise alone;
    // otherwise the shift is refined at scale 1. Pyramids too small to refine
    // leave the values as they are.
    void refine(const std::vector<cv::Mat>& imagePyr, const std::vector<cv::Mat>& refPyr, float& dx, float& dy,
                float& scale);
    // The coarsest level refine works on: a whole-pixel search need not go finer.
    static int startLevel(const std::vector<cv::Mat>& refPyr);

private:
    static int finestLevel(const std::vector<cv::Mat>& refPyr);

    struct Fit {
        double dx, dy, scale;  // in the level's pixels
        double sse = 0.0;      // sum of squared residuals at the final parameters
        long long samples = 0;
        cv::Matx33d normal{};  // the normal equations' matrix at the final parameters
    };
    // Prepares the reference level and its gradients.
    void prepare(const cv::Mat& refLevel);
    // Gauss-Newton iterations on one level; the scale moves only when withScale.
    void solve(const cv::Mat& imageLevel, double cx, double cy, bool withScale, int iterations, Fit& fit) const;

    cv::Mat m_ref, m_gradX, m_gradY;  // 32-bit float, of the current level
};

#endif

// A synthetic focus series with known truth: a seeded textured specimen, its
// all-in-focus image, a depth map, and frames focused at evenly spaced
// planes, each blurred by its distance from the plane, with sensor noise,
// small gain changes, slight magnification and stage drift. Qt-free.
#ifndef KELVRIX_FOCUSSTACK_H
#define KELVRIX_FOCUSSTACK_H

#include <opencv2/core.hpp>

#include <vector>

namespace simscene {

enum class DepthShape { TiltedPlane, Step, Hemisphere };

struct FocusStackSettings {
    int width = 640;
    int height = 480;
    int frames = 12;
    DepthShape shape = DepthShape::TiltedPlane;
    unsigned seed = 1;
    double maxBlur = 8.0;          // blur sigma in pixels a full depth range out of focus
    double noise = 1.5;            // sensor noise sigma, in 8-bit levels
    double gainJitter = 0.03;      // largest relative gain change of a frame against the first
    double magnification = 0.002;  // magnification gained from the first to the last frame
    double drift = 3.0;            // stage drift from the first to the last frame, in pixels
};

// How one frame was taken. The first frame has focus 0, gain 1, scale 1 and
// no drift, so it shares the all-in-focus image's geometry.
struct FrameTruth {
    double focus;   // focal plane on the depth map's scale, 0 to 1
    double gain;
    double scale;   // magnification against the all-in-focus image, about the centre
    double dx, dy;  // drift in frame pixels: the frame shows the truth at (x - dx, y - dy)
};

class FocusStack {
public:
    explicit FocusStack(const FocusStackSettings& settings);

    // Noise-free and sharp everywhere: three 8-bit channels, the first red.
    const cv::Mat& allInFocus() const { return m_allInFocus; }
    // Depth of every pixel of the all-in-focus image, 32-bit float, 0 to 1.
    const cv::Mat& depth() const { return m_depth; }
    int frameCount() const { return static_cast<int>(m_truth.size()); }
    const FrameTruth& truth(int k) const { return m_truth[k]; }
    // Frame k, three 8-bit channels; the same settings give the same frame.
    cv::Mat frame(int k) const;
    // The part of the field that every frame shows, less a safety band: the
    // fair region to compare an aligned result with the truth.
    cv::Rect commonField() const;

private:
    FocusStackSettings m_settings;
    int m_margin;                    // specimen around the field, for drift and magnification
    std::vector<double> m_sigmas;    // blur of each level
    std::vector<cv::Mat> m_levels;   // the specimen blurred by each sigma, 8-bit
    cv::Mat m_canvasDepth;           // depth over the whole specimen
    cv::Mat m_allInFocus;
    cv::Mat m_depth;
    std::vector<FrameTruth> m_truth;
};

}  // namespace simscene

#endif

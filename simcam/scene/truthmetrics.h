// How close a composition comes to the scene's truth: where frames were
// placed against where they lie, and how a mosaic compares with the scene
// region it covers.
#ifndef KELVRIX_SIMSCENE_TRUTHMETRICS_H
#define KELVRIX_SIMSCENE_TRUTHMETRICS_H

#include <opencv2/core.hpp>

#include <vector>

namespace simscene {

struct PlacementStats {
    double mean = 0.0;       // pixels, over the frames placed
    double p95 = 0.0;
    double max = 0.0;
    double within1px = 0.0;  // share of all frames placed within 1 pixel
};

// Errors of estimated positions against the truth, pair by pair; a missing
// estimate (NaN) counts as not placed.
PlacementStats placement(const std::vector<cv::Point2d>& estimated, const std::vector<cv::Point2d>& truth);

// The part of a mosaic that lies on the scene, and the scene under it;
// corner is where the mosaic's top-left pixel lies in the scene.
struct Overlay {
    cv::Mat mosaic;
    cv::Mat scene;
};
Overlay overlay(const cv::Mat& mosaic, cv::Point corner, const cv::Mat& scene);

// PSNR in dB of a mosaic against the scene under it, over the pixels where
// mask (the mosaic's size) is set, or all of them without a mask. Infinite
// when they agree; NaN when no pixel is compared.
double mosaicPsnr(const cv::Mat& mosaic, cv::Point corner, const cv::Mat& scene, const cv::Mat& mask = cv::Mat());

}  // namespace simscene

#endif

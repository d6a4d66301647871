/*
 * Brings each frame of the synthetic focus stack back onto the all-in-focus image using the drift,
 * scale and gain recorded for it. It also fuses such aligned frames by choosing, at each pixel,
 * the frame with the most local Laplacian energy. The oracle does no registration of its own, so
 * it must be given frames that alignedToTruth has already aligned.
 */
#include "edftruth.h"

#include <opencv2/imgproc.hpp>

namespace edftest {

cv::Mat alignedToTruth(const simscene::FocusStack& stack, const cv::Mat& frame, int k)
{
    // The frame shows the truth at cx + (x - dx - cx) / scale, so the truth
    // at u sits in the frame at cx + dx + (u - cx) * scale.
    const simscene::FrameTruth& t = stack.truth(k);
    // The halves are taken in integers before widening to double, so 201 columns give cx 100, not
    // 100.5.
    const double cx = frame.cols / 2, cy = frame.rows / 2;
    // The matrix maps a truth pixel to the frame pixel it reads, which is why WARP_INVERSE_MAP is
    // passed. Example: scale 1.02, dx 3, cx 100 sends u = 110 to 100 + 3 + 10 × 1.02 = 113.2.
    const cv::Matx23d toFrame(t.scale, 0.0, cx + t.dx - cx * t.scale, 0.0, t.scale, cy + t.dy - cy * t.scale);
    cv::Mat warped, aligned;
    cv::warpAffine(frame, warped, toFrame, frame.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
    // Dividing by the gain undoes the frame's brightening; the 8-bit conversion saturates values
    // above 255.
    warped.convertTo(aligned, CV_8U, 1.0 / t.gain);
    return aligned;
}

cv::Mat alignedOracle(const std::vector<cv::Mat>& alignedFrames)
{
    // The choice map holds frame indices in 8 bits, so there can be at most 255 frames.
    CV_Assert(!alignedFrames.empty() && alignedFrames.size() < 256);
    cv::Mat bestEnergy, choice(alignedFrames[0].size(), CV_8U, cv::Scalar(0));
    for (size_t k = 0; k < alignedFrames.size(); ++k) {
        cv::Mat gray, lap, energy;
        cv::cvtColor(alignedFrames[k], gray, cv::COLOR_RGB2GRAY);
        cv::Laplacian(gray, lap, CV_32F, 3);
        cv::boxFilter(lap.mul(lap), energy, CV_32F, cv::Size(5, 5));
        // The first frame only seeds the best energy; choice already holds 0 for it.
        if (bestEnergy.empty()) {
            bestEnergy = energy;
            continue;
        }
        // The comparison is strict, so on a tie the earlier frame keeps the pixel.
        const cv::Mat better = energy > bestEnergy;
        energy.copyTo(bestEnergy, better);
        choice.setTo(cv::Scalar(static_cast<double>(k)), better);
    }
    // A median returns one of its input values, so every smoothed entry is still a valid frame
    // index and the loop below writes every pixel of fused.
    cv::medianBlur(choice, choice, 5);
    cv::Mat fused(alignedFrames[0].size(), CV_8UC3);
    for (size_t k = 0; k < alignedFrames.size(); ++k)
        alignedFrames[k].copyTo(fused, choice == static_cast<double>(k));
    return fused;
}

}  // namespace edftest

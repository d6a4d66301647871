/*
 * Fuses a stream of differently focused frames into one extended-depth image, one frame at a time.
 * init stores the first frame, and each doFuse blends the new frame with the last fused result,
 * which it keeps for the next call, so init must come first. multiScaleStack builds each frame's
 * focus map with multiScaleLapPyr, gets a detail level from calThresh, turns both maps into a
 * per-pixel weight and hands that weight to depthMatInterpolate.
 */
#include "imagepro/liveedf/stackfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

void CStackFuser::init(const cv::Mat& frame)
{
    m_previous = frame.clone();
}

void CStackFuser::doFuse(const cv::Mat& frame, cv::Mat& output)
{
    multiScaleStack(frame, m_previous, output);
    // A deep copy, so a caller that reuses output cannot change the reference for the next frame.
    m_previous = output.clone();
}

void CStackFuser::multiScaleLapPyr(const cv::Mat& channel, cv::Mat& fm)
{
    std::vector<cv::Mat> pyr;
    cv::buildPyramid(channel, pyr, 7);
    fm = cv::Mat::zeros(pyr.back().size(), CV_16S);
    // Coarsest level first: the running sum is upsampled to each finer level before that level's
    // response is added, so fm ends at the channel's full size.
    for (int k = static_cast<int>(pyr.size()) - 1; k >= 0; --k) {
        cv::Mat lap;
        cv::Laplacian(pyr[k], lap, CV_16S, 1);
        cv::resize(fm, fm, pyr[k].size(), 0, 0, cv::INTER_LINEAR);
        fm = fm + cv::abs(lap);
    }
}

short CStackFuser::calThresh(const cv::Mat& fm)
{
    const int bw = fm.cols / 8;
    const int bh = fm.rows / 8;
    int lo = 0, hi = 0;
    if (bw == 0 || bh == 0) {
        // Too small for the grid: the whole image is the only block.
        lo = hi = static_cast<int>(cv::mean(fm)[0]);
    } else {
        lo = SHRT_MAX;
        hi = SHRT_MIN;
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                // Pixels right of 8 × bw or below 8 × bh lie in no block.
                const int m = static_cast<short>(cv::mean(fm(cv::Rect(c * bw, r * bh, bw, bh)))[0]);
                lo = std::min(lo, m);
                hi = std::max(hi, m);
            }
        }
    }
    if (lo <= 0)
        lo = 1;
    // Integer ratio: lo 5 and hi 120 give 24, so t is 12; lo 20 and hi 150 give 7, so t is 20.
    const int t = hi / lo > 10 ? hi / 10 : lo;
    return static_cast<short>(t == 0 ? 1 : t);
}

void CStackFuser::depthMatInterpolate(const cv::Mat& current, const cv::Mat& previous, const cv::Mat& weight,
                                      cv::Mat& output)
{
    output.create(current.size(), CV_8UC3);
    for (int y = 0; y < current.rows; ++y) {
        const cv::Vec3b* cur = current.ptr<cv::Vec3b>(y);
        const cv::Vec3b* prev = previous.ptr<cv::Vec3b>(y);
        const float* w = weight.ptr<float>(y);
        cv::Vec3b* out = output.ptr<cv::Vec3b>(y);
        for (int x = 0; x < current.cols; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                const int a = cv::saturate_cast<uchar>(cur[x][ch] * w[x]);
                const int b = cv::saturate_cast<uchar>(prev[x][ch] * (1.0f - w[x]));
                out[x][ch] = static_cast<uchar>(std::min(255, a + b));
            }
        }
    }
}

void CStackFuser::multiScaleStack(const cv::Mat& current, const cv::Mat& previous, cv::Mat& output) const
{
    CV_Assert(current.type() == CV_8UC3 && previous.type() == CV_8UC3 && current.size() == previous.size());
    std::vector<cv::Mat> cur, prev;
    cv::split(current, cur);
    cv::split(previous, prev);
    cv::Mat fmC = cv::Mat::zeros(current.size(), CV_16S);
    cv::Mat fmP = cv::Mat::zeros(previous.size(), CV_16S);
    for (int c = 0; c < 3; ++c) {
        cv::Mat fm;
        multiScaleLapPyr(cur[c], fm);
        fmC = cv::max(fmC, fm);
        multiScaleLapPyr(prev[c], fm);
        fmP = cv::max(fmP, fm);
    }
    // The threshold comes from the current frame's map alone.
    const cv::Mat mx = cv::max(fmC, fmP);
    const int t = calThresh(fmC);

    cv::Mat weight(mx.size(), CV_32F);
    for (int y = 0; y < mx.rows; ++y) {
        const short* m = mx.ptr<short>(y);
        const short* c = fmC.ptr<short>(y);
        const short* p = fmP.ptr<short>(y);
        float* w = weight.ptr<float>(y);
        for (int x = 0; x < mx.cols; ++x) {
            // Steep where there is texture, so the sharper pixel wins outright;
            // gentle in flat areas, where both frames are mixed.
            const float g = static_cast<float>((2 * m[x]) / t);
            const double a = g <= 0.5f ? 0.1 : (g < 3.0f ? double(g) * g * g : 81.0);
            w[x] = static_cast<float>(1.0 / (1.0 + std::exp(a * (p[x] - c[x]))));
        }
    }
    // Softens steps in the weight between neighbouring pixels.
    cv::GaussianBlur(weight, weight, cv::Size(3, 3), 1.0, 1.0);
    depthMatInterpolate(current, previous, weight, output);
}

#include "imagepro/liveedf/alignrefiner.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>

namespace {

// Levels wider than this are refined on a sparser grid of samples.
constexpr double kSamplesPerLevel = 40000.0;
// The finest level refined is the first no wider than this. Finer levels carry
// more of the unequal defocus of frame and reference, which pulls the fit
// off; on the synthetic focus stacks this width gave the closest estimates.
constexpr int kFinestWidth = 500;
// ... but never more than this many halvings below the frame: an error of the
// fit grows with the level's pixel, and at 3840 pixels the level no wider than
// 500 px misplaced the frame's corners by a quarter pixel, which the running
// reference passed on from frame to frame.
constexpr int kDeepestFinestLevel = 2;
// A magnification must lower the residual by this many times the residual
// variance: three standard deviations of its estimate.
constexpr double kScaleEvidence = 9.0;

// Rows of samples go to this many bands, summed apart and then in order.
constexpr int kSumBands = 16;

// One band's share of the normal equations.
struct Sums {
    double a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0, b0 = 0, b1 = 0, b2 = 0, sse = 0;
    long long n = 0;

    void add(const Sums& o)
    {
        a00 += o.a00;
        a01 += o.a01;
        a02 += o.a02;
        a11 += o.a11;
        a12 += o.a12;
        a22 += o.a22;
        b0 += o.b0;
        b1 += o.b1;
        b2 += o.b2;
        sse += o.sse;
        n += o.n;
    }
};

inline float bilinear(const cv::Mat& m, int x, int y, float fx, float fy)
{
    const float* r0 = m.ptr<float>(y) + x;
    const float* r1 = m.ptr<float>(y + 1) + x;
    const float top = r0[0] + fx * (r0[1] - r0[0]);
    const float bottom = r1[0] + fx * (r1[1] - r1[0]);
    return top + fy * (bottom - top);
}

}  // namespace

void CAlignRefiner::prepare(const cv::Mat& refLevel)
{
    refLevel.convertTo(m_ref, CV_32F);
    cv::Sobel(m_ref, m_gradX, CV_32F, 1, 0, 1, 0.5, 0.0, cv::BORDER_REPLICATE);
    cv::Sobel(m_ref, m_gradY, CV_32F, 0, 1, 1, 0.5, 0.0, cv::BORDER_REPLICATE);
}

void CAlignRefiner::solve(const cv::Mat& imageLevel, double cx, double cy, bool withScale, int iterations,
                          Fit& fit) const
{
    const int w = imageLevel.cols, h = imageLevel.rows;
    const double area = static_cast<double>(w) * h;
    const int stride = std::max(1, static_cast<int>(std::lround(std::sqrt(area / kSamplesPerLevel))));
    // The rows sampled, in a fixed number of bands whatever the threads: each
    // band's sums are its own, added in band order, so a fit gives the same
    // figures run after run and on any number of cores.
    const int sampledRows = h > 2 ? (h - 3) / stride + 1 : 0;
    const int bands = std::max(1, std::min(kSumBands, sampledRows));
    std::array<Sums, kSumBands> partial;
    for (int it = 0; it <= iterations; ++it) {
        const float s = static_cast<float>(fit.scale);
        cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
            for (int band = range.start; band < range.end; ++band) {
                Sums& sum = partial[band];
                sum = Sums();
                const int firstRow = band * sampledRows / bands, endRow = (band + 1) * sampledRows / bands;
                for (int k = firstRow; k < endRow; ++k) {
                    const int y = 1 + k * stride;
                    const float v = static_cast<float>(cy + (y - fit.dy - cy) * fit.scale);
                    if (v < 0.0f || v >= h - 1)
                        continue;
                    const int iv = static_cast<int>(v);
                    const float fv = v - iv;
                    const uchar* img = imageLevel.ptr<uchar>(y);
                    const float ry = static_cast<float>(y - fit.dy - cy);
                    for (int x = 1; x < w - 1; x += stride) {
                        const float u = static_cast<float>(cx + (x - fit.dx - cx) * fit.scale);
                        if (u < 0.0f || u >= w - 1)
                            continue;
                        const int iu = static_cast<int>(u);
                        const float fu = u - iu;
                        const float e = bilinear(m_ref, iu, iv, fu, fv) - img[x];
                        const float gx = bilinear(m_gradX, iu, iv, fu, fv);
                        const float gy = bilinear(m_gradY, iu, iv, fu, fv);
                        // d(u, v)/d(dx, dy, scale): (-s, 0, x - dx - cx) and (0, -s, y - dy - cy).
                        const float j0 = -s * gx, j1 = -s * gy;
                        const float j2 = gx * static_cast<float>(x - fit.dx - cx) + gy * ry;
                        sum.a00 += j0 * j0;
                        sum.a01 += j0 * j1;
                        sum.a02 += j0 * j2;
                        sum.a11 += j1 * j1;
                        sum.a12 += j1 * j2;
                        sum.a22 += j2 * j2;
                        sum.b0 += j0 * e;
                        sum.b1 += j1 * e;
                        sum.b2 += j2 * e;
                        sum.sse += e * e;
                        ++sum.n;
                    }
                }
            }
        }, bands);
        // The normal equations' upper triangle and right side, summed in
        // double over float terms.
        Sums total;
        for (int band = 0; band < bands; ++band)
            total.add(partial[band]);
        const double a00 = total.a00, a01 = total.a01, a02 = total.a02, a11 = total.a11, a12 = total.a12,
                     a22 = total.a22, b0 = total.b0, b1 = total.b1, b2 = total.b2, sse = total.sse;
        const long long n = total.n;
        const cv::Matx33d a(a00, a01, a02, a01, a11, a12, a02, a12, a22);
        const cv::Vec3d b(b0, b1, b2);
        fit.sse = sse;
        fit.samples = n;
        fit.normal = a;
        if (it == iterations || n < 16)
            return;
        // The normal equations of the free parameters: all three, or the shift alone.
        const int free = withScale ? 3 : 2;
        cv::Mat solution;
        if (!cv::solve(cv::Mat(a)(cv::Rect(0, 0, free, free)), cv::Mat(-b).rowRange(0, free), solution,
                       cv::DECOMP_CHOLESKY))
            return;
        const cv::Vec3d step(solution.at<double>(0), solution.at<double>(1), withScale ? solution.at<double>(2) : 0.0);
        fit.dx += step[0];
        fit.dy += step[1];
        fit.scale += step[2];
        if (std::abs(step[0]) < 1e-3 && std::abs(step[1]) < 1e-3 && std::abs(step[2]) < 1e-6)
            iterations = it + 1;  // converged: one more pass only scores the result
    }
}

int CAlignRefiner::finestLevel(const std::vector<cv::Mat>& refPyr)
{
    int finest = 0;
    while (finest + 1 < static_cast<int>(refPyr.size()) && finest < kDeepestFinestLevel
           && refPyr[finest].cols > kFinestWidth)
        ++finest;
    return finest;
}

int CAlignRefiner::startLevel(const std::vector<cv::Mat>& refPyr)
{
    return std::min(static_cast<int>(refPyr.size()) - 1, finestLevel(refPyr) + 1);
}

void CAlignRefiner::refine(const std::vector<cv::Mat>& imagePyr, const std::vector<cv::Mat>& refPyr, float& dx,
                           float& dy, float& scale)
{
    if (refPyr.empty() || imagePyr.size() != refPyr.size())
        return;
    const int finest = finestLevel(refPyr);
    if (refPyr[finest].cols < 16 || refPyr[finest].rows < 16)
        return;
    const int coarsest = startLevel(refPyr);
    const double cx0 = refPyr[0].cols / 2, cy0 = refPyr[0].rows / 2;

    Fit withScale{dx, dy, scale};
    for (int level = coarsest; level >= finest; --level) {
        if (refPyr[level].cols < 16 || refPyr[level].rows < 16)
            continue;
        const double f = std::ldexp(1.0, -level);
        prepare(refPyr[level]);
        withScale.dx *= f;
        withScale.dy *= f;
        solve(imagePyr[level], cx0 * f, cy0 * f, true, 8, withScale);
        withScale.dx /= f;
        withScale.dy /= f;
    }
    // Evidence for the magnification: the drop of the residual it brings in
    // the linearised model, (scale - 1)^2 / var(scale) in units of the
    // residual variance, must exceed what one free parameter gains from noise.
    bool keepScale = false;
    if (withScale.samples > 3) {
        bool invertible = false;
        const cv::Matx33d inverse = withScale.normal.inv(cv::DECOMP_CHOLESKY, &invertible);
        const double mse = withScale.sse / (withScale.samples - 3);
        const double drop = withScale.scale - 1.0;
        keepScale = invertible && inverse(2, 2) > 0.0 && drop * drop / inverse(2, 2) > kScaleEvidence * mse;
    }
    Fit chosen = withScale;
    if (!keepScale) {
        // The shift alone, on the finest level still prepared.
        const double f = std::ldexp(1.0, -finest);
        chosen = Fit{withScale.dx * f, withScale.dy * f, 1.0};
        solve(imagePyr[finest], cx0 * f, cy0 * f, false, 8, chosen);
        chosen.dx /= f;
        chosen.dy /= f;
    }
    // A fit that ran away (a frame with too little texture) keeps the
    // whole-pixel result: the search has already placed it within a pixel
    // or two of the start level.
    const double reach = std::ldexp(2.0, coarsest);
    if (!std::isfinite(chosen.dx) || !std::isfinite(chosen.dy) || !(chosen.scale > 0.9 && chosen.scale < 1.1)
        || std::abs(chosen.dx - dx) > reach || std::abs(chosen.dy - dy) > reach)
        return;
    dx = static_cast<float>(chosen.dx);
    dy = static_cast<float>(chosen.dy);
    scale = static_cast<float>(chosen.scale);
}

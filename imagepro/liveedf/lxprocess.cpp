#include "imagepro/liveedf/lxprocess.h"

#include "imagepro/liveedf/pyrfuser.h"
#include "imagepro/liveedf/stackfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

CLxProcess::CLxProcess(eImageproEdfMethod method)
{
    if (method == EDF_METHOD_PYRAMID_MAX || method == EDF_METHOD_PYRAMID_SOFT)
        m_fuser = std::make_unique<CPyrFuser>(method);
    else if (method == EDF_METHOD_STACK)
        m_fuser = std::make_unique<CStackFuser>();
}

CLxProcess::~CLxProcess() = default;

void CLxProcess::init(const cv::Mat& frame)
{
    if (!m_fuser)
        return;
    m_fuser->init(frame);
    // The first frame is the geometry every later frame is aligned to, the
    // second one included: fused unaligned, it would blur the reference that
    // all the others are measured against.
    frame.copyTo(m_reference);
}

void CLxProcess::process(cv::Mat& frame, cv::Mat& output)
{
    if (!m_reference.empty()) {
        // The frame is balanced in place, for the fusion; the reference only
        // where the alignment looks at it, its gray level: a third of the
        // pixels, and the reference is replaced by the result anyway.
        if (!frame.empty()) {
            cv::Mat imageTable, refTable;
            brightnessTables(frame, m_reference, imageTable, refTable);
            cv::LUT(frame, imageTable, frame);
            align(frame, m_reference, m_scratch, &refTable);
        }
    }
    if (m_fuser) {
        m_fuser->doFuse(frame, output);
        output.copyTo(m_reference);  // into the last frame's buffer
    }
}

void CLxProcess::alignment(cv::Mat& image, cv::Mat& reference)
{
    AlignScratch scratch;
    align(image, reference, scratch);
}

void CLxProcess::estimateAlignment(const cv::Mat& image, const cv::Mat& reference, float& dx, float& dy,
                                   float& scale)
{
    AlignScratch scratch;
    estimate(image, reference, scratch, dx, dy, scale);
}

void CLxProcess::estimate(const cv::Mat& image, const cv::Mat& reference, AlignScratch& scratch, float& dx,
                          float& dy, float& scale, const cv::Mat* refTable)
{
    buildGrayPyramids(image, reference, scratch.imagePyr, scratch.refPyr, refTable);
    int wholeDx = 0, wholeDy = 0;
    scale = 1.0f;
    // The whole-pixel search stops where the refinement starts.
    searchTransParams(scratch.imagePyr, scratch.refPyr, wholeDx, wholeDy, scale,
                      CAlignRefiner::startLevel(scratch.refPyr));
    dx = static_cast<float>(wholeDx);
    dy = static_cast<float>(wholeDy);
    scratch.refiner.refine(scratch.imagePyr, scratch.refPyr, dx, dy, scale);
}

void CLxProcess::align(cv::Mat& image, const cv::Mat& reference, AlignScratch& scratch, const cv::Mat* refTable)
{
    if (image.empty() || reference.empty())
        return;
    float dx = 0.0f, dy = 0.0f, scale = 1.0f;
    estimate(image, reference, scratch, dx, dy, scale, refTable);
    if (dx == 0.0f && dy == 0.0f && scale == 1.0f)
        return;
    // The exact inverse of the model: the frame at cx + dx + (u - cx) / scale
    // is what the reference shows at u.
    image.copyTo(scratch.source);
    resample(scratch.source, image, -dx * scale, -dy * scale, 1.0f / scale);
}

void CLxProcess::balanceBrightness(cv::Mat& image, cv::Mat& reference)
{
    if (image.empty() || reference.empty())
        return;
    cv::Mat imageTable, refTable;
    brightnessTables(image, reference, imageTable, refTable);
    cv::LUT(image, imageTable, image);
    cv::LUT(reference, refTable, reference);
}

void CLxProcess::brightnessTables(const cv::Mat& image, const cv::Mat& reference, cv::Mat& imageTable,
                                  cv::Mat& refTable)
{
    // About 100 x 100 samples whatever the size; small frames use every pixel.
    const int rowStep = std::max(1, image.rows / 100);
    const int colStep = std::max(1, image.cols / 100);
    int64_t imageSum = 1, refSum = 1;
    for (int y = 0; y < image.rows - rowStep; y += rowStep) {
        const cv::Vec3b* a = image.ptr<cv::Vec3b>(y);
        const cv::Vec3b* b = reference.ptr<cv::Vec3b>(y);
        for (int x = 0; x < image.cols - colStep; x += colStep) {
            imageSum += a[x][0] + a[x][1] + a[x][2];
            refSum += b[x][0] + b[x][1] + b[x][2];
        }
    }
    const int64_t mean = (imageSum + refSum) / 2;
    imageTable.create(1, 256, CV_8U);
    refTable.create(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        imageTable.at<uchar>(i) = static_cast<uchar>(std::min<int64_t>(255, i * mean / imageSum));
        refTable.at<uchar>(i) = static_cast<uchar>(std::min<int64_t>(255, i * mean / refSum));
    }
}

int64_t CLxProcess::calcL1Norm(const cv::Mat& refLevel, const cv::Mat& level, const int& dx, const int& dy,
                               const float& scale)
{
    const int w = level.cols, h = level.rows;
    const int colStep = w < 300 ? 2 : w / 100;
    const int rowStep = h < 300 ? 2 : h / 100;
    int64_t sum = 0;
    if (h - rowStep <= 0 || w <= colStep)
        return sum;
    for (int y = 0; y < h - rowStep; y += rowStep) {
        const int ty = static_cast<int>((static_cast<float>(y - dy) - h / 2) * scale + h / 2);
        if (ty < 0 || ty >= h)
            continue;
        const uchar* b = level.ptr<uchar>(y);
        const uchar* a = refLevel.ptr<uchar>(ty);
        for (int x = 0; x < w - colStep; x += colStep) {
            const int tx = static_cast<int>((static_cast<float>(x - dx) - w / 2) * scale + w / 2);
            if (tx < 0 || tx >= w)
                continue;
            const int d = b[x] - a[tx];
            sum += d * d;
        }
    }
    return sum;
}

void CLxProcess::calTransParams(const cv::Mat& image, const cv::Mat& reference, int& dx, int& dy, float& scale)
{
    std::vector<cv::Mat> imagePyr, refPyr;
    buildGrayPyramids(image, reference, imagePyr, refPyr);
    searchTransParams(imagePyr, refPyr, dx, dy, scale);
}

void CLxProcess::buildGrayPyramids(const cv::Mat& image, const cv::Mat& reference, std::vector<cv::Mat>& imagePyr,
                                   std::vector<cv::Mat>& refPyr, const cv::Mat* refTable)
{
    // Levels are reused in place when the frame size stays the same.
    imagePyr.resize(std::max<size_t>(1, imagePyr.size()));
    refPyr.resize(imagePyr.size());
    cv::cvtColor(image, imagePyr[0], cv::COLOR_RGB2GRAY);
    cv::cvtColor(reference, refPyr[0], cv::COLOR_RGB2GRAY);
    if (refTable)
        cv::LUT(refPyr[0], *refTable, refPyr[0]);
    size_t levels = 1;
    while ((refPyr[levels - 1].cols + 1) / 2 >= 33 && (refPyr[levels - 1].rows + 1) / 2 >= 33) {
        if (refPyr.size() <= levels) {
            refPyr.emplace_back();
            imagePyr.emplace_back();
        }
        cv::pyrDown(refPyr[levels - 1], refPyr[levels]);
        cv::pyrDown(imagePyr[levels - 1], imagePyr[levels]);
        ++levels;
    }
    refPyr.resize(levels);
    imagePyr.resize(levels);
}

void CLxProcess::searchTransParams(const std::vector<cv::Mat>& imagePyr, const std::vector<cv::Mat>& refPyr,
                                   int& dx, int& dy, float& scale, int finestLevel)
{
    // A coarse level has few samples, and a magnification of a percent moves
    // them by a fraction of a pixel: only a clear drop of the score counts.
    const auto clearlyBelow = [](int64_t score, int64_t best) { return score + score / 50 < best; };
    for (int level = static_cast<int>(refPyr.size()) - 1; level >= 0; --level) {
        if (level < finestLevel) {
            // Finer levels are left to the refinement: only carry the shift down.
            if (level > 0) {
                dx *= 2;
                dy *= 2;
            }
            continue;
        }
        const cv::Mat& ref = refPyr[level];
        const cv::Mat& img = imagePyr[level];
        const float step = std::max(0.01f, 1.0f / static_cast<float>(ref.cols));
        bool improved = true;
        while (improved) {
            improved = false;
            int64_t best = calcL1Norm(ref, img, dx, dy, scale);

            float bestScale = scale;
            const float upper = std::min(1.1f, scale + 0.1f);
            for (int k = 0;; ++k) {
                const float c = scale + k * step;
                if (c >= upper)
                    break;
                const int64_t score = calcL1Norm(ref, img, dx, dy, c);
                if (clearlyBelow(score, best)) {
                    best = score;
                    bestScale = c;
                    improved = true;
                }
            }
            scale = bestScale;
            const float lower = std::max(0.9f, scale - 0.1f);
            for (int k = 0;; ++k) {
                const float c = scale - k * step;
                if (c <= lower)
                    break;
                const int64_t score = calcL1Norm(ref, img, dx, dy, c);
                if (clearlyBelow(score, best)) {
                    best = score;
                    bestScale = c;
                    improved = true;
                }
            }
            scale = bestScale;

            const int x0 = dx, y0 = dy;
            for (int sx = -1; sx <= 1; ++sx) {
                for (int sy = -1; sy <= 1; ++sy) {
                    if (sx == 0 && sy == 0)
                        continue;
                    const int64_t score = calcL1Norm(ref, img, x0 + sx, y0 + sy, scale);
                    if (score < best) {
                        best = score;
                        dx = x0 + sx;
                        dy = y0 + sy;
                        improved = true;
                    }
                }
            }
        }
        if (level > 0) {
            dx *= 2;
            dy *= 2;
        }
    }
}

void CLxProcess::transImg(cv::Mat& image, const int& dx, const int& dy, const float& scale)
{
    transImg(image, static_cast<float>(dx), static_cast<float>(dy), scale);
}

void CLxProcess::transImg(cv::Mat& image, float dx, float dy, float scale)
{
    if (image.empty() || (dx == 0.0f && dy == 0.0f && scale == 1.0f))
        return;
    resample(image.clone(), image, dx, dy, scale);
}

void CLxProcess::resample(const cv::Mat& source, cv::Mat& image, float dx, float dy, float scale)
{
    if (!(scale > 0.0f))
        return;
    const int w = image.cols, h = image.rows;
    const double cx = w / 2, cy = h / 2;
    // Pixels whose source lies inside the image form one rectangle: j with
    // 0 <= (j - dx - cx) * scale + cx <= w - 1, i likewise.
    const auto inside = [scale](double d, double c, int n, int& first, int& last) {
        first = std::max(0, static_cast<int>(std::ceil(d + c - c / scale)));
        last = std::min(n - 1, static_cast<int>(std::floor(d + c + (n - 1 - c) / scale)));
        return first <= last;
    };
    int j0, j1, i0, i1;
    if (!inside(dx, cx, w, j0, j1) || !inside(dy, cy, h, i0, i1))
        return;
    const cv::Rect area(j0, i0, j1 - j0 + 1, i1 - i0 + 1);
    const cv::Matx23d toSource(scale, 0.0, (j0 - dx - cx) * scale + cx, 0.0, scale, (i0 - dy - cy) * scale + cy);
    cv::Mat target = image(area);
    cv::warpAffine(source, target, toSource, area.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
}

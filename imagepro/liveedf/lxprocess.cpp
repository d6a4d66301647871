#include "imagepro/liveedf/lxprocess.h"

#include "imagepro/liveedf/pyrfuser.h"
#include "imagepro/liveedf/stackfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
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
    if (m_fuser)
        m_fuser->init(frame);
}

void CLxProcess::process(cv::Mat& frame, cv::Mat& output)
{
    if (!m_reference.empty()) {
        balanceBrightness(frame, m_reference);
        alignment(frame, m_reference);
    }
    if (m_fuser) {
        m_fuser->doFuse(frame, output);
        m_reference = output.clone();
    }
}

void CLxProcess::alignment(cv::Mat& image, cv::Mat& reference)
{
    if (image.empty() || reference.empty())
        return;
    int dx = 0, dy = 0;
    float scale = 1.0f;
    calTransParams(image, reference, dx, dy, scale);
    transImg(image, -dx, -dy, 1.0f / scale);
}

void CLxProcess::balanceBrightness(cv::Mat& image, cv::Mat& reference)
{
    if (image.empty() || reference.empty())
        return;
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
    cv::Mat imageTable(1, 256, CV_8U), refTable(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        imageTable.at<uchar>(i) = static_cast<uchar>(std::min<int64_t>(255, i * mean / imageSum));
        refTable.at<uchar>(i) = static_cast<uchar>(std::min<int64_t>(255, i * mean / refSum));
    }
    cv::LUT(image, imageTable, image);
    cv::LUT(reference, refTable, reference);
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
    std::vector<cv::Mat> imagePyr(1), refPyr(1);
    cv::cvtColor(image, imagePyr[0], cv::COLOR_RGB2GRAY);
    cv::cvtColor(reference, refPyr[0], cv::COLOR_RGB2GRAY);
    for (;;) {
        cv::Mat refDown, imageDown;
        cv::pyrDown(refPyr.back(), refDown);
        if (refDown.cols < 33 || refDown.rows < 33)
            break;
        cv::pyrDown(imagePyr.back(), imageDown);
        refPyr.push_back(refDown);
        imagePyr.push_back(imageDown);
    }

    for (int level = static_cast<int>(refPyr.size()) - 1; level >= 0; --level) {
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
                if (score < best) {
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
                if (score < best) {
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
    const cv::Mat source = image.clone();
    const int w = image.cols, h = image.rows;
    const size_t pixelBytes = image.elemSize();
    for (int i = 0; i < h; ++i) {
        const int sy = static_cast<int>(static_cast<float>(i - dy - h / 2) * scale + h / 2);
        if (sy < 0 || sy >= h)
            continue;
        const uchar* src = source.ptr<uchar>(sy);
        uchar* dst = image.ptr<uchar>(i);
        for (int j = 0; j < w; ++j) {
            const int sx = static_cast<int>(static_cast<float>(j - dx - w / 2) * scale + w / 2);
            if (sx >= 0 && sx < w)
                std::copy_n(src + sx * pixelBytes, pixelBytes, dst + j * pixelBytes);
        }
    }
}

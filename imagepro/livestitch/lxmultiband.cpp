#include "imagepro/livestitch/lxmultiband.h"

#include <opencv2/imgproc.hpp>

CLxMultiBandBlend::CLxMultiBandBlend(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask,
                                     int levels)
    : m_levels(levels), m_left(left), m_right(right), m_blendMask(mask)
{
}

cv::Mat CLxMultiBandBlend::blend()
{
    CV_Assert(m_left.size() == m_right.size());
    CV_Assert(m_left.size() == m_blendMask.size());
    buildLaplacianPyr(m_left, m_leftLapPyr, m_leftHighestLevel);
    buildLaplacianPyr(m_right, m_rightLapPyr, m_rightHighestLevel);
    buildGaussianPyr();
    blendLapPyrs();
    return reconstructImgFromLapPyr();
}

void CLxMultiBandBlend::buildLaplacianPyr(const cv::Mat& image, std::vector<cv::Mat>& pyramid,
                                          cv::Mat& highest)
{
    pyramid.clear();
    cv::Mat current = image;
    for (int level = 0; level < m_levels; ++level) {
        cv::Mat down, up, detail;
        cv::pyrDown(current, down);
        cv::pyrUp(down, up, current.size());
        cv::subtract(current, up, detail, cv::noArray(), CV_16S);
        pyramid.push_back(detail);
        current = down;
    }
    current.convertTo(highest, CV_16S);
}

void CLxMultiBandBlend::buildGaussianPyr()
{
    CV_Assert(m_leftLapPyr.size() > 0);
    m_maskGaussianPyr.clear();
    m_maskGaussianPyr.push_back(m_blendMask);
    cv::Mat current = m_blendMask;
    for (int level = 1; level <= m_levels; ++level) {
        const cv::Size size = level < m_levels ? m_leftLapPyr[level].size() : m_leftHighestLevel.size();
        cv::Mat down;
        cv::pyrDown(current, down, size);
        m_maskGaussianPyr.push_back(down);
        current = down;
    }
}

void CLxMultiBandBlend::blendLapPyrs()
{
    // The small coarsest level is mixed in floating point; the detail levels in
    // integers, copying where the mask is fully on one side.
    const float unit = 1.0f / 255.0f;
    cv::Mat mask3, maskF;
    cv::cvtColor(m_maskGaussianPyr.back(), mask3, cv::COLOR_GRAY2BGR);
    mask3.convertTo(maskF, CV_32F, unit);
    m_leftHighestLevel.convertTo(m_leftHighestLevel, CV_32F, unit);
    m_rightHighestLevel.convertTo(m_rightHighestLevel, CV_32F, unit);
    cv::Mat inverse = cv::Scalar::all(1.0) - maskF;
    cv::Mat mixed = m_leftHighestLevel.mul(maskF) + m_rightHighestLevel.mul(inverse);
    mixed.convertTo(m_resultHighestLevel, CV_16S, 255.0);

    m_resultLapPyr.clear();
    for (int level = 0; level < m_levels; ++level) {
        cv::Mat result = m_leftLapPyr[level].clone();
        const cv::Mat& right = m_rightLapPyr[level];
        const cv::Mat& mask = m_maskGaussianPyr[level];
        for (int y = 0; y < result.rows; ++y) {
            short* out = result.ptr<short>(y);
            const short* r = right.ptr<short>(y);
            const unsigned char* m = mask.ptr<unsigned char>(y);
            for (int x = 0; x < result.cols; ++x, out += 3, r += 3) {
                const int weight = m[x];
                if (weight == 255)
                    continue;
                if (weight == 0) {
                    out[0] = r[0];
                    out[1] = r[1];
                    out[2] = r[2];
                    continue;
                }
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<short>((out[c] * weight + r[c] * (255 - weight)) / 255);
            }
        }
        m_resultLapPyr.push_back(result);
    }
}

cv::Mat CLxMultiBandBlend::reconstructImgFromLapPyr()
{
    cv::Mat current = m_resultHighestLevel;
    for (int level = m_levels - 1; level >= 0; --level) {
        cv::Mat up;
        cv::pyrUp(current, up, m_resultLapPyr[level].size());
        cv::add(up, m_resultLapPyr[level], current, cv::noArray(), CV_16S);
    }
    return current;
}

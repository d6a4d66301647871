#include "imagepro/livestitch/lxmultiband.h"

#include <opencv2/imgproc.hpp>

namespace {

// Levels are only ever added: a blend of fewer levels leaves the buffers of
// the deeper ones for the next blend that needs them.
void keepLevels(std::vector<cv::Mat>& levels, int count)
{
    if (levels.size() < static_cast<size_t>(count))
        levels.resize(static_cast<size_t>(count));
}

}  // namespace

CLxMultiBandBlend::CLxMultiBandBlend(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask,
                                     int levels)
{
    setInputs(left, right, mask, levels);
}

void CLxMultiBandBlend::setInputs(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, int levels)
{
    m_levels = levels;
    m_left = left;
    m_right = right;
    m_blendMask = mask;
}

cv::Mat CLxMultiBandBlend::blend()
{
    CV_Assert(m_left.size() == m_right.size());
    CV_Assert(m_left.size() == m_blendMask.size());
    buildPyr();
    blendLapPyrs();
    return reconstructImgFromLapPyr();
}

void CLxMultiBandBlend::buildPyr()
{
    buildLaplacianPyr(m_left, m_leftLapPyr, m_leftHighestLevel);
    buildLaplacianPyr(m_right, m_rightLapPyr, m_rightHighestLevel);
    buildGaussianPyr();
}

void CLxMultiBandBlend::buildLaplacianPyr(const cv::Mat& image, std::vector<cv::Mat>& pyramid,
                                          cv::Mat& highest)
{
    // Resizing keeps the buffers of existing levels; OpenCV reuses a buffer
    // of the right size and type.
    keepLevels(pyramid, m_levels);
    keepLevels(m_down, m_levels);
    keepLevels(m_up, m_levels);
    keepLevels(m_wide, m_levels);
    const cv::Mat* current = &image;
    for (int level = 0; level < m_levels; ++level) {
        cv::pyrDown(*current, m_down[level]);
        cv::pyrUp(m_down[level], m_up[level], current->size());
        // Widened first: the library's subtraction into a wider type goes
        // through a slow conversion, and the result is the same.
        current->convertTo(m_wide[level], CV_16S);
        m_up[level].convertTo(pyramid[level], CV_16S);
        cv::subtract(m_wide[level], pyramid[level], pyramid[level]);
        current = &m_down[level];
    }
    current->convertTo(highest, CV_16S);
}

void CLxMultiBandBlend::buildGaussianPyr()
{
    CV_Assert(m_leftLapPyr.size() >= static_cast<size_t>(m_levels));
    keepLevels(m_maskGaussianPyr, m_levels + 1);
    m_maskGaussianPyr[0] = m_blendMask;
    for (int level = 1; level <= m_levels; ++level) {
        const cv::Size size = level < m_levels ? m_leftLapPyr[level].size() : m_leftHighestLevel.size();
        cv::pyrDown(m_maskGaussianPyr[level - 1], m_maskGaussianPyr[level], size);
    }
}

void CLxMultiBandBlend::blendLapPyrs()
{
    // The small coarsest level is mixed in floating point; the detail levels in
    // integers, copying where the mask is fully on one side.
    const float unit = 1.0f / 255.0f;
    cv::Mat mask3, maskF;
    cv::cvtColor(m_maskGaussianPyr[m_levels], mask3, cv::COLOR_GRAY2BGR);
    mask3.convertTo(maskF, CV_32F, unit);
    m_leftHighestLevel.convertTo(m_leftHighestLevel, CV_32F, unit);
    m_rightHighestLevel.convertTo(m_rightHighestLevel, CV_32F, unit);
    cv::Mat inverse = cv::Scalar::all(1.0) - maskF;
    cv::Mat mixed = m_leftHighestLevel.mul(maskF) + m_rightHighestLevel.mul(inverse);
    mixed.convertTo(m_resultHighestLevel, CV_16S, 255.0);

    keepLevels(m_resultLapPyr, m_levels);
    for (int level = 0; level < m_levels; ++level) {
        cv::Mat& result = m_resultLapPyr[level];
        m_leftLapPyr[level].copyTo(result);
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
    }
}

cv::Mat CLxMultiBandBlend::reconstructImgFromLapPyr()
{
    keepLevels(m_expanded, m_levels);
    keepLevels(m_collapsed, m_levels);
    const cv::Mat* current = &m_resultHighestLevel;
    for (int level = m_levels - 1; level >= 0; --level) {
        cv::pyrUp(*current, m_expanded[level], m_resultLapPyr[level].size());
        cv::add(m_expanded[level], m_resultLapPyr[level], m_collapsed[level], cv::noArray(), CV_16S);
        current = &m_collapsed[level];
    }
    return *current;
}

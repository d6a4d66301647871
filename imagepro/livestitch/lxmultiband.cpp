/*
 * Blends two equally sized 8-bit images by multi-band blending, keeping every working image in
 * buffers that persist between blends. blend first builds the left Laplacian pyramid, then the
 * mask's Gaussian pyramid sized from it, then the right pyramid, whose details are mixed straight
 * into the left's under the mask levels. It then mixes the coarsest levels in floating point and
 * collapses the left pyramid in place into the result. buildPyr instead stores both pyramids
 * separately for the accessors. The Levels buffers only grow, so their views stay valid and
 * repeated blends of one size reuse memory.
 */
#include "imagepro/livestitch/lxmultiband.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

// The capacity is widened to at least size. A first call at 100x80 with capacity 640x480 allocates
// 640x480 and returns its 100x80 corner, so a later 200x150 request allocates nothing.
cv::Mat& CLxMultiBandBlend::Levels::at(int level, cv::Size size, int type, cv::Size capacity)
{
    capacity = cv::Size(std::max(size.width, capacity.width), std::max(size.height, capacity.height));
    const size_t i = static_cast<size_t>(level);
    if (m_store.size() <= i) {
        m_store.resize(i + 1);
        m_views.resize(i + 1);
    }
    cv::Mat& store = m_store[i];
    // The buffer is remade only for a new type or a size it cannot hold, and never shrinks; its
    // pixels are not kept.
    if (store.type() != type || store.cols < size.width || store.rows < size.height)
        store.create(std::max(store.rows, capacity.height), std::max(store.cols, capacity.width), type);
    // The view is stored in m_views, so the returned reference stays valid after the call returns.
    m_views[i] = store(cv::Rect(cv::Point(0, 0), size));
    return m_views[i];
}

CLxMultiBandBlend::CLxMultiBandBlend(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask,
                                     int levels)
{
    setInputs(left, right, mask, levels);
}

void CLxMultiBandBlend::setInputs(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, int levels,
                                  cv::Size whole)
{
    m_levels = levels;
    m_whole = whole;
    m_left = left;
    m_right = right;
    m_blendMask = mask;
}

cv::Mat CLxMultiBandBlend::blend()
{
    CV_Assert(m_left.size() == m_right.size());
    CV_Assert(m_left.size() == m_blendMask.size());
    // The order is required: the mask pyramid takes its sizes from the left pyramid, and the right
    // pass mixes its details under those mask levels into the left pyramid.
    buildLaplacianPyr(m_left, m_leftLapPyr, m_leftHighestLevel, kLeft, false);
    buildGaussianPyr();
    buildLaplacianPyr(m_right, m_leftLapPyr, m_rightHighestLevel, kRight, true);
    blendHighestLevel();
    return reconstructImgFromLapPyr();
}

void CLxMultiBandBlend::buildPyr()
{
    CV_Assert(m_left.size() == m_right.size());
    CV_Assert(m_left.size() == m_blendMask.size());
    buildLaplacianPyr(m_left, m_leftLapPyr, m_leftHighestLevel, kLeft, false);
    buildLaplacianPyr(m_right, m_rightLapPyr, m_rightHighestLevel, kRight, false);
    buildGaussianPyr();
}

const cv::Mat& CLxMultiBandBlend::detailLevel(int side, int level) const
{
    return (side == kLeft ? m_leftLapPyr : m_rightLapPyr)[level];
}

const cv::Mat& CLxMultiBandBlend::highestLevel(int side) const
{
    return side == kLeft ? m_leftHighestLevel : m_rightHighestLevel;
}

// Each halving rounds up, so 640x480 at level 3 gives 80x60. An empty whole gives 0x0, and the
// capacity then falls back to the requested size.
cv::Size CLxMultiBandBlend::wholeLevel(int level) const
{
    cv::Size size = m_whole;
    for (int i = 0; i < level; ++i)
        size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
    return size;
}

void CLxMultiBandBlend::buildLaplacianPyr(const cv::Mat& image, Levels& pyr, cv::Mat& highest, int side, bool mix)
{
    const int wide = CV_MAKETYPE(CV_16S, image.channels());
    const cv::Mat* current = &image;
    for (int level = 0; level < m_levels; ++level) {
        const cv::Size size = current->size();
        // Odd sizes round up, so 101x75 reduces to 51x38, and pyrUp then restores exactly 101x75.
        cv::Mat& down = m_down.at(level, cv::Size((size.width + 1) / 2, (size.height + 1) / 2), image.type(),
                                  wholeLevel(level + 1));
        cv::pyrDown(*current, down, down.size());
        // Its expansion is needed only for this level's detail: one buffer serves every level.
        cv::Mat& up = m_up.at(0, size, image.type(), wholeLevel(0));
        cv::pyrUp(down, up, size);
        if (mix)
            mixDetail(*current, up, maskLevel(level), pyr.at(level));
        else
            difference(*current, up, pyr.at(level, size, wide, wholeLevel(level)));
        current = &down;
    }
    // highest is rebound to the side's persistent top buffer, so convertTo fills it in place at
    // 16-bit signed.
    highest = m_top.at(side, current->size(), wide);
    current->convertTo(highest, CV_16S);
}

// a and b must be 8-bit and of one size, with out already 16-bit signed; the differences stay
// within -255..255, which a short holds.
void CLxMultiBandBlend::difference(const cv::Mat& a, const cv::Mat& b, cv::Mat& out)
{
    // In one pass: the library widens each side and subtracts in three.
    const int n = a.cols * a.channels();
    for (int y = 0; y < a.rows; ++y) {
        const unsigned char* p = a.ptr<unsigned char>(y);
        const unsigned char* q = b.ptr<unsigned char>(y);
        short* d = out.ptr<short>(y);
        for (int x = 0; x < n; ++x)
            d[x] = static_cast<short>(p[x] - q[x]);
    }
}

void CLxMultiBandBlend::buildGaussianPyr()
{
    const cv::Mat* current = &m_blendMask;
    for (int level = 1; level <= m_levels; ++level) {
        // Each mask level takes the size of the matching detail level, so level sizes agree
        // exactly when mixing.
        const cv::Size size = level < m_levels ? m_leftLapPyr[level].size() : m_leftHighestLevel.size();
        cv::Mat& next = m_maskGaussianPyr.at(level, size, m_blendMask.type(), wholeLevel(level));
        cv::pyrDown(*current, next, size);
        current = &next;
    }
}

const cv::Mat& CLxMultiBandBlend::maskLevel(int level) const
{
    return level == 0 ? m_blendMask : m_maskGaussianPyr[level];
}

// The mask is spread over three channels and scaled to 0..1. For example, left 200, right 100 and
// mask 128 give about 150.2, which is stored as 150.
void CLxMultiBandBlend::blendHighestLevel()
{
    // The small coarsest level is mixed in floating point.
    const float unit = 1.0f / 255.0f;
    const cv::Size top = m_leftHighestLevel.size();
    const int channels = m_leftHighestLevel.channels();
    cv::Mat& mask3 = m_top.at(kMask3, top, CV_8UC(channels));
    cv::Mat& maskF = m_top.at(kMaskF, top, CV_32FC(channels));
    cv::Mat& leftF = m_top.at(kLeftF, top, CV_32FC(channels));
    cv::Mat& rightF = m_top.at(kRightF, top, CV_32FC(channels));
    cv::cvtColor(maskLevel(m_levels), mask3, cv::COLOR_GRAY2BGR);
    mask3.convertTo(maskF, CV_32F, unit);
    m_leftHighestLevel.convertTo(leftF, CV_32F, unit);
    m_rightHighestLevel.convertTo(rightF, CV_32F, unit);
    cv::Mat inverse = cv::Scalar::all(1.0) - maskF;
    cv::Mat mixed = leftF.mul(maskF) + rightF.mul(inverse);
    m_resultHighestLevel = m_top.at(kResult, top, m_leftHighestLevel.type());
    mixed.convertTo(m_resultHighestLevel, CV_16S, 255.0);
}

// Assumes 3 channels: pointers advance by three per pixel while the mask advances by one.
void CLxMultiBandBlend::mixDetail(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, cv::Mat& left)
{
    // In integers, keeping or copying where the mask is fully on one side.
    for (int y = 0; y < left.rows; ++y) {
        short* out = left.ptr<short>(y);
        const unsigned char* p = a.ptr<unsigned char>(y);
        const unsigned char* q = b.ptr<unsigned char>(y);
        const unsigned char* m = mask.ptr<unsigned char>(y);
        for (int x = 0; x < left.cols; ++x, out += 3, p += 3, q += 3) {
            const int weight = m[x];
            if (weight == 255)
                continue;
            for (int c = 0; c < 3; ++c) {
                const int right = p[c] - q[c];
                // The integer division truncates toward zero. For example, out 10, detail -20 and
                // weight 128 give (1280 - 2540) / 255 = -4.
                out[c] = static_cast<short>(weight == 0 ? right : (out[c] * weight + right * (255 - weight)) / 255);
            }
        }
    }
}

// The result is level 0 of the left pyramid, so it is overwritten by the next blend or buildPyr.
cv::Mat CLxMultiBandBlend::reconstructImgFromLapPyr()
{
    // Each level is collapsed into its blended details, which are not needed again.
    const cv::Mat* current = &m_resultHighestLevel;
    for (int level = m_levels - 1; level >= 0; --level) {
        cv::Mat& detail = m_leftLapPyr.at(level);
        cv::Mat& expanded = m_expanded.at(0, detail.size(), detail.type(), wholeLevel(0));
        cv::pyrUp(*current, expanded, detail.size());
        // Adding in place turns the detail level into that level's collapsed image, which becomes
        // the source for the next finer level.
        cv::add(expanded, detail, detail);
        current = &detail;
    }
    return *current;
}

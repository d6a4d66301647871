/*
 * Builds a dark frame from frames taken in the dark and corrects later frames with it. initDfc()
 * starts a collection, and dfcRender() adds each padded frame byte by byte into the 16-bit sums.
 * Once m_frames frames are summed, finish() turns the sums into the averaged, tightly packed
 * m_dark, lists standout pixels in calcDeadPixel() and reports the dark frame through the
 * callback. dfc() then subtracts m_dark from each frame and patches the listed pixels. Calls must
 * come in that order: initDfc, dfcRender per frame, then dfc.
 */
#include "lxdfc.h"

#include "imagepro/engine/framefmt.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <new>

namespace {

// Integer parts of v x weight for every byte value, built once.
struct LumaTables {
    // Truncated products: v = 255 gives 76 + 149 + 29 = 254.
    std::array<int, 256> r {}, g {}, b {};
    LumaTables()
    {
        for (int v = 0; v < 256; ++v) {
            r[v] = static_cast<int>(v * 0.299);
            g[v] = static_cast<int>(v * 0.587);
            b[v] = static_cast<int>(v * 0.114);
        }
    }
};

}  // namespace

bool LxDfc::initDfc(long width, long height, int frames, Callback callback, void* context)
{
    m_width = width;
    m_height = height;
    m_callback = callback;
    m_context = context;
    // A call while collecting ends that collection early with the frames summed so far.
    if (!m_sums.empty()) {
        finish();
        return true;
    }
    if (width <= 0 || height <= 0)
        return true;
    try {
        m_sums.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    } catch (const std::bad_alloc&) {
        m_sums = {};
        return true;
    }
    // 257 x 255 = 65535 still fits a uint16_t sum. A count of 0 or less ends the collection after
    // the first frame.
    m_frames = std::min(frames, kMaxFrames);
    m_count = 0;
    return false;
}

bool LxDfc::dfcRender(const unsigned char* frame)
{
    if (m_sums.empty())
        return true;
    // Only the pixel bytes of a row are summed; the stride skips the row's padding to a multiple
    // of 4 bytes.
    const int64_t rowBytes = m_width * 3, stride = paddedStride(static_cast<int>(m_width), 24);
    uint16_t* sum = m_sums.data();
    for (int64_t y = 0; y < m_height; ++y) {
        const unsigned char* row = frame + y * stride;
        for (int64_t i = 0; i < rowBytes; ++i)
            sum[i] = static_cast<uint16_t>(sum[i] + row[i]);
        sum += rowBytes;
    }
    ++m_count;
    if (m_count < m_frames) {
        if (m_callback)
            m_callback(m_context, m_count, m_frames, nullptr);
    } else {
        finish();
    }
    return false;
}

void LxDfc::finish()
{
    // With no frames summed, no new dark frame is made and any earlier one stays.
    if (m_count > 0) {
        bool made = true;
        try {
            m_dark.resize(m_sums.size());
        } catch (const std::bad_alloc&) {
            made = false;
        }
        if (made) {
            for (size_t i = 0; i < m_sums.size(); ++i)
                m_dark[i] = static_cast<unsigned char>(m_sums[i] / m_count);
            m_darkBlank = std::all_of(m_dark.begin(), m_dark.end(), [](unsigned char v) { return v == 0; });
            calcDeadPixel();
        }
    }
    m_sums = {};
    m_frames = 0;
    m_count = 0;
    if (!m_dark.empty() && m_callback)
        m_callback(m_context, static_cast<int>(m_width), static_cast<int>(m_height), m_dark.data());
}

// Pixels much brighter than the dark frame's mean are dead or hot. A frame
// that is bright overall was not taken in the dark and lists nothing.
void LxDfc::calcDeadPixel()
{
    static const LumaTables luma;
    const unsigned char* dark = m_dark.data();
    auto brightness = [&](int64_t x, int64_t y) {
        const unsigned char* p = dark + (y * m_width + x) * 3;
        return luma.r[p[2]] + luma.g[p[1]] + luma.b[p[0]];
    };
    uint64_t total = 0;
    for (int64_t y = 1; y < m_height - 1; ++y)
        for (int64_t x = 1; x < m_width - 1; ++x)
            total += static_cast<uint64_t>(brightness(x, y));
    const uint64_t mean = total / static_cast<uint64_t>(m_width * m_height);
    // A mean brightness above 64 means the frame was not dark, so no pixels are listed.
    if (mean > 64)
        return;
    for (int64_t y = 1; y < m_height - 1; ++y)
        for (int64_t x = 1; x < m_width - 1; ++x)
            if (static_cast<uint64_t>(brightness(x, y)) > mean + 16)
                m_deadPixels.emplace_back(x, y);
}

void LxDfc::dfc(unsigned char* frame)
{
    if (!m_enabled || m_dark.empty())
        return;
    // A dark frame of zeros subtracts nothing: the frame is not walked for it.
    dfc(frame, m_darkBlank ? nullptr : m_dark.data(), static_cast<long>(m_width), static_cast<long>(m_height));
}

void LxDfc::dfc(unsigned char* frame, const unsigned char* dark, long width, long height) const
{
    const int64_t stride = paddedStride(static_cast<int>(width), 24);
    if (dark) {
        // Wraps the frame in place with its padded stride, while the dark frame uses a packed step
        // of width x 3.
        cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC3, frame, static_cast<size_t>(stride));
        const cv::Mat darkImage(static_cast<int>(height), static_cast<int>(width), CV_8UC3,
                                const_cast<unsigned char*>(dark), static_cast<size_t>(width) * 3);
        cv::subtract(image, darkImage, image);  // saturates at 0
    }
    for (const auto& [x, y] : m_deadPixels) {
        // Border pixels lack four neighbours and are skipped; the check also holds when the width
        // differs from the collection's.
        if (x < 1 || y < 1 || x >= width - 1 || y >= height - 1)
            continue;
        unsigned char* p = frame + y * stride + x * 3;
        const unsigned char* up = p - stride;
        const unsigned char* down = p + stride;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<unsigned char>((up[c] + down[c] + p[c - 3] + p[c + 3]) >> 2);
    }
}

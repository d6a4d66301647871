/*
 * Keeps the newest frame double-buffered: the pump fills the back buffer without a lock, publish()
 * swaps it to the front under the mutex, and copy() reads the front under that mutex, so a reader
 * gets whole frames only.
 */
#include "framestore.h"

#include "simcam/scene/picture.h"

#include <cstring>

namespace simcam {

uint8_t* FrameStore::back(cv::Size size)
{
    m_backSize = size;
    // resize keeps the allocation when the size repeats, so steady streaming does not reallocate.
    m_back.resize(simscene::rowBytes24(size.width) * static_cast<size_t>(size.height));
    return m_back.data();
}

unsigned FrameStore::publish(uint64_t timestampUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The back buffer now holds an older frame; back() resizes it before the next fill.
    m_front.swap(m_back);
    m_frontMeta.size = m_backSize;
    m_frontMeta.seq = ++m_seq;
    m_frontMeta.timestampUs = timestampUs;
    m_valid = true;
    return m_seq;
}

void FrameStore::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_valid = false;
}

bool FrameStore::copy(void* dst, cv::Size expected, FrameMeta* meta) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_valid || m_frontMeta.size != expected)
        return false;
    if (dst)
        std::memcpy(dst, m_front.data(), m_front.size());
    if (meta)
        *meta = m_frontMeta;
    return true;
}

}  // namespace simcam

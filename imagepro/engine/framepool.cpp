#include "imagepro/engine/framepool.h"

#include <utility>

cv::Mat CFramePool::take(cv::Size size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_free.size(); ++i) {
        if (m_free[i].size() == size) {
            cv::Mat found = std::move(m_free[i]);
            m_free.erase(m_free.begin() + static_cast<std::ptrdiff_t>(i));
            return found;
        }
    }
    return cv::Mat();
}

cv::Mat CFramePool::copyIn(eImageproFormat format, void* data, int width, int height, int stride, bool narrow)
{
    cv::Mat frame = infmtmat(format, data, width, height, stride, narrow);
    if (frame.data != data)
        return frame;  // converted into an image of its own already
    cv::Mat copy = take(frame.size());
    frame.copyTo(copy);  // reuses the buffer taken: same size and type
    return copy;
}

void CFramePool::recycle(cv::Mat& frame)
{
    cv::Mat buffer = std::move(frame);
    frame = cv::Mat();
    // Only a whole buffer of three 8-bit channels that nobody else holds.
    if (!heldAlone(buffer) || buffer.type() != CV_8UC3 || !buffer.isContinuous()
        || buffer.data != buffer.datastart)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.size() < m_keep)
        m_free.push_back(std::move(buffer));
}

#include "imagepro/livestitch/framequeue.h"

#include "imagepro/livestitch/focusvalue.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

double smallFocus(const cv::Mat& frame)
{
    cv::Mat small;
    cv::resize(frame, small, cv::Size(frame.cols / 10, frame.rows / 10), 0, 0, cv::INTER_LINEAR);
    return calFV(small);
}

}  // namespace

void CLxFrameQueue::push(const cv::Mat& frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.size() >= kCapacity) {
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back(frame);
    }
    m_pushed.notify_one();
}

bool CLxFrameQueue::waitForFrame(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_pushed.wait_for(lock, timeout, [this] { return !m_queue.empty(); });
}

cv::Mat CLxFrameQueue::takeSharpest(double& sharpness)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.empty())
        return cv::Mat();
    size_t best = 0;
    double bestValue = smallFocus(m_queue.front());
    const size_t candidates = std::min(m_queue.size(), kCandidates);
    for (size_t i = 1; i < candidates; ++i) {
        const double value = smallFocus(m_queue[i]);
        if (value > bestValue) {
            bestValue = value;
            best = i;
        }
    }
    cv::Mat chosen = m_queue[best];
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    sharpness = bestValue;
    return chosen;
}

size_t CLxFrameQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

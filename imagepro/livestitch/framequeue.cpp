/*
 * Holds recent frames under one mutex for a single consumer. push drops the oldest entries beyond
 * its limit, waitForFrame blocks until something is queued, and takeSharpest picks by focus value,
 * caching each score in its entry.
 */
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

void CLxFrameQueue::drop(Entry& entry)
{
    if (m_pool)
        m_pool->recycle(entry.frame);
}

void CLxFrameQueue::push(const cv::Mat& frame, size_t keep)
{
    // keep 0 still leaves room for the new frame; any value above 21 is cut to 21.
    keep = std::max<size_t>(1, std::min(keep, kCapacity));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_queue.size() >= keep) {
            drop(m_queue.front());
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back({frame});
    }
    // Notified after the lock is released, so the woken waiter can take the lock at once.
    m_pushed.notify_one();
}

bool CLxFrameQueue::waitForFrame(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate also covers a frame queued before the wait began, and spurious wakeups.
    return m_pushed.wait_for(lock, timeout, [this] { return !m_queue.empty(); });
}

cv::Mat CLxFrameQueue::takeSharpest(double& sharpness)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.empty())
        return cv::Mat();
    // A frame left in the queue is a candidate again next time: its value is kept.
    size_t best = 0;
    double bestValue = -1.0;
    const size_t candidates = std::min(m_queue.size(), kCandidates);
    for (size_t i = 0; i < candidates; ++i) {
        Entry& entry = m_queue[i];
        if (entry.focus < 0.0)
            entry.focus = smallFocus(entry.frame);
        if (i == 0 || entry.focus > bestValue) {
            bestValue = entry.focus;
            best = i;
        }
    }
    cv::Mat chosen = std::move(m_queue[best].frame);
    for (size_t i = 0; i < best; ++i)
        drop(m_queue[i]);
    // Removes the chosen entry and every older one, including the moved-from slot of the chosen
    // frame.
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    sharpness = bestValue;
    return chosen;
}

size_t CLxFrameQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

// Frames waiting for the stitching worker, oldest first, at most 21: the
// worker takes the sharpest of the oldest six and drops everything older, so it
// always works on recent frames.
//
// Threading: push from the frame source's thread, takeSharpest from the worker;
// both take the queue lock (held for the whole choice). Pushed images are owned
// by the queue: hand over a copy the caller no longer writes. Frames it drops
// go back to the pool it was given, if any.
#ifndef KELVRIX_LIVESTITCH_FRAMEQUEUE_H
#define KELVRIX_LIVESTITCH_FRAMEQUEUE_H

#include "imagepro/engine/framepool.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

class CLxFrameQueue
{
public:
    static constexpr size_t kCapacity = 21;
    static constexpr size_t kCandidates = 6;

    explicit CLxFrameQueue(CFramePool* pool = nullptr) : m_pool(pool) {}

    // Appends, dropping the oldest frames beyond keep (at most the capacity).
    void push(const cv::Mat& frame, size_t keep = kCapacity);
    // Removes and returns the sharpest of the oldest frames (by the focus value
    // at 1/10 scale, worked out once per frame; the older one wins a tie) and
    // drops every older frame. An empty image when nothing is queued.
    cv::Mat takeSharpest(double& sharpness);
    // Waits up to timeout for a frame to be queued; true when one is.
    bool waitForFrame(std::chrono::milliseconds timeout);
    size_t size() const;
    // Frames dropped because the queue was full.
    int dropped() const { return m_dropped; }

private:
    struct Entry
    {
        cv::Mat frame;
        double focus = -1.0;  // not worked out yet
    };
    void drop(Entry& entry);

    CFramePool* m_pool;
    mutable std::mutex m_mutex;
    std::condition_variable m_pushed;
    std::deque<Entry> m_queue;
    std::atomic<int> m_dropped{0};
};

#endif

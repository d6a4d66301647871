// Frame buffers handed round between a frame source and an engine's worker:
// the source copies each frame into a buffer the worker has finished with,
// so that a run of equally sized frames does not map fresh memory for every
// frame (a 4K picture is thousands of page faults each time).
#ifndef KELVRIX_IMAGEPRO_FRAMEPOOL_H
#define KELVRIX_IMAGEPRO_FRAMEPOOL_H

#include "imagepro/engine/framefmt.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <mutex>
#include <vector>

// True when m's buffer is held by m alone, so it may be written or reused.
// The count is read as the image library changes it, atomically: the other
// holders may let go on other threads, and their reads come before the
// caller's next writes.
inline bool heldAlone(const cv::Mat& m)
{
    return m.u && __atomic_load_n(&m.u->refcount, __ATOMIC_ACQUIRE) == 1;
}

// Threading: copyIn and recycle may be called from any threads; the pool
// takes its own lock.
class CFramePool
{
public:
    // Keeps at most keep buffers for reuse.
    explicit CFramePool(size_t keep) : m_keep(keep) {}

    // What infmtmat makes of the buffer, always an image of its own (never a
    // view of data), written into a recycled buffer of its size when there is
    // one. Throws as infmtmat and the image library do.
    cv::Mat copyIn(eImageproFormat format, void* data, int width, int height, int stride, bool narrow);
    // Hands back a frame whose user is done with it. Its buffer is kept for
    // reuse only when nothing else holds it; frame is emptied either way.
    void recycle(cv::Mat& frame);

private:
    // A free three-channel 8-bit buffer of size, or an empty image.
    cv::Mat take(cv::Size size);

    const size_t m_keep;
    std::mutex m_mutex;
    std::vector<cv::Mat> m_free;
};

#endif

/*
 * Implements the recorder that the engine's callbacks write into and the test threads wait on,
 * plus helpers that build camera-like frames. onResult and onEvent run on the engine's worker:
 * they store what they receive under one mutex and wake waiters on one condition variable.
 * waitResults and waitEvents block on that variable until a count is reached or the timeout
 * passes. paddedBuffer lays a frame into rows padded to four bytes, and pushPadded feeds such a
 * buffer to the engine with stride 0.
 */
#include "edftestutil.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace edftest {

void Recorder::onResult(void* user, int result, void* data, int stride, int width, int height, int type)
{
    Recorder* self = static_cast<Recorder*>(user);
    // The hook runs before the mutex is taken, so a hook that blocks holds the worker while test
    // threads can still query the recorder.
    if (self->onEachResult)
        self->onEachResult();
    // Copied before locking; the stride may exceed width × 3 when the engine publishes padded
    // rows.
    const cv::Mat copy = cv::Mat(height, width, type, data, static_cast<size_t>(stride)).clone();
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->codes.push_back(result);
    self->m_last = copy;
    self->m_stride = stride;
    ++self->m_results;
    self->m_changed.notify_all();
}

void Recorder::onEvent(void* user, eImageproEdfEvent event)
{
    Recorder* self = static_cast<Recorder*>(user);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_events.push_back(event);
    self->m_changed.notify_all();
}

bool Recorder::waitResults(int n, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wakeups; false means the timeout passed first.
    return m_changed.wait_for(lock, timeout, [&] { return m_results >= n; });
}

bool Recorder::waitEvents(int n, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return static_cast<int>(m_events.size()) >= n; });
}

int Recorder::results()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_results;
}

std::vector<int> Recorder::events()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

cv::Mat Recorder::last()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy, so a later result replacing m_last cannot alter what the caller holds.
    return m_last.clone();
}

int Recorder::lastStride()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stride;
}

int paddedStride(int width)
{
    // Bits per row rounded up to 32: 641 pixels give (15384 + 31) / 32 × 4 = 1924 bytes.
    return (width * 24 + 31) / 32 * 4;
}

std::vector<uchar> paddedBuffer(const cv::Mat& rgb)
{
    const int stride = paddedStride(rgb.cols);
    // The padding keeps 0xA5, so any padding that leaks into a result shows up.
    std::vector<uchar> buffer(static_cast<size_t>(stride) * rgb.rows, 0xA5);
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(buffer.data() + static_cast<size_t>(y) * stride, rgb.ptr(y), rgb.cols * 3);
    return buffer;
}

void pushPadded(CEdfPro& engine, const cv::Mat& rgb)
{
    std::vector<uchar> buffer = paddedBuffer(rgb);
    engine.pushBack(buffer.data(), rgb.cols, rgb.rows, 24, 0);
}

cv::Mat texture(cv::Size size, int seed)
{
    // A fixed seed gives the same texture on every run.
    cv::RNG rng(static_cast<uint64_t>(seed));
    cv::Mat noise(size, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat smooth;
    cv::GaussianBlur(noise, smooth, cv::Size(), 1.5);
    // Stretches the blurred noise back to the full 0 to 255 range.
    cv::normalize(smooth, smooth, 0, 255, cv::NORM_MINMAX);
    return smooth;
}

}  // namespace edftest

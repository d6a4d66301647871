// What the depth-of-field tests share: a recorder of the engine's callbacks
// and camera-like frame buffers.
#ifndef KELVRIX_EDFTESTUTIL_H
#define KELVRIX_EDFTESTUTIL_H

#include "imagepro/liveedf/edfpro.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace edftest {

// Records results and events as the camera would receive them.
class Recorder {
public:
    static void onResult(void* user, int result, void* data, int stride, int width, int height, int type);
    static void onEvent(void* user, eImageproEdfEvent event);

    // Waits until n results arrived or time ran out; true when they did.
    bool waitResults(int n, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool waitEvents(int n, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    int results();
    std::vector<int> events();
    cv::Mat last();          // a copy of the latest result, as published
    int lastStride();
    std::vector<int> codes;  // result argument of every callback

    // Runs on the worker inside the result callback, before it is recorded.
    std::function<void()> onEachResult;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_results = 0;
    int m_stride = 0;
    cv::Mat m_last;
    std::vector<int> m_events;
};

// A 24-bit frame laid out like the camera's buffer: rows padded to 4 bytes,
// the padding filled with junk that must never reach a result.
std::vector<uchar> paddedBuffer(const cv::Mat& rgb);
int paddedStride(int width);

// Pushes a frame through the camera's path (stride 0).
void pushPadded(CEdfPro& engine, const cv::Mat& rgb);

// A textured test frame of the given size.
cv::Mat texture(cv::Size size, int seed);

}  // namespace edftest

#endif

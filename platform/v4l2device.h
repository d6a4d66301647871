// One open V4L2 video node of a UVC camera: its formats and sizes, its
// controls, the uvcvideo extension-unit query, and memory-mapped streaming.
// Everything goes through the system-call seam. Failures are logged once
// here with the node and the call, and reported to the caller as false; the
// streaming calls also give their own errno value, which no other thread's
// call can overwrite.
//
// Threads: the controls and the extension-unit query may be used from any
// thread (the kernel serialises them per node). Streaming is started and
// stopped by one thread; while it runs, only the capture thread waits,
// dequeues and queues buffers, and takes control events.
#ifndef KELVRIX_PLATFORM_V4L2DEVICE_H
#define KELVRIX_PLATFORM_V4L2DEVICE_H

#include "uvcsys.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace uvcsys {

// A frame interval (the time per frame) as V4L2 gives it: numerator / denominator seconds.
struct FrameInterval {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    double fps() const { return numerator == 0 ? 0.0 : static_cast<double>(denominator) / numerator; }
};

struct PixelFormat {
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    // The frame intervals the device offers at this format and size, fastest
    // first; empty when it lists none.
    std::vector<FrameInterval> intervals;
    bool operator==(const PixelFormat& o) const { return fourcc == o.fourcc && width == o.width && height == o.height; }
};

struct ControlInfo {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
    int32_t def = 0;
    uint32_t type = 0;
    uint32_t flags = 0;  // V4L2_CTRL_FLAG_*: INACTIVE follows the control's automatic master
};

class V4l2Device {
public:
    V4l2Device(const SysCalls& calls, std::string node);
    ~V4l2Device();  // stops streaming and closes
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    // Whether the node captures video (its own device_caps, not the union of
    // all the camera's nodes), e.g. not the metadata node uvcvideo adds.
    // error: the errno value when the node cannot be opened, else 0.
    static bool isCaptureNode(const SysCalls& calls, const std::string& node, int* error = nullptr);

    bool open();
    const std::string& node() const { return m_node; }
    // The errno value of the last failed call of any thread; ENODEV and EIO
    // mean the camera is gone. A thread that shares the device with another
    // decides from its own call's error instead.
    int lastError() const { return m_error; }

    // Every pixel format and discrete size, in the device's order, with their frame intervals.
    std::vector<PixelFormat> formats();
    bool currentFormat(PixelFormat& out);
    // The device may answer with another size; `actual` says what it took,
    // error why it took none.
    bool setFormat(const PixelFormat& asked, PixelFormat& actual, int& error);
    uint32_t imageSize() const { return m_imageSize; }
    // VIDIOC_S_PARM: the time per frame; `actual` says what the device took.
    // False when the device cannot set it (it then runs at its own rate).
    bool setFrameInterval(const FrameInterval& asked, FrameInterval& actual);

    // False for a control the camera does not have (or the kernel disabled).
    bool queryControl(uint32_t id, ControlInfo& info);
    bool menuOffers(uint32_t id, uint32_t index);
    // A read that keeps failing the same way is logged once, until it succeeds.
    bool getControl(uint32_t id, int32_t& value);
    bool setControl(uint32_t id, int32_t value);
    // UVCIOC_CTRL_QUERY: a request to an extension unit; logged as a read.
    bool unitQuery(uint8_t unit, uint8_t selector, uint8_t query, uint16_t size, uint8_t* data);

    // Control events (V4L2_EVENT_CTRL) of one control: from now on a change
    // of its value or flags that this handle did not make itself wakes
    // waitFrame with Wait::Event. False when the node has no events for it.
    bool subscribeControl(uint32_t id);
    // The next waiting control event: its control and value. False when none
    // waits (error ENOENT) or the read failed (error says why).
    bool takeEvent(uint32_t& id, int32_t& value, int& error);

    // Allocates, maps and queues `count` buffers and starts the stream; error:
    // why it did not start, else 0. A refusal for bandwidth (ENOSPC, EIO) is
    // left to the caller to report.
    bool startStreaming(uint32_t count, int& error);
    // Stops the stream and releases the buffers; safe when not streaming.
    void stopStreaming();
    bool streaming() const { return m_streaming; }

    enum class Wait { Frame, Event, Timeout, Gone };
    // Event: control events wait (takeEvent), and perhaps a frame too.
    // Gone: the stream failed (the camera was unplugged or stopped), error says how.
    Wait waitFrame(int timeoutMs, int& error);
    struct Frame {
        uint32_t index = 0;
        const uint8_t* data = nullptr;
        uint32_t bytesused = 0;
        uint32_t flags = 0;
        uint32_t sequence = 0;
    };
    // False when no frame is ready (error EAGAIN) or the stream failed.
    bool dequeue(Frame& frame, int& error);
    bool requeue(uint32_t index);

private:
    // 0, or the errno value of the failed request.
    int call(unsigned long request, void* arg, const char* what, bool quietly = false);
    int queue(uint32_t index);
    std::vector<FrameInterval> intervals(const PixelFormat& format);
    // Logs a failure (error not 0) of the request `what` unless it failed
    // the same way last time; whether it succeeded.
    bool once(int error, uint64_t what, const char* call);
    void unmapAll();

    const SysCalls& m_sys;
    const std::string m_node;
    int m_fd = -1;
    std::atomic<int> m_error {0};  // the capture thread and the control callers both set it
    uint32_t m_imageSize = 0;
    bool m_streaming = false;
    struct Mapping {
        void* addr;
        size_t length;
    };
    std::vector<Mapping> m_buffers;
    std::mutex m_failuresLock;
    std::map<uint64_t, int> m_failures;  // a failing request -> its errno
};

}  // namespace uvcsys

#endif

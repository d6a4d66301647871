// One simulated UVC camera as uvcvideo shows it to a program: its V4L2 calls
// (capabilities, formats and sizes, controls and their events, extension-unit
// queries, memory-mapped streaming and the bandwidth it needs) with the
// kernel's answers and limits. Frames of the
// shared simulated scene come from a thread of its own at the camera's frame
// rate (or when a test steps it) into the buffers the program queued; a frame
// with no queued buffer is lost, as on the wire. After an unplug every call
// fails as it does on a disconnected device. Thread-safe.
#ifndef KELVRIX_SIMUVC_UVCCAMERA_H
#define KELVRIX_SIMUVC_UVCCAMERA_H

#include "uvccontrols.h"
#include "uvcevents.h"
#include "uvcfirmware.h"
#include "uvcmodels.h"
#include "uvcxu.h"

#include "simcam/scene/picture.h"
#include "simcam/scene/stagepath.h"

#include <linux/videodev2.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace simscene {
class FrameSource;
}

namespace simuvc {

// What a test can make the next frame be.
enum class Fault {
    None,
    ErrorFlag,  // delivered with V4L2_BUF_FLAG_ERROR, as after a lost packet
    Truncated,  // delivered with only part of its bytes
    NoEndMarker,  // Motion-JPEG: the end-of-image marker missing, all else there
    CorruptData,  // Motion-JPEG: a run of bytes in the scan that is no Huffman code
    FlippedBits,  // Motion-JPEG: bytes of the scan changed on the bus, no error flagged
};

class UvcCamera {
public:
    // logRequest receives (call, code, value, data, result) for every request.
    using Logger = std::function<void(const char* call, uint32_t code, int64_t value, const uint8_t* data, size_t size, int result)>;

    UvcCamera(const UvcModel& model, double fps, uint32_t seed, const simscene::Motion& motion, Logger log);
    ~UvcCamera();
    UvcCamera(const UvcCamera&) = delete;
    UvcCamera& operator=(const UvcCamera&) = delete;

    const UvcModel& model() const { return m_model; }

    // The V4L2 calls of one open handle (handle: a number unique among the
    // camera's open handles; meta: the handle is on the metadata node).
    // 0 or an errno value.
    int ioctl(int handle, bool meta, bool nonBlocking, unsigned long request, void* arg);
    // The memory of the buffer at a QUERYBUF offset, or null with an errno value.
    std::shared_ptr<std::vector<uint8_t>> map(off_t offset, size_t length, int& error);
    void unmapped();
    short poll(int handle, int timeoutMs);
    void closed(int handle);

    // Tests and the hub.
    void unplug();
    void setManualClock(bool manual);
    int step(int frames);  // manual clock: makes frames now; returns how many reached a buffer
    void injectFault(Fault fault);
    // The light on the specimen changes (1: as the camera first saw it); an
    // automatic exposure exposes for it.
    void changeLight(double light);
    // While busy, control reads that reach the camera fail with EBUSY.
    void setBusy(bool busy);
    // The USB bandwidth the camera may have, bytes a second; 0 no limit. A
    // stream whose alternate setting needs more fails to start with ENOSPC.
    void limitBandwidth(uint64_t bytesPerSecond);
    // The largest payload an alternate setting of the camera's streaming
    // interface carries in a microframe (3072 on a high-bandwidth USB 2.0
    // endpoint); a stream that asks for more fails to start with EIO.
    void limitAltSettings(uint32_t bytesPerMicroframe);
    // The frame interval in use, 100 ns units.
    uint32_t frameInterval() const;
    int lostFrames() const;
    // The picture settings the camera's controls and units stand for now.
    simscene::PictureSettings pictureSettings() const;
    // The sensor board's registers (0 without the vendor's units).
    uint16_t sensorRegister(uint16_t address) const;
    uint8_t byteRegister(uint16_t address) const;

private:
    struct Buffer {
        std::shared_ptr<std::vector<uint8_t>> memory;
        enum class State { Dequeued, Queued, Done } state = State::Dequeued;
        uint32_t bytesused = 0;
        uint32_t flags = 0;
        uint32_t sequence = 0;
        uint64_t order = 0;  // when it was queued
        timeval timestamp {};
    };

    int queryCap(bool meta, v4l2_capability& cap) const;
    int enumFormat(v4l2_fmtdesc& f) const;
    int enumFrameSizes(v4l2_frmsizeenum& s) const;
    int enumFrameIntervals(v4l2_frmivalenum& i) const;
    int getParm(v4l2_streamparm& p) const;
    int setParm(v4l2_streamparm& p);
    void fillFormat(v4l2_format& f) const;
    int setFormat(int handle, v4l2_format& f);
    int requestBuffers(int handle, v4l2_requestbuffers& r);
    int queryBuffer(v4l2_buffer& b) const;
    int queueBuffer(int handle, v4l2_buffer& b);
    int dequeueBuffer(int handle, bool nonBlocking, v4l2_buffer& b, std::unique_lock<std::mutex>& lock);
    int streamOn(int handle);
    void streamOff();
    // The payload the camera asks to send in each microframe for the stream
    // in use (dwMaxPayloadTransferSize of its probe).
    uint32_t payloadSize() const;
    int subscribe(int handle, const v4l2_event_subscription& s);
    // Events for a control a handle set (0: the camera) and for the slaves
    // whose inactive flag follows it, then for what the camera changed itself.
    void sendEvents(uint32_t id, int32_t value, int originator);
    void sendStatusEvents();
    bool takeOwnership(int handle);
    uint32_t frameBytes() const;
    std::vector<FrameSize> sizes(uint32_t fourcc) const;
    std::vector<uint32_t> formats() const;  // in the device's order
    int precision(uint32_t fourcc) const;   // bits of a sample of a raw format
    // The frame intervals of a format and size, fastest first (100 ns units).
    std::vector<uint32_t> intervals(uint32_t fourcc, FrameSize size) const;

    void startProducer();
    void stopProducer(std::unique_lock<std::mutex>& lock);
    void produce();
    bool deliverFrame();  // one frame into the oldest queued buffer

    const UvcModel& m_model;
    const double m_fps;
    const uint32_t m_seed;
    const simscene::Motion m_motion;
    const Logger m_log;
    FrameSize m_largest {0, 0};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    UvcControls m_controls;
    VendorFirmware m_firmware;
    std::unique_ptr<VendorUnits> m_units;
    uint32_t m_fourcc = 0;
    FrameSize m_size {0, 0};
    uint32_t m_interval = 0;
    uint64_t m_bandwidth = 0;
    uint32_t m_largestAlt = 3 * 1024;
    ControlEvents m_events;
    std::vector<Buffer> m_buffers;
    int m_mapped = 0;
    int m_owner = 0;  // the handle that may stream; 0 none
    bool m_streaming = false;
    bool m_unplugged = false;
    bool m_manual = false;
    Fault m_fault = Fault::None;
    uint32_t m_sequence = 0;
    uint64_t m_queueCount = 0;
    int m_lost = 0;
    std::thread m_producer;
    bool m_stopProducer = false;
    std::unique_ptr<simscene::FrameSource> m_source;  // producer thread only
    std::vector<uint8_t> m_picture;                    // producer thread only
    std::vector<uint8_t> m_payload;                    // producer thread only
};

}  // namespace simuvc

#endif

/*
 * Simulates one UVC webcam as the uvcvideo driver shows it through V4L2. ioctl takes m_mutex and
 * hands each request to a handler. The handlers enumerate formats, sizes and intervals, negotiate
 * format and rate, and allocate mmap buffers that move through Queued, Done and Dequeued. The
 * first handle to set parameters or format, request buffers or start streaming becomes the owner
 * until it frees the buffers or closes. Frames come from a producer thread paced by the interval,
 * or from step under a manual clock. Waiters sleep on m_changed, which frames, events, stream-off
 * and unplug all signal.
 */
#include "uvccamera.h"
#include "uvcframes.h"

#include "simcam/scene/framesource.h"

#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>

namespace simuvc {

namespace {

constexpr uint32_t kMaxBuffers = 32;  // uvcvideo's limit
constexpr off_t kBufferSpacing = off_t(1) << 26;  // page-aligned offsets far enough apart
constexpr double kSecond = 1e7;  // frame intervals count 100 ns units, as UVC descriptors do
// A USB 2.0 high-bandwidth isochronous endpoint carries up to 3 x 1024 bytes
// in each of 8000 microframes a second. Uncompressed sizes offer only the
// rates that fit.
constexpr double kMicroframes = 8000;
// Also the limit a raw format's payload must fit for a rate to be offered, and the largest
// alternate setting.
constexpr uint32_t kUsb2Payload = 3 * 1024;
// The packet sizes of the alternate settings of a webcam's streaming
// interface, smallest first.
constexpr uint32_t kAltSettings[] = {128, 256, 512, 1024, 1536, 2048, 2688, kUsb2Payload};
// The UVC payload header.
constexpr uint32_t kPayloadHeader = 12;
// A Motion-JPEG camera asks for about this share of its raw frames' bandwidth.
constexpr uint32_t kJpegShare = 8;

// How uvcvideo shows an interval (uvc_simplify_fraction): 1/30 for 333333.
v4l2_fract fraction(uint32_t interval)
{
    const double fps = kSecond / interval;
    const uint32_t whole = static_cast<uint32_t>(fps + 0.5);
    // When the rate rounded to a whole number gives back the same interval, the answer is 1 over
    // that rate. Otherwise it is the interval over 10^7, reduced by their gcd: 250001 rounds to 40
    // fps, 40 gives back 250000, so the answer is 250001/10000000.
    if (whole > 0 && static_cast<uint32_t>(kSecond / whole + 0.5) == interval)
        return {1, whole};
    const uint32_t d = static_cast<uint32_t>(kSecond), g = std::gcd(interval, d);
    return {interval / g, d / g};
}

uint32_t frameBytesOf(uint32_t fourcc, FrameSize size)
{
    // 1920x1080 gives 4147200 bytes, enough for any compressed frame at that size.
    if (fourcc == V4L2_PIX_FMT_MJPEG)
        return static_cast<uint32_t>(size.width * size.height * 2);  // the camera's largest frame
    return static_cast<uint32_t>(rawFrameBytes(fourcc, size.width, size.height));
}

// What the camera asks to send in each microframe at `fps` (uvc_get_video_ctrl,
// uvc_fixup_video_ctrl): an uncompressed frame spread over the microframes
// with the payload header; for Motion-JPEG, what its compressed frames need.
uint32_t payloadOf(uint32_t fourcc, FrameSize size, double fps)
{
    // Motion-JPEG 1280x720 at 30 fps: 1843200 bytes × 30 / 8000 = 6912, divided by 8 is 864, plus
    // the 12-byte header is 876. The ceiling keeps the payload from falling short.
    const double perMicroframe = frameBytesOf(fourcc, size) * fps / kMicroframes;
    const double share = fourcc == V4L2_PIX_FMT_MJPEG ? kJpegShare : 1;
    return static_cast<uint32_t>(std::ceil(perMicroframe / share)) + kPayloadHeader;
}

const char* formatName(uint32_t fourcc)
{
    // The kernel's own descriptions (v4l_fill_fmtdesc).
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG: return "Motion-JPEG";
    case V4L2_PIX_FMT_YUYV: return "YUYV 4:2:2";
    case V4L2_PIX_FMT_GREY: return "8-bit Greyscale";
    case V4L2_PIX_FMT_Y16: return "16-bit Greyscale";
    case V4L2_PIX_FMT_NV12: return "Y/UV 4:2:0";
    case V4L2_PIX_FMT_YUV420: return "Planar YUV 4:2:0";
    default: return "";
    }
}

void copyName(uint8_t* to, size_t capacity, const char* from)
{
    // The field is zero-filled first, so the copy always ends in a terminator and the rest of the
    // field reads zero; capacity must be at least 1.
    std::memset(to, 0, capacity);
    std::strncpy(reinterpret_cast<char*>(to), from, capacity - 1);
}

}  // namespace

UvcCamera::UvcCamera(const UvcModel& model, double fps, uint32_t seed, const simscene::Motion& motion, Logger log)
    : m_model(model)
    , m_fps(fps > 0 ? fps : model.fps)
    , m_seed(seed)
    , m_motion(motion)
    , m_log(std::move(log))
    , m_controls(model.controls)
    , m_firmware(model.firmware)
{
    // The largest size of any format sizes both the vendor units and, later, the scene source, so
    // it is found before either is made.
    for (uint32_t fourcc : formats())
        for (const FrameSize& s : sizes(fourcc))
            if (s.width * s.height > m_largest.width * m_largest.height)
                m_largest = s;
    if (model.vendorUnits)
        m_units = std::make_unique<VendorUnits>(model.exposureBlockLength, model.sensorResets, m_largest.width, m_largest.height);
    // The model must offer at least one format with a size. A fresh camera starts on the first
    // format, its first size and its slowest interval, as setFormat leaves it too.
    m_fourcc = formats().front();
    m_size = sizes(m_fourcc).front();
    m_interval = intervals(m_fourcc, m_size).back();
}

UvcCamera::~UvcCamera()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    stopProducer(lock);
}

// An unknown format gives an empty list, which setFormat and the enumerations use to spot it.
std::vector<FrameSize> UvcCamera::sizes(uint32_t fourcc) const
{
    if (fourcc == V4L2_PIX_FMT_MJPEG)
        return m_model.mjpeg;
    if (fourcc == V4L2_PIX_FMT_YUYV)
        return m_model.yuyv;
    for (const RawFormat& r : m_model.raw)
        if (r.fourcc == fourcc)
            return r.sizes;
    return {};
}

// Motion-JPEG and YUYV have no RawFormat entry and count as 8 bits.
int UvcCamera::precision(uint32_t fourcc) const
{
    for (const RawFormat& r : m_model.raw)
        if (r.fourcc == fourcc)
            return r.bits;
    return 8;
}

// This order is the enumeration order, and it makes Motion-JPEG the default format whenever the
// model has it.
std::vector<uint32_t> UvcCamera::formats() const
{
    std::vector<uint32_t> out;
    if (!m_model.mjpeg.empty())
        out.push_back(V4L2_PIX_FMT_MJPEG);
    if (!m_model.yuyv.empty())
        out.push_back(V4L2_PIX_FMT_YUYV);
    for (const RawFormat& r : m_model.raw)
        out.push_back(r.fourcc);
    return out;
}

std::vector<uint32_t> UvcCamera::intervals(uint32_t fourcc, FrameSize size) const
{
    // Rates run from the camera's own down through the fixed steps below it, fastest first. At 30
    // fps the intervals are 333333, 500000, 666667, 1000000 and 2000000.
    std::vector<double> rates {m_fps};
    for (double r : {20.0, 15.0, 10.0, 5.0})
        if (r < m_fps)
            rates.push_back(r);
    std::vector<uint32_t> out;
    for (double r : rates)
        if (fourcc == V4L2_PIX_FMT_MJPEG || payloadOf(fourcc, size, r) <= kUsb2Payload)
            out.push_back(static_cast<uint32_t>(kSecond / r + 0.5));
    // When no rate fits the USB 2.0 payload, the slowest rate is offered anyway, so every size has
    // at least one interval.
    if (out.empty())
        out.push_back(static_cast<uint32_t>(kSecond / rates.back() + 0.5));
    return out;
}

uint32_t UvcCamera::frameBytes() const
{
    return frameBytesOf(m_fourcc, m_size);
}

int UvcCamera::ioctl(int handle, bool meta, bool nonBlocking, unsigned long request, void* arg)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An unplugged camera answers DQBUF with EIO and every other request with ENODEV, before the
    // argument is looked at.
    if (request == VIDIOC_DQBUF && m_unplugged)
        return EIO;
    if (m_unplugged)
        return ENODEV;
    if (!arg)
        return EFAULT;
    if (request == VIDIOC_QUERYCAP)
        return queryCap(meta, *static_cast<v4l2_capability*>(arg));
    if (meta)
        return ENOTTY;  // the metadata node has neither controls nor video formats
    int result = ENOTTY;
    switch (request) {
    case VIDIOC_ENUM_FMT:
        return enumFormat(*static_cast<v4l2_fmtdesc*>(arg));
    case VIDIOC_ENUM_FRAMESIZES:
        return enumFrameSizes(*static_cast<v4l2_frmsizeenum*>(arg));
    case VIDIOC_ENUM_FRAMEINTERVALS:
        return enumFrameIntervals(*static_cast<v4l2_frmivalenum*>(arg));
    case VIDIOC_G_PARM:
        return getParm(*static_cast<v4l2_streamparm*>(arg));
    case VIDIOC_S_PARM: {
        auto& p = *static_cast<v4l2_streamparm*>(arg);
        const v4l2_fract asked = p.parm.capture.timeperframe;
        // S_PARM claims ownership like S_FMT. The log gets the asked denominator and the interval
        // actually chosen, which is copied while still locked.
        result = takeOwnership(handle) ? setParm(p) : EBUSY;
        const uint32_t interval = m_interval;
        // The lock is dropped before logging, so the logger never runs under m_mutex.
        lock.unlock();
        m_log("S_PARM", asked.denominator, interval, nullptr, 0, result);
        return result;
    }
    case VIDIOC_G_FMT: {
        auto& f = *static_cast<v4l2_format*>(arg);
        if (f.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return EINVAL;
        fillFormat(f);
        return 0;
    }
    case VIDIOC_S_FMT: {
        auto& f = *static_cast<v4l2_format*>(arg);
        const uint32_t asked = f.fmt.pix.pixelformat;
        // Width goes in the high 32 bits and height in the low, so one log value carries both.
        const int64_t size = int64_t(f.fmt.pix.width) << 32 | f.fmt.pix.height;
        result = setFormat(handle, f);
        lock.unlock();
        m_log("S_FMT", asked, size, nullptr, 0, result);
        return result;
    }
    case VIDIOC_REQBUFS: {
        auto& r = *static_cast<v4l2_requestbuffers*>(arg);
        const uint32_t asked = r.count;
        result = requestBuffers(handle, r);
        lock.unlock();
        m_log("REQBUFS", asked, r.count, nullptr, 0, result);
        return result;
    }
    case VIDIOC_QUERYBUF:
        return queryBuffer(*static_cast<v4l2_buffer*>(arg));
    case VIDIOC_QBUF:
        return queueBuffer(handle, *static_cast<v4l2_buffer*>(arg));
    case VIDIOC_DQBUF:
        // The handler gets the lock itself so it can wait on m_changed for a frame.
        return dequeueBuffer(handle, nonBlocking, *static_cast<v4l2_buffer*>(arg), lock);
    case VIDIOC_STREAMON:
        if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return EINVAL;
        result = streamOn(handle);
        lock.unlock();
        m_log("STREAMON", 0, 0, nullptr, 0, result);
        return result;
    case VIDIOC_STREAMOFF:
        if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return EINVAL;
        // A non-owner is refused, but with no owner at all any handle may stop the stream.
        if (m_owner != 0 && m_owner != handle)
            return EBUSY;
        // The producer is joined first, with the lock released during the join, so no thread is
        // left making frames for a stopped stream.
        stopProducer(lock);
        streamOff();
        lock.unlock();
        m_log("STREAMOFF", 0, 0, nullptr, 0, 0);
        return 0;
    case VIDIOC_SUBSCRIBE_EVENT:
        return subscribe(handle, *static_cast<v4l2_event_subscription*>(arg));
    case VIDIOC_UNSUBSCRIBE_EVENT:
        return m_events.unsubscribe(handle, *static_cast<v4l2_event_subscription*>(arg));
    case VIDIOC_DQEVENT: {
        // v4l2_event_dequeue: a blocking handle waits for an event.
        if (!nonBlocking)
            m_changed.wait(lock, [&] { return m_unplugged || m_events.pending(handle); });
        // The wait also ends on unplug, which answers ENODEV instead of an event.
        return m_unplugged ? ENODEV : m_events.dequeue(handle, *static_cast<v4l2_event*>(arg));
    }
    case VIDIOC_QUERYCTRL:
        return m_controls.query(*static_cast<v4l2_queryctrl*>(arg));
    case VIDIOC_QUERYMENU:
        return m_controls.queryMenu(*static_cast<v4l2_querymenu*>(arg));
    case VIDIOC_G_CTRL: {
        auto& c = *static_cast<v4l2_control*>(arg);
        return m_controls.get(c.id, c.value);
    }
    case VIDIOC_S_CTRL: {
        auto& c = *static_cast<v4l2_control*>(arg);
        const int32_t asked = c.value;
        result = m_controls.set(c.id, c.value);
        // On success the caller gets back the value the device stored, which may differ from the
        // one asked. The firmware then sees the write, and events go to subscribers.
        if (result == 0) {
            c.value = m_controls.device(c.id);
            m_firmware.written(c.id, c.value, m_controls);
            sendEvents(c.id, c.value, handle);
        }
        lock.unlock();
        m_log("S_CTRL", c.id, asked, nullptr, 0, result);
        return result;
    }
    case UVCIOC_CTRL_QUERY: {
        auto& q = *static_cast<uvc_xu_control_query*>(arg);
        // Extension-unit queries reach the vendor units only on models that have them; the others
        // answer ENOENT.
        result = m_units ? m_units->query(q) : ENOENT;
        // The query's data is copied while still locked, so the log shows the bytes as they stood
        // when the query finished.
        std::vector<uint8_t> data;
        if (q.data)
            data.assign(q.data, q.data + q.size);
        lock.unlock();
        m_log("XU", uint32_t(q.unit) << 16 | uint32_t(q.selector) << 8 | q.query, q.size, data.data(), data.size(), result);
        return result;
    }
    default:
        return ENOTTY;
    }
}

int UvcCamera::queryCap(bool meta, v4l2_capability& cap) const
{
    std::memset(&cap, 0, sizeof cap);
    copyName(cap.driver, sizeof cap.driver, "uvcvideo");
    copyName(cap.card, sizeof cap.card, m_model.productName);
    copyName(cap.bus_info, sizeof cap.bus_info, "usb-simcam");
    cap.version = 0x060100;
    const uint32_t common = V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
    // capabilities lists both the video and the metadata node, while device_caps lists only the
    // node this handle opened.
    cap.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | common | V4L2_CAP_DEVICE_CAPS;
    cap.device_caps = (meta ? V4L2_CAP_META_CAPTURE : V4L2_CAP_VIDEO_CAPTURE) | common;
    return 0;
}

int UvcCamera::enumFormat(v4l2_fmtdesc& f) const
{
    if (f.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return EINVAL;
    const std::vector<uint32_t> list = formats();
    if (f.index >= list.size())
        return EINVAL;
    // The index is saved because the memset below wipes it.
    const uint32_t index = f.index;
    std::memset(&f, 0, sizeof f);
    f.index = index;
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.pixelformat = list[index];
    // Only Motion-JPEG is flagged compressed.
    f.flags = f.pixelformat == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
    copyName(f.description, sizeof f.description, formatName(f.pixelformat));
    return 0;
}

int UvcCamera::enumFrameSizes(v4l2_frmsizeenum& s) const
{
    const std::vector<FrameSize> list = sizes(s.pixel_format);
    if (s.index >= list.size())
        return EINVAL;
    // Every size is discrete; no stepwise ranges are offered.
    s.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    s.discrete.width = static_cast<uint32_t>(list[s.index].width);
    s.discrete.height = static_cast<uint32_t>(list[s.index].height);
    return 0;
}

// uvc_ioctl_enum_frameintervals: the discrete intervals of a listed size.
int UvcCamera::enumFrameIntervals(v4l2_frmivalenum& i) const
{
    // Width and height must both match a listed size exactly, or the answer is EINVAL.
    for (const FrameSize& s : sizes(i.pixel_format)) {
        if (static_cast<uint32_t>(s.width) != i.width || static_cast<uint32_t>(s.height) != i.height)
            continue;
        const std::vector<uint32_t> list = intervals(i.pixel_format, s);
        if (i.index >= list.size())
            return EINVAL;
        i.type = V4L2_FRMIVAL_TYPE_DISCRETE;
        i.discrete = fraction(list[i.index]);
        return 0;
    }
    return EINVAL;
}

// uvc_v4l2_get_streamparm
int UvcCamera::getParm(v4l2_streamparm& p) const
{
    if (p.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return EINVAL;
    std::memset(&p.parm, 0, sizeof p.parm);
    // parm is cleared first, so every field but the capability and time per frame reads zero.
    p.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p.parm.capture.timeperframe = fraction(m_interval);
    return 0;
}

// uvc_v4l2_set_streamparm: refused while streaming; the nearest interval the
// frame offers is taken (uvc_try_frame_interval), and a zero denominator asks
// for the slowest (uvc_fraction_to_interval).
int UvcCamera::setParm(v4l2_streamparm& p)
{
    if (p.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return EINVAL;
    if (m_streaming)
        return EBUSY;
    const v4l2_fract t = p.parm.capture.timeperframe;
    // A zero denominator becomes a huge interval, so the slowest one offered wins. Asking 1/25
    // means 400000. At 30 fps that picks 333333, which is 66667 away, over 500000, which is 100000
    // away. Ties keep the faster one, since the list runs fastest first. The choice comes from the
    // current format and size, so S_FMT should come first.
    const double asked = t.denominator == 0 ? 1e18 : t.numerator * kSecond / t.denominator;
    uint32_t best = 0;
    for (uint32_t i : intervals(m_fourcc, m_size))
        if (best == 0 || std::abs(i - asked) < std::abs(best - asked))
            best = i;
    m_interval = best;
    // The reply reports the interval actually taken.
    return getParm(p);
}

void UvcCamera::fillFormat(v4l2_format& f) const
{
    std::memset(&f.fmt.pix, 0, sizeof f.fmt.pix);
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = static_cast<uint32_t>(m_size.width);
    f.fmt.pix.height = static_cast<uint32_t>(m_size.height);
    f.fmt.pix.pixelformat = m_fourcc;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    // uvc_v4l2_get_bytesperline: the first plane's row.
    uint32_t perPixel = 1;
    // Motion-JPEG has no fixed row, so bytesperline is 0. YUYV and Y16 take 2 bytes a pixel, so a
    // 640-wide YUYV row is 1280 bytes, and every other format takes 1.
    if (m_fourcc == V4L2_PIX_FMT_MJPEG)
        perPixel = 0;
    else if (m_fourcc == V4L2_PIX_FMT_YUYV || m_fourcc == V4L2_PIX_FMT_Y16)
        perPixel = 2;
    f.fmt.pix.bytesperline = static_cast<uint32_t>(m_size.width) * perPixel;
    f.fmt.pix.sizeimage = frameBytes();
    f.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
}

bool UvcCamera::takeOwnership(int handle)
{
    // An m_owner of 0 means nobody owns the camera. The owner keeps it on repeated calls.
    if (m_owner != 0 && m_owner != handle)
        return false;
    m_owner = handle;
    return true;
}

int UvcCamera::setFormat(int handle, v4l2_format& f)
{
    if (f.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return EINVAL;
    // Once buffers exist the format is fixed, since their size came from it.
    if (!takeOwnership(handle) || !m_buffers.empty())
        return EBUSY;
    // An unknown pixel format gets the first one; the size is the nearest
    // the device offers, measured as uvcvideo measures it.
    uint32_t fourcc = f.fmt.pix.pixelformat;
    if (sizes(fourcc).empty())
        fourcc = formats().front();
    const int64_t rw = f.fmt.pix.width, rh = f.fmt.pix.height;
    FrameSize best {0, 0};
    int64_t bestD = -1;
    for (const FrameSize& s : sizes(fourcc)) {
        // The distance is both areas minus twice their overlap. Asked 800x600, 640x480 scores
        // 307200 + 480000 − 614400 = 172800, and 1280x720 scores 921600 + 480000 − 960000 =
        // 441600, so 640x480 wins. Ties keep the first listed.
        const int64_t common = std::min<int64_t>(s.width, rw) * std::min<int64_t>(s.height, rh);
        const int64_t d = int64_t(s.width) * s.height + rw * rh - 2 * common;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = s;
        }
    }
    m_fourcc = fourcc;
    m_size = best;
    // uvc_v4l2_try_format probes with the frame's default interval, so every
    // S_FMT puts it back; these cameras default to their slowest.
    m_interval = intervals(fourcc, best).back();
    fillFormat(f);
    return 0;
}

int UvcCamera::requestBuffers(int handle, v4l2_requestbuffers& r)
{
    if (r.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r.memory != V4L2_MEMORY_MMAP)
        return EINVAL;
    if (!takeOwnership(handle) || m_streaming)
        return EBUSY;
    // A count of zero frees every buffer and gives up ownership, unless a mapping still holds
    // memory.
    if (r.count == 0) {
        if (m_mapped > 0)
            return EBUSY;  // memory in use
        m_buffers.clear();
        m_owner = 0;
        return 0;
    }
    if (m_mapped > 0)
        return EBUSY;
    // More than 32 gets 32, and r.count tells the caller how many it got. Each buffer is sized for
    // the current format.
    r.count = std::min(r.count, kMaxBuffers);
    m_buffers.assign(r.count, Buffer {});
    for (Buffer& b : m_buffers)
        b.memory = std::make_shared<std::vector<uint8_t>>(frameBytes());
    return 0;
}

int UvcCamera::queryBuffer(v4l2_buffer& b) const
{
    if (b.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b.index >= m_buffers.size())
        return EINVAL;
    const Buffer& buf = m_buffers[b.index];
    b.memory = V4L2_MEMORY_MMAP;
    b.length = static_cast<uint32_t>(buf.memory->size());
    // Buffer i lives at offset i × 2^26, so buffer 3 is at 201326592; map divides the offset back
    // into the index.
    b.m.offset = static_cast<uint32_t>(b.index * kBufferSpacing);
    b.bytesused = buf.bytesused;
    b.flags = V4L2_BUF_FLAG_MAPPED | (buf.state == Buffer::State::Queued ? V4L2_BUF_FLAG_QUEUED : 0)
        | (buf.state == Buffer::State::Done ? V4L2_BUF_FLAG_DONE : 0);
    return 0;
}

std::shared_ptr<std::vector<uint8_t>> UvcCamera::map(off_t offset, size_t length, int& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // error is set before each check, so a failure returns that check's own code.
    error = ENODEV;
    if (m_unplugged)
        return nullptr;
    error = EINVAL;
    const size_t index = static_cast<size_t>(offset / kBufferSpacing);
    // The offset must be an exact multiple of the spacing, and the length no larger than the
    // buffer.
    if (offset % kBufferSpacing != 0 || index >= m_buffers.size() || length > m_buffers[index].memory->size())
        return nullptr;
    // Each mapping counts as in use until unmapped, and while any is counted REQBUFS refuses to
    // free or replace buffers. The caller shares the memory, so it outlives a cleared buffer list.
    ++m_mapped;
    return m_buffers[index].memory;
}

void UvcCamera::unmapped()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count never goes below zero, however often unmapped is called.
    m_mapped = std::max(0, m_mapped - 1);
}

int UvcCamera::queueBuffer(int handle, v4l2_buffer& b)
{
    if (b.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b.memory != V4L2_MEMORY_MMAP || b.index >= m_buffers.size())
        return EINVAL;
    // Only the owner may queue, so a handle that never claimed the camera gets EBUSY even when
    // nobody owns it.
    if (m_owner != handle)
        return EBUSY;
    Buffer& buf = m_buffers[b.index];
    if (buf.state != Buffer::State::Dequeued)
        return EINVAL;
    buf.state = Buffer::State::Queued;
    // The running count records queue order, which deliverFrame uses to fill the earliest-queued
    // buffer first.
    buf.order = ++m_queueCount;
    buf.bytesused = 0;
    buf.flags = 0;
    return 0;
}

int UvcCamera::dequeueBuffer(int handle, bool nonBlocking, v4l2_buffer& b, std::unique_lock<std::mutex>& lock)
{
    if (b.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b.memory != V4L2_MEMORY_MMAP)
        return EINVAL;
    if (m_owner != handle)
        return EBUSY;
    // The wait ends on a finished frame, on unplug or on stream-off; the last two answer EIO and
    // EINVAL.
    auto ready = [&] {
        return m_unplugged || !m_streaming
            || std::any_of(m_buffers.begin(), m_buffers.end(), [](const Buffer& x) { return x.state == Buffer::State::Done; });
    };
    // A non-blocking handle gets EAGAIN instead of waiting.
    if (!ready() && nonBlocking)
        return EAGAIN;
    m_changed.wait(lock, ready);
    if (m_unplugged)
        return EIO;
    if (!m_streaming)
        return EINVAL;
    // The oldest finished frame first.
    Buffer* oldest = nullptr;
    // The oldest frame is chosen by sequence, not queue order. Getting past the checks means
    // streaming and plugged, so ready() has guaranteed at least one Done buffer.
    size_t index = 0;
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        Buffer& x = m_buffers[i];
        if (x.state == Buffer::State::Done && (!oldest || x.sequence < oldest->sequence)) {
            oldest = &x;
            index = i;
        }
    }
    oldest->state = Buffer::State::Dequeued;
    b.index = static_cast<uint32_t>(index);
    b.bytesused = oldest->bytesused;
    // Any error flag the frame got is kept, with MAPPED and the monotonic-timestamp flag added.
    b.flags = oldest->flags | V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    b.field = V4L2_FIELD_NONE;
    b.sequence = oldest->sequence;
    b.timestamp = oldest->timestamp;
    b.length = static_cast<uint32_t>(oldest->memory->size());
    b.m.offset = static_cast<uint32_t>(index * kBufferSpacing);
    return 0;
}

int UvcCamera::streamOn(int handle)
{
    if (!takeOwnership(handle))
        return EBUSY;
    // Buffers must be requested first, and STREAMON while already streaming succeeds without
    // change.
    if (m_buffers.empty())
        return EINVAL;
    if (m_streaming)
        return 0;
    // uvc_video_start_transfer: the smallest alternate setting that carries
    // the payload the camera asks for; with none fast enough, EIO.
    const uint32_t payload = payloadSize();
    // The first setting at least as large as the payload and within m_largestAlt wins. Motion-JPEG
    // 1280x720 at 30 fps needs 876 bytes and gets 1024, and a limit below 1024 makes this EIO.
    uint32_t alt = 0;
    for (uint32_t a : kAltSettings)
        if (alt == 0 && a >= payload && a <= m_largestAlt)
            alt = a;
    if (alt == 0)
        return EIO;
    // usb_submit_urb: a bus whose periodic schedule has no room left for the
    // setting's packets refuses them with ENOSPC, which the start passes on.
    if (m_bandwidth > 0 && alt * kMicroframes > static_cast<double>(m_bandwidth))
        return ENOSPC;
    // The sequence restarts with each stream, and with it the scene time.
    m_streaming = true;
    m_sequence = 0;
    // Under a manual clock no thread starts, and frames come only from step.
    if (!m_manual)
        startProducer();
    return 0;
}

uint32_t UvcCamera::payloadSize() const
{
    return payloadOf(m_fourcc, m_size, kSecond / m_interval);
}

// uvc_ctrl_add_event: only a control the camera has; a subscription that asks
// for it starts with the control's value and flags.
int UvcCamera::subscribe(int handle, const v4l2_event_subscription& s)
{
    v4l2_event initial {};
    if (s.type == V4L2_EVENT_CTRL) {
        int32_t value = 0;
        // A control whose value can be read starts its subscription with value and flags;
        // otherwise it starts with flags only.
        const uint32_t changes = m_controls.get(s.id, value) == 0 ? V4L2_EVENT_CTRL_CH_FLAGS | V4L2_EVENT_CTRL_CH_VALUE
                                                                  : V4L2_EVENT_CTRL_CH_FLAGS;
        // A control event for an unknown id is refused. Other event types subscribe with an empty
        // initial event.
        if (!m_controls.event(s.id, value, changes, initial))
            return EINVAL;
    }
    const int result = m_events.subscribe(handle, s, initial);
    // Waiters in DQEVENT and poll recheck for pending events once a subscription is in place.
    m_changed.notify_all();
    return result;
}

// uvc_ctrl_send_events after a set: the control's new value, and the slaves
// whose inactive flag changed with their master (uvc_ctrl_send_slave_event);
// then uvc_ctrl_status_event for each auto-update control the camera changed.
void UvcCamera::sendEvents(uint32_t id, int32_t value, int originator)
{
    v4l2_event e {};
    // Slave events go out before the master's own value event, each slave's carrying its value
    // only when it can be read.
    for (uint32_t slave : m_controls.slavesOf(id)) {
        int32_t v = 0;
        const uint32_t changes = m_controls.get(slave, v) == 0 ? V4L2_EVENT_CTRL_CH_FLAGS | V4L2_EVENT_CTRL_CH_VALUE
                                                               : V4L2_EVENT_CTRL_CH_FLAGS;
        if (m_controls.event(slave, v, changes, e))
            m_events.send(e, originator);
    }
    if (m_controls.event(id, value, V4L2_EVENT_CTRL_CH_VALUE, e))
        m_events.send(e, originator);
    sendStatusEvents();
}

void UvcCamera::sendStatusEvents()
{
    v4l2_event e {};
    for (uint32_t id : m_controls.takeStatusChanges())
        if (m_controls.event(id, m_controls.device(id), V4L2_EVENT_CTRL_CH_VALUE, e))
            m_events.send(e, 0);
    // Waiters are woken even when no status change was taken, since callers have just sent events
    // of their own.
    m_changed.notify_all();
}

void UvcCamera::streamOff()
{
    // Every buffer goes back to Dequeued, dropping queued and finished frames. The buffers, their
    // mappings and the owner all stay.
    m_streaming = false;
    for (Buffer& b : m_buffers)
        b.state = Buffer::State::Dequeued;
    m_changed.notify_all();
}

void UvcCamera::closed(int handle)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_events.closed(handle);
    // A non-owner's close only drops its event subscriptions.
    if (m_owner != handle)
        return;
    stopProducer(lock);
    streamOff();
    m_buffers.clear();  // mappings keep their memory until unmapped
    m_owner = 0;
}

short UvcCamera::poll(int handle, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto frame = [&] {
        return std::any_of(m_buffers.begin(), m_buffers.end(), [](const Buffer& x) { return x.state == Buffer::State::Done; });
    };
    // vb2_poll: a waiting event is POLLPRI, whether or not the stream runs.
    auto ready = [&] { return m_unplugged || !m_streaming || frame() || m_events.pending(handle); };
    // A negative timeout waits without limit; any other timeout ends the wait even when nothing is
    // ready.
    if (timeoutMs < 0)
        m_changed.wait(lock, ready);
    else
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    const short events = m_events.pending(handle) ? POLLPRI : 0;
    // A stopped or unplugged stream reports POLLERR, with POLLPRI added when events wait.
    if (m_unplugged || !m_streaming)
        return static_cast<short>(POLLERR | events);
    return static_cast<short>((frame() ? POLLIN | POLLRDNORM : 0) | events);
}

void UvcCamera::unplug()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_unplugged = true;
    stopProducer(lock);
    // Waking every waiter lets blocked DQBUF, DQEVENT and poll calls return their unplug answers.
    m_changed.notify_all();
}

void UvcCamera::setManualClock(bool manual)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (manual == m_manual)
        return;
    m_manual = manual;
    // Entering manual mode stops the thread. Leaving it restarts the thread only on a plugged
    // camera that is streaming; otherwise a later streamOn starts it.
    if (manual)
        stopProducer(lock);
    else if (m_streaming && !m_unplugged)
        startProducer();
}

int UvcCamera::step(int frames)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_manual)
            return 0;  // the camera's own thread makes the frames
    }
    int delivered = 0;
    // Only frames that land in a queued buffer count. With one queued buffer, step(3) delivers 1,
    // adds 2 to the lost count and advances the sequence by 3.
    for (int i = 0; i < frames; ++i)
        delivered += deliverFrame() ? 1 : 0;
    return delivered;
}

void UvcCamera::injectFault(Fault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The fault applies to the next frame only, which clears it.
    m_fault = fault;
}

void UvcCamera::changeLight(double light)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Status events from the light change go out at once.
    m_controls.setLight(light);
    sendStatusEvents();
}

void UvcCamera::setBusy(bool busy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controls.setBusy(busy);
}

void UvcCamera::limitBandwidth(uint64_t bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero lifts the limit, since streamOn checks it only when positive.
    m_bandwidth = bytesPerSecond;
}

void UvcCamera::limitAltSettings(uint32_t bytesPerMicroframe)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // streamOn skips alternate settings larger than this.
    m_largestAlt = bytesPerMicroframe;
}

uint32_t UvcCamera::frameInterval() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interval;
}

uint16_t UvcCamera::sensorRegister(uint16_t address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_units ? m_units->sensorRegister(address) : 0;
}

uint8_t UvcCamera::byteRegister(uint16_t address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_units ? m_units->byteRegister(address) : 0;
}

int UvcCamera::lostFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lost;
}

simscene::PictureSettings UvcCamera::pictureSettings() const
{
    // It takes m_mutex itself, so deliverFrame calls it only after releasing the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    simscene::PictureSettings s;
    const UvcControls& c = m_controls;
    // The automatic exposure settles on the specimen's own levels.
    const double sensorLight = m_units && !m_units->autoExposure() ? simuvc::sensorLight(m_model.sensor, *m_units) : -1;
    // The sensor's manual registers win first. Next comes the V4L2 manual exposure, which scales
    // the exposure control by 1 + gain/32, so a gain of 32 doubles it. Last is the board's own
    // target. With no units and automatic exposure, s keeps its default exposure.
    if (sensorLight >= 0)
        s.exposure = sensorLight;
    else if (c.device(V4L2_CID_EXPOSURE_AUTO) == V4L2_EXPOSURE_MANUAL)
        s.exposure = c.device(V4L2_CID_EXPOSURE_ABSOLUTE) / 156.0 * (1.0 + c.device(V4L2_CID_GAIN) / 32.0);
    else if (m_units)
        s.exposure = sensorTarget(*m_units);  // the board's own automatic exposure
    if (m_units && !m_units->autoWhiteBalance()) {
        s.wbGains = m_units->whiteBalanceGains();
    } else if (!m_units && !c.device(V4L2_CID_AUTO_WHITE_BALANCE)) {
        // A temperature of 4600 gives gains {1, 1, 1}, and 9200 gives {2, 1, 0.5}.
        const double t = c.device(V4L2_CID_WHITE_BALANCE_TEMPERATURE) / 4600.0;
        s.wbGains = {t, 1.0, 1.0 / t};
    }
    s.hue = c.device(V4L2_CID_HUE);
    // Saturation is doubled, and contrast is centred on 32 and doubled: 32 gives 0 and 48 gives
    // 32.
    s.saturation = c.device(V4L2_CID_SATURATION) * 2;
    s.brightness = c.device(V4L2_CID_BRIGHTNESS);
    s.contrast = (c.device(V4L2_CID_CONTRAST) - 32) * 2;
    s.gamma = c.device(V4L2_CID_GAMMA);
    // The firmware's own adjustments run last, after the controls have filled s.
    m_firmware.picture(c, s);
    if (m_units)
        sensorFlips(m_model.sensor, *m_units, s.hflip, s.vflip);
    return s;
}

void UvcCamera::startProducer()
{
    // The stop flag is cleared before the thread starts, so it cannot exit on a stale stop.
    m_stopProducer = false;
    m_producer = std::thread([this] { produce(); });
}

void UvcCamera::stopProducer(std::unique_lock<std::mutex>& lock)
{
    if (!m_producer.joinable())
        return;
    m_stopProducer = true;
    m_changed.notify_all();
    // The caller holds the lock on entry and gets it back on return. It is released for the join
    // because the producer needs m_mutex to see the stop and to finish a frame in flight; holding
    // it would deadlock the join.
    lock.unlock();
    m_producer.join();
    lock.lock();
}

void UvcCamera::produce()
{
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Each deadline advances from the last one, not from now, so render time does not slow
            // the rate. The interval is reread every frame.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(m_interval / kSecond));
            if (m_changed.wait_until(lock, next, [this] { return m_stopProducer; }))
                return;
        }
        // The frame is made outside this lock; deliverFrame takes it as it needs.
        deliverFrame();
    }
}

bool UvcCamera::deliverFrame()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_streaming || m_unplugged)
        return false;
    // The sequence advances even for a lost frame, so lost frames show as gaps.
    const uint32_t sequence = m_sequence++;
    Buffer* target = nullptr;
    for (Buffer& b : m_buffers)
        if (b.state == Buffer::State::Queued && (!target || b.order < target->order))
            target = &b;  // buffers fill in the order they were queued
    if (!target) {
        ++m_lost;
        return false;
    }
    // Everything the render needs is copied and the fault consumed while locked, so the slow
    // render can run unlocked while ioctls carry on.
    const std::shared_ptr<std::vector<uint8_t>> memory = target->memory;
    const uint32_t fourcc = m_fourcc;
    const FrameSize size = m_size;
    const Fault fault = m_fault;
    const uint32_t interval = m_interval;
    m_fault = Fault::None;
    lock.unlock();
    const simscene::PictureSettings settings = pictureSettings();

    // The source is built on first use at the camera's largest size, so every format views the
    // same scene.
    if (!m_source)
        m_source = std::make_unique<simscene::FrameSource>(m_seed, m_motion, cv::Size(m_largest.width, m_largest.height));
    const cv::Size out(size.width, size.height);
    // The picture and the wire's bytes keep their memory from frame to frame.
    m_picture.resize(simscene::rowBytes24(out.width) * static_cast<size_t>(out.height));
    // Scene time is sequence × interval / 10^7 seconds, so it follows the frame count rather than
    // the wall clock.
    m_source->produce(m_source->viewAt(sequence * interval / kSecond, 0.0, out, simscene::Sampling::Bin), settings,
                      simscene::ChannelOrder::RGB, m_picture.data());
    const cv::Mat rgb(out, CV_8UC3, m_picture.data(), simscene::rowBytes24(out.width));

    std::vector<uint8_t>& payload = m_payload;
    if (fourcc == V4L2_PIX_FMT_MJPEG) {
        // Each frame's encoding gets its own seed from the camera seed and the sequence.
        payload = encodeMjpeg(rgb, m_model.huffmanTables, m_model.jpegHabit, ~(m_seed ^ sequence));
        if (fault == Fault::NoEndMarker)
            damageMjpeg(payload, JpegDamage::NoEndMarker);
        else if (fault == Fault::CorruptData)
            damageMjpeg(payload, JpegDamage::CorruptData);
        else if (fault == Fault::FlippedBits)
            damageMjpeg(payload, JpegDamage::FlippedBits, m_seed ^ sequence);
    } else {
        // Raw formats are sized by rawFrameBytes for the chosen size and encoded at the format's
        // precision.
        payload.resize(rawFrameBytes(fourcc, out.width, out.height));
        encodeRaw(fourcc, rgb, payload.data(), precision(fourcc));
    }
    if (payload.size() > memory->size())
        payload.resize(memory->size());  // a frame larger than the buffer is cut, as the driver does

    lock.lock();
    // The buffer may have been taken back by a stream-off or a new allocation meanwhile.
    target = nullptr;
    for (Buffer& b : m_buffers)
        if (b.memory == memory && b.state == Buffer::State::Queued)
            target = &b;
    if (!target || !m_streaming)
        return false;
    std::memcpy(memory->data(), payload.data(), payload.size());
    // A Truncated fault reports half the bytes, though all of them were copied.
    target->bytesused = static_cast<uint32_t>(fault == Fault::Truncated ? payload.size() / 2 : payload.size());
    target->flags = fault == Fault::ErrorFlag ? V4L2_BUF_FLAG_ERROR : 0;
    target->sequence = sequence;
    timespec now {};
    // The timestamp comes from the monotonic clock, which is the clock the flag set in
    // dequeueBuffer names.
    clock_gettime(CLOCK_MONOTONIC, &now);
    target->timestamp.tv_sec = now.tv_sec;
    target->timestamp.tv_usec = now.tv_nsec / 1000;
    target->state = Buffer::State::Done;
    m_changed.notify_all();
    return true;
}

}  // namespace simuvc

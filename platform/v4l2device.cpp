/*
 * Wraps one V4L2 capture node reached through a SysCalls table. It opens the node non-blocking,
 * enumerates formats, sizes and frame intervals, sets the format and frame rate, reads and writes
 * controls and UVC extension-unit queries, and captures through mmap'd buffers. Every ioctl passes
 * through call(), which retries on EINTR, stores the errno in m_error and logs unless asked to
 * stay quiet. once() keeps repeated control failures from flooding the log. The expected order is
 * open, setFormat, startStreaming, then a waitFrame, dequeue and requeue loop, then stopStreaming.
 */
#include "v4l2device.h"

#include "platformlog.h"

#include <fcntl.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace uvcsys {

V4l2Device::V4l2Device(const SysCalls& calls, std::string node)
    : m_sys(calls)
    , m_node(std::move(node))
{
}

V4l2Device::~V4l2Device()
{
    // Buffers are unmapped and released before the descriptor they belong to is closed.
    stopStreaming();
    if (m_fd >= 0)
        m_sys.close(m_fd);
}

bool V4l2Device::isCaptureNode(const SysCalls& calls, const std::string& node, int* error)
{
    // Uses a short-lived descriptor of its own, apart from any open V4l2Device, and closes it
    // before returning.
    const int fd = calls.open(node.c_str(), O_RDWR | O_NONBLOCK);
    if (error)
        *error = fd < 0 ? errno : 0;
    if (fd < 0)
        return false;
    v4l2_capability cap {};
    bool capture = false;
    if (calls.ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
        // device_caps describes this node alone, while capabilities covers the whole device.
        // Preferring device_caps keeps, for example, a camera's metadata node from passing as a
        // capture node.
        const uint32_t own = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        capture = (own & V4L2_CAP_VIDEO_CAPTURE) != 0;
    }
    calls.close(fd);
    return capture;
}

bool V4l2Device::open()
{
    if (m_fd >= 0)
        return true;
    m_fd = m_sys.open(m_node.c_str(), O_RDWR | O_NONBLOCK);
    if (m_fd < 0) {
        // errno is saved before logging, which may change it.
        m_error = errno;
        qCWarning(lcPlatform) << "cannot open" << m_node.c_str() << ":" << std::strerror(errno);
        return false;
    }
    return true;
}

int V4l2Device::call(unsigned long request, void* arg, const char* what, bool quietly)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return EBADF;
    }
    int r;
    do {
        r = m_sys.ioctl(m_fd, request, arg);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return 0;
    // Returns the errno value itself, so 0 means success and any nonzero value is a failure
    // callers can compare against codes such as EAGAIN.
    const int error = errno;
    m_error = error;
    if (!quietly)
        qCWarning(lcPlatform) << what << "on" << m_node.c_str() << "failed:" << std::strerror(error);
    return error;
}

std::vector<PixelFormat> V4l2Device::formats()
{
    std::vector<PixelFormat> out;
    // Format index i, then size index k, each counted up until the driver rejects the index.
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc f {};
        f.index = i;
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (call(VIDIOC_ENUM_FMT, &f, "VIDIOC_ENUM_FMT", true))
            break;  // EINVAL ends the list
        for (uint32_t k = 0;; ++k) {
            v4l2_frmsizeenum s {};
            s.index = k;
            s.pixel_format = f.pixelformat;
            if (call(VIDIOC_ENUM_FRAMESIZES, &s, "VIDIOC_ENUM_FRAMESIZES", true))
                break;
            PixelFormat p;
            p.fourcc = f.pixelformat;
            const bool discrete = s.type == V4L2_FRMSIZE_TYPE_DISCRETE;
            // A range: its largest size stands for it.
            p.width = static_cast<int>(discrete ? s.discrete.width : s.stepwise.max_width);
            p.height = static_cast<int>(discrete ? s.discrete.height : s.stepwise.max_height);
            p.intervals = intervals(p);
            out.push_back(std::move(p));
            // A stepwise or continuous range is reported only at index 0, so after its largest
            // size the size loop ends.
            if (!discrete)
                break;
        }
    }
    return out;
}

std::vector<FrameInterval> V4l2Device::intervals(const PixelFormat& format)
{
    std::vector<FrameInterval> out;
    // Discrete intervals each have their own index. A stepwise or continuous one comes at index 0
    // only, so its two ends are added and the loop stops. Entries with a zero part are dropped.
    for (uint32_t i = 0;; ++i) {
        v4l2_frmivalenum e {};
        e.index = i;
        e.pixel_format = format.fourcc;
        e.width = static_cast<uint32_t>(format.width);
        e.height = static_cast<uint32_t>(format.height);
        if (call(VIDIOC_ENUM_FRAMEINTERVALS, &e, "VIDIOC_ENUM_FRAMEINTERVALS", true))
            break;  // EINVAL ends the list
        if (e.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (e.discrete.numerator > 0 && e.discrete.denominator > 0)
                out.push_back({e.discrete.numerator, e.discrete.denominator});
            continue;
        }
        // A range: its ends.
        for (const v4l2_fract& x : {e.stepwise.min, e.stepwise.max})
            if (x.numerator > 0 && x.denominator > 0)
                out.push_back({x.numerator, x.denominator});
        break;
    }
    // Ordered by fps() from highest to lowest; the stable sort keeps the driver's order among
    // equal rates.
    std::stable_sort(out.begin(), out.end(), [](const FrameInterval& a, const FrameInterval& b) { return a.fps() > b.fps(); });
    return out;
}

bool V4l2Device::setFrameInterval(const FrameInterval& asked, FrameInterval& actual)
{
    v4l2_streamparm p {};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // A driver without V4L2_CAP_TIMEPERFRAME cannot take a rate, so false is returned without
    // trying S_PARM.
    if (call(VIDIOC_G_PARM, &p, "VIDIOC_G_PARM", true) || !(p.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
        return false;
    p.parm.capture.timeperframe.numerator = asked.numerator;
    p.parm.capture.timeperframe.denominator = asked.denominator;
    // p keeps the other parameters as G_PARM read them. S_PARM writes back the rate the driver
    // chose, so asking for 1/60 may come back as 1/30.
    if (call(VIDIOC_S_PARM, &p, "VIDIOC_S_PARM"))
        return false;
    actual = {p.parm.capture.timeperframe.numerator, p.parm.capture.timeperframe.denominator};
    return true;
}

bool V4l2Device::currentFormat(PixelFormat& out)
{
    v4l2_format f {};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (call(VIDIOC_G_FMT, &f, "VIDIOC_G_FMT"))
        return false;
    out.fourcc = f.fmt.pix.pixelformat;
    out.width = static_cast<int>(f.fmt.pix.width);
    out.height = static_cast<int>(f.fmt.pix.height);
    // sizeimage, the driver's bytes per frame, is kept in m_imageSize.
    m_imageSize = f.fmt.pix.sizeimage;
    return true;
}

bool V4l2Device::setFormat(const PixelFormat& asked, PixelFormat& actual, int& error)
{
    v4l2_format f {};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.pixelformat = asked.fourcc;
    f.fmt.pix.width = static_cast<uint32_t>(asked.width);
    f.fmt.pix.height = static_cast<uint32_t>(asked.height);
    f.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may adjust any part of the request. actual receives what it settled on, and error
    // receives the errno on failure.
    error = call(VIDIOC_S_FMT, &f, "VIDIOC_S_FMT");
    if (error != 0)
        return false;
    actual.fourcc = f.fmt.pix.pixelformat;
    actual.width = static_cast<int>(f.fmt.pix.width);
    actual.height = static_cast<int>(f.fmt.pix.height);
    m_imageSize = f.fmt.pix.sizeimage;
    return true;
}

bool V4l2Device::queryControl(uint32_t id, ControlInfo& info)
{
    v4l2_queryctrl q {};
    q.id = id;
    // A disabled control is reported as absent, like one the driver does not know.
    if (call(VIDIOC_QUERYCTRL, &q, "VIDIOC_QUERYCTRL", true) || (q.flags & V4L2_CTRL_FLAG_DISABLED))
        return false;
    info = {q.minimum, q.maximum, q.step, q.default_value, q.type, q.flags};
    return true;
}

bool V4l2Device::menuOffers(uint32_t id, uint32_t index)
{
    v4l2_querymenu m {};
    m.id = id;
    m.index = index;
    return call(VIDIOC_QUERYMENU, &m, "VIDIOC_QUERYMENU", true) == 0;
}

bool V4l2Device::getControl(uint32_t id, int32_t& value)
{
    v4l2_control c {};
    c.id = id;
    // Failures are keyed by the control id, so a control that keeps failing with the same errno is
    // logged once until it succeeds again.
    if (!once(call(VIDIOC_G_CTRL, &c, "VIDIOC_G_CTRL", true), id, "VIDIOC_G_CTRL"))
        return false;
    value = c.value;
    return true;
}

bool V4l2Device::setControl(uint32_t id, int32_t value)
{
    v4l2_control c {};
    c.id = id;
    c.value = value;
    return call(VIDIOC_S_CTRL, &c, "VIDIOC_S_CTRL") == 0;
}

bool V4l2Device::unitQuery(uint8_t unit, uint8_t selector, uint8_t query, uint16_t size, uint8_t* data)
{
    uvc_xu_control_query q {};
    q.unit = unit;
    q.selector = selector;
    q.query = query;
    q.size = size;
    q.data = data;
    // The key sets bit 32 to keep extension-unit queries apart from 32-bit control ids, and packs
    // unit, selector and query into bits 16–23, 8–15 and 0–7. For example, unit 3, selector 2,
    // query 0x81 gives 0x100030281.
    return once(call(UVCIOC_CTRL_QUERY, &q, "UVCIOC_CTRL_QUERY", true), uint64_t(1) << 32 | unit << 16 | selector << 8 | query,
                "UVCIOC_CTRL_QUERY");
}

bool V4l2Device::once(int error, uint64_t what, const char* call)
{
    const bool ok = error == 0;
    // m_failures is read and changed only while holding m_failuresLock.
    std::lock_guard<std::mutex> lock(m_failuresLock);
    const auto known = m_failures.find(what);
    if (ok) {
        if (known != m_failures.end())
            m_failures.erase(known);
    } else if (known == m_failures.end() || known->second != error) {
        m_failures[what] = error;
        qCWarning(lcPlatform) << call << Qt::hex << (what & 0xFFFFFFFFu) << Qt::dec << "on" << m_node.c_str()
                              << "failed:" << std::strerror(error);
    }
    return ok;
}

bool V4l2Device::subscribeControl(uint32_t id)
{
    v4l2_event_subscription s {};
    s.type = V4L2_EVENT_CTRL;
    s.id = id;
    return call(VIDIOC_SUBSCRIBE_EVENT, &s, "VIDIOC_SUBSCRIBE_EVENT", true) == 0;
}

bool V4l2Device::takeEvent(uint32_t& id, int32_t& value, int& error)
{
    v4l2_event e {};
    error = call(VIDIOC_DQEVENT, &e, "VIDIOC_DQEVENT", true);
    if (error != 0) {
        if (error != ENOENT)  // ENOENT: none waits
            qCWarning(lcPlatform) << "VIDIOC_DQEVENT on" << m_node.c_str() << "failed:" << std::strerror(error);
        return false;
    }
    id = e.id;
    // Only control events carry a value; any other event type yields 0.
    value = e.type == V4L2_EVENT_CTRL ? e.u.ctrl.value : 0;
    return true;
}

bool V4l2Device::startStreaming(uint32_t count, int& error)
{
    error = 0;
    if (m_streaming)
        return true;
    v4l2_requestbuffers req {};
    // count is a request, and the driver writes back the number it actually granted. A grant of
    // zero is treated as ENOMEM.
    req.count = count;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    error = call(VIDIOC_REQBUFS, &req, "VIDIOC_REQBUFS");
    if (error != 0)
        return false;
    if (req.count == 0)
        error = ENOMEM;
    // Each buffer is queried, mapped at the offset the driver gave it, and queued. The first
    // failure ends the loop, skips STREAMON and unmaps whatever was mapped.
    for (uint32_t i = 0; error == 0 && i < req.count; ++i) {
        v4l2_buffer b {};
        b.index = i;
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        error = call(VIDIOC_QUERYBUF, &b, "VIDIOC_QUERYBUF");
        if (error != 0)
            break;
        void* addr = m_sys.mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
        if (addr == MAP_FAILED) {
            error = errno;
            m_error = error;
            qCWarning(lcPlatform) << "mmap on" << m_node.c_str() << "failed:" << std::strerror(error);
            break;
        }
        m_buffers.push_back({addr, b.length});
        error = queue(i);
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (error == 0) {
        error = call(VIDIOC_STREAMON, &type, "VIDIOC_STREAMON", true);
        // ENOSPC and EIO from STREAMON are returned without a log line here.
        if (error != 0 && error != ENOSPC && error != EIO)
            qCWarning(lcPlatform) << "VIDIOC_STREAMON on" << m_node.c_str() << "failed:" << std::strerror(error);
    }
    if (error != 0) {
        unmapAll();
        // unmapAll's own REQBUFS call may overwrite m_error, so the first error is stored again.
        m_error = error;  // the cause, not the clean-up
        return false;
    }
    m_streaming = true;
    return true;
}

void V4l2Device::unmapAll()
{
    for (const Mapping& m : m_buffers)
        if (m_sys.munmap(m.addr, m.length) != 0)
            qCWarning(lcPlatform) << "munmap on" << m_node.c_str() << "failed:" << std::strerror(errno);
    m_buffers.clear();
    // REQBUFS with a count of zero releases the driver's buffers, and it is called even when
    // nothing was mapped.
    v4l2_requestbuffers req {};
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    call(VIDIOC_REQBUFS, &req, "VIDIOC_REQBUFS", true);  // fails harmlessly on an unplugged camera
}

void V4l2Device::stopStreaming()
{
    if (!m_streaming)
        return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // STREAMOFF stays quiet when the last error already showed the device gone, through ENODEV or
    // EIO.
    call(VIDIOC_STREAMOFF, &type, "VIDIOC_STREAMOFF", m_error == ENODEV || m_error == EIO);
    unmapAll();
    m_streaming = false;
}

V4l2Device::Wait V4l2Device::waitFrame(int timeoutMs, int& error)
{
    pollfd p {};
    p.fd = m_fd;
    p.events = POLLIN | POLLPRI;
    const int r = m_sys.poll(&p, 1, timeoutMs);
    error = r < 0 ? errno : 0;
    if (r < 0) {
        m_error = error;
        // An interrupted poll counts as a timeout, so the caller just waits again.
        return error == EINTR ? Wait::Timeout : Wait::Gone;
    }
    if (r == 0)
        return Wait::Timeout;
    // Error, hangup or an invalid descriptor all count as the camera being gone, reported as
    // ENODEV.
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        error = ENODEV;
        m_error = error;
        return Wait::Gone;
    }
    // POLLPRI means a subscribed event is waiting. When both an event and a frame are ready, Event
    // is returned and the frame is still there for the next wait.
    return (p.revents & POLLPRI) ? Wait::Event : Wait::Frame;
}

bool V4l2Device::dequeue(Frame& frame, int& error)
{
    v4l2_buffer b {};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    error = call(VIDIOC_DQBUF, &b, "VIDIOC_DQBUF", true);
    if (error != 0) {
        // With the node non-blocking, EAGAIN just means no frame is filled yet.
        if (error != EAGAIN)
            qCWarning(lcPlatform) << "VIDIOC_DQBUF on" << m_node.c_str() << "failed:" << std::strerror(error);
        return false;
    }
    if (b.index >= m_buffers.size()) {
        error = EINVAL;
        m_error = error;
        return false;
    }
    frame.index = b.index;
    frame.data = static_cast<const uint8_t*>(m_buffers[b.index].addr);
    // bytesused is capped at the mapped length. data points into the mapping, which the driver may
    // refill once the buffer is requeued and which stopStreaming unmaps.
    frame.bytesused = std::min<uint32_t>(b.bytesused, static_cast<uint32_t>(m_buffers[b.index].length));
    frame.flags = b.flags;
    frame.sequence = b.sequence;
    return true;
}

bool V4l2Device::requeue(uint32_t index)
{
    return queue(index) == 0;
}

int V4l2Device::queue(uint32_t index)
{
    v4l2_buffer b {};
    b.index = index;
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    return call(VIDIOC_QBUF, &b, "VIDIOC_QBUF");
}

}  // namespace uvcsys

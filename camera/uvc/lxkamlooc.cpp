#include "lxkamlooc.h"

#include "uvcframedecoder.h"
#include "uvclog.h"

#include "platform/uvcsystem.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kBuffers = 4;

bool decodable(const uvcsys::PixelFormat& f)
{
    return f.fourcc == V4L2_PIX_FMT_MJPEG || f.fourcc == V4L2_PIX_FMT_YUYV;
}

}  // namespace

std::unique_ptr<LXKAMLOOC> LXKAMLOOC::init(const QString& id, const QString& node)
{
    const std::string path = node.toStdString();
    auto device = std::make_shared<uvcsys::V4l2Device>(uvcsys::callsFor(path), path);
    if (!device->open())
        return nullptr;
    std::vector<uvcsys::PixelFormat> all = device->formats();
    // These boards list a first format they cannot deliver.
    if (!all.empty() && (id.contains(QLatin1String("aa47510c")) || id.contains(QLatin1String("aa47510b"))))
        all.erase(all.begin());
    std::vector<uvcsys::PixelFormat> formats;
    std::copy_if(all.begin(), all.end(), std::back_inserter(formats), decodable);
    if (formats.empty()) {
        qCWarning(lcUvc) << node << "offers neither Motion-JPEG nor YUYV";
        return nullptr;
    }
    std::unique_ptr<LXKAMLOOC> camera(new LXKAMLOOC(device, formats));
    const auto mjpeg = std::find_if(formats.begin(), formats.end(),
                                    [](const uvcsys::PixelFormat& f) { return f.fourcc == V4L2_PIX_FMT_MJPEG; });
    uvcsys::PixelFormat current;
    if (mjpeg != formats.end())
        camera->activate(*mjpeg);
    else if (device->currentFormat(current) && std::find(formats.begin(), formats.end(), current) != formats.end())
        camera->m_active = current;
    else
        camera->activate(formats.front());
    return camera;
}

LXKAMLOOC::LXKAMLOOC(std::shared_ptr<uvcsys::V4l2Device> device, std::vector<uvcsys::PixelFormat> formats)
    : m_device(std::move(device))
    , m_control(std::make_unique<UVCCameraControl>(m_device))
    , m_formats(std::move(formats))
    , m_active(m_formats.front())
{
}

LXKAMLOOC::~LXKAMLOOC()
{
    stopCamera();
}

bool LXKAMLOOC::activate(const uvcsys::PixelFormat& format)
{
    // Another program streaming from the camera refuses this with EBUSY; the
    // start that follows then fails and says so.
    uvcsys::PixelFormat actual;
    if (!m_device->setFormat(format, actual))
        return false;
    m_active = actual;
    return true;
}

void LXKAMLOOC::installCallBack(FrameCallback callback, void* context)
{
    m_callback = callback;
    m_context = context;
}

bool LXKAMLOOC::startPreview()
{
    if (!m_device)
        return false;
    if (m_thread.joinable()) {
        if (m_running)
            return true;
        m_thread.join();  // the capture ended by itself (the camera left)
        m_device->stopStreaming();
    }
    if (!m_device->startStreaming(kBuffers)) {
        qCWarning(lcUvc) << "cannot start the video of" << m_device->node().c_str() << ":" << std::strerror(m_device->lastError());
        return false;
    }
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { captureLoop(); });
    return true;
}

void LXKAMLOOC::stopPreview()
{
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
    m_running = false;
    if (m_device)
        m_device->stopStreaming();
}

void LXKAMLOOC::stopCamera()
{
    stopPreview();
    m_control = std::make_unique<UVCCameraControl>(nullptr);
    m_device.reset();
    m_rgb.clear();
    m_rgb.shrink_to_fit();
}

QSize LXKAMLOOC::getRes() const
{
    return QSize(m_active.width, m_active.height);
}

QList<QSize> LXKAMLOOC::getReso() const
{
    QList<QSize> sizes;
    for (const uvcsys::PixelFormat& f : m_formats) {
        const QSize s(f.width, f.height);
        if (!sizes.contains(s))
            sizes.append(s);
    }
    return sizes;
}

void LXKAMLOOC::setPreviewRes(int index)
{
    const QList<QSize> sizes = getReso();
    if (!m_device || index < 0 || index >= sizes.size())
        return;
    const QSize size = sizes[index];
    // The size in Motion-JPEG when the device has it so, else in YUYV.
    const uvcsys::PixelFormat* chosen = nullptr;
    for (const uvcsys::PixelFormat& f : m_formats)
        if (f.width == size.width() && f.height == size.height()
            && (!chosen || (f.fourcc == V4L2_PIX_FMT_MJPEG && chosen->fourcc != V4L2_PIX_FMT_MJPEG)))
            chosen = &f;
    const bool wasRunning = m_running;
    stopPreview();  // the buffers are sized for the old format
    activate(*chosen);
    if (wasRunning)
        startPreview();
}

bool LXKAMLOOC::isAutoExposureSupport()
{
    // Any automatic mode the camera's menu offers counts.
    return c().hasAutoExposure() && c().setAutoExposure(true) && c().getAutoExposure();
}

bool LXKAMLOOC::isWhiteBalanceSupport()
{
    c().setAutoWhiteBalance(true);
    return c().getAutoWhiteBalance();
}

void LXKAMLOOC::captureLoop()
{
    UvcFrameDecoder decoder;
    const uvcsys::PixelFormat format = m_active;
    while (!m_stop) {
        const uvcsys::V4l2Device::Wait wait = m_device->waitFrame(kPollTimeoutMs);
        if (wait == uvcsys::V4l2Device::Wait::Timeout)
            continue;
        if (wait == uvcsys::V4l2Device::Wait::Gone)
            break;
        // Take every finished frame; only the newest is shown.
        uvcsys::V4l2Device::Frame newest, f;
        bool have = false;
        while (m_device->dequeue(f)) {
            if (have) {
                m_device->requeue(newest.index);
                ++m_late;
            }
            newest = f;
            have = true;
        }
        if (!have) {
            if (m_device->lastError() == EAGAIN)
                continue;
            break;  // the stream failed
        }
        int w = format.width, h = format.height;
        const bool ok = !(newest.flags & V4L2_BUF_FLAG_ERROR)
            && decoder.decode(format.fourcc, newest.data, newest.bytesused, w, h, m_rgb);
        m_device->requeue(newest.index);
        if (!ok) {
            ++m_dropped;
            continue;
        }
        m_videoW = w;
        m_videoH = h;
        if (m_callback && m_context)
            m_callback(m_context, w, h, m_rgb.data());
    }
    if (!m_stop)
        qCWarning(lcUvc) << "the video of" << m_device->node().c_str() << "ended:" << std::strerror(m_device->lastError());
    m_running = false;
}

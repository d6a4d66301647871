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
// Damaged frames are logged at most this often.
constexpr std::chrono::seconds kDropLogPeriod {1};

bool decodable(const uvcsys::PixelFormat& f)
{
    return UvcFrameDecoder::decodable(f.fourcc);
}

// The fastest rate a format lists; 0 when it lists none.
double fastest(const uvcsys::PixelFormat& f)
{
    return f.intervals.empty() ? 0.0 : f.intervals.front().fps();
}

QString fourccText(uint32_t fourcc)
{
    QString s;
    for (int i = 0; i < 4; ++i)
        s += QChar(static_cast<char>((fourcc >> (8 * i)) & 0xFF));
    return s.trimmed();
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
        qCWarning(lcUvc) << node << "offers no pixel format that can be decoded (Motion-JPEG, YUYV, NV12, YU12, GREY, Y16)";
        return nullptr;
    }
    std::unique_ptr<LXKAMLOOC> camera(new LXKAMLOOC(device, formats));
    camera->activate(*camera->choose(camera->getReso().front()));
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
    const auto listed = std::find(m_formats.begin(), m_formats.end(), actual);
    m_active = listed != m_formats.end() ? *listed : actual;
    // uvcvideo puts the frame's default interval back on every S_FMT, often
    // far slower than the camera can go: ask for the fastest each time.
    m_rate = {};
    if (!m_active.intervals.empty() && !m_device->setFrameInterval(m_active.intervals.front(), m_rate))
        m_rate = {};
    return true;
}

const uvcsys::PixelFormat* LXKAMLOOC::choose(const QSize& size) const
{
    const uvcsys::PixelFormat* chosen = nullptr;
    for (const uvcsys::PixelFormat& f : m_formats) {
        if (f.width != size.width() || f.height != size.height())
            continue;
        if (!chosen) {
            chosen = &f;
            continue;
        }
        // Rates within a hundredth of each other are the same rate.
        const double a = fastest(f), b = fastest(*chosen);
        if (a > b * 1.01 || (a >= b * 0.99 && UvcFrameDecoder::cost(f.fourcc) < UvcFrameDecoder::cost(chosen->fourcc)))
            chosen = &f;
    }
    return chosen;
}

bool LXKAMLOOC::stepDown()
{
    const QString was = QStringLiteral("%1x%2 %3 at %4 fps")
                            .arg(m_active.width)
                            .arg(m_active.height)
                            .arg(fourccText(m_active.fourcc))
                            .arg(m_rate.fps(), 0, 'f', 1);
    // A slower rate of the same format and size.
    for (const uvcsys::FrameInterval& i : m_active.intervals) {
        uvcsys::FrameInterval actual;
        if (i.fps() < m_rate.fps() * 0.99 && m_device->setFrameInterval(i, actual) && actual.fps() < m_rate.fps() * 0.99) {
            m_rate = actual;
            qCWarning(lcUvc) << "not enough USB bandwidth for" << m_device->node().c_str() << was << "- trying"
                             << actual.fps() << "fps";
            return true;
        }
    }
    // Else the next smaller size, at its own fastest rate.
    const QList<QSize> sizes = getReso();
    const QSize* next = nullptr;
    for (const QSize& s : sizes)
        if (s.width() * s.height() < m_active.width * m_active.height && (!next || s.width() * s.height() > next->width() * next->height()))
            next = &s;
    if (!next || !activate(*choose(*next)))
        return false;
    qCWarning(lcUvc) << "not enough USB bandwidth for" << m_device->node().c_str() << was << "- trying" << *next << "at"
                     << m_rate.fps() << "fps";
    return true;
}

void LXKAMLOOC::installCallBack(FrameCallback callback, void* context, BufferCallback buffer)
{
    m_callback = callback;
    m_buffer = buffer;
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
    // ENOSPC: no alternate setting of the camera's interface has room for
    // the stream on the bus (a second camera on one controller, a hub).
    while (!m_device->startStreaming(kBuffers)) {
        if (m_device->lastError() == ENOSPC && stepDown())
            continue;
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
    const uvcsys::PixelFormat* chosen = choose(sizes[index]);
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
    // Frames are decoded straight into the receiver's buffer where it gives one.
    uint8_t* decoded = nullptr;
    const UvcFrameDecoder::Target target = [this, &decoded](int w, int h) {
        decoded = m_buffer && m_context ? m_buffer(m_context, w, h) : nullptr;
        if (!decoded)
            decoded = UvcFrameDecoder::sized(m_rgb, w, h);
        return decoded;
    };
    while (!m_stop) {
        const uvcsys::V4l2Device::Wait wait = m_device->waitFrame(kPollTimeoutMs);
        logDrops(false);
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
        const bool flagged = (newest.flags & V4L2_BUF_FLAG_ERROR) != 0;
        const bool ok = !flagged && decoder.decode(format.fourcc, newest.data, newest.bytesused, w, h, target);
        m_device->requeue(newest.index);
        if (!ok) {
            dropped(flagged ? std::string("the driver flagged the frame as damaged (lost USB packets)") : decoder.fault());
            continue;
        }
        m_videoW = w;
        m_videoH = h;
        if (m_callback && m_context)
            m_callback(m_context, w, h, decoded);
    }
    logDrops(true);
    if (!m_stop)
        qCWarning(lcUvc) << "the video of" << m_device->node().c_str() << "ended:" << std::strerror(m_device->lastError());
    m_running = false;
}

void LXKAMLOOC::dropped(const std::string& reason)
{
    ++m_dropped;
    {
        std::lock_guard<std::mutex> lock(m_dropLock);
        m_dropReason = reason;
    }
    ++m_unloggedDrops;
    logDrops(false);
}

void LXKAMLOOC::logDrops(bool now)
{
    // The first drop is logged at once, later ones gathered for a second.
    const auto time = std::chrono::steady_clock::now();
    if (m_unloggedDrops == 0 || (!now && time - m_lastDropLog < kDropLogPeriod))
        return;
    qCWarning(lcUvc) << m_device->node().c_str() << ":" << m_unloggedDrops << "damaged frame(s) dropped, the last:"
                     << dropReason().c_str();
    m_unloggedDrops = 0;
    m_lastDropLog = time;
}

std::string LXKAMLOOC::dropReason() const
{
    std::lock_guard<std::mutex> lock(m_dropLock);
    return m_dropReason;
}

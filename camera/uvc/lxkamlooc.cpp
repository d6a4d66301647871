#include "lxkamlooc.h"

#include "uvcframedecoder.h"
#include "uvclog.h"

#include "platform/uvcsystem.h"

#include <QStringList>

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

// What a stream asks of the bus, in bytes a second, to order the steps: an
// uncompressed frame's bytes at its rate; Motion-JPEG about an eighth of its
// 4:2:2 size. A format that lists no rate counts as 30 frames a second.
double load(const uvcsys::PixelFormat& f, const uvcsys::FrameInterval& rate)
{
    int bitsPerPixel = 16;
    switch (f.fourcc) {
    case V4L2_PIX_FMT_MJPEG: bitsPerPixel = 2; break;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420: bitsPerPixel = 12; break;
    case V4L2_PIX_FMT_GREY: bitsPerPixel = 8; break;
    default: break;
    }
    const double fps = rate.fps() > 0 ? rate.fps() : 30.0;
    return static_cast<double>(f.width) * f.height * bitsPerPixel / 8 * fps;
}

QString stepText(const uvcsys::PixelFormat& f, const uvcsys::FrameInterval& rate)
{
    return QStringLiteral("%1x%2 %3 at %4 fps").arg(f.width).arg(f.height).arg(fourccText(f.fourcc)).arg(rate.fps(), 0, 'f', 1);
}

// The values the automatic modes set, whose changes the camera may report.
const UVCCameraControl::Row kFollowed[] = {UVCCameraControl::ExposureTime, UVCCameraControl::Gain,
                                           UVCCameraControl::WhiteBalanceTemperature,
                                           UVCCameraControl::WhiteBalanceComponent};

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
    for (UVCCameraControl::Row row : kFollowed)
        camera->c().subscribe(row);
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

int LXKAMLOOC::activate(const uvcsys::PixelFormat& format, const uvcsys::FrameInterval* rate)
{
    // Another program streaming from the camera refuses this with EBUSY; the
    // start that follows then fails and says so.
    uvcsys::PixelFormat actual;
    int error = 0;
    if (!m_device->setFormat(format, actual, error))
        return error;
    const auto listed = std::find(m_formats.begin(), m_formats.end(), actual);
    const uvcsys::PixelFormat active = listed != m_formats.end() ? *listed : actual;
    // uvcvideo puts the frame's default interval back on every S_FMT, often
    // far slower than the camera can go: ask for the fastest each time.
    uvcsys::FrameInterval taken;
    const uvcsys::FrameInterval* asked = rate ? rate : active.intervals.empty() ? nullptr : &active.intervals.front();
    if (asked && !m_device->setFrameInterval(*asked, taken))
        taken = {};
    std::lock_guard<std::mutex> lock(m_activeLock);
    m_active = active;
    m_rate = taken;
    return 0;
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
    uvcsys::PixelFormat refused;
    uvcsys::FrameInterval refusedRate;
    {
        std::lock_guard<std::mutex> lock(m_activeLock);
        refused = m_active;
        refusedRate = m_rate;
    }
    // Every rate of every size no larger than the refused one that asks less
    // of the bus; Motion-JPEG alone while it offers any, as it asks far less
    // than the uncompressed formats at the same size and rate.
    struct Step {
        const uvcsys::PixelFormat* format;
        uvcsys::FrameInterval rate;
        double load;
    };
    const double refusedLoad = load(refused, refusedRate);
    std::vector<Step> steps;
    bool compressed = false;
    for (const uvcsys::PixelFormat& f : m_formats) {
        if (f.width * f.height > refused.width * refused.height)
            continue;
        const std::vector<uvcsys::FrameInterval> rates = f.intervals.empty() ? std::vector<uvcsys::FrameInterval>(1) : f.intervals;
        for (const uvcsys::FrameInterval& r : rates) {
            const double need = load(f, r);
            if (need < refusedLoad * 0.99) {
                steps.push_back({&f, r, need});
                compressed = compressed || f.fourcc == V4L2_PIX_FMT_MJPEG;
            }
        }
    }
    if (compressed)
        steps.erase(std::remove_if(steps.begin(), steps.end(), [](const Step& s) { return s.format->fourcc != V4L2_PIX_FMT_MJPEG; }),
                    steps.end());
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.load > b.load; });

    QStringList tried {stepText(refused, refusedRate)};
    int error = m_error;  // the refusal that started the walk
    for (const Step& step : steps) {
        if (m_stop)
            return false;
        error = activate(*step.format, step.format->intervals.empty() ? nullptr : &step.rate);
        if (error != 0)
            break;
        if (m_device->startStreaming(kBuffers, error)) {
            std::lock_guard<std::mutex> lock(m_activeLock);
            qCWarning(lcUvc).noquote() << "not enough USB bandwidth for" << m_device->node().c_str() << "- refused:"
                                       << tried.join(QStringLiteral(", ")) << "- streams" << stepText(m_active, m_rate);
            return true;
        }
        tried << stepText(*step.format, step.rate);
        if (!bandwidthRefused(error))
            break;
    }
    m_error = error;
    if (!m_stop)
        qCWarning(lcUvc).noquote() << "cannot start the video of" << m_device->node().c_str() << ":" << std::strerror(error)
                                   << "- refused:" << tried.join(QStringLiteral(", "));
    return false;
}

// The host controller refused the stream's packets (ENOSPC), or no alternate
// setting of the camera carries what it asks for (EIO).
bool LXKAMLOOC::bandwidthRefused(int error)
{
    return error == ENOSPC || error == EIO;
}

void LXKAMLOOC::installCallBack(FrameCallback callback, void* context, BufferCallback buffer)
{
    m_callback = callback;
    m_buffer = buffer;
    m_context = context;
}

void LXKAMLOOC::installNotice(NoticeCallback callback, void* context)
{
    m_notice = callback;
    m_noticeContext = context;
}

void LXKAMLOOC::notify(Notice notice)
{
    if (m_notice)
        m_notice(m_noticeContext, notice);
}

bool LXKAMLOOC::startPreview()
{
    if (!m_device)
        return false;
    if (m_thread.joinable()) {
        if (m_running)
            return true;
        m_thread.join();  // the capture ended by itself (the camera left, or no step fitted)
        m_device->stopStreaming();
    }
    m_stop = false;
    int error = 0;
    if (m_device->startStreaming(kBuffers, error)) {
        m_running = true;
        m_thread = std::thread([this] { captureLoop(); });
        return true;
    }
    m_error = error;
    if (!bandwidthRefused(error)) {
        qCWarning(lcUvc) << "cannot start the video of" << m_device->node().c_str() << ":" << std::strerror(error);
        return false;
    }
    // No room on the bus (a second camera on one controller, a hub): each
    // lower step takes the camera a while to refuse, so the walk runs on the
    // capture thread, which then streams what fitted.
    m_running = true;
    m_thread = std::thread([this] {
        if (!stepDown()) {
            m_running = false;
            if (!m_stop)
                notify(Notice::NotStarted);
            return;
        }
        notify(Notice::SteppedDown);
        captureLoop();
    });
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
    std::lock_guard<std::mutex> lock(m_activeLock);
    return QSize(m_active.width, m_active.height);
}

uint32_t LXKAMLOOC::pixelFormat() const
{
    std::lock_guard<std::mutex> lock(m_activeLock);
    return m_active.fourcc;
}

double LXKAMLOOC::frameRate() const
{
    std::lock_guard<std::mutex> lock(m_activeLock);
    return m_rate.fps();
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
    uvcsys::PixelFormat format;
    {
        std::lock_guard<std::mutex> lock(m_activeLock);
        format = m_active;
    }
    // Frames are decoded straight into the receiver's buffer where it gives one.
    uint8_t* decoded = nullptr;
    const UvcFrameDecoder::Target target = [this, &decoded](int w, int h) {
        decoded = m_buffer && m_context ? m_buffer(m_context, w, h) : nullptr;
        if (!decoded)
            decoded = UvcFrameDecoder::sized(m_rgb, w, h);
        return decoded;
    };
    int error = 0;  // of the capture thread's own last call
    while (!m_stop) {
        const uvcsys::V4l2Device::Wait wait = m_device->waitFrame(kPollTimeoutMs, error);
        logDrops(false);
        if (wait == uvcsys::V4l2Device::Wait::Timeout)
            continue;
        if (wait == uvcsys::V4l2Device::Wait::Gone)
            break;
        if (wait == uvcsys::V4l2Device::Wait::Event)
            takeEvents();  // a frame may be ready too: the dequeue finds out
        // Take every finished frame; only the newest is shown.
        uvcsys::V4l2Device::Frame newest, f;
        bool have = false;
        while (m_device->dequeue(f, error)) {
            if (have) {
                m_device->requeue(newest.index);
                ++m_late;
            }
            newest = f;
            have = true;
        }
        if (!have) {
            if (error == EAGAIN)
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
    if (!m_stop) {
        m_error = error;
        qCWarning(lcUvc) << "the video of" << m_device->node().c_str() << "ended:" << std::strerror(error);
    }
    m_running = false;
}

void LXKAMLOOC::takeEvents()
{
    uint32_t id = 0;
    int32_t value = 0;
    int error = 0;  // ENOENT once none waits; a failure is logged where it happened
    bool any = false;
    while (m_device->takeEvent(id, value, error))
        any = true;
    // The values themselves are read again by whoever follows them: the
    // event made the kernel forget its copy.
    if (any)
        notify(Notice::ControlsChanged);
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

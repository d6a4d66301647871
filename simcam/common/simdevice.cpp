/*
 * Holds the machinery every simulated camera shares: a FramePump whose tick reaches the subclass's
 * tick() through a weak pointer, a device clock, a FrameSource built on first use, and the error
 * and unplug flags that takeError() turns into error reports. m_control keeps one start or stop at
 * a time, and the flags live under m_mutex.
 */
#include "simdevice.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace simcam {

namespace {
FramePump::Period toPeriod(double seconds)
{
    // Truncates to whole microseconds; e.g. 1/30 s becomes 33333 µs.
    return FramePump::Period(static_cast<long long>(seconds * 1e6));
}
}  // namespace

SimDevice::SimDevice(const SimConfig& config, const simscene::Motion& motion, cv::Size field, bool manualClock)
    : m_clock(manualClock)
    , m_seed(config.seed)
    , m_motion(motion)
    , m_field(field)
{
}

SimDevice::~SimDevice()
{
    stopStream();
}

void SimDevice::raiseError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorPending = true;
}

void SimDevice::unplug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugged = true;
}

VXRESULT SimDevice::startStream(double periodSeconds)
{
    std::lock_guard<std::mutex> control(m_control);
    // The pump decides "already streaming", so a stream stopped from inside its own tick counts as
    // stopped.
    if (m_pump.running())
        return VX_E_UNEXPECTED;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unplugged)
            return VX_E_FAIL;
    }
    // The thread keeps the device alive only while a tick runs, so closing the
    // device from inside a callback cannot pull it away under the tick. Nothing
    // thrown leaves the thread: the camera reports a device error instead.
    std::weak_ptr<SimDevice> weak = shared_from_this();
    m_pump.start(
        [weak] {
            const auto self = weak.lock();
            if (!self)
                return;
            try {
                self->tick();
            } catch (const std::exception& e) {
                // The exception is logged and turned into a pending error, which takeError()
                // reports on a later tick.
                std::fprintf(stderr, "simcam: a frame failed: %s\n", e.what());
                self->raiseError();
            }
        },
        m_clock.manual(), toPeriod(periodSeconds));
    return VX_S_OK;
}

void SimDevice::stopStream()
{
    std::lock_guard<std::mutex> control(m_control);
    m_pump.stop();
}

void SimDevice::setPeriod(double seconds)
{
    m_pump.setPeriod(toPeriod(seconds));
}

double SimDevice::readoutFps(double fullFps, cv::Size full, cv::Size size)
{
    // E.g. 30 fps full, quarter-area picture: faster is 4, min(120, 60) gives 60; at full size
    // faster is 1, giving 30. max(1, ...) keeps an empty size from dividing by zero.
    const double faster = std::min(4.0, static_cast<double>(full.area()) / std::max(1, size.area()));
    return std::min(fullFps * faster, std::max(fullFps, 60.0));
}

double SimDevice::tickTime(double periodSeconds)
{
    m_clock.advance(periodSeconds);
    return m_clock.seconds();
}

bool SimDevice::takeError()
{
    // The unplug reports once: m_unplugReported follows m_unplugged, so the first tick after
    // unplug() sees true and later ones false; a raised error reports at the next tick either way.
    const bool error = m_errorPending || (m_unplugged && !m_unplugReported);
    m_errorPending = false;
    m_unplugReported = m_unplugged;
    return error;
}

simscene::FrameSource& SimDevice::source()
{
    // Later calls reuse the same source, so its seed, motion and field are fixed at first use.
    if (!m_source)
        m_source = std::make_unique<simscene::FrameSource>(m_seed, m_motion, m_field);
    return *m_source;
}

}  // namespace simcam

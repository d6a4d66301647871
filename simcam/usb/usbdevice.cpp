/*
 * Simulates a USB camera whose settings and pending requests live under m_mutex and are consumed
 * by a periodic tick on the library thread. tick() first copies everything a frame needs under the
 * lock (planTick). It then renders and measures without the lock (makeFrame, makeStill), writes
 * the results back under the lock, and last calls the program's callbacks with no lock held. The
 * API methods only change settings or set pending requests (a still, triggers, a one-push
 * balance), which the next tick takes. Frames pass through m_frames, which pullImage and
 * autoLevels copy out.
 */
#include "usbdevice.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace simcam {

namespace {

using S = UsbSetting;

// At this exposure and unity gain the picture shows the specimen's own levels.
const double kReferenceUs = 10000.0;
// Auto exposure keeps live video going: it does not pick longer exposures.
const unsigned kLongestAutoUs = 100000;
// A histogram callback comes at most once per 0.1 s of the camera's clock.
const double kHistogramInterval = 0.1;  // seconds
// Ten focus steps move the focal plane by one micrometre.
const double kMicronsPerFocusStep = 0.1;
// The focus setting at which the view is in focus.
const int kFocusDefault = 1000;
// The trigger count that asks for continuous triggering.
const unsigned short kContinuous = 0xffff;

VexacamRect centred(cv::Size size)
{
    // The default region is 320 by 240, centred, or the whole picture when it is smaller. For 1280
    // by 960 this gives left 480, top 360, right 800, bottom 600.
    const int w = std::min(320, size.width), h = std::min(240, size.height);
    const int left = (size.width - w) / 2, top = (size.height - h) / 2;
    return {left, top, left + w, top + h};
}

// A region keeps its place on the sensor when the picture size changes.
VexacamRect rescaled(const VexacamRect& r, cv::Size from, cv::Size to)
{
    // The 64-bit product keeps large sizes from overflowing; division truncates, so left 480 at
    // width 1280 becomes 240 at width 640.
    auto x = [&](int v) { return static_cast<int>(static_cast<long long>(v) * to.width / from.width); };
    auto y = [&](int v) { return static_cast<int>(static_cast<long long>(v) * to.height / from.height); };
    VexacamRect s {x(r.left), y(r.top), x(r.right), y(r.bottom)};
    // Shrinking never leaves a region less than one pixel wide or tall.
    s.right = std::max(s.right, s.left + 1);
    s.bottom = std::max(s.bottom, s.top + 1);
    return s;
}

// A VexacamRect's right and bottom are exclusive, so they subtract straight into width and height.
cv::Rect toRect(const VexacamRect& r)
{
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void fill(VexacamFrameInfo* info, cv::Size size, unsigned seq, uint64_t timestamp)
{
    if (!info)
        return;
    info->width = static_cast<unsigned>(size.width);
    info->height = static_cast<unsigned>(size.height);
    info->flag = 0;
    info->seq = seq;
    info->timestamp = timestamp;
}

}  // namespace

// A frame rate of 0 or less takes the model's own rate.
UsbDevice::UsbDevice(const SimUsbModel& model, double fps, const simscene::Motion& motion, const SimConfig& config,
                     bool manualClock)
    : SimDevice(config, motion, model.field(), manualClock)
    , m_model(model)
    , m_fps(fps > 0 ? fps : model.fps)
    , m_triggerIntervalMs(config.triggerIntervalMs)
    , m_settings(model)
    , m_io(model.model.ioctrol)
{
    m_aeRect = m_awbRect = centred(currentSize());
}

UsbDevice::~UsbDevice()
{
    // The stream is stopped in the body, before any member a tick uses is destroyed.
    stopStream();
}

double UsbDevice::period() const
{
    // Example: a readout rate of 30 fps at Speed 0 of maxspeed 2 gives 30 / 3 = 10 fps. A
    // FrameRateLimit of 5 lowers that to 5 fps.
    double fps = readoutFps(m_fps, m_model.preview(0), currentSize());
    fps *= (m_settings[S::Speed] + 1.0) / (m_model.model.maxspeed + 1.0);
    if (m_settings[S::FrameRateLimit] > 0)
        fps = std::min(fps, static_cast<double>(m_settings[S::FrameRateLimit]));
    // An exposure longer than the frame interval stretches the period: 5 fps with a 300000 us
    // exposure gives 0.3 s.
    return std::max(1.0 / fps, m_settings[S::ExpoTime] / 1e6);
}

double UsbDevice::exposureScale() const
{
    // Indexed by the conversion gain setting, 0 to 2.
    static const double kConversionGain[] = {1.0, 2.0, 1.5};  // low, high, HDR
    // Scale 1 at 10000 us and gain 100; 20000 us at gain 200 gives 4.
    double scale = m_settings[S::ExpoTime] / kReferenceUs * m_settings[S::Gain] / 100.0;
    if (m_settings.supported(S::ConversionGain))
        scale *= kConversionGain[m_settings[S::ConversionGain]];
    // LightLevel at its maximum doubles the scale and at half its maximum leaves it. The floor of
    // 0.03 keeps a zero light level from blacking out the picture.
    if (m_settings.supported(S::LightLevel))
        scale *= std::max(0.03, m_settings[S::LightLevel] * 2.0 / m_settings.max(S::LightLevel));
    return scale;
}

double UsbDevice::focusOffset() const
{
    if (!m_settings.supported(S::Focus))
        return 0.0;
    // Focus 1100 is 10 micrometres from the focal plane, and 900 is 10 the other way.
    return (m_settings[S::Focus] - kFocusDefault) * kMicronsPerFocusStep;
}

simscene::PictureSettings UsbDevice::picture() const
{
    simscene::PictureSettings p;
    p.exposure = exposureScale();
    p.mono = m_settings[S::Chrome] != 0;
    p.wbGains = simscene::gainsOfTempTint(m_settings[S::Temp], m_settings[S::Tint]);
    p.hue = m_settings[S::Hue];
    p.saturation = m_settings[S::Saturation];
    p.brightness = m_settings[S::Brightness];
    p.contrast = m_settings[S::Contrast];
    p.gamma = m_settings[S::Gamma];
    p.levelLow = m_levelLow;
    p.levelHigh = m_levelHigh;
    p.hflip = m_settings[S::HFlip] != 0;
    p.vflip = m_settings[S::VFlip] != 0;
    return p;
}

void UsbDevice::advanceCooler(double seconds)
{
    if (!m_settings.supported(S::CoolingTarget))
        return;
    // A camera with a cooling target but no on/off setting always cools.
    const bool on = !m_settings.supported(S::Cooling) || m_settings[S::Cooling] != 0;
    // Without a fan setting, or with a fan maximum of 0, the cooler gets its full fan reach.
    const double fan = m_settings.supported(S::Fan) && m_settings.max(S::Fan) > 0
                           ? static_cast<double>(m_settings[S::Fan]) / m_settings.max(S::Fan)
                           : 1.0;
    m_cooler.advance(seconds, on, m_settings[S::CoolingTarget], fan);
}

// External trigger: option 11 at 2, and on a camera with lines a source other than software.
bool UsbDevice::externalTrigger() const
{
    if (!m_settings.supported(S::TriggerMode) || m_settings[S::TriggerMode] != 2)
        return false;
    // On a camera without lines, mode 2 alone means external.
    return m_model.model.ioctrol == 0 || m_io.triggerSource() != IoLines::kSoftwareSource;
}

// Pulses on the trigger input, one every trigger interval of the camera's time.
void UsbDevice::firePulses(double seconds)
{
    // Clearing the schedule means that turning the external trigger on again starts a fresh
    // interval.
    if (!externalTrigger() || m_triggerIntervalMs <= 0) {
        m_nextPulse = -1.0;
        return;
    }
    const double interval = m_triggerIntervalMs / 1000.0;
    // The first pulse comes one interval after the trigger is first seen as external.
    if (m_nextPulse < 0)
        m_nextPulse = seconds + interval;
    // A tick that spans several intervals fires each pulse it passed. Each pulse adds the burst
    // count, so two pulses at a burst of 3 queue 6 frames.
    for (; seconds >= m_nextPulse; m_nextPulse += interval)
        m_triggersPending += static_cast<unsigned>(m_io.framesPerPulse());
}

UsbDevice::Tick UsbDevice::planTick()
{
    // Everything the frame needs is copied here, so rendering runs without the lock and API calls
    // do not wait on it.
    std::lock_guard<std::mutex> lock(m_mutex);
    Tick t;
    t.now = tickTime(period());
    advanceCooler(t.now);
    // A pending injected error is taken even from an unplugged camera.
    t.error = takeError();
    if (!unplugged()) {
        firePulses(t.now);
        // In a trigger mode a frame needs continuous triggering or a pending trigger, and each
        // counted frame uses one trigger.
        const bool triggered = m_settings.supported(S::TriggerMode) && m_settings[S::TriggerMode] != 0;
        t.frame = !triggered || m_continuous || m_triggersPending > 0;
        if (t.frame && triggered && !m_continuous)
            --m_triggersPending;
        // The still request is taken once; -1 means none.
        t.still = std::exchange(m_stillPending, -1);
        // Auto exposure runs only in free-running video.
        t.autoExpo = !triggered && m_settings[S::AutoExpo] != 0;
    }
    if (t.frame) {
        // A pending one-push balance waits for a tick that makes a frame.
        t.balance = std::exchange(m_balancePending, false);
        // The histogram needs the setting, a callback and the interval. The -1 that
        // setHistogramCallback stores lets the first frame after it qualify.
        t.histogram = m_settings[S::Histogram] && m_calls.histogram && t.now - m_lastHistogram >= kHistogramInterval;
        if (t.histogram)
            m_lastHistogram = t.now;
    }
    t.size = currentSize();
    t.aeRect = toRect(m_aeRect);
    t.awbRect = toRect(m_awbRect);
    t.picture = picture();
    if (m_settings.supported(S::BinSkip) && m_settings[S::BinSkip] == 1)
        t.sampling = simscene::Sampling::Skip;
    t.focus = focusOffset();
    t.exposure = {static_cast<unsigned>(m_settings[S::ExpoTime]), static_cast<unsigned>(m_settings[S::Gain])};
    // Auto exposure never goes past 100 ms even when the model allows longer.
    t.limits = {m_model.expoMin, std::min(m_model.expoMax, kLongestAutoUs), m_model.gainMin, m_model.gainMax};
    t.target = m_settings[S::AeTarget];
    t.lightFrequency = m_settings[S::LightFrequency];
    // The callbacks are copied, so this tick calls the ones set when it was planned.
    t.calls = m_calls;
    return t;
}

void UsbDevice::makeFrame(const Tick& t, Outcome& out)
{
    simscene::FrameSource& src = source();
    // The frame is drawn straight into the back buffer of m_frames and becomes visible at publish.
    uint8_t* buf = m_frames.back(t.size);
    const cv::Mat seen = src.produce(src.viewAt(t.now, t.focus, t.size, t.sampling), t.picture, simscene::ChannelOrder::RGB, buf);
    const Exposure next = t.autoExpo ? autoExposureStep(t.exposure, simscene::luma(simscene::meanColour(seen, t.aeRect)) * t.picture.exposure,
                                                        t.target, t.limits, t.lightFrequency)
                                     : t.exposure;
    if (t.balance)
        out.balance = simscene::tempTintToNeutralise(simscene::meanColour(seen, t.awbRect));
    if (t.histogram)
        out.bins = simscene::histograms(buf, t.size, simscene::rowBytes24(t.size.width));
    // The frame's timestamp is the camera clock in microseconds.
    m_frames.publish(static_cast<uint64_t>(t.now * 1e6));

    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_framesTotal;
    ++m_framesSinceQuery;
    // AutoExpo is checked again under the lock. If the program turned it off while the frame was
    // rendered, the step is dropped.
    if (next != t.exposure && m_settings[S::AutoExpo] != 0) {
        m_settings.put(S::ExpoTime, static_cast<int>(next.us));
        m_settings.put(S::Gain, static_cast<int>(next.gain));
        out.exposureChanged = true;
        // A new exposure can lengthen or shorten the frame period.
        setPeriod(period());
    }
    if (t.balance) {
        // The one-push result becomes the stored temperature and tint.
        m_settings.put(S::Temp, out.balance.temp);
        m_settings.put(S::Tint, out.balance.tint);
    }
}

void UsbDevice::makeStill(const Tick& t)
{
    simscene::FrameSource& src = source();
    const cv::Size size = m_model.stillSize(static_cast<unsigned>(t.still));
    // The still has its own buffer at the still size, 24 bits a pixel.
    std::vector<uint8_t> buf(simscene::rowBytes24(size.width) * static_cast<size_t>(size.height));
    src.produce(src.viewAt(t.now, t.focus, size, t.sampling), t.picture, simscene::ChannelOrder::RGB, buf.data());
    std::lock_guard<std::mutex> lock(m_mutex);
    // A still that was never pulled is replaced.
    m_still = std::move(buf);
    m_stillSize = size;
    m_stillReady = true;
}

void UsbDevice::tick()
{
    const Tick t = planTick();
    Outcome out;
    if (t.frame)
        makeFrame(t, out);
    if (t.still >= 0)
        makeStill(t);

    // Callbacks run after the lock is released, so they may call back into the device.
    const Callbacks& c = t.calls;
    if (t.error && c.event)
        c.event(VEXACAM_EVENT_ERROR, c.eventCtx);
    // Events go out in a fixed order: error, image, exposure, temperature and tint, histogram,
    // still.
    if (t.frame && c.event)
        c.event(VEXACAM_EVENT_IMAGE, c.eventCtx);
    if (out.exposureChanged && c.event)
        c.event(VEXACAM_EVENT_EXPOSURE, c.eventCtx);
    if (t.balance) {
        if (c.balance)
            c.balance(out.balance.temp, out.balance.tint, c.balanceCtx);
        if (c.event)
            c.event(VEXACAM_EVENT_TEMPTINT, c.eventCtx);
    }
    // Grey first, then blue, green, red: the order in which the program takes them.
    if (t.histogram && c.histogram)
        c.histogram(out.bins[0].data(), out.bins[3].data(), out.bins[2].data(), out.bins[1].data(), c.histogramCtx);
    if (t.still >= 0 && c.event)
        c.event(VEXACAM_EVENT_STILLIMAGE, c.eventCtx);
}

VXRESULT UsbDevice::startPull(PVEXACAM_EVENT_CALLBACK cb, void* ctx)
{
    double p = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Starting a stream that is already running is refused.
        if (streaming())
            return VX_E_UNEXPECTED;
        m_calls.event = cb;
        m_calls.eventCtx = ctx;
        // frameRate() counts from the start of this stream.
        m_framesTotal = m_framesSinceQuery = 0;
        m_lastQuery = m_clock.seconds();
        p = period();
    }
    // The stream starts outside the lock.
    return startStream(p);
}

VXRESULT UsbDevice::stop()
{
    // The stream is stopped first. Pending triggers, stills and balances are then dropped so a
    // restart begins with none.
    stopStream();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.event = nullptr;
    m_triggersPending = 0;
    m_continuous = false;
    m_stillPending = -1;
    m_balancePending = false;
    return VX_S_OK;
}

VXRESULT UsbDevice::pullImage(void* buf, int bits, VexacamFrameInfo* info)
{
    // Only 24-bit RGB is offered.
    if (bits != 24)
        return VX_E_INVALIDARG;
    cv::Size expected;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (unplugged())
            return VX_E_UNEXPECTED;
        expected = currentSize();
    }
    FrameMeta meta;
    // The copy fails when the buffer holds no frame of the current size.
    if (!m_frames.copy(buf, expected, &meta))
        return VX_E_UNEXPECTED;
    // With a buffer, pulling the same sequence number twice is refused, so each frame is delivered
    // once. Without a buffer the frame is not used up.
    if (buf && m_pulledSeq.exchange(meta.seq) == meta.seq)
        return VX_E_UNEXPECTED;
    fill(info, meta.size, meta.seq, meta.timestampUs);
    return VX_S_OK;
}

VXRESULT UsbDevice::pullStill(void* buf, int bits, VexacamFrameInfo* info)
{
    if (bits != 24)
        return VX_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stillReady)
        return VX_E_UNEXPECTED;
    // A still carries no sequence number or timestamp.
    fill(info, m_stillSize, 0, 0);
    // A null buffer reports the still's size without using the still up.
    if (buf) {
        std::memcpy(buf, m_still.data(), m_still.size());
        m_stillReady = false;
    }
    return VX_S_OK;
}

VXRESULT UsbDevice::snap(unsigned index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= m_model.model.still)
        return VX_E_INVALIDARG;
    if (!streaming())
        return VX_E_UNEXPECTED;
    // A second snap before the next tick replaces the first.
    m_stillPending = static_cast<int>(index);
    return VX_S_OK;
}

VXRESULT UsbDevice::putResolution(unsigned index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= m_model.model.preview)
        return VX_E_INVALIDARG;
    // The resolution can only change while no stream runs.
    if (streaming())
        return VX_E_UNEXPECTED;
    const cv::Size before = currentSize();
    m_resolution = index;
    // Both regions keep their place on the sensor.
    m_aeRect = rescaled(m_aeRect, before, currentSize());
    m_awbRect = rescaled(m_awbRect, before, currentSize());
    // Frames of the old size are dropped.
    m_frames.clear();
    return VX_S_OK;
}

VXRESULT UsbDevice::putSize(int width, int height)
{
    // A size is accepted only when it matches a preview resolution exactly.
    for (unsigned i = 0; i < m_model.model.preview; ++i) {
        if (m_model.preview(i) == cv::Size(width, height))
            return putResolution(i);
    }
    return VX_E_INVALIDARG;
}

VXRESULT UsbDevice::resolution(unsigned* index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index)
        *index = m_resolution;
    return VX_S_OK;
}

VXRESULT UsbDevice::size(int* width, int* height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (width)
        *width = currentSize().width;
    if (height)
        *height = currentSize().height;
    return VX_S_OK;
}

VXRESULT UsbDevice::resolutionRatio(unsigned index, int* num, int* den) const
{
    if (index >= m_model.model.preview)
        return VX_E_INVALIDARG;
    // The ratio is reduced by the gcd: 1024 of 4096 gives 1/4.
    const int w = m_model.preview(index).width, full = m_field.width;
    const int g = std::gcd(w, full);
    if (num)
        *num = w / g;
    if (den)
        *den = full / g;
    return VX_S_OK;
}

VXRESULT UsbDevice::putLocked(UsbSetting s, int value)
{
    const VXRESULT r = m_settings.put(s, value);
    if (r != VX_S_OK)
        return r;
    // Leaving trigger mode drops every pending and continuous trigger.
    if (s == S::TriggerMode && value == 0) {
        m_triggersPending = 0;
        m_continuous = false;
    }
    // Any accepted setting can change the frame period, so it is recomputed.
    setPeriod(period());
    return VX_S_OK;
}

VXRESULT UsbDevice::put(UsbSetting s, int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return putLocked(s, value);
}

VXRESULT UsbDevice::get(UsbSetting s, int* value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.get(s, value);
}

VXRESULT UsbDevice::putOption(unsigned id, int value)
{
    UsbSetting s;
    // Option ids that map to no setting are not implemented.
    return UsbSettings::option(id, &s) ? put(s, value) : VX_E_NOTIMPL;
}

VXRESULT UsbDevice::getOption(unsigned id, int* value) const
{
    UsbSetting s;
    return UsbSettings::option(id, &s) ? get(s, value) : VX_E_NOTIMPL;
}

VXRESULT UsbDevice::exposureRange(unsigned* min, unsigned* max, unsigned* def) const
{
    if (min)
        *min = m_model.expoMin;
    if (max)
        *max = m_model.expoMax;
    if (def)
        *def = m_model.expoDef;
    return VX_S_OK;
}

VXRESULT UsbDevice::gainRange(unsigned short* min, unsigned short* max, unsigned short* def) const
{
    if (min)
        *min = m_model.gainMin;
    if (max)
        *max = m_model.gainMax;
    if (def)
        *def = m_model.gainDef;
    return VX_S_OK;
}

VXRESULT UsbDevice::putTempTint(int temp, int tint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_settings.supported(S::Temp))
        return VX_E_NOTIMPL;
    // Both values are checked before either is written.
    if (temp < m_settings.min(S::Temp) || temp > m_settings.max(S::Temp) || tint < m_settings.min(S::Tint) ||
        tint > m_settings.max(S::Tint))
        return VX_E_INVALIDARG;
    m_settings.put(S::Temp, temp);
    m_settings.put(S::Tint, tint);
    return VX_S_OK;
}

VXRESULT UsbDevice::tempTint(int* temp, int* tint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const VXRESULT r = m_settings.get(S::Temp, temp);
    // Tint is read only when temperature was read.
    return r == VX_S_OK ? m_settings.get(S::Tint, tint) : r;
}

VXRESULT UsbDevice::whiteBalanceOnce(PVEXACAM_TEMPTINT_CALLBACK cb, void* ctx)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_settings.supported(S::Temp))
        return VX_E_NOTIMPL;
    if (!streaming())
        return VX_E_UNEXPECTED;
    m_calls.balance = cb;
    m_calls.balanceCtx = ctx;
    // The balance itself is done by the next tick that makes a frame.
    m_balancePending = true;
    return VX_S_OK;
}

VXRESULT UsbDevice::putRegion(Region which, const VexacamRect* r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const cv::Size s = currentSize();
    // The rectangle has exclusive right and bottom edges and must lie inside the current picture.
    if (!r || r->left < 0 || r->top < 0 || r->right <= r->left || r->bottom <= r->top || r->right > s.width ||
        r->bottom > s.height)
        return VX_E_INVALIDARG;
    (which == Region::Exposure ? m_aeRect : m_awbRect) = *r;
    return VX_S_OK;
}

VXRESULT UsbDevice::region(Region which, VexacamRect* r) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (r)
        *r = which == Region::Exposure ? m_aeRect : m_awbRect;
    return VX_S_OK;
}

VXRESULT UsbDevice::temperature(short* tenths)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_settings.supported(S::CoolingTarget))
        return VX_E_NOTIMPL;
    // A query moves the temperature on to now as well as each tick does.
    advanceCooler(m_clock.seconds());
    if (tenths)
        *tenths = m_cooler.tenths();
    return VX_S_OK;
}

VXRESULT UsbDevice::putLevels(const unsigned short low[4], const unsigned short high[4])
{
    if (!low || !high)
        return VX_E_INVALIDARG;
    for (int i = 0; i < 4; ++i) {
        // All four channels are checked before any is stored: low must be below high, and high at
        // most 255.
        if (low[i] >= high[i] || high[i] > 255)
            return VX_E_INVALIDARG;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    std::copy(low, low + 4, m_levelLow.begin());
    std::copy(high, high + 4, m_levelHigh.begin());
    return VX_S_OK;
}

VXRESULT UsbDevice::levels(unsigned short low[4], unsigned short high[4]) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (low)
        std::copy(m_levelLow.begin(), m_levelLow.end(), low);
    if (high)
        std::copy(m_levelHigh.begin(), m_levelHigh.end(), high);
    return VX_S_OK;
}

VXRESULT UsbDevice::autoLevels()
{
    cv::Size size;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size = currentSize();
    }
    std::vector<uint8_t> frame(simscene::rowBytes24(size.width) * static_cast<size_t>(size.height));
    // Levels come from the latest published frame; without one the call fails.
    if (!m_frames.copy(frame.data(), size, nullptr))
        return VX_E_UNEXPECTED;
    const simscene::Histograms h = simscene::histograms(frame.data(), size, simscene::rowBytes24(size.width));
    std::array<uint16_t, 4> low {}, high {};
    simscene::autoLevels(h, low, high);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_levelLow = low;
    m_levelHigh = high;
    return VX_S_OK;
}

VXRESULT UsbDevice::setHistogramCallback(PVEXACAM_HISTOGRAM_CALLBACK cb, void* ctx)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.histogram = cb;
    m_calls.histogramCtx = ctx;
    // The first frame after the callback is set qualifies at once.
    m_lastHistogram = -1.0;
    return VX_S_OK;
}

VXRESULT UsbDevice::trigger(unsigned short count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_settings.supported(S::TriggerMode))
        return VX_E_NOTIMPL;
    if (m_settings[S::TriggerMode] == 0 || !streaming())
        return VX_E_UNEXPECTED;
    // Models with this flag accept only counts of 0 and 1.
    const bool counts = !m_model.has(VEXACAM_FLAG_NO_TRIGGER_COUNT);
    // A count of 0 cancels pending and continuous triggers.
    if (count == 0) {
        m_triggersPending = 0;
        m_continuous = false;
    } else if (count == kContinuous && counts) {
        m_continuous = true;
    } else if (count == 1 || counts) {
        m_triggersPending += count;
    } else {
        return VX_E_INVALIDARG;
    }
    return VX_S_OK;
}

VXRESULT UsbDevice::ioControl(unsigned line, unsigned code, int value, int* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_io.control(line, code, value, out);
}

VXRESULT UsbDevice::frameRate(unsigned* frames, unsigned* ms, unsigned* total)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const double now = m_clock.seconds();
    if (frames)
        *frames = m_framesSinceQuery;
    // Milliseconds since the last query, or since the stream started.
    if (ms)
        *ms = static_cast<unsigned>((now - m_lastQuery) * 1000.0);
    if (total)
        *total = m_framesTotal;
    // Each query starts a new count; the total keeps running.
    m_framesSinceQuery = 0;
    m_lastQuery = now;
    return VX_S_OK;
}

VXRESULT UsbDevice::afParam(VexacamAfParam* p) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_settings.supported(S::Focus))
        return VX_E_NOTIMPL;
    if (p)
        *p = {m_settings.max(S::Focus), m_settings.min(S::Focus), kFocusDefault, m_settings.max(S::Focus),
              m_settings.min(S::Focus), 1, 1};
    return VX_S_OK;
}

}  // namespace simcam

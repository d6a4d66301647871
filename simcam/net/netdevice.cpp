/*
 * Simulates one network camera. A timed tick renders a scene frame from the current parameters,
 * hands it to any recording, publishes it to the frame buffer, then runs auto exposure and white
 * balance and reports events. Parameters are shared through NetParams and guarded by m_mutex; the
 * recording has its own m_recordMutex, so writing or closing a file never holds up parameter
 * calls. Every accepted parameter change recomputes the frame period through setPeriod. Events are
 * raised only after both locks are released.
 */
#include "netdevice.h"

#include "simcam/common/autoexposure.h"
#include "simcam/scene/framestats.h"
#include "simcam/scene/whitebalance.h"

#include <algorithm>
#include <cmath>

namespace simcam {

namespace {
// The exposure time that, at gain 100, gives picture exposure 1.0: 20000 µs at gain 150 gives
// 20000 / 10000 × 150 / 100 = 3.0.
const double kReferenceUs = 10000.0;
// Auto exposure never goes past 100000 µs, even where the model's range allows longer.
const unsigned kLongestAutoUs = 100000;
// Auto white balance looks again every few frames and moves only for a visible change.
const unsigned kBalanceEvery = 5;
// In autoBalance, a parameter moves only when its target differs from it by at least this much.
const int kTempStep = 50, kTintStep = 20, kGainStep = 3;

// A 320×240 window in the middle, shrunk to fit a smaller picture: 1920×1080 gives (800, 420, 320,
// 240), and 200×100 gives (0, 0, 200, 100).
cv::Rect centred(cv::Size size)
{
    const int w = std::min(320, size.width), h = std::min(240, size.height);
    return {(size.width - w) / 2, (size.height - h) / 2, w, h};
}
}  // namespace

// A fps of zero or less takes the model's rate. m_size is the model resolution picked by the
// current resolution parameter.
NetDevice::NetDevice(const NetModel& model, std::shared_ptr<NetParams> params, double fps, const simscene::Motion& motion,
                     const SimConfig& config, bool manualClock, NetEvents events)
    : SimDevice(config, motion, model.resolutions.front(), manualClock)
    , m_model(model)
    , m_params(std::move(params))
    , m_fps(fps > 0 ? fps : model.fps)
    , m_size(model.resolutions[static_cast<size_t>((*m_params)[VEXANAM_PARA_RESOLUTION])])
    , m_events(std::move(events))
{
}

NetDevice::~NetDevice()
{
    close();
}

// The longer of the readout interval and the exposure time in seconds: a 30 fps readout (0.033 s)
// with 50000 µs exposure gives 0.05 s.
double NetDevice::period() const
{
    return std::max(1.0 / readoutFps(m_fps, m_field, m_size), (*m_params)[VEXANAM_PARA_EXPOTIME] / 1e6);
}

simscene::PictureSettings NetDevice::picture() const
{
    const NetParams& p = *m_params;
    simscene::PictureSettings s;
    s.exposure = p[VEXANAM_PARA_EXPOTIME] / kReferenceUs * p[VEXANAM_PARA_AGAIN] / 100.0;
    if (m_model.flags & VEXANAM_FLAG_WBRGB)
        s.wbGains = simscene::gainsOfRgb(p[VEXANAM_PARA_WBREDGAIN], p[VEXANAM_PARA_WBGREENGAIN], p[VEXANAM_PARA_WBBLUEGAIN]);
    else if (m_model.flags & VEXANAM_FLAG_WBAUTO)
        s.wbGains = p[VEXANAM_PARA_AWB] ? m_autoGains : simscene::gainsOfTempTint(p[VEXANAM_PARA_TEMP], simscene::kTintDefault);
    else
        s.wbGains = simscene::gainsOfTempTint(p[VEXANAM_PARA_TEMP], p[VEXANAM_PARA_TINT]);
    s.hue = p[VEXANAM_PARA_HUE];
    s.saturation = p[VEXANAM_PARA_SATURATION];
    s.brightness = p[VEXANAM_PARA_BRIGHTNESS];
    s.contrast = p[VEXANAM_PARA_CONTRAST];
    s.gamma = p[VEXANAM_PARA_GAMMA];
    s.mono = p[VEXANAM_PARA_CHROME] != 0;
    s.vflip = p[p.vflipId()] != 0;
    s.hflip = p[p.hflipId()] != 0;
    return s;
}

// Automatic balance 2 balances on the region, set in full-resolution pixels
// (the picture may be smaller); 1 on the picture's middle.
cv::Rect NetDevice::balanceRegion() const
{
    const NetParams& p = *m_params;
    if (p[VEXANAM_PARA_AWB] != 2 || !p.available(VEXANAM_PARA_WBROILEFT))
        return centred(m_size);
    // The scale from full-resolution field pixels to the picture: a 4000-wide field and a
    // 2000-wide picture give fx 0.5, so left 1000 becomes 500. Width and height stay at least 1.
    const double fx = static_cast<double>(m_size.width) / m_field.width;
    const double fy = static_cast<double>(m_size.height) / m_field.height;
    return cv::Rect(cvRound(p[VEXANAM_PARA_WBROILEFT] * fx), cvRound(p[VEXANAM_PARA_WBROITOP] * fy),
                    std::max(1, cvRound(p[VEXANAM_PARA_WBROIWIDTH] * fx)), std::max(1, cvRound(p[VEXANAM_PARA_WBROIHEIGHT] * fy)));
}

std::vector<unsigned> NetDevice::autoExpose(double level)
{
    NetParams& p = *m_params;
    // Returns the ids of the parameters it changed, and none while auto exposure is off.
    if (!p[VEXANAM_PARA_AEXPO])
        return {};
    const VexanamRange& us = m_model.rangeOf(VEXANAM_PARA_EXPOTIME);
    const VexanamRange& gain = m_model.rangeOf(VEXANAM_PARA_AGAIN);
    const ExposureLimits limits {static_cast<unsigned>(us.imin), std::min(static_cast<unsigned>(us.imax), kLongestAutoUs),
                                 static_cast<unsigned>(gain.imin), static_cast<unsigned>(gain.imax)};
    const Exposure now {static_cast<unsigned>(p[VEXANAM_PARA_EXPOTIME]), static_cast<unsigned>(p[VEXANAM_PARA_AGAIN])};
    // Only values the parameters accept are reported as changed.
    const Exposure next = autoExposureStep(now, level, p[VEXANAM_PARA_AEXPOTARGET], limits, p[VEXANAM_PARA_HZ]);
    std::vector<unsigned> changed;
    if (next.us != now.us && p.put(VEXANAM_PARA_EXPOTIME, static_cast<int>(next.us)) == VX_S_OK)
        changed.push_back(VEXANAM_PARA_EXPOTIME);
    if (next.gain != now.gain && p.put(VEXANAM_PARA_AGAIN, static_cast<int>(next.gain)) == VX_S_OK)
        changed.push_back(VEXANAM_PARA_AGAIN);
    return changed;
}

std::vector<unsigned> NetDevice::autoBalance(const cv::Vec3d& mean)
{
    NetParams& p = *m_params;
    std::vector<unsigned> changed;
    // The shared threshold check for the three kinds of balance below.
    auto move = [&](unsigned id, int value, int step) {
        if (std::abs(p[id] - value) >= step && p.put(id, value) == VX_S_OK)
            changed.push_back(id);
    };
    if (m_model.flags & VEXANAM_FLAG_WBRGB) {
        const std::array<int, 3> gains = simscene::rgbToNeutralise(mean);
        move(VEXANAM_PARA_WBREDGAIN, gains[0], kGainStep);
        move(VEXANAM_PARA_WBGREENGAIN, gains[1], kGainStep);
        move(VEXANAM_PARA_WBBLUEGAIN, gains[2], kGainStep);
    } else if (m_model.flags & VEXANAM_FLAG_WBAUTO) {
        const simscene::TempTint t = simscene::tempTintToNeutralise(mean);
        // Such a model keeps the gains inside the device, so no parameter change is reported.
        m_autoGains = simscene::gainsOfTempTint(t.temp, t.tint);
    } else {
        const simscene::TempTint t = simscene::tempTintToNeutralise(mean);
        move(VEXANAM_PARA_TEMP, t.temp, kTempStep);
        move(VEXANAM_PARA_TINT, t.tint, kTintStep);
    }
    return changed;
}

void NetDevice::tick()
{
    bool error = false, frame = false, balance = false;
    double now = 0;
    simscene::PictureSettings settings;
    simscene::Sampling sampling = simscene::Sampling::Bin;
    cv::Rect region;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        now = tickTime(period());
        error = takeError();
        frame = !unplugged();
        if (frame && (*m_params)[VEXANAM_PARA_AWB]) {
            // A countdown from kBalanceEvery: balance on this frame, set the count to 4, then skip
            // while it runs 3, 2, 1, 0, so balance runs on every fifth frame.
            balance = m_framesToBalance == 0;
            m_framesToBalance = balance ? kBalanceEvery - 1 : m_framesToBalance - 1;
        }
        settings = picture();
        // Binning unless the parameter asks for skipping.
        if ((*m_params)[VEXANAM_PARA_BINSKIP] == 1)
            sampling = simscene::Sampling::Skip;
        region = balanceRegion();
    }

    unsigned seq = 0;
    std::vector<unsigned> changed;
    bool recordFailed = false;
    unsigned recordFrames = 0;
    int recordError = 0;
    // Rendering, recording and publishing run outside m_mutex, from the settings copied above.
    if (frame) {
        simscene::FrameSource& src = source();
        uint8_t* buf = m_frames.back(m_size);
        const cv::Mat seen = src.produce(src.viewAt(now, 0.0, m_size, sampling), settings, simscene::ChannelOrder::BGR, buf);
        // The centre's luma scaled by the exposure in use, handed to autoExpose as the scene
        // level.
        const double level = simscene::luma(simscene::meanColour(seen, centred(m_size))) * settings.exposure;
        const cv::Vec3d mean = balance ? simscene::meanColour(seen, region) : cv::Vec3d();
        {
            std::lock_guard<std::mutex> record(m_recordMutex);
            // A recording that cannot go on (a full disk) ends, keeping what
            // it has, and says so with the frames its file holds.
            if (m_recording && !m_recording->write(buf, static_cast<unsigned>(now * 1000.0))) {
                m_recording->close();
                m_recordFailed = recordFailed = true;
                // Read after close so the event carries the count of frames in whole fragments.
                recordFrames = m_recording->frames();
                recordError = m_recording->error();
                m_recording.reset();
            }
        }
        // The timestamp is in microseconds; its sequence number goes out with the image event.
        seq = m_frames.publish(static_cast<uint64_t>(now * 1e6));

        std::lock_guard<std::mutex> lock(m_mutex);
        // The auto controls change parameters, so they run under m_mutex again, and any change
        // resets the period.
        changed = autoExpose(level);
        if (balance) {
            const std::vector<unsigned> more = autoBalance(mean);
            changed.insert(changed.end(), more.begin(), more.end());
        }
        if (!changed.empty())
            setPeriod(period());
    }

    // Events go out in this order: error, recording failure, image, then one for each changed
    // parameter.
    if (error)
        m_events(VEXANAM_EVENT_ERROR, 0, 0);
    if (recordFailed)
        m_events(VEXANAM_EVENT_RECORDFAIL, static_cast<int>(recordFrames), static_cast<unsigned>(recordError));
    if (frame)
        m_events(VEXANAM_EVENT_IMAGE, 0, seq);
    for (unsigned id : changed)
        m_events(VEXANAM_EVENT_PARACHANGED, static_cast<int>(id), 0);
}

VXRESULT NetDevice::start()
{
    double p = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The period is read under the lock, but startStream runs outside it.
        p = period();
    }
    return startStream(p);
}

VXRESULT NetDevice::stop()
{
    stopStream();
    return VX_S_OK;
}

void NetDevice::close()
{
    stopStream();
    // Ends any recording, completing its file.
    record(nullptr);
}

VXRESULT NetDevice::pullImage(void* buf, int bits, int* width, int* height) const
{
    // Only 24-bit pictures are supplied.
    if (bits != 24)
        return VX_E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (unplugged())
            return VX_E_UNEXPECTED;
    }
    FrameMeta meta;
    if (!m_frames.copy(buf, m_size, &meta))
        return VX_E_UNEXPECTED;
    if (width)
        *width = meta.size.width;
    if (height)
        *height = meta.size.height;
    return VX_S_OK;
}

VXRESULT NetDevice::putPara(unsigned id, int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const VXRESULT r = m_params->put(id, value);
    // The period changes only for a value the parameters accept.
    if (r == VX_S_OK)
        setPeriod(period());
    return r;
}

VXRESULT NetDevice::getPara(unsigned id, int* value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_params->get(id, value);
}

VXRESULT NetDevice::size(int* width, int* height) const
{
    if (width)
        *width = m_size.width;
    if (height)
        *height = m_size.height;
    return VX_S_OK;
}

VXRESULT NetDevice::record(const char* path)
{
    int fps = 1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The nominal rate for the new file, rounded: a period of 0.04 s gives 25, and 0.15 s
        // gives 7.
        fps = static_cast<int>(std::lround(1.0 / period()));
    }
    std::unique_ptr<VideoFile> ended;
    // A recording that a failed write ended is not ended well by this call either.
    bool closed = true;
    {
        std::lock_guard<std::mutex> record(m_recordMutex);
        // A recording that tick already ended after a failed write makes this call fail, once; the
        // flag is cleared here.
        closed = !m_recordFailed;
        m_recordFailed = false;
        ended = std::move(m_recording);
    }
    // Completing the file waits for the disk: the stream, and the device's
    // other calls, go on meanwhile.
    bool empty = false;
    if (ended) {
        // Closed outside m_recordMutex; failure either now or earlier makes closed false.
        closed = ended->close() && closed;
        empty = ended->frames() == 0;
        ended.reset();
    }
    if (!path)
        return !closed ? VX_E_FAIL : empty ? VX_S_FALSE : VX_S_OK;
    // The old file is ended before the new one opens; when opening fails, no recording remains.
    std::unique_ptr<VideoFile> next = openVideoFile(path, m_size, fps, PixelOrder::BGR);
    if (!next)
        return VX_E_FAIL;
    std::lock_guard<std::mutex> record(m_recordMutex);
    m_recording = std::move(next);
    return VX_S_OK;
}

}  // namespace simcam

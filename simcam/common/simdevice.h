// What every simulated camera shares, USB or network: frames made on its own
// library thread (a FramePump), its clock, its newest frame, and the faults
// that tests can cause (a device error, an unplugged camera).
//
// Threads: the public operations and the stream control may be called from
// any thread; tick() runs on the pump's thread without m_mutex held.
#ifndef KELVRIX_SIMCAM_SIMDEVICE_H
#define KELVRIX_SIMCAM_SIMDEVICE_H

#include "config.h"
#include "deviceclock.h"
#include "framepump.h"
#include "framestore.h"

#include "camera/sdk/vexacam.h"
#include "simcam/scene/framesource.h"

#include <memory>
#include <mutex>

namespace simcam {

class SimDevice : public std::enable_shared_from_this<SimDevice> {
public:
    // motion: the camera's own stage and focus; field: the sensor's full resolution.
    SimDevice(const SimConfig& config, const simscene::Motion& motion, cv::Size field, bool manualClock);
    virtual ~SimDevice();

    // Tests: runs n frame periods (manual clock) and returns when their callbacks are done.
    bool step(unsigned n) { return m_pump.step(n); }
    // Tests: the camera reports a device error at its next frame period.
    void raiseError();
    // The camera left: it reports an error once, at its next frame period, and makes no more frames.
    void unplug();

protected:
    // VX_E_UNEXPECTED when already streaming, VX_E_FAIL when unplugged.
    VXRESULT startStream(double periodSeconds);
    // No tick runs after it returns (unless asked from a tick).
    void stopStream();
    bool streaming() const { return m_pump.running(); }
    void setPeriod(double seconds);

    virtual void tick() = 0;
    // Frames per second at a picture size: smaller pictures read out faster,
    // up to four times as fast (and no faster than 60 unless the full picture is).
    static double readoutFps(double fullFps, cv::Size full, cv::Size size);
    // Under m_mutex, at the start of a tick: the time of this tick (the
    // manual clock moves on by one period).
    double tickTime(double periodSeconds);
    // Under m_mutex: whether this tick reports a device error.
    bool takeError();
    bool unplugged() const { return m_unplugged; }  // under m_mutex
    // Built on first use (building the specimen takes a moment). Library thread only.
    simscene::FrameSource& source();

    mutable std::mutex m_mutex;  // settings and state of the device
    DeviceClock m_clock;         // under m_mutex
    FrameStore m_frames;
    const uint32_t m_seed;
    const simscene::Motion m_motion;
    const cv::Size m_field;

private:
    std::mutex m_control;  // start and stop of the stream
    FramePump m_pump;
    std::unique_ptr<simscene::FrameSource> m_source;
    bool m_errorPending = false;  // under m_mutex, with the two below
    bool m_unplugged = false;
    bool m_unplugReported = false;
};

}  // namespace simcam

#endif

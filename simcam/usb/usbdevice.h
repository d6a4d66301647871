// One opened USB camera: its settings acting on its frames, pull mode with
// events 1, 2, 4, 5 and 128 from its library thread, stills, trigger, input/
// output lines, cooling. The exports reach it through its handle.
#ifndef KELVRIX_SIMCAM_USBDEVICE_H
#define KELVRIX_SIMCAM_USBDEVICE_H

#include "cooler.h"
#include "iolines.h"
#include "usbmodels.h"
#include "usbsettings.h"

#include "simcam/common/autoexposure.h"
#include "simcam/common/simdevice.h"
#include "simcam/scene/framestats.h"
#include "simcam/scene/whitebalance.h"

#include <array>
#include <atomic>
#include <vector>

namespace simcam {

enum class Region { Exposure, WhiteBalance };

class UsbDevice : public SimDevice {
public:
    // fps: the frame rate at full resolution, 0 for the model's own.
    UsbDevice(const SimUsbModel& model, double fps, const simscene::Motion& motion, const SimConfig& config,
              bool manualClock);
    ~UsbDevice() override;

    const SimUsbModel& model() const { return m_model; }

    VXRESULT startPull(PVEXACAM_EVENT_CALLBACK cb, void* ctx);
    VXRESULT stop();
    void close() { stop(); }
    // 24 bits only; a null buffer asks the size. Each frame is handed out
    // once, as a camera's pull mode does: pulling again before the next frame
    // fails, so image events that queued up behind a slow receiver drain.
    VXRESULT pullImage(void* buf, int bits, VexacamFrameInfo* info);
    VXRESULT pullStill(void* buf, int bits, VexacamFrameInfo* info);
    VXRESULT snap(unsigned index);

    // The resolution changes only while the camera is not streaming.
    VXRESULT putResolution(unsigned index);
    VXRESULT putSize(int width, int height);
    VXRESULT resolution(unsigned* index) const;
    VXRESULT size(int* width, int* height) const;
    VXRESULT resolutionRatio(unsigned index, int* num, int* den) const;

    VXRESULT put(UsbSetting s, int value);
    VXRESULT get(UsbSetting s, int* value) const;
    VXRESULT putOption(unsigned id, int value);
    VXRESULT getOption(unsigned id, int* value) const;
    VXRESULT exposureRange(unsigned* min, unsigned* max, unsigned* def) const;
    VXRESULT gainRange(unsigned short* min, unsigned short* max, unsigned short* def) const;
    VXRESULT putTempTint(int temp, int tint);
    VXRESULT tempTint(int* temp, int* tint) const;
    VXRESULT whiteBalanceOnce(PVEXACAM_TEMPTINT_CALLBACK cb, void* ctx);
    VXRESULT putRegion(Region which, const VexacamRect* r);
    VXRESULT region(Region which, VexacamRect* r) const;
    VXRESULT temperature(short* tenths);
    VXRESULT putLevels(const unsigned short low[4], const unsigned short high[4]);
    VXRESULT levels(unsigned short low[4], unsigned short high[4]) const;
    VXRESULT autoLevels();
    VXRESULT setHistogramCallback(PVEXACAM_HISTOGRAM_CALLBACK cb, void* ctx);
    VXRESULT trigger(unsigned short count);
    VXRESULT ioControl(unsigned line, unsigned code, int value, int* out);
    VXRESULT frameRate(unsigned* frames, unsigned* ms, unsigned* total);
    VXRESULT afParam(VexacamAfParam* p) const;

private:
    struct Callbacks {
        PVEXACAM_EVENT_CALLBACK event = nullptr;
        void* eventCtx = nullptr;
        PVEXACAM_HISTOGRAM_CALLBACK histogram = nullptr;
        void* histogramCtx = nullptr;
        PVEXACAM_TEMPTINT_CALLBACK balance = nullptr;
        void* balanceCtx = nullptr;
    };
    // What one frame period does, decided under the lock.
    struct Tick {
        double now = 0.0;
        bool error = false, frame = false, histogram = false, balance = false, autoExpo = false;
        int still = -1;  // the still resolution to capture, or none
        cv::Size size;
        cv::Rect aeRect, awbRect;
        simscene::PictureSettings picture;
        simscene::Sampling sampling = simscene::Sampling::Bin;
        double focus = 0.0;
        Exposure exposure;
        ExposureLimits limits {};
        int target = 0, lightFrequency = 2;
        Callbacks calls;
    };
    // What the frame made of it.
    struct Outcome {
        simscene::Histograms bins {};
        simscene::TempTint balance;
        bool exposureChanged = false;
    };

    void tick() override;
    Tick planTick();
    void makeFrame(const Tick& t, Outcome& out);
    void makeStill(const Tick& t);
    // The helpers below are called with m_mutex held.
    cv::Size currentSize() const { return m_model.preview(m_resolution); }
    double period() const;
    double exposureScale() const;
    simscene::PictureSettings picture() const;
    double focusOffset() const;
    void advanceCooler(double seconds);
    bool externalTrigger() const;
    void firePulses(double seconds);
    VXRESULT putLocked(UsbSetting s, int value);

    const SimUsbModel& m_model;
    const double m_fps;
    const int m_triggerIntervalMs;

    UsbSettings m_settings;
    IoLines m_io;
    Cooler m_cooler;
    unsigned m_resolution = 0;
    // The number of the frame last handed out (frame numbers start at 1).
    std::atomic<unsigned> m_pulledSeq {0};
    VexacamRect m_aeRect {};
    VexacamRect m_awbRect {};
    std::array<uint16_t, 4> m_levelLow {0, 0, 0, 0};
    std::array<uint16_t, 4> m_levelHigh {255, 255, 255, 255};

    Callbacks m_calls;
    bool m_balancePending = false;

    unsigned m_triggersPending = 0;
    bool m_continuous = false;
    double m_nextPulse = -1.0;

    int m_stillPending = -1;
    std::vector<uint8_t> m_still;
    cv::Size m_stillSize;
    bool m_stillReady = false;

    unsigned m_framesTotal = 0;
    unsigned m_framesSinceQuery = 0;
    double m_lastQuery = 0.0;
    double m_lastHistogram = -1.0;
};

}  // namespace simcam

#endif

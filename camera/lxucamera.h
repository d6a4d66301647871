// A USB camera driven through the USB camera library: its defaults built
// from the model's capability bits, the stored settings restored and applied,
// frames streamed through the library's callback into the frame buffer and
// on along the frame road, every panel slot answered with its library call,
// the trigger modes and the input/output lines.
//
// Threads: the library calls vexaCamCallback and whiteBalanceCallback on its
// own thread; both only hand their news to the GUI thread, where everything
// else runs, except that the callback pulls the frames of a software series
// itself (see takeSeriesFrame), and that the library's close runs on the
// camera's job thread: the closed camera stays until hasJobs() is false
// (jobsDone).
#ifndef KELVRIX_LXUCAMERA_H
#define KELVRIX_LXUCAMERA_H

#include "camera/lxcamera.h"
#include "camera/sdk/vexacam.h"

#include <QImage>
#include <QList>
#include <QMutex>

#include <atomic>

class LxUCamera : public LxCamera {
    Q_OBJECT
public:
    explicit LxUCamera(const VexacamDeviceV2& device, QObject* parent = nullptr);
    ~LxUCamera() override;

    int camType() const override { return 1; }
    QString modelName() const override;
    QString fpsInfo() const override;
    const stParam& frameExposure() const override;
    int openDevice() override;
    bool isWBSupp() const override;
    bool isWBROISupp() const override { return true; }
    bool isEXPROISupp() const override { return true; }
    void enableQuickSave(bool) override;
    void closeDevice() override;
    void setParams(CameraParam* params) override;
    void installHistCb(PVEXACAM_HISTOGRAM_CALLBACK callback, void* context) override;
    void getRects(QRect& expRect, QRect& wbRect) override;
    double getResolutionRatio(unsigned index) override;
    void setIOControl(const IOParam& io) override;
    void resetCounter() override;
    void keepOwnTriggerTime() override;
    void setLightStatus(const bool& on) override;
    float getTemp() const override;
    void initResList() override;

    bool isOpen() const { return m_handle != nullptr; }
    HVexacam handle() const { return m_handle; }
    const VexacamDeviceV2& device() const { return m_device; }
    // The library's device is still this camera's: open, or its close under way.
    bool holdsDevice() const { return m_handle || hasJobs(); }
    // Option 17 by pixel count: larger frames come slower.
    static int frameRateLimit(int64_t pixels);

    static void vexaCamCallback(unsigned event, void* context);
    static void whiteBalanceCallback(const int temperature, const int tint, void* context);

public slots:
    pCameraParam loadParamsCfg() override;
    void saveParamsCfg() override;
    void onCurPreviewResIndexChanged(int index) override;
    void onCurSnapResIndexChanged(int index) override;
    void onCaptureImageClicked(bool) override;
    void onRecordVideoClicked(bool) override;
    void onAutoExpStateChanged(int state) override;
    void onExpTgtValueChanged(int value) override;
    void onExpTimeValueChanged(int value) override;
    void onExpGainValueChanged(int value) override;
    void onPanelHideStatusChanged(int status) override;
    void onWBClicked(bool) override;
    void onWBDftClicked(bool) override;
    void onWBTempValueChanged(int value) override;
    void onWBTintValueChanged(int value) override;
    void onColorDftClicked(bool) override;
    void onHueValueChanged(int value) override;
    void onSatValueChanged(int value) override;
    void onBriValueChanged(int value) override;
    void onContrastValueChanged(int value) override;
    void onGammaValueChanged(int value) override;
    void onLightFrequencyClicked(int id, bool checked) override;
    void onFrameSpeedLevelChanged(int level) override;
    void onColorModeClicked(int id, bool checked) override;
    void onSubsampleClicked(int id, bool checked) override;
    void onBitdepthClicked(int id, bool checked) override;
    void onGainClicked(int id, bool checked) override;
    void onVFlipClicked(bool on) override;
    void onHFlipClicked(bool on) override;
    void onLevelChanged(unsigned short* low, unsigned short* high) override;
    void onCurHistChanneltIndexChanged(int index) override;
    void onHistDftClicked(bool) override;
    void onHistAutoClicked(bool) override;
    void onTecStatusChanged(bool on, int target) override;
    void onTecTempChanged(int target) override;
    void onFanSpeedLevelChanged(int level) override;
    void onCaptureModeChanged(bool video) override;
    void onEventTrigger(eTriggerType type) override;
    void onTriggerTimeChanged(unsigned long long time) override;
    void onTriggerSourceChanged(int source) override;
    void onTriggerNumberChanged(int number) override;
    void onFocusValueChanged(int value) override;
    void onLightValueChanged(int value) override;
    void onAuxRectChanged(const QRect& rect, eAuxRectType type) override;
    void onEventCome(unsigned int event, unsigned int value) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The library's events, on the GUI thread.
    void onImageReady();
    void onStillImageReady();
    void onExposureChanged();
    void onTempTintChanged();
    void onWhiteBalanced(int temperature, int tint);
    // Puts one colour setting (the named call) and reports it; the user's
    // choice of an entry is kept there too. Nothing while closed.
    void putColour(const char* call, VXRESULT (*put)(HVexacam, int), eEvent event, int value, int entry = -1);
    // Puts an exposure time, the video mode's or the trigger's (entry); a
    // time the camera refuses leaves the entry at the camera's own, which the
    // panels and the files then carry. False when refused.
    bool putExpoTime(int entry, unsigned time);

    uint64_t flags() const { return m_device.model->flag; }
    unsigned ioLines() const { return m_device.model->ioctrol; }
    void putFrameRateLimit();
    bool softwareSource() const;
    bool externalTrigger() const;
    void killTriggerTimer();
    // The rest of the road of a frame pulled into the live back buffer:
    // counted, corrected, the current frame, passed on.
    void passPulledFrame(unsigned char* back);
    // Dark-field correction of a frame of the live size, in place (or the
    // frame goes into a running dark-field collection).
    void correctFrame(unsigned char* frame);
    // A software series: takeSeriesFrame (library thread) pulls each frame
    // of the series as it comes; passSeriesFrames passes those taken so far
    // down the frame road and to the host, ending the series at its count
    // (false when none were taken); endSeries stops taking them.
    void takeSeriesFrame();
    bool passSeriesFrames();
    void endSeries();
    void loadAuxRect();
    void reCalAuxRect();
    // Between image coordinates and the device's region (right and bottom
    // edges exclusive, mirrored for the flips in use); the mirror is its own inverse.
    VexacamRect toDevice(const QRect& rect) const;
    QRect fromDevice(const VexacamRect& rect) const;
    void saveAuxRect(const char* prefix, const QRect& rect);
    // The largest still the sensor can deliver.
    QSize maxStillSize();
    // The device's display name: the camera's settings group.
    QByteArray section() const;
    // The library's id of the device.
    QByteArray deviceId() const;
    // On the live tab: the black buffer after a resolution change in trigger
    // mode, and the exposure rectangle following automatic exposure.
    void showBlackFrame();
    void showExposureRect(bool show);
    bool sameIndices() const;

    HVexacam m_handle = nullptr;
    // The handle the library's thread pulls a series' frames with: set before
    // streaming starts and left alone by the close, which does not wait for
    // that thread.
    HVexacam m_streamHandle = nullptr;
    VexacamDeviceV2 m_device;
    QRect m_wbRect;  // image coordinates; a null rectangle until known
    QRect m_expRect;
    uint32_t m_framesSinceStart = 0;
    int m_triggerMode = 0;  // 0 video, 1 trigger
    eTriggerType m_triggerCmd = TRIGGER_STOP;
    uint32_t m_triggeredFrames = 0;
    int m_triggerTimer = 0;
    std::atomic<int> m_seriesLeft {0};  // frames of the software series still to take
    QMutex m_seriesLock;
    QList<QImage> m_seriesFrames;  // taken, not yet passed; guarded by m_seriesLock
};

#endif

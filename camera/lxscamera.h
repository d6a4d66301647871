// A UVC camera, driven through the UVC driver that the process's enumerator
// makes for its device: its settings record built from what the driver
// reports, stored settings applied again at opening before the stream starts,
// panel actions turned into driver calls and panel events, the exposure and
// white-balance regions kept in per mille of the frame size, the automatic
// values read every second and whenever the camera reports a change, a stream
// the bus had no room for followed to the size it runs at (or its failure
// reported), and flips done here where the device cannot flip.
//
// Threads: the object lives on the GUI thread, where every slot, the monitor
// and all driver settings run. Frames arrive on the driver's capture thread,
// decoded straight into an image of the hand-over (frameBuffer) that the live
// page then shares, never into one that a page or anyone else still holds;
// the software flips and the recording run there too (onImageCome). A frame
// the driver decoded elsewhere is copied in. The newest frame then reaches
// the GUI thread by a queued call, which shows it and serves time-lapse,
// composition, quick save and snapshot from an image the capture thread no
// longer writes. A resolution change sets the frame size under the capture
// lock; frames of another size are dropped.
#ifndef KELVRIX_LXSCAMERA_H
#define KELVRIX_LXSCAMERA_H

#include "camera/framehandover.h"
#include "camera/lxcamera.h"
#include "camera/uvc/lxkamlo.h"
#include "camera/uvc/lxkamlocamera.h"

#include <QByteArray>
#include <QMutex>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>

class QTimer;

class LxSCamera : public LxCamera, private LxKamloFrameTarget {
    Q_OBJECT
public:
    explicit LxSCamera(const tagLXKAMLODev& device, QObject* parent = nullptr);
    ~LxSCamera() override;

    // The driver's device type (3 to 6); 3 without a driver.
    int camType() const override;
    QString modelName() const override;
    // 0 on success, 1 when the device has no driver or does not start.
    int openDevice() override;
    bool isWBSupp() const override;
    bool isWBROISupp() const override;
    bool isWBOnePushSupp() const override;
    bool isEXPROISupp() const override { return xuCtrl(); }
    void enableQuickSave(bool on) override;
    void closeDevice() override;
    // Applies the record in the device's order and frees it.
    void setParams(CameraParam* params) override;
    void getRects(QRect& expRect, QRect& wbRect) override;
    void initResList() override;

    // The device has the vendor's extension-unit registers.
    bool xuCtrl() const;
    // Automatic white balance is a mode the user switches; a sensor board
    // balanced by its gains alone has none and is kept in manual.
    bool hasAutoBalanceMode() const;
    bool isOpen() const { return m_driver != nullptr; }
    // Frames dropped as damaged since the camera opened (the reasons are logged).
    unsigned damagedFramesDropped() const override
    {
        return m_driver ? static_cast<unsigned>(std::max(m_driver->damagedFrames(), 0)) : 0;
    }
    // Frames are flipped here in that direction (the device cannot).
    bool softwareVFlip() const { return m_swVFlip; }
    bool softwareHFlip() const { return m_swHFlip; }

public slots:
    void onAuxRectChanged(const QRect& rect, eAuxRectType type) override;
    void onExpTimeValueChanged(int value) override;
    pCameraParam loadParamsCfg() override;
    void saveParamsCfg() override;
    void onCurPreviewResIndexChanged(int index) override;
    void onRecordVideoClicked(bool) override;
    void onCaptureImageClicked(bool) override;
    void onAutoExpStateChanged(int state) override;
    void onExpDftClicked(bool) override;
    void onExpTgtValueChanged(int value) override;
    void onExpGainValueChanged(int value) override;
    void onPanelHideStatusChanged(int status) override;
    void onAWBStateChanged(int state) override;
    void onWBClicked(bool) override;
    void onWBDftClicked(bool) override;
    void onWBTempValueChanged(int value) override;
    void onWBRValueChanged(int value) override;
    void onWBGValueChanged(int value) override;
    void onWBBValueChanged(int value) override;
    void onWBMode(int mode) override;
    void onColorDftClicked(bool) override;
    void onHueValueChanged(int value) override;
    void onSatValueChanged(int value) override;
    void onBriValueChanged(int value) override;
    void onContrastValueChanged(int value) override;
    void onGammaValueChanged(int value) override;
    void onLightFrequencyClicked(int id, bool checked) override;
    void onColorModeClicked(int id, bool checked) override;
    void onVFlipClicked(bool on) override;
    void onHFlipClicked(bool on) override;
    void onSharpnessValueChanged(int value) override;
    void onDenoiseValueChanged(int value) override;
    void onMiscDftClicked() override;

    // Capture thread: one frame of the driver (24-bit, rows padded to 4
    // bytes), in the buffer frameBuffer gave or in one of the driver's.
    void onImageCome(void* data, int width, int height);
    // Reads the automatic exposure and white balance back into the panels.
    void onMonitor();
    // The driver's stream runs at a lower size or rate than asked: the frames
    // and the panels follow its size.
    void onStreamSteppedDown();
    // The driver's stream did not start after all.
    void onStreamFailed(bool noBandwidth);

protected:
    int _real2ExpSlider(long time) override;
    long _expSlider2Real(int position) override;
    void _expSliderRange(long minimum, long maximum, int* sliderMin, int* sliderMax) override;

private:
    // Capture thread: the hand-over's back image for a frame of the present size.
    unsigned char* frameBuffer(int width, int height) override;
    // GUI thread: the part of a frame's road that reaches pages and files.
    void onFrameReady();
    // Frame buffers for the driver's present size; false when there is none.
    bool allocFrames();
    void loadAuxRect();
    void reCalAuxRect();
    // Between frame and device coordinates: mirrored for the flips in use
    // (its own inverse).
    QRect mirrored(const QRect& rect) const;
    // The flips the capture thread does, from the settings in use.
    void updateSoftwareFlips();
    bool autoExposureOn() const;
    bool autoWhiteBalanceOn() const;
    // Exposure times of generic devices run on the slider in log2 steps.
    bool logScale() const;
    // The settings section of this camera.
    QByteArray section() const;
    // An entry, the driver's operation that sets it and the event that reports it.
    struct Link {
        int entry;
        void (LxKAMLO::*set)(long);
        eEvent event;
    };
    // A panel's value for a supported entry: kept, sent, reported.
    void setValue(const Link& link, int value);
    // The defaults of the supported entries, in turn sent and reported.
    void sendDefaults(std::initializer_list<Link> links);

    std::unique_ptr<LxKAMLO> m_driver;
    QString m_id;
    QString m_name;
    QString m_node;
    QRect m_expRect;  // frame coordinates
    QRect m_wbRect;   // frame coordinates
    QRect m_wbDeviceRect;  // as last sent to the device
    QTimer* m_monitor = nullptr;
    bool m_swVFlip = false;
    bool m_swHFlip = false;
    int64_t m_sliderLo = 0;  // the exposure range's minimum on the slider scale
    bool m_paramsLoaded = false;  // the settings in use were built from this driver

    // Shared with the capture thread.
    QMutex m_captureLock;  // the frame size and the hand-over's back image
    FrameHandOver m_handOver;
    unsigned char* m_filling = nullptr;  // the back image frameBuffer gave; under m_captureLock
    uint32_t m_received = 0;  // under m_captureLock
    std::atomic<bool> m_flipRows {false};
    std::atomic<bool> m_flipColumns {false};
    std::atomic<bool> m_composing {false};
};

#endif

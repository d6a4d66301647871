// A network camera driven through the network camera library: its ranges and
// defaults taken from the enumerated record, its present values read from the
// device, every setting sent as a parameter, frames and the device's own
// parameter reports arriving as raw events, recording done by the device, and
// the resolution change by closing, waiting and opening again (a Record or
// Snap press meanwhile is made once the camera is back).
//
// Threads: everything runs on the GUI thread but the calls that wait: the
// stop of a recording (the library completes the file) and the close run on
// the camera's job thread. The library is called for the device from one
// thread at a time: while a job runs, the window makes no call of its own (a
// frame is skipped; anything else waits until the jobs are done). While the
// camera streams, the network library's events reach it from LxNetEvents as
// eventOccurred, which reaches onEventCome directly.
#ifndef KELVRIX_LXNCAMERA_H
#define KELVRIX_LXNCAMERA_H

#include "camera/lxcamera.h"
#include "camera/sdk/vexanam.h"

#include <QByteArray>
#include <QRect>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class LxNCamera : public LxCamera {
    Q_OBJECT
public:
    explicit LxNCamera(const VexanamDevice& device, QObject* parent = nullptr);
    ~LxNCamera() override;

    int camType() const override { return 2; }
    QString modelName() const override;
    // 0 on success, 1 when the camera does not open, else the library's code.
    int openDevice() override;
    bool isWBSupp() const override;
    bool isWBROISupp() const override { return (m_device.flag & VEXANAM_FLAG_WBROI) != 0; }
    // One push is automatic balance for a moment, where it is not a mode.
    bool isWBOnePushSupp() const override;
    void enableQuickSave(bool on) override { m_quickSavePending = on; }
    // The device records its own stream; the frame size is not used. While
    // the last recording's file is completed the device takes no call, so no
    // recording starts then: the user is told (RECORD_BUSY).
    void doRecVideo(int width, int height) override;
    // The device completes the file on the job thread; the stop is told then.
    void stopRec() override;
    // The close waits for the library's thread to end the stream: it runs on
    // the job thread, after a recording's stop.
    void closeDevice() override;
    // Writes only the white-balance rectangle.
    void getRects(QRect& expRect, QRect& wbRect) override;
    void initResList() override;
    bool isOpen() const { return m_handle != nullptr; }
    // The library's handle of the device is in use: the camera is open, or
    // its jobs (a recording's stop, the close) are under way (the device
    // cannot be opened again until then).
    bool holdsDevice() const { return m_handle || hasJobs(); }
    // Automatic white balance is a mode the user switches, not only the
    // means of a one-push balance.
    bool hasAutoBalanceMode() const;
    HVexanam handle() const { return m_handle; }
    const VexanamDevice& device() const { return m_device; }
    // How long a resolution change waits before it opens the camera again.
    void setReopenWait(int ms) { m_reopenTimer.setInterval(ms); }

public slots:
    pCameraParam loadParamsCfg() override;
    void saveParamsCfg() override;
    void onCurPreviewResIndexChanged(int index) override;
    // While the camera opens again after a resolution change, a press is
    // kept and made once it is back (see KeptPresses).
    void onRecordVideoClicked(bool) override;
    void onCaptureImageClicked(bool) override;
    void onAutoExpStateChanged(int state) override;
    void onLowLightCompStateChanged(int state) override;
    void onExpDftClicked(bool) override;
    void onExpTgtValueChanged(int value) override;
    void onExpTimeValueChanged(int value) override;
    void onExpGainValueChanged(int value) override;
    void onPanelHideStatusChanged(int status) override;
    void onAWBStateChanged(int state) override;
    void onWBClicked(bool) override;
    void onWBDftClicked(bool) override;
    void onWBTempValueChanged(int value) override;
    void onWBTintValueChanged(int value) override;
    void onWBRValueChanged(int value) override;
    void onWBGValueChanged(int value) override;
    void onWBBValueChanged(int value) override;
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
    void onSliderPressed() override { m_sliderPressed = true; }
    void onSliderReleased() override { m_sliderPressed = false; }
    void onAuxRectChanged(const QRect& rect, eAuxRectType type) override;
    void onEventCome(unsigned int event, unsigned int value) override;

protected:
    // Makes the calls that waited for the jobs.
    void onJobsDone() override;

private:
    // While a job holds the device, a call of the window's waits for it: the
    // call is kept, to be made once the jobs are done. True when kept.
    bool later(std::function<void()> call);
    // Open, and the device free for a call now; else false, and a slot's own
    // call is kept (later) while the camera is open.
    bool ready(std::function<void()> call);
    // The device reported an error (event 128).
    void onDeviceError();
    void onImageReady();
    void onParameterChanged(unsigned id);
    // One-push balance: the device balances automatically until its values
    // settle, then goes back to manual keeping what it found.
    bool balancing() const { return m_onePushFrames >= 0; }
    void onePushFrame();
    void endOnePush();
    // The device's balance values (temperature and tint, or the gains).
    const std::vector<unsigned>& balanceIds() const;
    void onRecordingFailed(unsigned frames);
    // Record and Snap pressed while the camera opens again after a
    // resolution change: made once it is back, as one press each however
    // often pressed; dropped when it does not come back, whose error is told.
    struct KeptPresses {
        // Declared, not implicit: clang cannot tell a nested class with member
        // initialisers default-constructible inside the enclosing class
        // (the optional below).
        KeptPresses() {}
        bool record = false;
        bool snap = false;
    };
    // Opens the camera again after a resolution change, then makes the
    // presses kept meanwhile; a camera that does not come back is reported
    // as a failed change.
    void reopen();
    // Starts streaming into a new frame buffer of the device's size.
    int startStream();
    // Sends one parameter and keeps it in the current entry (keepChoice).
    void putEntry(unsigned id, int entry, int value);
    // Sends a parameter of the table that the entry does not keep, and its event (open only).
    void sendUnkept(unsigned id, int value);
    // The same for a parameter of the table, and its event to the panels (open only).
    void sendSetting(unsigned id, int value);
    // Puts a parameter the user chose and settles its entry by the answer
    // (settleChoice): true when the device took it. Open only.
    bool putChoice(unsigned id, int entry, int value);
    // A white-balance value of the panel: sent unless the device balances
    // itself, kept, and its event sent.
    void sendBalance(unsigned id, int value);
    // Sends a parameter's default, and its event, without keeping it.
    void sendDefault(unsigned id);
    bool available(unsigned id) const;
    unsigned vflipId() const;
    unsigned hflipId() const;
    // Reads the device's present values into the record.
    void readPresent(CameraParam& p) const;
    void loadAuxRect();
    void reCalAuxRect();
    // Between image and device coordinates: mirrored for the flips in use,
    // so it is its own inverse.
    QRect mirrored(const QRect& rect) const;
    // The device's id and its name, the settings group of its region.
    QByteArray id() const;
    QByteArray name() const;

    HVexanam m_handle = nullptr;
    std::deque<std::function<void()>> m_waiting;  // calls kept until the jobs are done
    VexanamDevice m_device;
    QRect m_wbRect;  // image coordinates; a null rectangle until known
    QTimer m_reopenTimer;
    std::optional<KeptPresses> m_reopening;  // set from a resolution change until its reopen
    std::vector<unsigned char> m_pulled;  // the frame as the library gives it
    int m_onePushFrames = -1;  // frames since one push began; -1 when none runs
    int m_onePushQuiet = 0;    // frames since a balance value last changed
};

#endif

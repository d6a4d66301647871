// The UVC camera driver on Linux. The device id decides the kind of camera:
//
//   3  a generic camera on the standard UVC controls; the vendor's sensor
//      boards among them add an extension-unit model for exposure, gain,
//      automatic exposure, its region, white balance and flips;
//   4  a vendor firmware that takes commands through Gamma (the command) and
//      Hue (its value), with fixed ranges;
//   5  a vendor firmware with exposure time in Brightness, white balance red
//      and blue packed into Focus, light frequency through Gamma/Hue and some
//      settings through Roll (the command) and Zoom (its value);
//   6  a vendor firmware with exposure time in Brightness, white balance in
//      Focus, Contrast and Sharpness and everything else through Roll/Zoom.
//
// uvcvideo has no V4L2 control for Roll, so the Roll/Zoom commands cannot
// reach a camera here: the settings they carry are unreachable (isReachable),
// their operations do nothing, and automatic exposure, automatic white
// balance and flips report no support where that tunnel is their only way.
//
// Failures of the control requests are not reported: the camera keeps its
// state and reads give 0. Threads: as LxKAMLO.
#ifndef KELVRIX_CAMERA_UVC_LXKAMLOLINUX_H
#define KELVRIX_CAMERA_UVC_LXKAMLOLINUX_H

#include "lxkamlo.h"
#include "lxkamlooc.h"

#include <cstdint>
#include <memory>

class LXKAMLOLINUX : public LxKAMLO {
    Q_OBJECT
public:
    // Opens the camera at `node`; without a capture object (the node cannot
    // be opened or streams nothing we decode) the driver does nothing and
    // hasCapture is false.
    LXKAMLOLINUX(const QString& id, const QString& node);
    ~LXKAMLOLINUX() override;

    bool hasCapture() const { return m_capture != nullptr; }

    bool startKAMLOCamera() override;
    void stopKAMLOCamera() override;
    QList<QSize> getSupportResolution() override;
    void setPreviewResolution(int index) override;
    QSize getResolution() override;
    bool isAutoExposureSupport() override;
    void setAutoExposure(bool on) override;
    bool isBacklightCompensationSupport() override;
    void setBacklightCompensation() override;
    void getDefaultTarget(long* minimum, long* maximum, long* def) override;
    void setTarget(long value) override;
    long getExposureTime() override;
    void setExpROI(const QRect& rect) override;
    QRect getExpROI() override;
    long getGain() override;
    void getDefaultExposureTime(long* minimum, long* maximum, long* def) override;
    void setExposureTime(long value) override;
    void getDefaultGain(long* minimum, long* maximum, long* def) override;
    void setGain(long value) override;
    bool isWBSupp() override;
    void setWBMode(eWBMode mode) override;
    void setAWBOnePush() override;
    bool isAWBOnePushSupport() override;
    void getDefaultWBRed(long* minimum, long* maximum, long* def) override;
    void setWBRed(long value) override;
    long getWBRed() override;
    void getDefaultWBGreen(long* minimum, long* maximum, long* def) override;
    void setWBGreen(long value) override;
    long getWBGreen() override;
    void getDefaultWBBlue(long* minimum, long* maximum, long* def) override;
    void setWBBlue(long value) override;
    long getWBBlue() override;
    bool isAutoWhiteBalanceSupport() override;
    void setAutoWhiteBalance(int value) override;
    void getDefaultColorTempture(long* minimum, long* maximum, long* def) override;
    void setColorTempture(long value) override;
    long getColorTempture() override;
    void setROI(const QRectF& rect) override;
    void getDefaultHue(long* minimum, long* maximum, long* def) override;
    void setHue(long value) override;
    void getDefaultSaturation(long* minimum, long* maximum, long* def) override;
    void setSaturation(long value) override;
    void getDefaultBrightness(long* minimum, long* maximum, long* def) override;
    void setBrightness(long value) override;
    void getDefaultContrast(long* minimum, long* maximum, long* def) override;
    void setContrast(long value) override;
    void getDefaultGamma(long* minimum, long* maximum, long* def) override;
    void setGamma(long value) override;
    ePower getPowerFrequency() override;
    void setPowerFrequency(ePower power) override;
    void setColorMode(eColor mode) override;
    bool isSupportFlip(eFlip flip) override;
    void setFlipMode(eFlip flip, int on) override;
    void getDefaultSharpness(long* minimum, long* maximum, long* def) override;
    void setSharpness(long value) override;
    void getDefaultDenoise(long* minimum, long* maximum, long* def) override;
    void setDenoise(long value) override;

    int damagedFrames() const override;
    QString damageReason() const override;

    int deviceType() const override { return m_type; }
    bool hasXuModel() const override { return m_hasXu; }
    bool isReachable(eKamloSetting setting) const override;

    // The vendor command tunnels; each does nothing without a capture object.
    // Roll/Zoom: a few ids have a standard control of their own, every other
    // id is written to Roll and its value goes through Zoom.
    void uvcdex_put(long id, long value);
    void uvcdex_get(long id, long* value);  // a null pointer does nothing
    void uvcdex_range(long id, long* minimum, long* maximum, long* def);
    // Gamma/Hue: the id is written to Gamma, its value goes through Hue.
    void uvcfbs_put(long id, long value);
    void uvcfbs_get(long id, long* value);  // a null pointer does nothing

private:
    using Get = void (LXKAMLOOC::*)(int64_t*);
    using Set = bool (LXKAMLOOC::*)(int64_t);
    using Range = void (LXKAMLOOC::*)(int64_t*, int64_t*, int64_t*);

    // A standard control through the capture object; nothing (a read 0) without one.
    long stdGet(Get get);
    void stdSet(Set set, long value);
    void stdRange(Range range, long* minimum, long* maximum, long* def);
    // The extension-unit model, while there is a camera to talk to.
    LXKAMLOXULINUX* xu() const;
    struct WBChannel;
    static const WBChannel kRed, kGreen, kBlue;
    void wbRange(const WBChannel& channel, long* minimum, long* maximum, long* def);
    void wbSet(const WBChannel& channel, long value);
    long wbGet(const WBChannel& channel);
    struct Tunnelled;
    static const Tunnelled kSaturation, kContrast, kGamma;
    void tunnelledRange(const Tunnelled& setting, long* minimum, long* maximum, long* def);
    void tunnelledSet(const Tunnelled& setting, long value);
    // Whether the setting goes through the Roll/Zoom tunnel on this kind.
    bool onRollZoom(eKamloSetting setting) const;
    bool switchesReachable() const;
    // The capture's notices as signals (capture thread).
    static void notice(void* context, LXKAMLOOC::Notice notice);

    // The exposure range as first read from the camera; -1 until then.
    int64_t m_expMin = -1;
    int64_t m_expMax = -1;
    int64_t m_expDef = -1;
    bool m_autoExposure = false;
    bool m_whiteBalance = false;
    int m_type = 3;
    bool m_hasXu = false;
    bool m_rollZoom = false;  // the camera can be reached through Roll and Zoom
    bool m_madeManual = false;     // a generic camera's exposure was made manual
    std::unique_ptr<LXKAMLOOC> m_capture;
    std::unique_ptr<LXKAMLOXULINUX> m_xu;  // holds the capture object's control: goes first
};

#endif

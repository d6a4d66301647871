// The driver of one opened UVC camera. LxKAMLO is what the camera adapter
// sees: start and stop, the sizes, and every setting as an operation; the
// Linux driver decides from the device id how each setting reaches the camera
// (a standard UVC control, the registers of the vendor's extension units, or
// a vendor command tunnelled through standard controls).
//
// Threads: everything is called on the GUI thread except eventCallback,
// bufferCallback and imageCome, which run on the capture thread. The caller
// stops the driver before it deletes it.
#ifndef KELVRIX_CAMERA_UVC_LXKAMLO_H
#define KELVRIX_CAMERA_UVC_LXKAMLO_H

#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class LXKAMLOOC;
class LXKAMLOXULINUX;

// Light-source frequency as the driver numbers it.
enum ePower { POWER_AC50 = 0, POWER_AC60 = 1, POWER_DC = 2 };
enum eFlip { FLIP_HORIZONTAL = 0, FLIP_VERTICAL = 1 };
// Passed to the device unchanged.
using eWBMode = int;
using eColor = int;

// Settings that some devices take only through a vendor command tunnel that
// a platform may be unable to carry (isReachable).
enum eKamloSetting {
    KS_TARGET, KS_SATURATION, KS_BRIGHTNESS, KS_CONTRAST, KS_GAMMA, KS_POWER_FREQUENCY, KS_COLOR_MODE,
    KS_SHARPNESS, KS_DENOISE, KS_WB_MODE, KS_WB_ROI
};

// Buffers the capture thread decodes frames into, given by the camera
// adapter, so that a frame reaches the pages without a copy.
class LxKamloFrameTarget {
public:
    // A buffer for a frame of that size (24-bit, rows padded to 4 bytes) that
    // the capture thread writes until imageCome for it returns; null for
    // none (the frame then comes in a buffer of the driver's). Capture thread.
    virtual unsigned char* frameBuffer(int width, int height) = 0;

protected:
    ~LxKamloFrameTarget() = default;
};

class LxKAMLO : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The frame callback installed on the capture object: replaces the last
    // row of the frame with the row above it and emits imageCome.
    static void eventCallback(void* context, int width, int height, void* data);
    // The buffer callback installed on the capture object: asks the frame target.
    static unsigned char* bufferCallback(void* context, int width, int height);
    // Where the next frames are decoded; null for the driver's own buffers.
    // The target outlives the driver or is set back to null while it runs.
    void setFrameTarget(LxKamloFrameTarget* target) { m_target = target; }

    virtual bool startKAMLOCamera() = 0;
    virtual void stopKAMLOCamera() = 0;
    virtual QList<QSize> getSupportResolution() = 0;
    virtual void setPreviewResolution(int index) = 0;
    virtual QSize getResolution() = 0;
    virtual bool isAutoExposureSupport() = 0;
    virtual void setAutoExposure(bool on) = 0;
    virtual bool isBacklightCompensationSupport() = 0;
    virtual void setBacklightCompensation() = 0;
    // Every getDefault operation gives minimum, maximum and default, in that order.
    virtual void getDefaultTarget(long* minimum, long* maximum, long* def) = 0;
    virtual void setTarget(long value) = 0;
    virtual long getExposureTime() = 0;
    virtual void setExpROI(const QRect& rect) = 0;
    virtual QRect getExpROI() = 0;
    virtual long getGain() = 0;
    virtual void getDefaultExposureTime(long* minimum, long* maximum, long* def) = 0;
    virtual void setExposureTime(long value) = 0;
    virtual void getDefaultGain(long* minimum, long* maximum, long* def) = 0;
    virtual void setGain(long value) = 0;
    virtual bool isGainSupported() { return true; }
    virtual bool isWBSupp() = 0;
    virtual void setWBMode(eWBMode mode) = 0;
    virtual void setAWBOnePush() = 0;
    // Whether the one push can reach the camera.
    virtual bool isAWBOnePushSupport() { return true; }
    virtual void getDefaultWBRed(long* minimum, long* maximum, long* def) = 0;
    virtual void setWBRed(long value) = 0;
    virtual long getWBRed() = 0;
    virtual void getDefaultWBGreen(long* minimum, long* maximum, long* def) = 0;
    virtual void setWBGreen(long value) = 0;
    virtual long getWBGreen() = 0;
    virtual void getDefaultWBBlue(long* minimum, long* maximum, long* def) = 0;
    virtual void setWBBlue(long value) = 0;
    virtual long getWBBlue() = 0;
    virtual bool isAutoWhiteBalanceSupport() = 0;
    virtual void setAutoWhiteBalance(int value) = 0;
    virtual void getDefaultColorTempture(long* minimum, long* maximum, long* def) = 0;
    virtual void setColorTempture(long value) = 0;
    virtual long getColorTempture() = 0;
    // True when the colour-temperature range is usable: minimum above 0,
    // minimum below maximum, default between them.
    virtual bool isTemptureSupported();
    virtual void setROI(const QRectF& rect) = 0;
    virtual void getDefaultHue(long* minimum, long* maximum, long* def) = 0;
    virtual void setHue(long value) = 0;
    virtual void getDefaultSaturation(long* minimum, long* maximum, long* def) = 0;
    virtual void setSaturation(long value) = 0;
    virtual void getDefaultBrightness(long* minimum, long* maximum, long* def) = 0;
    virtual void setBrightness(long value) = 0;
    virtual void getDefaultContrast(long* minimum, long* maximum, long* def) = 0;
    virtual void setContrast(long value) = 0;
    virtual void getDefaultGamma(long* minimum, long* maximum, long* def) = 0;
    virtual void setGamma(long value) = 0;
    virtual ePower getPowerFrequency() = 0;
    virtual void setPowerFrequency(ePower power) = 0;
    virtual void setColorMode(eColor mode) = 0;
    virtual bool isSupportFlip(eFlip flip) = 0;
    virtual void setFlipMode(eFlip flip, int on) = 0;
    virtual void getDefaultSharpness(long* minimum, long* maximum, long* def) = 0;
    virtual void setSharpness(long value) = 0;
    virtual void getDefaultDenoise(long* minimum, long* maximum, long* def) = 0;
    virtual void setDenoise(long value) = 0;

    // Frames the capture dropped as damaged (cut short, corrupt, flagged by
    // the driver) since the camera opened, and why the last one was; any thread.
    virtual int damagedFrames() const { return 0; }
    virtual QString damageReason() const { return QString(); }

    // Device type: 3 generic (standard controls, optionally an extension-unit
    // model), 4 to 6 the vendor's tunnel kinds.
    virtual int deviceType() const = 0;
    // The device has an extension-unit model.
    virtual bool hasXuModel() const = 0;
    // False for a setting whose only way to the camera is a tunnel the
    // platform cannot carry; its operations then do nothing.
    virtual bool isReachable(eKamloSetting) const { return true; }

signals:
    // One 24-bit RGB frame, rows padded to a multiple of 4 bytes; the data
    // is valid only until the connected slots return (capture thread).
    void imageCome(void* data, int width, int height);
    // The camera reported new values of what its automatic modes set; they
    // read fresh now (capture thread).
    void autoValuesChanged();
    // The bus had no room for the stream: it runs at the lower size and rate
    // getResolution gives (capture thread).
    void streamSteppedDown();
    // The stream did not start after all; noBandwidth: the bus has no room
    // for the camera at any size (capture thread).
    void streamFailed(bool noBandwidth);

private:
    std::atomic<LxKamloFrameTarget*> m_target {nullptr};
};

#endif

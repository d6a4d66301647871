// Control requests to one UVC camera on Linux. The camera's standard controls
// are reached through the V4L2 controls uvcvideo maps onto them, one table
// row per control; the vendor's extension units through the uvcvideo
// extension-unit query. Without a device every request fails at once: sets
// return false, reads 0, ranges {0, 0, 0}.
//
// Translations the kernel needs: the auto-exposure modes (8 aperture
// priority, 1 manual) are the V4L2 menu's entries; the light-source
// frequency row is the power-line-frequency menu (1 50 Hz, 2 60 Hz, 0 off);
// the white-balance component is the blue (low half) and red (high half)
// balance controls. Roll and digital multiplier have no V4L2 control and
// cannot be reached.
//
// Requests may come from any thread; each is one system call.
#ifndef KELVRIX_CAMERA_UVC_UVCCAMERACONTROL_H
#define KELVRIX_CAMERA_UVC_UVCCAMERACONTROL_H

#include <cstdint>
#include <memory>

namespace uvcsys {
class V4l2Device;
}

// Minimum, maximum and default of a control.
struct UVCRange {
    int minimum = 0;
    int maximum = 0;
    int def = 0;
};

class UVCCameraControl {
public:
    // The rows of the control table.
    enum Row {
        AutoExposureMode = 0, ExposureTime, Brightness, Contrast, Gamma, Hue, Gain, Saturation, Sharpness,
        WhiteBalanceTemperature, AutoWhiteBalance, LightFrequency, Roll, Focus, Zoom, AutoExposurePriority,
        DigitalMultiplier, WhiteBalanceComponent, BacklightCompensation, RowCount
    };

    explicit UVCCameraControl(std::shared_ptr<uvcsys::V4l2Device> device);

    // One row: its value in the camera's own terms, and its range.
    bool setValue(int64_t value, Row row);
    int64_t getValue(Row row);
    UVCRange getRange(Row row);
    // Whether the row reaches this camera: the kernel has a control for it
    // and the camera offers that control.
    bool hasControl(Row row);
    // The exponent the exposure operations speak of for a device time: its
    // base-2 logarithm truncated toward zero; 0 for a time of 0 or less.
    static int64_t exposureExponent(int64_t deviceTime);

    // Extension-unit SET_CUR and GET_CUR of exactly `length` bytes; the unit
    // id and selector go to the device unchanged.
    bool setXuData(void* data, int length, unsigned char selector, unsigned char unit);
    bool getXuData(void* data, int length, unsigned char selector, unsigned char unit);

    bool setAutoExposure(bool on);  // aperture priority when on, manual when off
    bool getAutoExposure();         // true only in aperture priority
    // Exposure as a power of two of the device's time.
    bool setExposure(int64_t exponent);
    void getExposure(int64_t* exponent);
    void rangeExposure(int64_t* def, int64_t* min, int64_t* max);
    bool setGain(int64_t v);
    void getGain(int64_t* v);
    void rangeGain(int64_t* def, int64_t* min, int64_t* max);
    bool setAutoWhiteBalance(bool on);
    bool getAutoWhiteBalance();
    bool setWhiteBalance(int64_t v);
    void getWhiteBalance(int64_t* v);
    void rangeWhiteBalance(int64_t* def, int64_t* min, int64_t* max);
    bool setHue(int64_t v);
    void getHue(int64_t* v);
    void rangeHue(int64_t* def, int64_t* min, int64_t* max);
    bool setBrightness(int64_t v);
    void getBrightness(int64_t* v);
    void rangeBrightness(int64_t* def, int64_t* min, int64_t* max);
    bool setGamma(int64_t v);
    void getGamma(int64_t* v);
    void rangeGamma(int64_t* def, int64_t* min, int64_t* max);
    bool setContrast(int64_t v);
    void getContrast(int64_t* v);
    void rangeContrast(int64_t* def, int64_t* min, int64_t* max);
    bool setSaturation(int64_t v);
    void getSaturation(int64_t* v);
    void rangeSaturation(int64_t* def, int64_t* min, int64_t* max);
    bool setSharpness(int64_t v);
    void getSharpness(int64_t* v);
    void rangeSharpness(int64_t* def, int64_t* min, int64_t* max);
    bool setHz(int64_t v);
    void getHz(int64_t* v);
    bool setRoll(int64_t v);
    void getRoll(int64_t* v);
    bool setFocus(int64_t v);
    void getFocus(int64_t* v);
    void rangeFocus(int64_t* def, int64_t* min, int64_t* max);
    bool setZoom(int64_t v);
    void getZoom(int64_t* v);
    bool setPrivacy(int64_t v);
    void getPrivacy(int64_t* v);
    bool setDigitalMultiplier(int64_t v);
    void getDigitalMultiplier(int64_t* v);
    bool setWBComponent(int64_t v);
    void getWBComponent(int64_t* v);
    bool setBacklightCompensation(int64_t v);
    void getBacklightCompensation(int64_t* v);
    void rangeBacklightCompensation(int64_t* def, int64_t* min, int64_t* max);

private:
    bool xu(uint8_t query, void* data, int length, unsigned char selector, unsigned char unit);
    void read(Row row, int64_t* out);
    void range(Row row, int64_t* def, int64_t* min, int64_t* max);

    std::shared_ptr<uvcsys::V4l2Device> m_device;
};

#endif

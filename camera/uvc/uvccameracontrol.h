// Control requests to one UVC camera on Linux. The camera's standard controls
// are reached through the V4L2 controls uvcvideo maps onto them, one table
// row per control; the vendor's extension units through the uvcvideo
// extension-unit query. Without a device every request fails at once: sets
// return false, reads 0, ranges {0, 0, 0}.
//
// Translations the kernel needs: the auto-exposure modes (1 manual, 2 auto,
// 4 shutter priority, 8 aperture priority) are the V4L2 menu's entries; the
// light-source frequency row is the power-line-frequency menu (0 off, 1 50 Hz,
// 2 60 Hz, 3 auto); the white-balance component is the blue (low half) and
// red (high half) balance controls; the exposure time counts 100 us units.
// Roll and digital multiplier have no V4L2 control and cannot be reached.
//
// What the kernel would refuse is not sent: a control the camera lacks, a
// menu entry its menu does not offer, a write to a read-only control or to one
// whose automatic master is on (the kernel marks it inactive), a read of a
// write-only control, an extension-unit request of another length than the
// selector's. A control's description and a selector's length are asked once.
//
// Requests may come from any thread.
#ifndef KELVRIX_CAMERA_UVC_UVCCAMERACONTROL_H
#define KELVRIX_CAMERA_UVC_UVCCAMERACONTROL_H

#include "platform/v4l2device.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>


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

    // The camera's exposure modes, as bits of AutoExposureMode.
    enum ExposureMode { Manual = 1, Auto = 2, ShutterPriority = 4, AperturePriority = 8 };
    // Microseconds in one unit of the exposure-time control.
    static constexpr int64_t kExposureUnit = 100;

    explicit UVCCameraControl(std::shared_ptr<uvcsys::V4l2Device> device);

    // One row: its value in the camera's own terms, and its range.
    bool setValue(int64_t value, Row row);
    int64_t getValue(Row row);
    UVCRange getRange(Row row);
    // Whether the row reaches this camera: the kernel has a control for it
    // and the camera offers that control.
    bool hasControl(Row row);
    // Asks for the row's control events: the capture's wait then wakes when
    // the camera reports a change of the value (uvcvideo sends them for
    // controls the camera marks auto-update, which the kernel also reads
    // afresh on every get; others read back the last value it read or wrote).
    void subscribe(Row row);

    // Extension-unit SET_CUR and GET_CUR of exactly `length` bytes; the unit
    // id and selector go to the device unchanged. A length other than the
    // selector's is not sent.
    bool setXuData(void* data, int length, unsigned char selector, unsigned char unit);
    bool getXuData(void* data, int length, unsigned char selector, unsigned char unit);
    // The selector's length as its GET_LEN reports it; -1 when it has none.
    int xuLength(unsigned char selector, unsigned char unit);

    // The ExposureMode bits of the modes the camera's menu offers.
    int exposureModes();
    bool hasAutoExposure();  // any automatic mode
    // On: aperture priority where offered, else auto, else shutter priority.
    // Off: manual.
    bool setAutoExposure(bool on);
    bool getAutoExposure();  // true in any automatic mode
    // The exposure time in microseconds, sent rounded up to a whole unit.
    bool setExposure(int64_t microseconds);
    void getExposure(int64_t* microseconds);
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
    // The control's description as first asked; false when the camera lacks it.
    bool describe(uint32_t id, uvcsys::ControlInfo& info);
    // Whether the kernel takes a write (a read) of the control now.
    bool writable(uint32_t id);
    bool readable(uint32_t id);
    bool read(uint32_t id, int32_t& value);
    bool write(uint32_t id, int32_t value);
    // Logs a request that was not sent, once for each kind.
    void refused(const char* why, uint32_t what);

    std::shared_ptr<uvcsys::V4l2Device> m_device;
    std::mutex m_lock;  // the caches below
    std::map<uint32_t, std::pair<bool, uvcsys::ControlInfo>> m_described;
    std::map<uint16_t, int> m_xuLengths;  // unit << 8 | selector
    int m_exposureModes = -1;
    std::set<std::pair<const char*, uint32_t>> m_refused;
};

#endif

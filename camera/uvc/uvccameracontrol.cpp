/*
 * Reads and writes one UVC camera's controls through a shared V4L2 device, one row of kRows per
 * Row value, each with a Kind that says how the row's value is translated. setValue, getValue and
 * getRange look up the row, translate its value, and pass through write, read or describe, which
 * drop and log (once) any request the kernel would refuse. describe caches each control's query
 * result, exposureModes caches the offered modes, and xuLength caches each selector's GET_LEN
 * answer. All three caches live under m_lock; describe keeps it held across its device query,
 * while exposureModes and xuLength release it while they ask the device.
 */
#include "uvccameracontrol.h"
#include "uvclog.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// How setValue and getValue translate a row's value between the camera's terms and the V4L2
// control's.
enum class Kind {
    Plain,          // the V4L2 control's value as it is
    ExposureMenu,   // the V4L2 auto-exposure menu, in the camera's mode bits
    LightFrequency, // the power-line-frequency menu
    Component,      // blue and red balance as the low and high half
    Missing,        // no V4L2 control: the kernel cannot reach it
};

struct RowControl {
    uint32_t id;
    Kind kind;
};

// Indexed by Row, so the entries must stay in the enum's order; a Missing row has id 0 and is
// turned away before any device call.
const RowControl kRows[UVCCameraControl::RowCount] = {
    {V4L2_CID_EXPOSURE_AUTO, Kind::ExposureMenu},
    {V4L2_CID_EXPOSURE_ABSOLUTE, Kind::Plain},
    {V4L2_CID_BRIGHTNESS, Kind::Plain},
    {V4L2_CID_CONTRAST, Kind::Plain},
    {V4L2_CID_GAMMA, Kind::Plain},
    {V4L2_CID_HUE, Kind::Plain},
    {V4L2_CID_GAIN, Kind::Plain},
    {V4L2_CID_SATURATION, Kind::Plain},
    {V4L2_CID_SHARPNESS, Kind::Plain},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, Kind::Plain},
    {V4L2_CID_AUTO_WHITE_BALANCE, Kind::Plain},
    {V4L2_CID_POWER_LINE_FREQUENCY, Kind::LightFrequency},
    {0, Kind::Missing},  // roll
    {V4L2_CID_FOCUS_ABSOLUTE, Kind::Plain},
    {V4L2_CID_ZOOM_ABSOLUTE, Kind::Plain},
    {V4L2_CID_EXPOSURE_AUTO_PRIORITY, Kind::Plain},
    {0, Kind::Missing},  // digital multiplier
    {V4L2_CID_BLUE_BALANCE, Kind::Component},  // and V4L2_CID_RED_BALANCE
    {V4L2_CID_BACKLIGHT_COMPENSATION, Kind::Plain},
};

// The camera's auto-exposure mode bits and the V4L2 menu entries.
struct MenuValue {
    int64_t camera;
    int32_t v4l2;
};
// toV4l2 takes the first entry that matches, so each camera bit must appear once.
const MenuValue kExposureModes[] = {
    {UVCCameraControl::Manual, V4L2_EXPOSURE_MANUAL},
    {UVCCameraControl::Auto, V4L2_EXPOSURE_AUTO},
    {UVCCameraControl::ShutterPriority, V4L2_EXPOSURE_SHUTTER_PRIORITY},
    {UVCCameraControl::AperturePriority, V4L2_EXPOSURE_APERTURE_PRIORITY},
};
// The camera value is the entry's place in the table.
const MenuValue kLightFrequencies[] = {
    {0, V4L2_CID_POWER_LINE_FREQUENCY_DISABLED},
    {1, V4L2_CID_POWER_LINE_FREQUENCY_50HZ},
    {2, V4L2_CID_POWER_LINE_FREQUENCY_60HZ},
    {3, V4L2_CID_POWER_LINE_FREQUENCY_AUTO},
};

// Leaves v4l2 untouched and returns false when no entry has that camera value.
template <size_t N>
bool toV4l2(const MenuValue (&table)[N], int64_t camera, int32_t& v4l2)
{
    for (const MenuValue& m : table)
        if (m.camera == camera) {
            v4l2 = m.v4l2;
            return true;
        }
    return false;
}

// A menu entry without a counterpart is passed on as it is.
template <size_t N>
int64_t fromV4l2(const MenuValue (&table)[N], int32_t v4l2)
{
    for (const MenuValue& m : table)
        if (m.v4l2 == v4l2)
            return m.camera;
    // For example, a menu entry with no table entry comes back as its own number, so callers can
    // see values the table does not name.
    return v4l2;
}

// Saturates rather than wrapping: 5000000000 becomes 2147483647, and -5000000000 becomes
// -2147483648.
int32_t clampToInt(int64_t v)
{
    return static_cast<int32_t>(std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                                                  std::min<int64_t>(v, std::numeric_limits<int32_t>::max())));
}

// UVC request codes.
constexpr uint8_t kSetCur = 0x01;
constexpr uint8_t kGetCur = 0x81;
constexpr uint8_t kGetLen = 0x85;

}  // namespace

UVCCameraControl::UVCCameraControl(std::shared_ptr<uvcsys::V4l2Device> device)
    : m_device(std::move(device))
{
}

// Both a failed and a successful query are cached, so a control the camera lacks is asked about
// only once, and the stored flags are never refreshed.
bool UVCCameraControl::describe(uint32_t id, uvcsys::ControlInfo& info)
{
    if (!m_device)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    auto known = m_described.find(id);
    if (known == m_described.end()) {
        uvcsys::ControlInfo asked;
        const bool present = m_device->queryControl(id, asked);
        known = m_described.emplace(id, std::make_pair(present, asked)).first;
    }
    info = known->second.second;
    return known->second.first;
}

// The set is keyed by the pointer `why` plus `what`, so each reason is logged once for each value,
// and later repeats pass silently.
void UVCCameraControl::refused(const char* why, uint32_t what)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_refused.insert({why, what}).second)
        qCDebug(lcUvc) << "not sent:" << why << Qt::hex << what;
}

// The inactive flag is asked fresh: it follows the automatic master's mode.
bool UVCCameraControl::writable(uint32_t id)
{
    uvcsys::ControlInfo info;
    if (!describe(id, info) || (info.flags & V4L2_CTRL_FLAG_READ_ONLY)) {
        refused("a control the camera cannot take", id);
        return false;
    }
    // A second, uncached query, because the cached flags from describe would keep an outdated
    // inactive state; a failure here is not logged.
    if (!m_device->queryControl(id, info))
        return false;
    if (info.flags & V4L2_CTRL_FLAG_INACTIVE) {
        // Since about 6.2 the kernel answers EACCES; before, the camera may refuse it.
        refused("a control whose automatic master is on", id);
        return false;
    }
    return true;
}

bool UVCCameraControl::readable(uint32_t id)
{
    uvcsys::ControlInfo info;
    if (!describe(id, info) || (info.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
        refused("a control the camera cannot give", id);
        return false;
    }
    return true;
}

bool UVCCameraControl::read(uint32_t id, int32_t& value)
{
    return readable(id) && m_device->getControl(id, value);
}

bool UVCCameraControl::write(uint32_t id, int32_t value)
{
    return writable(id) && m_device->setControl(id, value);
}

// -1 means not yet asked; the lock is dropped during device calls, so two threads may both ask and
// store the same answer.
int UVCCameraControl::exposureModes()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_exposureModes >= 0)
            return m_exposureModes;
    }
    int modes = 0;
    uvcsys::ControlInfo info;
    if (describe(V4L2_CID_EXPOSURE_AUTO, info))
        for (const MenuValue& m : kExposureModes)
            if (m_device->menuOffers(V4L2_CID_EXPOSURE_AUTO, static_cast<uint32_t>(m.v4l2)))
                modes |= static_cast<int>(m.camera);
    std::lock_guard<std::mutex> lock(m_lock);
    // Without a device, describe fails and 0 is returned uncached; with a device that lacks the
    // control, 0 is cached.
    if (m_device)
        m_exposureModes = modes;
    return modes;
}

bool UVCCameraControl::hasAutoExposure()
{
    // A camera that offers only Manual counts as having no automatic exposure.
    return (exposureModes() & (Auto | ShutterPriority | AperturePriority)) != 0;
}

bool UVCCameraControl::setValue(int64_t value, Row row)
{
    if (!m_device || row < 0 || row >= RowCount)
        return false;
    const RowControl& c = kRows[row];
    int32_t v = 0;
    switch (c.kind) {
    case Kind::Missing:
        return false;
    case Kind::ExposureMenu:
        // A mode the device does not offer is refused before it is sent.
        if (!toV4l2(kExposureModes, value, v) || !(exposureModes() & value)) {
            refused("an exposure mode the camera lacks", static_cast<uint32_t>(value));
            return false;
        }
        return write(c.id, v);
    case Kind::LightFrequency:
        // The frequency must both map to a menu entry and be offered by this camera's menu.
        if (!toV4l2(kLightFrequencies, value, v) || !m_device->menuOffers(c.id, static_cast<uint32_t>(v))) {
            refused("a power-line frequency the camera lacks", static_cast<uint32_t>(value));
            return false;
        }
        return write(c.id, v);
    case Kind::Component: {
        // Each half goes to its control as the control reads it: signed when its range is.
        const uint32_t ids[2] = {V4L2_CID_BLUE_BALANCE, V4L2_CID_RED_BALANCE};
        for (int k = 0; k < 2; ++k) {
            uvcsys::ControlInfo info;
            if (!describe(ids[k], info))
                return false;
            // For example, value 0x00FF0100 gives blue 0x0100 (256) and red 0x00FF (255); with a
            // negative minimum, a half of 0xFFFE becomes -2.
            int32_t half = static_cast<int32_t>((value >> (16 * k)) & 0xFFFF);
            if (info.minimum < 0 && half > 0x7FFF)
                half -= 0x10000;
            // Blue is written first, so a failing red write leaves blue changed.
            if (!write(ids[k], half))
                return false;
        }
        return true;
    }
    case Kind::Plain:
        // Out-of-range values are clamped to int32 here; any limit tighter than that is left to
        // the device.
        return write(c.id, clampToInt(value));
    }
    return false;
}

int64_t UVCCameraControl::getValue(Row row)
{
    if (!m_device || row < 0 || row >= RowCount)
        return 0;
    const RowControl& c = kRows[row];
    int32_t v = 0;
    switch (c.kind) {
    case Kind::Missing:
        return 0;
    case Kind::ExposureMenu:
        // A failed read returns 0, which callers cannot tell apart from a real value of 0.
        return read(c.id, v) ? fromV4l2(kExposureModes, v) : 0;
    case Kind::LightFrequency:
        return read(c.id, v) ? fromV4l2(kLightFrequencies, v) : 0;
    case Kind::Component: {
        int32_t red = 0;
        if (!read(V4L2_CID_BLUE_BALANCE, v) || !read(V4L2_CID_RED_BALANCE, red))
            return 0;
        // The inverse of setValue's split: blue -2 comes back as low half 0xFFFE, which setValue
        // turns back into -2 when the range is signed.
        return static_cast<int64_t>(static_cast<uint32_t>(v & 0xFFFF) | static_cast<uint32_t>(red & 0xFFFF) << 16);
    }
    case Kind::Plain:
        return read(c.id, v) ? v : 0;
    }
    return 0;
}

UVCRange UVCCameraControl::getRange(Row row)
{
    uvcsys::ControlInfo info;
    // No device check is needed here, because describe fails without a device and the range stays
    // {0, 0, 0}.
    if (row < 0 || row >= RowCount || kRows[row].kind == Kind::Missing || !describe(kRows[row].id, info))
        return {};
    return {info.minimum, info.maximum, info.def};
}

bool UVCCameraControl::hasControl(Row row)
{
    uvcsys::ControlInfo info;
    return row >= 0 && row < RowCount && kRows[row].kind != Kind::Missing && describe(kRows[row].id, info);
}

void UVCCameraControl::subscribe(Row row)
{
    if (!hasControl(row))
        return;
    // The Component row reaches two controls, so red balance is subscribed as well.
    m_device->subscribeControl(kRows[row].id);
    if (kRows[row].kind == Kind::Component)
        m_device->subscribeControl(V4L2_CID_RED_BALANCE);
}

int UVCCameraControl::xuLength(unsigned char selector, unsigned char unit)
{
    if (!m_device)
        return -1;
    // For example, unit 3 with selector 2 gives key 0x0302.
    const auto key = static_cast<uint16_t>(unit << 8 | selector);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto known = m_xuLengths.find(key);
        if (known != m_xuLengths.end())
            return known->second;
    }
    uint8_t length[2] = {0, 0};
    // GET_LEN answers two bytes, low byte first: {0x0A, 0x00} gives 10; a failure is cached as -1
    // and never asked again.
    const int answer = m_device->unitQuery(unit, selector, kGetLen, 2, length) ? (length[0] | length[1] << 8) : -1;
    std::lock_guard<std::mutex> lock(m_lock);
    m_xuLengths[key] = answer;
    return answer;
}

bool UVCCameraControl::xu(uint8_t query, void* data, int length, unsigned char selector, unsigned char unit)
{
    // The upper bound keeps the length within the uint16_t the device call takes.
    if (!m_device || !data || length <= 0 || length > 0xFFFF)
        return false;
    // uvcvideo refuses any other size with ENOBUFS.
    if (xuLength(selector, unit) != length) {
        refused("an extension-unit request of another length than its selector's",
                static_cast<uint32_t>(unit << 16 | selector << 8 | (length & 0xFF)));
        return false;
    }
    return m_device->unitQuery(unit, selector, query, static_cast<uint16_t>(length), static_cast<uint8_t*>(data));
}

bool UVCCameraControl::setXuData(void* data, int length, unsigned char selector, unsigned char unit)
{
    return xu(kSetCur, data, length, selector, unit);
}

bool UVCCameraControl::getXuData(void* data, int length, unsigned char selector, unsigned char unit)
{
    return xu(kGetCur, data, length, selector, unit);
}

void UVCCameraControl::read(Row row, int64_t* out)
{
    if (out)
        *out = getValue(row);
}

void UVCCameraControl::range(Row row, int64_t* def, int64_t* min, int64_t* max)
{
    const UVCRange r = getRange(row);
    if (def)
        *def = r.def;
    if (min)
        *min = r.minimum;
    if (max)
        *max = r.maximum;
}

bool UVCCameraControl::setAutoExposure(bool on)
{
    if (!on)
        return setValue(Manual, AutoExposureMode);
    // Tries aperture priority, then auto, then shutter priority, and sets the first one the camera
    // offers.
    const int modes = exposureModes();
    for (int mode : {AperturePriority, Auto, ShutterPriority})
        if (modes & mode)
            return setValue(mode, AutoExposureMode);
    refused("automatic exposure the camera lacks", V4L2_CID_EXPOSURE_AUTO);
    return false;
}

bool UVCCameraControl::getAutoExposure()
{
    // Manual, a failed read and an unknown menu entry all read as false.
    const int64_t mode = getValue(AutoExposureMode);
    return mode == Auto || mode == ShutterPriority || mode == AperturePriority;
}

bool UVCCameraControl::setExposure(int64_t microseconds)
{
    // Up to the next whole unit, so that the time read back lies in the same
    // step of the exposure slider (whose steps are more than a unit apart).
    const int64_t units = microseconds > 0 ? (microseconds + kExposureUnit - 1) / kExposureUnit : 0;
    return setValue(units, ExposureTime);
}

void UVCCameraControl::getExposure(int64_t* microseconds)
{
    // Units times 100; a failed read gives 0 us.
    if (microseconds)
        *microseconds = getValue(ExposureTime) * kExposureUnit;
}

void UVCCameraControl::rangeExposure(int64_t* def, int64_t* min, int64_t* max)
{
    const UVCRange r = getRange(ExposureTime);
    if (def)
        *def = r.def * kExposureUnit;
    if (min)
        *min = r.minimum * kExposureUnit;
    if (max)
        *max = r.maximum * kExposureUnit;
}

// Sends 1 or 0 as a Plain value; any nonzero value read back counts as on.
bool UVCCameraControl::setAutoWhiteBalance(bool on) { return setValue(on ? 1 : 0, AutoWhiteBalance); }
bool UVCCameraControl::getAutoWhiteBalance() { return getValue(AutoWhiteBalance) != 0; }

bool UVCCameraControl::setGain(int64_t v) { return setValue(v, Gain); }
void UVCCameraControl::getGain(int64_t* v) { read(Gain, v); }
void UVCCameraControl::rangeGain(int64_t* d, int64_t* n, int64_t* x) { range(Gain, d, n, x); }
bool UVCCameraControl::setWhiteBalance(int64_t v) { return setValue(v, WhiteBalanceTemperature); }
void UVCCameraControl::getWhiteBalance(int64_t* v) { read(WhiteBalanceTemperature, v); }
void UVCCameraControl::rangeWhiteBalance(int64_t* d, int64_t* n, int64_t* x) { range(WhiteBalanceTemperature, d, n, x); }
bool UVCCameraControl::setHue(int64_t v) { return setValue(v, Hue); }
void UVCCameraControl::getHue(int64_t* v) { read(Hue, v); }
void UVCCameraControl::rangeHue(int64_t* d, int64_t* n, int64_t* x) { range(Hue, d, n, x); }
bool UVCCameraControl::setBrightness(int64_t v) { return setValue(v, Brightness); }
void UVCCameraControl::getBrightness(int64_t* v) { read(Brightness, v); }
void UVCCameraControl::rangeBrightness(int64_t* d, int64_t* n, int64_t* x) { range(Brightness, d, n, x); }
bool UVCCameraControl::setGamma(int64_t v) { return setValue(v, Gamma); }
void UVCCameraControl::getGamma(int64_t* v) { read(Gamma, v); }
void UVCCameraControl::rangeGamma(int64_t* d, int64_t* n, int64_t* x) { range(Gamma, d, n, x); }
bool UVCCameraControl::setContrast(int64_t v) { return setValue(v, Contrast); }
void UVCCameraControl::getContrast(int64_t* v) { read(Contrast, v); }
void UVCCameraControl::rangeContrast(int64_t* d, int64_t* n, int64_t* x) { range(Contrast, d, n, x); }
bool UVCCameraControl::setSaturation(int64_t v) { return setValue(v, Saturation); }
void UVCCameraControl::getSaturation(int64_t* v) { read(Saturation, v); }
void UVCCameraControl::rangeSaturation(int64_t* d, int64_t* n, int64_t* x) { range(Saturation, d, n, x); }
bool UVCCameraControl::setSharpness(int64_t v) { return setValue(v, Sharpness); }
void UVCCameraControl::getSharpness(int64_t* v) { read(Sharpness, v); }
void UVCCameraControl::rangeSharpness(int64_t* d, int64_t* n, int64_t* x) { range(Sharpness, d, n, x); }
bool UVCCameraControl::setHz(int64_t v) { return setValue(v, LightFrequency); }
void UVCCameraControl::getHz(int64_t* v) { read(LightFrequency, v); }
// Roll is Missing, so setting it always returns false and reading it gives 0.
bool UVCCameraControl::setRoll(int64_t v) { return setValue(v, Roll); }
void UVCCameraControl::getRoll(int64_t* v) { read(Roll, v); }
bool UVCCameraControl::setFocus(int64_t v) { return setValue(v, Focus); }
void UVCCameraControl::getFocus(int64_t* v) { read(Focus, v); }
void UVCCameraControl::rangeFocus(int64_t* d, int64_t* n, int64_t* x) { range(Focus, d, n, x); }
bool UVCCameraControl::setZoom(int64_t v) { return setValue(v, Zoom); }
void UVCCameraControl::getZoom(int64_t* v) { read(Zoom, v); }
bool UVCCameraControl::setPrivacy(int64_t v) { return setValue(v, AutoExposurePriority); }
void UVCCameraControl::getPrivacy(int64_t* v) { read(AutoExposurePriority, v); }
// Digital multiplier is Missing as well: the set fails and the read gives 0.
bool UVCCameraControl::setDigitalMultiplier(int64_t v) { return setValue(v, DigitalMultiplier); }
void UVCCameraControl::getDigitalMultiplier(int64_t* v) { read(DigitalMultiplier, v); }
// Blue balance in the low 16 bits and red in the next 16.
bool UVCCameraControl::setWBComponent(int64_t v) { return setValue(v, WhiteBalanceComponent); }
void UVCCameraControl::getWBComponent(int64_t* v) { read(WhiteBalanceComponent, v); }
bool UVCCameraControl::setBacklightCompensation(int64_t v) { return setValue(v, BacklightCompensation); }
void UVCCameraControl::getBacklightCompensation(int64_t* v) { read(BacklightCompensation, v); }
void UVCCameraControl::rangeBacklightCompensation(int64_t* d, int64_t* n, int64_t* x) { range(BacklightCompensation, d, n, x); }

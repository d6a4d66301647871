/*
 * Implements what every sensor board shares: create picks a model class by the first id fragment
 * found in the device id, and range, put and get run the model's own part before the shared
 * handling of automatic exposure, its target and region, white-balance mode and gains on the
 * firmware unit. The current and largest frame sizes, kept by setFrame, convert the exposure
 * region between pixels of the current size and pixels of the largest size. Every extension-unit
 * request goes through set_ctrl or get_ctrl, which route to the camera control and hand the
 * outcome to report, so a failing request is logged once per direction, unit and selector.
 */
#include "lxkamloxu.h"
#include "kamlom.h"
#include "uvccameracontrol.h"
#include "uvclog.h"

#include <array>
#include <functional>

namespace {

constexpr uint8_t kAutoExposure = 6;     // 1 byte
constexpr uint8_t kTarget = 7;           // 2 bytes
constexpr uint8_t kRegion = 8;           // x, y, width, height: 4 x 16 bits
constexpr uint8_t kWhiteBalanceMode = 9; // 1 byte; one push sends 6
// A one-push write sends these six bytes, the three 16-bit unity gains, in place of the one mode
// byte; onePushPasses compares the selector's length with this.
constexpr int kOnePushLength = 6;
constexpr uint8_t kWhiteBalance = 10;    // red, green, blue: 3 x 16 bits
// Unit 4 selectors: the address, then the value.
constexpr uint8_t kByteAddress = 2, kByteValue = 3, kSensorAddress = 4, kSensorValue = 5;

// The value of id 13 that sends the six-byte one push instead of a plain mode byte.
constexpr int kOnePush = 3;

// Only the low 16 bits go out, low byte first: 0x12345 is written as 0x45, 0x23.
void putWord(uint8_t* at, int v)
{
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Signed: bytes 0xFF, 0xFF read as -1, so a value above 32767 comes back negative.
int16_t word(const uint8_t* at)
{
    return static_cast<int16_t>(at[0] | (at[1] << 8));
}

// v × to / from in integers; 0 while the sizes are not known.
long scale(long v, long to, long from)
{
    // Integer division truncates: left 320 at width 640 with largest width 1920 gives 320 × 1920 /
    // 640 = 960.
    return from == 0 ? 0 : v * to / from;
}

// The boards by the id fragment that names them, first match.
struct Board {
    const char* id;
    // Builds the model around the control pointer it is given; the model does not own it.
    std::function<std::unique_ptr<LXKAMLOXULINUX>(UVCCameraControl*)> make;
};

template <typename Model>
std::unique_ptr<LXKAMLOXULINUX> make(UVCCameraControl* control)
{
    return std::make_unique<Model>(control);
}

const std::array<Board, 13>& boards()
{
    // Built once on first use; create scans it in order and the first fragment the id contains
    // wins.
    static const std::array<Board, 13> table = {{
        {"0a47510a", make<KAMLOM1>},
        {"aa47510b", make<KAMLOM2>}, {"aa47510c", make<KAMLOM2>},
        {"0a47310a", make<KAMLOM3>}, {"aa47310b", make<KAMLOM3>},
        {"aa47210a", make<KAMLOM4>}, {"aa47210b", make<KAMLOM4>},
        {"aa47210c", make<KAMLOM5>},
        {"aa47830a", make<KAMLOM6>}, {"aa47830b", make<KAMLOM6>},
        // No board in the accepted list names this sensor yet.
        {"aa47921b", make<KAMLOM7>},
        {"aa4712aa", make<KAMLOM8>}, {"aa4712ab", make<KAMLOM8>},
    }};
    return table;
}

}  // namespace

std::unique_ptr<LXKAMLOXULINUX> LXKAMLOXULINUX::create(const QString& id, UVCCameraControl* control)
{
    for (const Board& b : boards())
        if (id.contains(QLatin1String(b.id)))
            return b.make(control);
    return nullptr;
}

// Until this runs the sizes are 0, so scale makes every region conversion 0.
void LXKAMLOXULINUX::setFrame(int width, int height, int maxWidth, int maxHeight)
{
    m_width = width;
    m_height = height;
    m_maxWidth = maxWidth;
    m_maxHeight = maxHeight;
}

void LXKAMLOXULINUX::setRegion(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void LXKAMLOXULINUX::region(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) const
{
    if (left)
        *left = m_left;
    if (top)
        *top = m_top;
    if (right)
        *right = m_right;
    if (bottom)
        *bottom = m_bottom;
}

void LXKAMLOXULINUX::range(unsigned id, long* minimum, long* maximum, long* def)
{
    // The model fills the pointers first; ids 8 and 18 to 20 are then overwritten with the
    // firmware's fixed ranges, and every other id keeps the model's values.
    _range(id, minimum, maximum, def);
    long lo = 0, hi = 0, d = 0;
    switch (id) {
    case 8:
        lo = 16, hi = 208, d = 48;
        break;
    case 18:
    case 20:
        lo = 0, hi = 255, d = 128;
        break;
    case 19:
        lo = 0, hi = 255, d = 64;
        break;
    default:
        return;
    }
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
    if (def)
        *def = d;
}

void LXKAMLOXULINUX::put(unsigned id, long value)
{
    // Every id reaches the model first; ids the switch below does not name go to the model only.
    _put(id, value);
    switch (id) {
    case 7: {
        // The on/off value is cut to one byte.
        uint8_t on = static_cast<uint8_t>(value);
        set_ctrl(kAutoExposure, kFirmwareUnit, 1, &on);
        break;
    }
    case 8: {
        uint8_t target[2];
        putWord(target, static_cast<int>(value));
        set_ctrl(kTarget, kFirmwareUnit, 2, target);
        break;
    }
    case 9:
    case 10:
    case 11:
    case 12:
        putRegion(id, value);
        break;
    case 13:
        if (value == kOnePush) {
            uint8_t gains[kOnePushLength];
            // Unity gains 128, 64, 128 for red, green, blue, sent as one six-byte write to the
            // mode selector.
            putWord(gains, 128);
            putWord(gains + 2, 64);
            putWord(gains + 4, 128);
            set_ctrl(kWhiteBalanceMode, kFirmwareUnit, kOnePushLength, gains);
        } else {
            uint8_t mode = static_cast<uint8_t>(value);
            set_ctrl(kWhiteBalanceMode, kFirmwareUnit, 1, &mode);
        }
        break;
    case 18:
    case 19:
    case 20: {
        // Only the one word changes: without the other two, nothing is written.
        uint8_t gains[6] = {};
        if (get_ctrl(kWhiteBalance, kFirmwareUnit, 6, gains) != 0)
            break;
        // Id 18 writes bytes 0 and 1, 19 bytes 2 and 3, 20 bytes 4 and 5; the other two words go
        // back as read.
        putWord(gains + 2 * (id - 18), static_cast<int>(value));
        set_ctrl(kWhiteBalance, kFirmwareUnit, 6, gains);
        break;
    }
    default:
        break;
    }
}

void LXKAMLOXULINUX::putRegion(unsigned id, long value)
{
    // Left and right are bounded by the current width, top and bottom by the height; a side out of
    // 0 to limit is ignored and keeps its stored value.
    const long limit = (id == 9 || id == 11) ? m_width : m_height;
    if (value < 0 || value > limit)
        return;
    const auto v = static_cast<int16_t>(value);
    switch (id) {
    case 9: m_left = v; break;
    case 10: m_top = v; break;
    case 11: m_right = v; break;
    default: m_bottom = v; break;
    }
    // So ids 9 to 11 only store, and the four sides go out together in one eight-byte write.
    if (id != 12)
        return;
    if (m_right < m_left || m_bottom < m_top) {
        qCWarning(lcUvc) << "exposure region" << m_left << m_top << m_right << m_bottom << "is turned over; not sent";
        return;
    }
    // The firmware takes the region in pixels of the largest size.
    uint8_t region[8];
    // Sent as x, y, width, height: left 100 and right 300 at width 640, largest width 1280, give x
    // 200 and width 400.
    putWord(region, static_cast<int>(scale(m_left, m_maxWidth, m_width)));
    putWord(region + 2, static_cast<int>(scale(m_top, m_maxHeight, m_height)));
    putWord(region + 4, static_cast<int>(scale(m_right - m_left, m_maxWidth, m_width)));
    putWord(region + 6, static_cast<int>(scale(m_bottom - m_top, m_maxHeight, m_height)));
    set_ctrl(kRegion, kFirmwareUnit, 8, region);
}

void LXKAMLOXULINUX::get(unsigned id, long* value)
{
    if (!value)
        return;
    // For region and gain ids the firmware's reading replaces what the model wrote; a failed read
    // leaves the bytes 0, so 0 converts.
    _get(id, value);
    if (id >= 9 && id <= 12) {
        uint8_t r[8] = {};
        get_ctrl(kRegion, kFirmwareUnit, 8, r);
        const long left = scale(word(r), m_width, m_maxWidth);
        const long top = scale(word(r + 2), m_height, m_maxHeight);
        // Converted back to the current size; right and bottom come from the sent width and height
        // added to left and top.
        const long right = left + scale(word(r + 4), m_width, m_maxWidth);
        const long bottom = top + scale(word(r + 6), m_height, m_maxHeight);
        const long side[] = {left, top, right, bottom};
        *value = static_cast<int16_t>(side[id - 9]);
    } else if (id >= 18 && id <= 20) {
        uint8_t gains[6] = {};
        get_ctrl(kWhiteBalance, kFirmwareUnit, 6, gains);
        *value = word(gains + 2 * (id - 18));
    }
}

bool LXKAMLOXULINUX::onePushPasses() const
{
    return m_control && m_control->xuLength(kWhiteBalanceMode, kFirmwareUnit) == kOnePushLength;
}

int LXKAMLOXULINUX::report(bool ok, bool set, uint8_t selector, uint8_t unit, int length)
{
    // E.g. a SET_CUR on unit 3, selector 7 gives 0x10307, so a set and a get of one selector are
    // tracked apart.
    const uint32_t key = uint32_t(set) << 16 | uint32_t(unit) << 8 | selector;
    if (ok) {
        m_failing.erase(key);
        return 0;
    }
    // insert reports a new key only on the first failure; a passing request erases the key, so the
    // next failure is logged again.
    if (m_failing.insert(key).second)
        qCWarning(lcUvc) << "extension unit" << unit << "selector" << selector << (set ? "did not take" : "gave no")
                         << length << "bytes";
    return -1;
}

int LXKAMLOXULINUX::set_ctrl(uint8_t selector, uint8_t unit, int length, void* data)
{
    // A null control counts as a failed request and is reported like one.
    return report(m_control && m_control->setXuData(data, length, selector, unit), true, selector, unit, length);
}

int LXKAMLOXULINUX::get_ctrl(uint8_t selector, uint8_t unit, int length, void* data)
{
    return report(m_control && m_control->getXuData(data, length, selector, unit), false, selector, unit, length);
}

// An address that did not arrive would point the value at another register:
// the value goes only after its address.
int LXKAMLOXULINUX::writeSensorReg(uint16_t address, uint16_t value, uint8_t unit)
{
    uint8_t a[2], v[2];
    putWord(a, address);
    putWord(v, value);
    if (set_ctrl(kSensorAddress, unit, 2, a) != 0)
        return -1;
    return set_ctrl(kSensorValue, unit, 2, v);
}

int LXKAMLOXULINUX::readSensorReg(uint16_t address, uint16_t* value, uint8_t unit)
{
    uint8_t a[2], v[2] = {};
    putWord(a, address);
    // The value is read only after the address was taken; on any failure the caller gets 0.
    const int result = set_ctrl(kSensorAddress, unit, 2, a) == 0 ? get_ctrl(kSensorValue, unit, 2, v) : -1;
    if (value)
        *value = result == 0 ? static_cast<uint16_t>(word(v)) : 0;
    return result;
}

int LXKAMLOXULINUX::writeReg(uint16_t address, uint8_t value, uint8_t unit)
{
    uint8_t a[2];
    putWord(a, address);
    if (set_ctrl(kByteAddress, unit, 2, a) != 0)
        return -1;
    return set_ctrl(kByteValue, unit, 1, &value);
}

int LXKAMLOXULINUX::readReg(uint16_t address, uint8_t* value, uint8_t unit)
{
    uint8_t a[2], v = 0;
    putWord(a, address);
    const int result = set_ctrl(kByteAddress, unit, 2, a) == 0 ? get_ctrl(kByteValue, unit, 1, &v) : -1;
    if (value)
        *value = result == 0 ? v : 0;
    return result;
}

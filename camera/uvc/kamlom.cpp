#include "kamlom.h"
#include "uvclog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr uint8_t kExposureBlock = 13;
constexpr unsigned kGain = 5, kExposure = 6, kFlipVertical = 21, kFlipHorizontal = 22;
constexpr long kLargestCount = 0xFFFFF;

void put2(std::vector<uint8_t>& b, size_t at, long v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Three bytes, little-endian, the third masked to the bits the sensor has.
void put3(std::vector<uint8_t>& b, size_t at, long v, uint8_t topMask)
{
    put2(b, at, v);
    b[at + 2] = static_cast<uint8_t>((v >> 16) & topMask);
}

long get2(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

long get3(const std::vector<uint8_t>& b, size_t at)
{
    return get2(b, at) | (b[at + 2] << 16);
}

// A register value or count no larger than `largest` (and not below 0).
long saturate(double v, long largest)
{
    if (!(v > 0))
        return 0;
    return v >= static_cast<double>(largest) ? largest : static_cast<long>(v);
}

// Gains as their registers give them, 100 = 1x.
double decibelGain(long v)
{
    return std::pow(10.0, v * 3 / 200.0) * 100;
}

// The gain of a register pair that divides the unity gain by (scale - v);
// no finite gain at v = scale.
double reciprocalGain(long v, long scale)
{
    return v == scale ? std::numeric_limits<double>::quiet_NaN() : 100.0 * scale / static_cast<double>(scale - v);
}

// A start/end exposure: the integration ends on line `frame` and starts n
// lines before it; a longer one starts at line `margin` and the frame grows.
void startEnd(long n, long frame, long margin, long* start, long* end)
{
    const bool longer = n > frame - margin;
    *start = longer ? margin : frame - n;
    *end = longer ? std::min(n + margin, kLargestCount) : frame;
}

// A frame-length exposure: the frame is at least `shortest` lines and `margin`
// lines longer than the integration; both 16 bits.
std::vector<uint8_t> frameBlock(long n, long shortest, long margin)
{
    long frame = n > shortest - margin ? n + margin : shortest;
    if (frame > 0xFFFF) {
        frame = 0xFFFF;
        n = 0xFFFF - margin;
    }
    std::vector<uint8_t> b(4);
    put2(b, 0, frame);
    put2(b, 2, n);
    return b;
}

}  // namespace

KamloSensor::KamloSensor(UVCCameraControl* control, long gainMaximum, long exposureMaximum, int blockLength)
    : LXKAMLOXULINUX(control)
    , m_gainMaximum(gainMaximum)
    , m_exposureMaximum(exposureMaximum)
    , m_blockLength(blockLength)
{
}

void KamloSensor::_range(unsigned id, long* minimum, long* maximum, long* def)
{
    long lo = 0, hi = 0, d = 0;
    if (id == kGain) {
        lo = kGainMinimum, hi = m_gainMaximum, d = kGainDefault;
    } else if (id == kExposure) {
        lo = kExposureMinimum, hi = m_exposureMaximum, d = kExposureDefault;
    } else {
        return;
    }
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
    if (def)
        *def = d;
}

void KamloSensor::_put(unsigned id, long value)
{
    switch (id) {
    case kGain:
        writeGain(std::clamp(value, kGainMinimum, m_gainMaximum));
        break;
    case kExposure:
        writeExposure(std::clamp(value, 0L, m_exposureMaximum));
        break;
    case kFlipVertical:
    case kFlipHorizontal:
        flip(id == kFlipVertical, value != 0);
        break;
    default:
        break;
    }
}

void KamloSensor::_get(unsigned id, long* value)
{
    if (!value)
        return;
    if (id == kGain) {
        double gain = 0;
        if (!readGain(&gain))
            return;
        // A reading that is no gain of this sensor: report its least.
        constexpr double largest = static_cast<double>(std::numeric_limits<int32_t>::max());
        *value = std::isfinite(gain) && std::fabs(gain) < largest ? static_cast<long>(gain) : kGainMinimum;
    } else if (id == kExposure) {
        *value = saturate(readExposure(), std::numeric_limits<int32_t>::max());
    }
}

void KamloSensor::writeBlock(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> b = bytes;
    set_ctrl(kExposureBlock, kFirmwareUnit, m_blockLength, b.data());
}

std::vector<uint8_t> KamloSensor::readBlock()
{
    std::vector<uint8_t> b(static_cast<size_t>(m_blockLength));
    if (get_ctrl(kExposureBlock, kFirmwareUnit, m_blockLength, b.data()) != 0)
        std::fill(b.begin(), b.end(), 0);
    return b;
}

uint16_t KamloSensor::FlipRule::apply(uint16_t v, bool on) const
{
    return static_cast<uint16_t>(on ? (v & keepOn) | setOn : (v & keepOff) | setOff);
}

int KamloSensor::changeSensorReg(uint16_t address, const FlipRule& rule, bool on)
{
    uint16_t v = 0;
    if (readSensorReg(address, &v) != 0)
        return -1;
    const uint16_t changed = rule.apply(v, on);
    return writeSensorReg(address, changed) == 0 ? changed : -1;
}

void KamloSensor::writePair(uint16_t low, uint16_t high, long x, long highMask)
{
    writeSensorReg(low, static_cast<uint16_t>(x & 0xFF));
    writeSensorReg(high, static_cast<uint16_t>((x / 256) & highMask));
}

long KamloSensor::readPair(uint16_t low, uint16_t high)
{
    uint16_t l = 0, h = 0;
    readSensorReg(high, &h);
    readSensorReg(low, &l);
    return (h * 256 + l) & 0xFFFF;
}

long KamloSensor::lines(double count, long largest)
{
    return std::max(1L, saturate(count, largest));
}

// KAMLOM1 (and KAMLOM3): gain in whole steps and sixteenths above 1x;
// exposure in lines of S[0x300C] / 2 pixel clocks at 191.325 MHz.

void KAMLOM1::writeGain(long gain)
{
    const double e = gain / 100.0 - 1;
    const long whole = static_cast<long>(e);
    writeSensorReg(0x305E, static_cast<uint16_t>(0x2000 | (whole * 16) | static_cast<long>((e - whole) * 16)));
}

bool KAMLOM1::readGain(double* gain)
{
    uint16_t b = 0;
    readSensorReg(0x305E, &b);
    *gain = (((b / 16) & 7) + 1 + (b & 0xF) * 0.0625) * 100;
    return true;
}

void KAMLOM1::writeExposure(long microseconds)
{
    uint16_t lineLength = 0;
    if (readSensorReg(0x300C, &lineLength) != 0)
        return;
    const long half = lineLength / 2;
    if (half == 0) {
        // No line time to count the exposure in: the sensor keeps its own.
        qCWarning(lcUvc) << "sensor line length" << lineLength << "gives no exposure; not written";
        return;
    }
    writeSensorReg(0x3012, static_cast<uint16_t>(saturate(microseconds * 191.325 / half, 0xFFFF)));
}

double KAMLOM1::readExposure()
{
    uint16_t lineLength = 0, count = 0;
    readSensorReg(0x300C, &lineLength);
    readSensorReg(0x3012, &count);
    return lineLength * static_cast<double>(count) * 0.5 / 191.325;
}

void KAMLOM1::flip(bool vertical, bool on)
{
    static const FlipRule verticalRule {0x300, 0x200, 0x100, 0};
    static const FlipRule horizontalRule {0x300, 0x100, 0x200, 0};
    const int v = changeSensorReg(0x301D, vertical ? verticalRule : horizontalRule, on);
    if (v >= 0)
        writeReg(0x2106, static_cast<uint8_t>(v >> 8));
}

// KAMLOM2: gain in 0.15 dB steps; exposure as the start and end line of the
// integration in the exposure block.

void KAMLOM2::writeGain(long gain)
{
    writePair(0x30E8, 0x30E9, static_cast<long>(std::log10(gain / 100.0) * 20 * 10 / 3), 7);
}

bool KAMLOM2::readGain(double* gain)
{
    *gain = decibelGain(readPair(0x30E8, 0x30E9));
    return true;
}

void KAMLOM2::writeExposure(long microseconds)
{
    long start = 0, end = 0;
    startEnd(lines(microseconds * 66 / 550.0, kLargestCount), 4500, 9, &start, &end);
    std::vector<uint8_t> b(6);
    put3(b, 0, start, 0xF);
    put3(b, 3, end, 0xF);
    writeBlock(b);
}

double KAMLOM2::readExposure()
{
    const std::vector<uint8_t> b = readBlock();
    return (get3(b, 3) - get3(b, 0)) * 550 / 66.0;
}

void KAMLOM2::flip(bool vertical, bool on)
{
    if (vertical) {
        writeSensorReg(0x304F, on ? 1 : 0);
        writeSensorReg(0x3081, on ? 0xFE : 0x02);
        writeSensorReg(0x3083, on ? 0xFE : 0x02);
    } else {
        writeSensorReg(0x304E, on ? 1 : 0);
    }
}

// KAMLOM4: gain in 0.15 dB steps in one register; exposure as start and end line.

void KAMLOM4::writeGain(long gain)
{
    writeSensorReg(0x3014, static_cast<uint16_t>(static_cast<long>(std::log10(gain / 100.0) * 20 * 10 / 3)));
}

bool KAMLOM4::readGain(double* gain)
{
    uint16_t v = 0;
    readSensorReg(0x3014, &v);
    *gain = decibelGain(v & 0xFF);
    return true;
}

void KAMLOM4::writeExposure(long microseconds)
{
    // The end line carries 18 bits.
    const long n = lines(microseconds * 96.098 / 2200, 0x3FFFF - 8);
    const long start = n > 1117 ? 8 : 1124 - n;
    const long end = n > 1117 ? n + 8 : 1125;
    std::vector<uint8_t> b(6);
    put3(b, 0, start, 0x3);
    put3(b, 3, end, 0x3);
    writeBlock(b);
}

double KAMLOM4::readExposure()
{
    const std::vector<uint8_t> b = readBlock();
    return (get3(b, 3) - 1 - get3(b, 0)) * 2200 / 96.098;
}

void KAMLOM4::flip(bool vertical, bool on)
{
    static const FlipRule verticalRule {3, 1, 2, 0};
    static const FlipRule horizontalRule {3, 2, 1, 0};
    changeSensorReg(0x3007, vertical ? verticalRule : horizontalRule, on);
}

// KAMLOM5: a coarse gain step (2x each) with a fine gain inside it; exposure
// as a 16-bit half-line count in the exposure block.

namespace {

struct CoarseStep {
    long coarse;
    long base;    // gain at fine 32
    double step;  // gain per fine step
};
constexpr CoarseStep kSteps[] = {{3, 100, 3.1}, {7, 200, 6.3}, {15, 400, 13}, {31, 800, 25}};

}  // namespace

void KAMLOM5::writeGain(long gain)
{
    const CoarseStep* s = &kSteps[0];
    for (const CoarseStep& c : kSteps)
        if (gain >= c.base)
            s = &c;
    writeSensorReg(0x3E08, static_cast<uint16_t>(s->coarse));
    writeSensorReg(0x3E09, static_cast<uint16_t>(static_cast<long>((gain - s->base) / s->step + 32) & 0xFF));
}

bool KAMLOM5::readGain(double* gain)
{
    uint16_t coarse = 0, fine = 0;
    readSensorReg(0x3E08, &coarse);
    readSensorReg(0x3E09, &fine);
    for (const CoarseStep& c : kSteps)
        if (c.coarse == coarse) {
            *gain = (fine - 32) * c.step + c.base;
            return true;
        }
    return false;
}

void KAMLOM5::writeExposure(long microseconds)
{
    const long n = lines(microseconds * 74.25 * 2 / 2200, 0xFFFF);
    writeBlock({static_cast<uint8_t>((n / 4096) & 0xF), static_cast<uint8_t>((n / 16) & 0xFF),
                static_cast<uint8_t>((n * 16) & 0xFF)});
}

double KAMLOM5::readExposure()
{
    const std::vector<uint8_t> b = readBlock();
    const long n = (b[0] & 0xF) * 4096 + b[1] * 16 + b[2] / 16;
    return n * 0.5 * 2200 / 74.25;
}

void KAMLOM5::flip(bool vertical, bool on)
{
    static const FlipRule verticalRule {0x9F, 0x60, 0x9F, 0};
    static const FlipRule horizontalRule {0xF9, 0x06, 0xF9, 0};
    changeSensorReg(0x3221, vertical ? verticalRule : horizontalRule, on);
}

// KAMLOM6: gain as 2048 × (1 − 1/gain); exposure as start and end line.

void KAMLOM6::writeGain(long gain)
{
    writePair(0x300A, 0x300B, static_cast<long>((1 - 100.0 / gain) * 2048), 7);
}

bool KAMLOM6::readGain(double* gain)
{
    *gain = reciprocalGain(readPair(0x300A, 0x300B), 2048);
    return true;
}

void KAMLOM6::writeExposure(long microseconds)
{
    long start = 0, end = 0;
    startEnd(lines(microseconds * 36 / 264.0, kLargestCount), 4550, 12, &start, &end);
    std::vector<uint8_t> b(5);
    put2(b, 0, start);
    put3(b, 2, end, 0xF);
    writeBlock(b);
}

double KAMLOM6::readExposure()
{
    const std::vector<uint8_t> b = readBlock();
    return (get3(b, 2) - get2(b, 0)) * 264 / 36.0;
}

void KAMLOM6::flip(bool vertical, bool on)
{
    static const FlipRule verticalRule {2, 1, 2, 0};
    if (vertical)
        changeSensorReg(0x301A, verticalRule, on);
}

// KAMLOM7: gain in sixteenths; exposure as frame length and line count.

void KAMLOM7::writeGain(long gain)
{
    writeSensorReg(0x350B, static_cast<uint16_t>((gain / 100) * 16 + (gain % 100) * 16 / 100));
}

bool KAMLOM7::readGain(double* gain)
{
    uint16_t v = 0;
    readSensorReg(0x350B, &v);
    *gain = static_cast<double>((v / 16) * 100 + (v & 0xF) * 100 / 16);
    return true;
}

void KAMLOM7::writeExposure(long microseconds)
{
    writeBlock(frameBlock(lines(microseconds * 36 / 1478.0, kLargestCount), 802, 4));
}

double KAMLOM7::readExposure()
{
    return get2(readBlock(), 2) * 1478 / 36.0;
}

void KAMLOM7::flip(bool vertical, bool on)
{
    static const FlipRule verticalRule {3, 4, 3, 0};
    static const FlipRule horizontalRule {3, 8, 3, 0};
    changeSensorReg(0x3820, vertical ? verticalRule : horizontalRule, on);
}

// KAMLOM8: gain as 1024 × (1 − 1/gain); exposure as frame length and line
// count; the flips also tell the board's byte register 0x2106.

void KAMLOM8::writeGain(long gain)
{
    writePair(0x0205, 0x0204, static_cast<long>((1 - 100.0 / gain) * 1024), 3);
}

bool KAMLOM8::readGain(double* gain)
{
    *gain = reciprocalGain(readPair(0x0205, 0x0204), 1024);
    return true;
}

void KAMLOM8::writeExposure(long microseconds)
{
    writeBlock(frameBlock(lines(microseconds * 840 / 13500.0, kLargestCount), 3100, 22));
}

double KAMLOM8::readExposure()
{
    return get2(readBlock(), 2) * 13500 / 840.0;
}

void KAMLOM8::flip(bool vertical, bool on)
{
    static const FlipRule sensorVertical {3, 2, 1, 0};
    static const FlipRule sensorHorizontal {3, 1, 2, 0};
    static const FlipRule boardVertical {0xFF, 2, 1, 0};
    static const FlipRule boardHorizontal {2, 0, 0xFF, 1};
    uint16_t v = 0;
    uint8_t r = 0;
    if (readSensorReg(0x0101, &v) != 0 || readReg(0x2106, &r) != 0)
        return;
    writeSensorReg(0x0101, (vertical ? sensorVertical : sensorHorizontal).apply(v, on));
    writeReg(0x2106, static_cast<uint8_t>((vertical ? boardVertical : boardHorizontal).apply(r, on)));
}

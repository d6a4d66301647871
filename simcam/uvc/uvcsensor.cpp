/*
 * Turns a sensor board's vendor-unit state into the light a frame collects, the auto-exposure
 * target and the read-out mirroring. sensorLight asks exposure for the board's gain and exposure
 * time, read from sensor registers and the unit 3 selector 13 block through bytesAt, then scales
 * them against 10 ms at unity gain. Nothing is kept between calls.
 */
#include "uvcsensor.h"
#include "uvcxu.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace simuvc {

namespace {

constexpr double kReferenceMicroseconds = 10000;

// Little-endian: byte at+count-1 is the most significant, and bytes past the end count as 0, so a
// short or empty block gives 0. For example, {0x10, 0x02, 0x00} at 0 with count 3 gives 0x0210 =
// 528.
long bytesAt(const std::vector<uint8_t>& b, size_t at, size_t count)
{
    long v = 0;
    for (size_t i = count; i-- > 0;)
        v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
    return v;
}

struct Exposure {
    double gain = -1;  // times; below 0: none
    double microseconds = 0;
};

Exposure exposure(SensorBoard board, const VendorUnits& u)
{
    const auto s = [&](uint16_t a) { return static_cast<long>(u.sensorRegister(a)); };
    const std::vector<uint8_t> e = u.exposureBlock();
    Exposure x;
    switch (board) {
    case SensorBoard::B510A: {
        const long g = s(0x305E);
        x.gain = ((g >> 4) & 7) + 1 + (g & 0xF) / 16.0;
        x.microseconds = s(0x300C) * s(0x3012) * 0.5 / 191.325;
        break;
    }
    case SensorBoard::B510B:
        x.gain = std::pow(10.0, ((s(0x30E9) & 7) * 256 + (s(0x30E8) & 0xFF)) * 0.015);
        x.microseconds = (bytesAt(e, 3, 3) - bytesAt(e, 0, 3)) * 550 / 66.0;
        break;
    case SensorBoard::B210A:
        x.gain = std::pow(10.0, (s(0x3014) & 0xFF) * 0.015);
        x.microseconds = (bytesAt(e, 3, 3) - 1 - bytesAt(e, 0, 3)) * 2200 / 96.098;
        break;
    case SensorBoard::B210C: {
        // Coarse steps of 2x, fine steps of 1/32 inside them.
        const long coarse = s(0x3E08);
        // Any other coarse value leaves gain at -1, so sensorLight answers -1.
        if (coarse == 3 || coarse == 7 || coarse == 15 || coarse == 31)
            x.gain = (coarse + 1) / 4.0 * (1 + (s(0x3E09) - 32) / 32.0);
        x.microseconds = (((bytesAt(e, 0, 1) & 0xF) << 12) | (bytesAt(e, 1, 1) << 4) | (bytesAt(e, 2, 1) >> 4)) * 0.5 * 2200 / 74.25;
        break;
    }
    case SensorBoard::B830A: {
        const long v = (s(0x300B) & 7) * 256 + (s(0x300A) & 0xFF);
        x.gain = 2048.0 / (2048 - v);
        x.microseconds = (bytesAt(e, 2, 3) - bytesAt(e, 0, 2)) * 264 / 36.0;
        break;
    }
    case SensorBoard::B12AA: {
        const long v = (s(0x0204) & 3) * 256 + (s(0x0205) & 0xFF);
        x.gain = 1024.0 / (1024 - v);
        x.microseconds = bytesAt(e, 2, 2) * 13500 / 840.0;
        break;
    }
    case SensorBoard::None:
        break;
    }
    return x;
}

}  // namespace

double sensorTarget(VendorUnits& units)
{
    uint8_t target[2] = {0, 0};
    uvc_xu_control_query q {};
    q.unit = 3;
    q.selector = 7;
    q.query = 0x81;  // GET_CUR
    q.size = sizeof target;
    q.data = target;
    // A failed query falls back to 1.0. The default bytes 48, 0 also give 1.0.
    if (units.query(q) != 0)
        return 1.0;
    return (target[0] | target[1] << 8) / 48.0;
}

void sensorFlips(SensorBoard board, const VendorUnits& units, bool& horizontal, bool& vertical)
{
    // The read-out register of each sensor and its mirror bits.
    struct Readout {
        SensorBoard board;
        uint16_t horizontalAddress, horizontalBits;
        uint16_t verticalAddress, verticalBits;
    };
    static const Readout kReadouts[] = {
        {SensorBoard::B510A, 0x301D, 0x0100, 0x301D, 0x0200},
        {SensorBoard::B510B, 0x304E, 0x0001, 0x304F, 0x0001},
        {SensorBoard::B210A, 0x3007, 0x0002, 0x3007, 0x0001},
        {SensorBoard::B210C, 0x3221, 0x0006, 0x3221, 0x0060},
    };
    for (const Readout& r : kReadouts)
        if (r.board == board) {
            // Every bit of the mask must be set: B210C's 0x0006 needs both bits 1 and 2.
            horizontal = (units.sensorRegister(r.horizontalAddress) & r.horizontalBits) == r.horizontalBits;
            vertical = (units.sensorRegister(r.verticalAddress) & r.verticalBits) == r.verticalBits;
            return;
        }
    // Boards without a table entry (B830A, B12AA, None) report no mirroring.
    horizontal = vertical = false;
}

double sensorLight(SensorBoard board, const VendorUnits& units)
{
    const Exposure x = exposure(board, units);
    // Catches the -1 of None and of unknown gains, as well as NaN and infinite gains.
    if (!(x.gain > 0) || !std::isfinite(x.gain))
        return -1;
    // When the start comes after the end, the time is negative, and the clamp gives 0. The B510A
    // reset example gives 4851/10000*1 ≈ 0.49.
    return std::max(0.0, x.microseconds) / kReferenceMicroseconds * x.gain;
}

}  // namespace simuvc

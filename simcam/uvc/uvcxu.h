// The vendor's two extension units of a simulated sensor board, as uvcvideo
// lets a program reach them through UVCIOC_CTRL_QUERY: unit 3 holds the
// firmware's automatic exposure and white balance and the sensor's exposure
// block, unit 4 is a window on the board's byte registers and the image
// sensor's 16-bit registers (an address is written, then the value read or
// written). Only the selectors in a unit's control bitmap exist, and every
// SET_CUR and GET_CUR must carry exactly the length GET_LEN reports.
// Not thread-safe: the device locks around it.
#ifndef KELVRIX_SIMUVC_UVCXU_H
#define KELVRIX_SIMUVC_UVCXU_H

#include <linux/uvcvideo.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace simuvc {

class VendorUnits {
public:
    // exposureBlock: the length of unit 3 selector 13, 0 when the board has none.
    VendorUnits(int exposureBlock, const std::vector<std::pair<uint16_t, uint16_t>>& sensorResets,
                int maxWidth, int maxHeight);

    // 0 or the errno value uvcvideo answers with.
    int query(uvc_xu_control_query& q);

    // What the firmware does with them, for the picture.
    bool autoExposure() const;
    bool autoWhiteBalance() const;
    std::array<double, 3> whiteBalanceGains() const;  // R, G, B; 1 = unchanged
    uint16_t sensorRegister(uint16_t address) const;
    uint8_t byteRegister(uint16_t address) const;
    std::vector<uint8_t> exposureBlock() const;  // empty when the board has none

private:
    std::vector<uint8_t>* control(uint8_t unit, uint8_t selector);
    void written(uint8_t unit, uint8_t selector);

    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> m_controls;
    std::map<uint16_t, uint16_t> m_sensor;
    std::map<uint16_t, uint8_t> m_bytes;
};

}  // namespace simuvc

#endif

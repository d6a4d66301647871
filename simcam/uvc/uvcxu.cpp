#include "uvcxu.h"

#include <cerrno>
#include <cstring>

namespace simuvc {

namespace {

// Request codes of the video class.
constexpr uint8_t SET_CUR = 0x01, GET_CUR = 0x81, GET_LEN = 0x85, GET_INFO = 0x86;

uint16_t word(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

void putWord(std::vector<uint8_t>& b, size_t at, int v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

VendorUnits::VendorUnits(int exposureBlock, const std::vector<std::pair<uint16_t, uint16_t>>& sensorResets,
                         int maxWidth, int maxHeight)
{
    m_controls[{3, 6}] = {1};        // automatic exposure on
    m_controls[{3, 7}] = {48, 0};    // its target
    std::vector<uint8_t> region(8);  // the centre fifth of the largest size
    putWord(region, 0, maxWidth * 2 / 5);
    putWord(region, 2, maxHeight * 2 / 5);
    putWord(region, 4, maxWidth / 5);
    putWord(region, 6, maxHeight / 5);
    m_controls[{3, 8}] = region;
    m_controls[{3, 9}] = {1};        // automatic white balance
    m_controls[{3, 10}] = {128, 0, 64, 0, 128, 0};
    if (exposureBlock > 0)
        m_controls[{3, 13}] = std::vector<uint8_t>(static_cast<size_t>(exposureBlock));
    m_controls[{4, 2}] = {0, 0};
    m_controls[{4, 3}] = {0};
    m_controls[{4, 4}] = {0, 0};
    m_controls[{4, 5}] = {0, 0};
    for (const auto& r : sensorResets)
        m_sensor[r.first] = r.second;
}

std::vector<uint8_t>* VendorUnits::control(uint8_t unit, uint8_t selector)
{
    const auto it = m_controls.find({unit, selector});
    return it == m_controls.end() ? nullptr : &it->second;
}

// uvc_xu_ctrl_query: the unit must be an extension unit, the selector one of
// its controls, and the size exactly what the request carries (GET_LEN 2,
// GET_INFO 1, the rest the control's length), else ENOBUFS.
int VendorUnits::query(uvc_xu_control_query& q)
{
    // Units 1 and 2 are the camera terminal and the processing unit: not
    // extension units, so uvcvideo finds no unit at all for them.
    if (q.unit != 3 && q.unit != 4)
        return ENOENT;
    std::vector<uint8_t>* c = control(q.unit, q.selector);
    if (!c)
        return ENOENT;
    size_t size = c->size();
    if (q.query == GET_LEN)
        size = 2;
    else if (q.query == GET_INFO)
        size = 1;
    else if (q.query != GET_CUR && q.query != SET_CUR)
        return EBADRQC;  // the unit answers only GET_CUR and SET_CUR
    if (q.size != size)
        return ENOBUFS;
    if (!q.data)
        return EFAULT;
    switch (q.query) {
    case GET_LEN:
        q.data[0] = static_cast<uint8_t>(c->size() & 0xFF);
        q.data[1] = static_cast<uint8_t>(c->size() >> 8);
        break;
    case GET_INFO:
        q.data[0] = 0x03;  // GET and SET supported
        break;
    case GET_CUR:
        if (q.unit == 4 && q.selector == 3) {
            (*c)[0] = byteRegister(word(*control(4, 2), 0));
        } else if (q.unit == 4 && q.selector == 5) {
            putWord(*c, 0, sensorRegister(word(*control(4, 4), 0)));
        }
        std::memcpy(q.data, c->data(), size);
        break;
    case SET_CUR:
        std::memcpy(c->data(), q.data, size);
        written(q.unit, q.selector);
        break;
    }
    return 0;
}

void VendorUnits::written(uint8_t unit, uint8_t selector)
{
    if (unit == 4 && selector == 3)
        m_bytes[word(*control(4, 2), 0)] = (*control(4, 3))[0];
    else if (unit == 4 && selector == 5)
        m_sensor[word(*control(4, 4), 0)] = word(*control(4, 5), 0);
}

bool VendorUnits::autoExposure() const
{
    return m_controls.at({3, 6})[0] != 0;
}

std::vector<uint8_t> VendorUnits::exposureBlock() const
{
    const auto it = m_controls.find({3, 13});
    return it == m_controls.end() ? std::vector<uint8_t>() : it->second;
}

bool VendorUnits::autoWhiteBalance() const
{
    return m_controls.at({3, 9})[0] != 0;
}

std::array<double, 3> VendorUnits::whiteBalanceGains() const
{
    const std::vector<uint8_t>& g = m_controls.at({3, 10});
    // The firmware's unity gains are 128 for red and blue and 64 for green.
    return {static_cast<int16_t>(word(g, 0)) / 128.0, static_cast<int16_t>(word(g, 2)) / 64.0,
            static_cast<int16_t>(word(g, 4)) / 128.0};
}

uint16_t VendorUnits::sensorRegister(uint16_t address) const
{
    const auto it = m_sensor.find(address);
    return it == m_sensor.end() ? 0 : it->second;
}

uint8_t VendorUnits::byteRegister(uint16_t address) const
{
    const auto it = m_bytes.find(address);
    return it == m_bytes.end() ? 0 : it->second;
}

}  // namespace simuvc

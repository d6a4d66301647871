// The vendor's sensor boards among the generic UVC cameras carry two vendor
// extension units: unit 3 holds the firmware's automatic exposure, its region,
// the white balance and the sensor's exposure block; unit 4 is a window on
// the board's byte registers and the image sensor's 16-bit registers.
// LXKAMLOXULINUX does what every board shares; one model class per sensor
// (KAMLOM1 to KAMLOM8) adds the sensor's gain, exposure and flip conversions.
//
// Register ids (the driver's names for the settings): 5 gain (100 = 1x),
// 6 exposure time in microseconds, 7 automatic exposure on/off, 8 its target,
// 9 to 12 the exposure region's left, top, right, bottom in pixels of the
// current size (9 to 11 take effect with the next 12), 13 white-balance mode
// (3: one push), 18 to 20 white-balance red, green, blue, 21 vertical flip,
// 22 horizontal flip.
//
// Requests are extension-unit GET_CUR and SET_CUR; multi-byte values are
// little-endian. A failed request is not reported: a read then converts 0.
// A request that keeps failing is logged once, until it passes again.
// GUI thread only.
#ifndef KELVRIX_CAMERA_UVC_LXKAMLOXU_H
#define KELVRIX_CAMERA_UVC_LXKAMLOXU_H

#include <QString>

#include <cstdint>
#include <memory>
#include <set>

// Unit 3, the firmware's extension unit.
inline constexpr uint8_t kFirmwareUnit = 3;

class UVCCameraControl;

class LXKAMLOXULINUX {
public:
    explicit LXKAMLOXULINUX(UVCCameraControl* control) : m_control(control) {}
    virtual ~LXKAMLOXULINUX() = default;

    // The model of the board a device id names (the driver's choice at
    // construction); null for a device without one. `control` is not owned.
    static std::unique_ptr<LXKAMLOXULINUX> create(const QString& id, UVCCameraControl* control);

    // The model's own part first, then the shared part; unknown ids are ignored.
    virtual void range(unsigned id, long* minimum, long* maximum, long* def);
    virtual void put(unsigned id, long value);
    virtual void get(unsigned id, long* value);  // a null pointer does nothing

    // Set at every start of the driver: the current size, the largest width
    // and height among the sizes, and the exposure region (sent by put(12, bottom)).
    void setFrame(int width, int height, int maxWidth, int maxHeight);
    void setRegion(int16_t left, int16_t top, int16_t right, int16_t bottom);
    void region(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) const;

    // Whether the firmware's one push can pass: it sends the mode selector
    // the unity gains, 6 bytes, and the kernel sends nothing else than the
    // selector's own length.
    bool onePushPasses() const;

    // One extension-unit request; 0 on success, -1 on failure.
    int set_ctrl(uint8_t selector, uint8_t unit, int length, void* data);
    int get_ctrl(uint8_t selector, uint8_t unit, int length, void* data);
    // S[a] through unit selectors 4 and 5, R[a] through selectors 2 and 3.
    int writeSensorReg(uint16_t address, uint16_t value, uint8_t unit = 4);
    int readSensorReg(uint16_t address, uint16_t* value, uint8_t unit = 4);
    int writeReg(uint16_t address, uint8_t value, uint8_t unit = 4);
    int readReg(uint16_t address, uint8_t* value, uint8_t unit = 4);

protected:
    virtual void _range(unsigned id, long* minimum, long* maximum, long* def) = 0;
    virtual void _put(unsigned id, long value) = 0;
    virtual void _get(unsigned id, long* value) = 0;

private:
    void putRegion(unsigned id, long value);
    // Logs a failed request the first time it fails; 0 or -1 as the request went.
    int report(bool ok, bool set, uint8_t selector, uint8_t unit, int length);

    int m_width = 0;
    int m_height = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    int16_t m_left = 0;
    int16_t m_top = 0;
    int16_t m_right = 0;
    int16_t m_bottom = 0;
    UVCCameraControl* m_control;
    std::set<uint32_t> m_failing;  // set << 16 | unit << 8 | selector
};

#endif

// The image sensors of the vendor's boards: each model turns a gain (100 = 1x),
// an exposure time in microseconds and the two flips into its sensor's
// registers and the firmware's exposure block (unit 3 selector 13), and back.
//
// KamloSensor does the dispatch every model shares: the ranges, the register
// ids 5, 6, 21 and 22, and the care every conversion needs. A gain is held to
// the model's range before it is converted; an exposure time to 0 up to the
// model's maximum, a line count of 0 becoming 1 and a count beyond what the
// sensor's register or block carries its largest value. A gain read that
// gives no finite value reports the model's minimum gain; an exposure read
// below 0 reports 0. A flip that cannot read the register it changes writes
// nothing. GUI thread only.
#ifndef KELVRIX_CAMERA_UVC_KAMLOM_H
#define KELVRIX_CAMERA_UVC_KAMLOM_H

#include "lxkamloxu.h"

#include <cstdint>
#include <vector>

class KamloSensor : public LXKAMLOXULINUX {
public:
    static constexpr long kGainMinimum = 100;
    static constexpr long kGainDefault = 100;
    static constexpr long kExposureMinimum = 100;
    static constexpr long kExposureDefault = 10000;

    KamloSensor(UVCCameraControl* control, long gainMaximum, long exposureMaximum, int blockLength);

    long gainMaximum() const { return m_gainMaximum; }
    long exposureMaximum() const { return m_exposureMaximum; }
    int blockLength() const { return m_blockLength; }

protected:
    void _range(unsigned id, long* minimum, long* maximum, long* def) override;
    void _put(unsigned id, long value) override;
    void _get(unsigned id, long* value) override;

    // The sensor's own conversions. The gain comes held to the model's range,
    // the exposure time to 0 up to its maximum.
    virtual void writeGain(long gain) = 0;
    // False when the registers hold no gain of this sensor (the output stays).
    virtual bool readGain(double* gain) = 0;
    virtual void writeExposure(long microseconds) = 0;
    virtual double readExposure() = 0;
    virtual void flip(bool vertical, bool on) = 0;

    // The exposure block of unit 3, blockLength() bytes; a failed read gives zeros.
    void writeBlock(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> readBlock();
    // How a flip changes a register: on gives (v AND keepOn) OR setOn, off
    // gives (v AND keepOff) OR setOff.
    struct FlipRule {
        uint16_t keepOn, setOn, keepOff, setOff;
        uint16_t apply(uint16_t v, bool on) const;
    };
    // S[address] changed by `rule` from the value read; nothing is written
    // when the read fails. The value written, or -1.
    int changeSensorReg(uint16_t address, const FlipRule& rule, bool on);

    // A value split over two 8-bit sensor registers: x AND 0xFF to `low`
    // first, then (x / 256) AND highMask to `high`; read back as high × 256 + low.
    void writePair(uint16_t low, uint16_t high, long x, long highMask);
    long readPair(uint16_t low, uint16_t high);

    // A line count from an exposure time: at least 1, at most `largest`.
    static long lines(double count, long largest);

private:
    const long m_gainMaximum;
    const long m_exposureMaximum;
    const int m_blockLength;
};

// What each model brings: its own conversions.
#define KAMLOM_CONVERSIONS \
    void writeGain(long gain) override; \
    bool readGain(double* gain) override; \
    void writeExposure(long microseconds) override; \
    double readExposure() override; \
    void flip(bool vertical, bool on) override;

class KAMLOM1 : public KamloSensor {
public:
    explicit KAMLOM1(UVCCameraControl* control) : KamloSensor(control, 500, 1000000, 0) {}

protected:
    KAMLOM_CONVERSIONS
};

// The same sensor on another board.
class KAMLOM3 : public KAMLOM1 {
public:
    using KAMLOM1::KAMLOM1;
};

class KAMLOM2 : public KamloSensor {
public:
    explicit KAMLOM2(UVCCameraControl* control) : KamloSensor(control, 5000, 2000000, 6) {}

protected:
    KAMLOM_CONVERSIONS
};

class KAMLOM4 : public KamloSensor {
public:
    explicit KAMLOM4(UVCCameraControl* control) : KamloSensor(control, 3000, 2000000, 6) {}

protected:
    KAMLOM_CONVERSIONS
};

class KAMLOM5 : public KamloSensor {
public:
    explicit KAMLOM5(UVCCameraControl* control) : KamloSensor(control, 1500, 2000000, 3) {}

protected:
    KAMLOM_CONVERSIONS
};

class KAMLOM6 : public KamloSensor {
public:
    explicit KAMLOM6(UVCCameraControl* control) : KamloSensor(control, 5000, 2000000, 5) {}

protected:
    KAMLOM_CONVERSIONS
};

class KAMLOM7 : public KamloSensor {
public:
    explicit KAMLOM7(UVCCameraControl* control) : KamloSensor(control, 1500, 2000000, 4) {}

protected:
    KAMLOM_CONVERSIONS
};

class KAMLOM8 : public KamloSensor {
public:
    explicit KAMLOM8(UVCCameraControl* control) : KamloSensor(control, 5000, 2000000, 4) {}

protected:
    KAMLOM_CONVERSIONS
};

#undef KAMLOM_CONVERSIONS

#endif

#include "iolines.h"

namespace simcam {

namespace {

struct Code {
    unsigned set;
    // def is what stored() returns until control() sets the value.
    bool perLine;  // one value per line; else one for the camera (line 0)
    int min, max, def;
};

const Code kCodes[] = {
    {VEXACAM_IOCONTROL_GPIODIR, true, 0, 1, 0},
    {VEXACAM_IOCONTROL_OUTPUTINVERTER, true, 0, 1, 0},
    {VEXACAM_IOCONTROL_INPUTACTIVATION, true, 0, 3, 0},
    {VEXACAM_IOCONTROL_DEBOUNCERTIME, true, 0, 20000, 0},
    {VEXACAM_IOCONTROL_SET_TRIGGERSOURCE, false, 0, IoLines::kSoftwareSource, IoLines::kSoftwareSource},
    {VEXACAM_IOCONTROL_TRIGGERDELAY, false, 0, 5000000, 0},
    {VEXACAM_IOCONTROL_BURSTCOUNTER, false, 1, 65535, 1},
    {VEXACAM_IOCONTROL_COUNTERSOURCE, false, 0, 1, 0},
    {VEXACAM_IOCONTROL_COUNTERVALUE, false, 0, 65535, 0},
    {VEXACAM_IOCONTROL_PWMSOURCE, true, 0, 1, 0},
    {VEXACAM_IOCONTROL_OUTPUTMODE, true, 0, 5, 0},
    {VEXACAM_IOCONTROL_STROBEDELAYMODE, false, 0, 1, 0},
    {VEXACAM_IOCONTROL_STROBEDELAYTIME, false, 0, 5000000, 0},
    {VEXACAM_IOCONTROL_STROBEDURATION, false, 0, 5000000, 0},
    {VEXACAM_IOCONTROL_USERVALUE, false, 0, 65535, 0},
};

const Code* find(unsigned setCode)
{
    for (const Code& c : kCodes) {
        if (c.set == setCode)
            return &c;
    }
    return nullptr;
}

}  // namespace

int IoLines::stored(unsigned line, unsigned setCode) const
{
    // setCode must be a code in kCodes: the entry is used without a check.
    const Code* c = find(setCode);
    const auto it = m_values.find({c->perLine ? line : 0u, setCode});
    return it == m_values.end() ? c->def : it->second;
}

VXRESULT IoLines::control(unsigned line, unsigned code, int value, int* out)
{
    // A camera without lines answers every code with not implemented.
    if (m_lines == 0)
        return VX_E_NOTIMPL;
    if (line >= m_lines)
        return VX_E_INVALIDARG;
    if (code == VEXACAM_IOCONTROL_RESETCOUNTER) {
        // The reset writes 0 to the counter value; value and out are ignored.
        m_values[{0u, VEXACAM_IOCONTROL_COUNTERVALUE}] = 0;
        return VX_S_OK;
    }
    if (const Code* c = find(code)) {
        // An out-of-range value changes nothing; a burst count of 0 is refused because its minimum
        // is 1.
        if (value < c->min || value > c->max)
            return VX_E_INVALIDARG;
        m_values[{c->perLine ? line : 0u, code}] = value;
        if (out)
            *out = value;
        return VX_S_OK;
    }
    // A reading code ignores value. Reading the trigger source before it was ever set gives the
    // default 5, the software source.
    if (find(code + 1)) {
        if (out)
            *out = stored(line, code + 1);
        return VX_S_OK;
    }
    return VX_E_NOTIMPL;
}

int IoLines::triggerSource() const
{
    // Without lines, the source is 0 and each pulse makes one frame.
    return m_lines ? stored(0, VEXACAM_IOCONTROL_SET_TRIGGERSOURCE) : 0;
}

int IoLines::framesPerPulse() const
{
    return m_lines ? stored(0, VEXACAM_IOCONTROL_BURSTCOUNTER) : 1;
}

}  // namespace simcam

// The input/output lines of a trigger camera: what IoControl stores and reads
// back. Each setting code has a reading code one below it (13 reads what 14
// sets); code 24 resets the counter. Not thread-safe: the device holds its lock.
#ifndef KELVRIX_SIMCAM_IOLINES_H
#define KELVRIX_SIMCAM_IOLINES_H

#include "camera/sdk/vexacam.h"

#include <map>
#include <utility>

namespace simcam {

class IoLines {
public:
    static const int kSoftwareSource = 5;  // trigger source: the software trigger, not a line

    explicit IoLines(unsigned lines)
        : m_lines(lines)
    {
    }

    VXRESULT control(unsigned line, unsigned code, int value, int* out);
    int triggerSource() const;
    int framesPerPulse() const;

private:
    int stored(unsigned line, unsigned setCode) const;

    unsigned m_lines;
    std::map<std::pair<unsigned, unsigned>, int> m_values;  // (line, setting code) -> value
};

}  // namespace simcam

#endif

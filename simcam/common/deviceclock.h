// A camera's own time since it was opened: the wall clock, or with the manual
// clock of tests, the frame periods stepped so far. Not thread-safe.
#ifndef KELVRIX_SIMCAM_DEVICECLOCK_H
#define KELVRIX_SIMCAM_DEVICECLOCK_H

#include <chrono>

namespace simcam {

class DeviceClock {
public:
    explicit DeviceClock(bool manual)
        : m_manual(manual)
        , m_start(std::chrono::steady_clock::now())
    {
    }

    bool manual() const { return m_manual; }
    double seconds() const
    {
        if (m_manual)
            return m_stepped;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    // One step of the manual clock; the wall clock moves by itself.
    void advance(double seconds)
    {
        if (m_manual)
            m_stepped += seconds;
    }

private:
    bool m_manual;
    std::chrono::steady_clock::time_point m_start;
    double m_stepped = 0.0;
};

}  // namespace simcam

#endif

#include "timeconv.h"

#include <QThread>

#include <cmath>
#include <limits>

namespace {

// Truncates toward zero; values beyond the type and NaN never reach the
// conversion, whose result would be undefined.
int64_t truncateClamped(double v)
{
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(v))
        return 0;
    if (v >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (v <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

}  // namespace

void formatTime(uint64_t t, uint32_t& hours, uint32_t& minutes, uint32_t& seconds, uint32_t& millis,
                uint32_t& rest)
{
    hours = static_cast<uint32_t>(t / 3600000000ULL);
    minutes = static_cast<uint32_t>((t % 3600000000ULL) / 60000000ULL);
    seconds = static_cast<uint32_t>((t % 60000000ULL) / 1000000ULL);
    millis = static_cast<uint32_t>((t % 1000000ULL) / 1000ULL);
    rest = static_cast<uint32_t>(t % 1000ULL);
}

void powExpTime(int64_t& value)
{
    const int32_t x = static_cast<int32_t>(value);
    value = truncateClamped(std::pow(2.0, x) * 1000 / 8.188);
}

void logExpTime(int64_t& value)
{
    if (value <= 0) {
        value = 0;
        return;
    }
    const int64_t time = value;
    value = truncateClamped(std::log(static_cast<double>(time) * 8.188 / 1000) / 0.6931471805599453);
    // powExpTime truncates its time, so the logarithm of a slider value's own
    // time lies just below that value: the time of the next step decides.
    if (value >= 0 && value < 62) {
        int64_t next = value + 1;
        powExpTime(next);
        if (next <= time && next < std::numeric_limits<int64_t>::max())
            ++value;
    }
}

void delay(unsigned millis)
{
    QThread::msleep(millis);
}

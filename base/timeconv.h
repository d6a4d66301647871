// Durations and exposure times: splitting a duration, the exposure slider
// mapping of UVC cameras, and a plain sleep.
#ifndef KELVRIX_TIMECONV_H
#define KELVRIX_TIMECONV_H

#include <cstdint>

// Splits microseconds into hours, minutes, seconds, milliseconds, microseconds.
void formatTime(uint64_t micros, uint32_t& hours, uint32_t& minutes, uint32_t& seconds,
                uint32_t& millis, uint32_t& rest);
// Slider value x to exposure time 2^x * 1000 / 8.188, truncated; a time too
// large for the type is clamped.
void powExpTime(int64_t& value);
// Exposure time t to slider value log2(t * 8.188 / 1000), truncated toward
// zero, and the inverse of powExpTime: a slider value's own time gives it
// back. A time of 0 or less gives 0.
void logExpTime(int64_t& value);
// Suspends the calling thread for that many milliseconds.
void delay(unsigned millis);

#endif

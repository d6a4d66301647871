// Copies text into a fixed character field of a C record, cut to fit and
// always NUL-terminated.
#ifndef KELVRIX_SIMCAM_COPYTEXT_H
#define KELVRIX_SIMCAM_COPYTEXT_H

#include <algorithm>
#include <cstring>
#include <string>

namespace simcam {

inline void copyText(char* dst, size_t capacity, const std::string& text)
{
    if (!dst || capacity == 0)
        return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

}  // namespace simcam

#endif

/*
 * Keeps the log's lines in a mutex-guarded deque and joins them, each ending in a newline, for
 * read.
 */
#include "calllog.h"

#include <algorithm>
#include <cstring>

namespace simcam {

namespace {
const size_t kKeep = 4096;
}

void CallLog::push(std::string line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
    // At most kKeep lines are kept; each push beyond that drops the oldest.
    if (m_lines.size() > kKeep)
        m_lines.pop_front();
}

int CallLog::read(char* buf, int capacity) const
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& line : m_lines)
            text += line + '\n';
    }
    if (buf && capacity > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(capacity) - 1);
        std::memcpy(buf, text.data(), n);
        buf[n] = '\0';
    }
    // The untruncated length, so a call with a null buffer gives the size to allocate, not
    // counting the NUL.
    return static_cast<int>(text.size());
}

void CallLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

}  // namespace simcam

/*
 * Keeps call-name prefixes under a mutex and matches log lines against them word by word.
 */
#include "refusals.h"

#include <algorithm>

namespace simcam {

void Refusals::refuse(const char* call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!call || !*call)
        m_calls.clear();
    else
        m_calls.emplace_back(call);
}

bool Refusals::refuses(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_calls.begin(), m_calls.end(), [&line](const std::string& call) {
        // A line shorter than the prefix fails compare, so line[call.size()] is read only when
        // line is longer.
        return line.compare(0, call.size(), call) == 0 && (line.size() == call.size() || line[call.size()] == ' ');
    });
}

}  // namespace simcam

/*
 * Tracks, per handle, the names of calls currently inside a Scope; each Scope entered while others
 * on its handle are open adds one overlap line per open call, which take() returns and clears.
 */
#include "handlecalls.h"

#include <algorithm>

namespace simcam {

HandleCalls::Scope::Scope(HandleCalls& calls, const void* handle, const char* call)
    : m_calls(calls)
    , m_handle(handle)
    , m_call(call)
{
    std::lock_guard<std::mutex> lock(m_calls.m_mutex);
    // operator[] creates the handle's list on its first call.
    std::vector<const char*>& underWay = m_calls.m_underWay[handle];
    for (const char* other : underWay)
        m_calls.m_overlaps.push_back(std::string(call) + " during " + other);
    underWay.push_back(call);
}

HandleCalls::Scope::~Scope()
{
    std::lock_guard<std::mutex> lock(m_calls.m_mutex);
    std::vector<const char*>& underWay = m_calls.m_underWay[m_handle];
    // Matches the name pointer, not the text; a call entered twice on one handle leaves the other
    // entry in place.
    underWay.erase(std::find(underWay.begin(), underWay.end(), m_call));
    // Empty lists are dropped, so the map holds only handles with calls under way.
    if (underWay.empty())
        m_calls.m_underWay.erase(m_handle);
}

std::string HandleCalls::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string lines;
    for (const std::string& overlap : m_overlaps)
        lines += overlap + '\n';
    m_overlaps.clear();
    return lines;
}

}  // namespace simcam

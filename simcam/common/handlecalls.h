// The program's calls under way on each device handle of a library. What a
// real library allows when one handle is called from two threads at once is
// not known, so the program calls each handle from one thread at a time; a
// call that comes while another on its handle is under way is recorded as an
// overlap, for tests to find.
#ifndef KELVRIX_SIMCAM_HANDLECALLS_H
#define KELVRIX_SIMCAM_HANDLECALLS_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace simcam {

class HandleCalls {
public:
    // One call on a handle, from its start to its end.
    class Scope {
    public:
        Scope(HandleCalls& calls, const void* handle, const char* call);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        HandleCalls& m_calls;
        const void* const m_handle;
        const char* const m_call;
    };

    // The overlaps since the last take, one a line ("Close during Record"),
    // and forgets them.
    std::string take();

private:
    std::mutex m_mutex;
    std::map<const void*, std::vector<const char*>> m_underWay;  // by handle
    std::vector<std::string> m_overlaps;
};

}  // namespace simcam

#endif

// The calls tests ask a library to fail, each named by the start of its line
// in the call log ("put_ExpoTime", "put_Para 4"): whole words, so that
// "put_Para 4" is not "put_Para 40". Any thread.
#ifndef KELVRIX_SIMCAM_REFUSALS_H
#define KELVRIX_SIMCAM_REFUSALS_H

#include <mutex>
#include <string>
#include <vector>

namespace simcam {

class Refusals {
public:
    // One more call to fail; null or "" lets every call through again.
    void refuse(const char* call);
    // Whether the call with this log line is one to fail.
    bool refuses(const std::string& line) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

}  // namespace simcam

#endif

// A record of the calls a library received, for tests that check what the
// program asked of a camera. Keeps the latest calls only, so a long run
// (a pull per frame) does not grow it without end.
#ifndef KELVRIX_SIMCAM_CALLLOG_H
#define KELVRIX_SIMCAM_CALLLOG_H

#include <deque>
#include <mutex>
#include <sstream>
#include <string>

namespace simcam {

class CallLog {
public:
    // One line: the operation's name and its numeric arguments. Returns the line.
    template <typename... Args>
    std::string add(const char* name, Args... args)
    {
        std::ostringstream line;
        line << name;
        ((line << ' ' << +args), ...);
        push(line.str());
        return line.str();
    }

    // Copies the log, one call per line, NUL-terminated and cut to the
    // capacity; returns the full length, as snprintf does.
    int read(char* buf, int capacity) const;
    void clear();

private:
    void push(std::string line);

    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;
};

}  // namespace simcam

#endif

// Processes that keep the machine's processors busy for as long as they
// live: a loaded machine beside a test, as on a shared build server. One a
// processor (eight on an eight-processor machine) keeps every processor
// busy; the test's own process comes on top.
#ifndef KELVRIX_BUSYCORES_H
#define KELVRIX_BUSYCORES_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

class BusyCores {
public:
    explicit BusyCores(int count = int(sysconf(_SC_NPROCESSORS_ONLN)))
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (volatile unsigned long spin = 0;; ++spin) {
                }
            }
            if (pid > 0)
                m_busy.push_back(pid);
        }
    }
    ~BusyCores()
    {
        for (const pid_t pid : m_busy) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    int count() const { return int(m_busy.size()); }

private:
    std::vector<pid_t> m_busy;
};

#endif

// Processes that keep the machine's processors busy for as long as they
// live: a loaded machine beside a test or a benchmark, as on a shared build
// server. One a processor (eight on an eight-processor machine) keeps every
// processor busy; the process's own work comes on top. Each ends with the
// thread that made it, however that ends (a crash leaves no spinner).
#ifndef KELVRIX_BUSYCORES_H
#define KELVRIX_BUSYCORES_H

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

class BusyCores {
public:
    explicit BusyCores(int count = int(sysconf(_SC_NPROCESSORS_ONLN)))
    {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                // The parent may have died before the line above: nothing
                // would signal then.
                if (getppid() != parent)
                    _exit(0);
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (pid > 0)
                m_busy.push_back(pid);
        }
    }
    ~BusyCores()
    {
        for (const pid_t pid : m_busy)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_busy)
            waitpid(pid, nullptr, 0);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    int count() const { return int(m_busy.size()); }

private:
    std::vector<pid_t> m_busy;
};

#endif

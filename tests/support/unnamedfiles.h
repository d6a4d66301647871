// A file system that makes no file without a name (NFS, CIFS, many FUSE
// file systems), stood in for on one thread: its opens with O_TMPFILE fail
// as they do there, whatever the file system beneath.
#ifndef KELVRIX_TESTS_UNNAMEDFILES_H
#define KELVRIX_TESTS_UNNAMEDFILES_H

#include <cerrno>
#include <cstddef>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// From now until the calling thread ends (and in the processes it starts),
// an open with O_TMPFILE fails with EOPNOTSUPP. False when the system does
// not let a thread's system calls be filtered.
inline bool withoutUnnamedFiles()
{
#if defined(__x86_64__)
    constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#ifdef __NR_open
    constexpr unsigned plainOpen = __NR_open;
#else
    constexpr unsigned plainOpen = ~0u;  // none: openat only
#endif
    // The flags are openat's third argument, open's second (their low half
    // first: both machines are little-endian).
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 0, 9),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JA | BPF_K, 2, 0, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, plainOpen, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_TMPFILE),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_TMPFILE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Whether a thread here can be made to run without unnamed files: one
// that is makes none in folder.
inline bool unnamedFilesCanBeTakenAway(const char* folder)
{
    bool taken = false;
    std::thread([&] {
        if (!withoutUnnamedFiles())
            return;
        const int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        taken = fd < 0 && errno == EOPNOTSUPP;
        if (fd >= 0)
            ::close(fd);
    }).join();
    return taken;
}

// A thread starter (base/threadstart.h) whose threads run without unnamed
// files; one where they cannot be taken away runs as it would.
inline std::thread threadWithoutUnnamedFiles(std::function<void()> work)
{
    return std::thread([work = std::move(work)] {
        withoutUnnamedFiles();
        work();
    });
}

#endif

// Reading what memory a picture holds, in this process and in its decoder
// processes: the resident figures the system keeps for a process, the pages
// of a memory file mapped here (its private copies and the file's own
// pages apart), the resident pages of any stretch of this process's memory,
// and the resident memory of the live child processes of a name.
#ifndef KELVRIX_BENCH_RESIDENTMEMORY_H
#define KELVRIX_BENCH_RESIDENTMEMORY_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A process's resident memory by kind (/proc/<pid>/status), in bytes.
struct ResidentMemory {
    int64_t anon = 0;   // RssAnon: private memory (heap, private copies of file pages)
    int64_t file = 0;   // RssFile: pages of files mapped (libraries, files)
    int64_t shmem = 0;  // RssShmem: pages of shared memory and memory files mapped
    int64_t total() const { return anon + file + shmem; }
};

// The resident figures of the process whose status file is at path; all 0
// when it cannot be read (a process that has ended).
inline ResidentMemory residentMemoryOf(const char* statusPath)
{
    ResidentMemory m;
    FILE* status = std::fopen(statusPath, "r");
    if (!status)
        return m;
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "RssAnon: %lld kB", &kb) == 1)
            m.anon = kb << 10;
        else if (std::sscanf(line, "RssFile: %lld kB", &kb) == 1)
            m.file = kb << 10;
        else if (std::sscanf(line, "RssShmem: %lld kB", &kb) == 1)
            m.shmem = kb << 10;
    }
    std::fclose(status);
    return m;
}

inline ResidentMemory ownResidentMemory()
{
    return residentMemoryOf("/proc/self/status");
}

// What the mappings of this process whose path holds a name (a memory
// file's "memfd:<name>") hold, in bytes.
struct MemoryFileMappings {
    int count = 0;
    int64_t resident = 0;       // Rss: the file's pages mapped and the private copies
    int64_t anonymous = 0;      // Anonymous: private copies of the file's pages
    int64_t filePages = 0;      // the memory files' own pages (st_blocks), each file once
    // Mappings whose file could not be opened (map_files asks for
    // CAP_SYS_ADMIN or CAP_CHECKPOINT_RESTORE): their file's pages are then
    // counted as far as they are mapped, the most that can be seen of them.
    int unopened = 0;
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    // Whether [from, to) lies within one of the mappings.
    bool holds(uintptr_t from, uintptr_t to) const
    {
        for (const auto& r : ranges)
            if (from >= r.first && to <= r.second)
                return true;
        return false;
    }
    // The file's pages mapped, that RssShmem counts.
    int64_t sharedMapped() const { return resident - anonymous; }
    // The file's pages no mapping of this process shows: memory held for it
    // that no process's resident figures count.
    int64_t unmappedFilePages() const { return filePages > sharedMapped() ? filePages - sharedMapped() : 0; }
};

// The file's own pages come from the mapping's link in map_files, opened
// and measured (st_blocks: the pages the memory file holds, mapped or not).
inline MemoryFileMappings memoryFileMappings(const char* name)
{
    MemoryFileMappings m;
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return m;
    std::set<std::pair<dev_t, ino_t>> files;
    bool inside = false;
    bool opened = false;
    int64_t rss = 0;
    char line[4096];
    long long kb = 0;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long from = 0, to = 0;
        int used = 0;
        // A mapping's first line: "from-to perms offset dev inode [path]".
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s%n", &from, &to, &used) == 2 && used > 0) {
            inside = std::strstr(line + used, name) != nullptr;
            if (!inside)
                continue;
            ++m.count;
            m.ranges.emplace_back(uintptr_t(from), uintptr_t(to));
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/map_files/%lx-%lx", from, to);
            const int fd = open(link, O_RDONLY | O_CLOEXEC);
            struct stat st {};
            opened = fd >= 0 && fstat(fd, &st) == 0;
            if (opened && files.insert({st.st_dev, st.st_ino}).second)
                m.filePages += int64_t(st.st_blocks) * 512;
            if (fd >= 0)
                close(fd);
            m.unopened += opened ? 0 : 1;
            rss = 0;
            continue;
        }
        if (!inside)
            continue;
        if (std::sscanf(line, "Rss: %lld kB", &kb) == 1) {
            rss = kb << 10;
            m.resident += rss;
        } else if (std::sscanf(line, "Anonymous: %lld kB", &kb) == 1) {
            m.anonymous += kb << 10;
            if (!opened)
                m.filePages += rss - (kb << 10);
        }
    }
    std::fclose(smaps);
    return m;
}

// The resident bytes of the pages [from, from + bytes) of this process's
// memory touches, whatever maps them.
inline int64_t residentBytesOf(const void* from, size_t bytes)
{
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = uintptr_t(from) & ~(page - 1);
    const uintptr_t end = (uintptr_t(from) + bytes + page - 1) & ~(page - 1);
    std::vector<unsigned char> in((end - start) / page);
    if (in.empty() || mincore(reinterpret_cast<void*>(start), end - start, in.data()) != 0)
        return 0;
    int64_t resident = 0;
    for (unsigned char p : in)
        resident += p & 1;
    return resident * int64_t(page);
}

// The live child processes of this process whose program (the first word
// of the command line, its folder left out) begins with name: how many, and
// their resident memory together (VmRSS: their libraries' pages too).
struct ChildrenMemory {
    int count = 0;
    int64_t resident = 0;
};

inline ChildrenMemory childrenMemory(const char* name)
{
    ChildrenMemory m;
    DIR* proc = opendir("/proc");
    if (!proc)
        return m;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string dir = std::string("/proc/") + entry->d_name;
        FILE* stat = std::fopen((dir + "/stat").c_str(), "r");
        if (!stat)
            continue;
        char text[1024] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, stat);
        std::fclose(stat);
        text[n] = '\0';
        // "pid (comm) state ppid ...": the name may hold anything, the fields follow its last ')'.
        const char* close = std::strrchr(text, ')');
        char state = 0;
        int ppid = 0;
        if (!close || std::sscanf(close + 1, " %c %d", &state, &ppid) != 2 || ppid != self)
            continue;
        FILE* cmdline = std::fopen((dir + "/cmdline").c_str(), "r");
        if (!cmdline)
            continue;
        char first[4096] = {};
        const size_t got = std::fread(first, 1, sizeof first - 1, cmdline);
        std::fclose(cmdline);
        first[got] = '\0';
        const char* slash = std::strrchr(first, '/');
        const char* program = slash ? slash + 1 : first;
        if (std::strncmp(program, name, std::strlen(name)) != 0)
            continue;
        ++m.count;
        FILE* status = std::fopen((dir + "/status").c_str(), "r");
        if (!status)
            continue;
        char line[256];
        long long kb = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %lld kB", &kb) == 1)
                m.resident += kb << 10;
        std::fclose(status);
    }
    closedir(proc);
    return m;
}

#endif

// Completing a recording's file while the disk holds the video writer: a disk
// the writer waits for until the test lets it go, and what the tests check
// meanwhile (the window handles its events) and afterwards (the file is
// complete).
#ifndef KELVRIX_TESTS_HELDDISK_H
#define KELVRIX_TESTS_HELDDISK_H

#include <QString>

#include <condition_variable>
#include <mutex>

// Once armed, the network library's SER files wait for the disk until the
// test releases it (or a minute has gone: a window that waited for it fails
// the test rather than hanging it). One at a time.
class HeldDisk {
public:
    HeldDisk();
    ~HeldDisk();
    HeldDisk(const HeldDisk&) = delete;
    HeldDisk& operator=(const HeldDisk&) = delete;
    void arm();
    // Whether the writer came to wait for the disk.
    bool holds();
    void release();

private:
    static void waited(int what, long long bytes);

    static HeldDisk* s_current;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_holding = false;
    bool m_released = false;
};

// While it lives, every wait of the network library's SER files for the disk
// takes that long: a slow disk, for what the window feels of it. One at a
// time, and not with a HeldDisk.
class SlowDisk {
public:
    explicit SlowDisk(int waitMs);
    ~SlowDisk();
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

private:
    static void waited(int what, long long bytes);
};

// Posts an event to this thread and handles what is there: whether the event
// was handled, that is whether the thread (the window's) is free.
bool handlesPostedEvents();

// The frames of a complete SER file of frames that many bytes each: its
// header counts them, its trailer holds their time stamps and no stamps wait
// beside it. -1 for a file that is not so.
int completeSerFrames(const QString& path, int frameBytes);

#endif

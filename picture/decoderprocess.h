// A decoder process (kelvrix-decode): started with the files it finds at
// their numbers (decoderreply.h), handed the rest of its command when it was
// started to wait for one, and ended, killed or not. What it does meanwhile
// is decoderwatch.h's to watch.
//
// State: the decoder path set (none: the program's own, beside it), the
// program's folder the keeper took, and the path's generation, under one
// mutex of this file's; decoders killed that had not ended yet, under
// another.
#ifndef KELVRIX_DECODERPROCESS_H
#define KELVRIX_DECODERPROCESS_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// An open descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);

private:
    int m_fd;
};

// A decoder process started, and the program's ends of its files.
struct Decoder {
    pid_t pid = -1;
    int error = 0;  // errno of one not started
    Fd reply;       // its reply's memory file
    Fd stream;      // where its reply comes when the memory file cannot hold it
    Fd block;       // where the block goes (StoreExif)
    Fd request;     // where the rest of its command goes (one started to wait)
    Fd ended;       // its pidfd
    Fd statm, io;
    clockid_t clock{};
    bool watchable = false;  // its pidfd, clock and /proc files could be had
    uint64_t generation = 0;  // of the decoder path it was started from
};

// Starts the decoder for the task ("wait" for one that waits for its
// command) with the arguments after the program's pid; its reply's memory
// file made for it. pid < 0 (and error) when it could not be started; not
// watchable (and error) when it cannot be watched, and is not to be let run.
std::unique_ptr<Decoder> startDecoder(const char* task, const QList<QByteArray>& arguments);

// Hands a decoder started to wait the rest of its command, and the files it
// is to find at kDecoderBlockFd and kDecoderOutFd (a store's); false when it
// is no longer there to take it. more: the program tells it more later (its
// JPEG work, tellJpegWork), through the same socket. taken: one that waited,
// which says at once that it took the command, or is no longer to be used.
bool command(Decoder& decoder, const QList<QByteArray>& words, const std::vector<int>& files, bool more, bool taken);

// Tells a decoder started before the limits were measured the JPEG work
// they come to, which it waits for should a picture need more than any
// picture's markers may come to; the socket is closed after it.
void tellJpegWork(Decoder& decoder, int64_t work);

// Kills a decoder and waits a moment for its end; one that does not end
// then (in an uninterruptible read) is left to the system, reaped later.
// False for one left so.
bool endKilled(const Decoder& decoder);

// Waits for a decoder's end: its status (as waitpid gives it) and its
// processor time, all its threads.
void reap(pid_t pid, int& status, int64_t& cpuNs);

// Ends a decoder that waits for its command, unused.
void discard(std::unique_ptr<Decoder> decoder);

// The decoder executable: beside the program, unless one was set (the
// tests' own, which can stand for a decoder gone wrong: decodertesting.h).
QString decoderPath();

// The generation of the decoder path: a decoder started from another path
// (or environment) than the one now set is not used, nor its calibration.
uint64_t decoderGeneration();

// The program's folder, taken on the window thread before any thread that
// starts decoders: Qt fills it in without a lock.
void takeProgramFolder();

// The tests' decoder set (decodertesting.h): the generation moves on.
void setDecoderExecutable(const QString& path);

// A clock's reading in nanoseconds; -1 when it cannot be read.
int64_t clockNs(clockid_t clock);

// The bytes a process has read (its "rchar"), from its open /proc/<pid>/io;
// -1 when it cannot be told.
int64_t bytesRead(int io);

#endif

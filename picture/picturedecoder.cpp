#include "picturedecoder.h"

#include "base/threadstart.h"
#include "base/wholefile.h"
#include "picture/picturebudget.h"
#include "picture/picturelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// How often a decoder's processor time, memory and progress are looked at.
constexpr int kWatchMs = 5;
// The decoder may take twice what opening the costliest picture takes.
constexpr int64_t kCpuTimes = 2;
// A decoder that takes neither kStallCpuNs of processor time nor kStallBytes
// of its file for so long waits for something that does not come (a share
// that stopped answering or trickles a byte at a time, a stopped process). A
// starved one on a loaded machine still gets many times that processor time
// in it, and a share that delivers a KiB a second that many bytes (the
// decoder reads in pieces that come within a fraction of a second).
constexpr int64_t kStallNs = int64_t(5) * 1000000000;
constexpr int64_t kStallCpuNs = int64_t(10) * 1000000;
constexpr int64_t kStallBytes = 4096;
// No legitimate picture takes more wall time than this many times the
// processor time its limit allows: that would be a machine so loaded that
// the decoder got less than a tenth of a processor all along.
constexpr int64_t kWallTimes = 20;
// The calibration's wall time: its few small pictures take a second or so
// of processor time.
constexpr int64_t kCalibrationWallNs = int64_t(120) * 1000000000;
// How long a decoder that waits for its command may take to say it took
// it: it does so at once, but a machine loaded many times over its
// processors can keep it from running for a moment.
constexpr int kTakenMs = 2000;
// How long a killed decoder's end is waited for; one that does not end (in
// an uninterruptible read) is left to the system, reaped later.
constexpr int kEndWaitMs = 1000;
// What a decoder holds before it decodes anything: its libraries, Qt's
// image plugins, the FITS and EXIF libraries.
constexpr int64_t kDecoderStartBytes = int64_t(160) << 20;
// Past any JPEG's work (jpegscans.h): a calibration's figures, whatever they
// are, come to no more.
constexpr double kMostJpegWork = double(int64_t(1) << 50);
// The EXIF step of a save holds its file twice, mapped as it lies and as
// Exiv2 writes it anew in its own memory, and room for what Exiv2 holds of
// it meanwhile.
constexpr int64_t kStoreCopies = 4;

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build's decoder holds freed memory back (its quarantine) and
// shadows what it allocates, an eighth more. Its allocations of whole
// pictures and strips cost it about as much again as their decoding, which
// the calibration's small pictures do not show.
constexpr int64_t kSanitizerQuarantine = int64_t(256) << 20;
constexpr int64_t kShadowEighths = 1;
constexpr int64_t kSanitizerCpuTimes = 2;
#else
constexpr int64_t kSanitizerQuarantine = 0;
constexpr int64_t kShadowEighths = 0;
constexpr int64_t kSanitizerCpuTimes = 1;
#endif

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
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

int64_t clockNs(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The bytes a process has read (its "rchar"), from its open /proc/<pid>/io;
// -1 when it cannot be told.
int64_t bytesRead(int io)
{
    char text[512] = {};
    const ssize_t n = io >= 0 ? pread(io, text, sizeof text - 1, 0) : -1;
    long long read = -1;
    if (n <= 0 || std::sscanf(text, "rchar: %lld", &read) != 1)
        return -1;
    return read;
}

const char* taskName(DecoderTask task)
{
    switch (task) {
    case DecoderTask::Picture: return "picture";
    case DecoderTask::MakerNote: return "note";
    case DecoderTask::Calibrate: return "calibrate";
    case DecoderTask::StoreExif: return "store";
    }
    return "";
}

// Decoders killed that had not ended a moment later: reaped once they have.
std::mutex g_leftMutex;
std::vector<pid_t> g_left;

void reapLeft()
{
    std::lock_guard<std::mutex> lock(g_leftMutex);
    g_left.erase(std::remove_if(g_left.begin(), g_left.end(),
                                [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                 g_left.end());
}

// What a decoder's run is bounded by.
struct Bounds {
    int64_t cpuNs = 0;  // 0: none (the calibration's own run)
    int64_t memoryBytes = 0;
    int64_t wallNs = 0;  // 0: kWallTimes times cpuNs
    int64_t jpegWork = 0;
    // A fresh processor limit, measured as the machine is now, asked once
    // a run before the decoder is stopped for its processor time; 0 when
    // none could be had.
    std::function<int64_t()> remeasure;
};

struct Run {
    enum Stop { None, Cpu, Memory, Cancel, Stalled, Wall, Unwatched, LongReply, Uncalibrated };
    bool started = false;
    int startError = 0;  // errno of a decoder not started
    Stop stoppedFor = None;
    int status = 0;  // as waitpid gives it; 0 for one left to the system
    int64_t cpuNs = 0;
    int64_t cpuLimitNs = 0;  // the limit in force when it ended
    QByteArray stream;       // the reply, when it came through the socket
    QString reason;          // Uncalibrated: why no limit could be had
};

// Sends what is left of block to fd without waiting; true once all is sent
// (the socket then closed for writing).
bool feed(int fd, const QByteArray& block, int64_t& sent)
{
    while (sent < block.size()) {
        const ssize_t n = send(fd, block.constData() + sent, size_t(block.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (n <= 0)
            break;  // the decoder closed its end: it reads no more
        sent += n;
    }
    shutdown(fd, SHUT_WR);
    return true;
}

// Takes what the socket holds without waiting; false when the reply grows
// past what a reply can be.
bool drain(int fd, QByteArray& stream)
{
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        if (stream.size() + n > replyStreamLimit())
            return false;
        stream.append(chunk, int(n));
    }
}

// The decoder set (none: the program's own, beside it); the last measured
// limits; calibrations one at a time.
QString g_decoderPath;
std::mutex g_limitsMutex;
std::mutex g_calibrating;
DecoderLimits g_limits;
bool g_measured = false;
bool g_remeasured = false;  // the run's one measurement again (see remeasured())

// The program's own decoder, beside it. Qt fills the program's folder in
// without a lock: the keeper takes it on the window thread before its
// threads start, and they use what it took.
QString g_besideProgram;

QString defaultDecoderPath()
{
    return g_besideProgram.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/kelvrix-decode")
                                     : g_besideProgram;
}

// The generation of the decoder path: a decoder started ahead from another
// path (or environment) than the one now set is not used.
uint64_t g_generation = 0;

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
    bool watchable = false;
    uint64_t generation = 0;
};

// The decoder's own stop, well past the watch's limit.
int64_t backstopSeconds(int64_t cpuNs)
{
    return kCpuTimes * cpuNs / 1000000000 + 1;
}

// Starts the decoder for the task ("wait" for one that waits for its
// command) with the arguments after the program's pid; its reply's memory
// file made for it.
std::unique_ptr<Decoder> startDecoder(const char* task, const QList<QByteArray>& arguments)
{
    reapLeft();
    auto decoder = std::make_unique<Decoder>();
    const bool waits = std::strcmp(task, "wait") == 0;
    const char* replyName = std::strcmp(task, "calibrate") == 0 ? "kelvrix-calibration" : "kelvrix-picture";
    decoder->reply.reset(memfd_create(replyName, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (decoder->reply.get() < 0) {
        decoder->error = errno;
        return decoder;
    }
    // The program's end of a socket, the decoder's end handed at a number.
    struct Handed {
        int fd;
        int at;
    };
    std::vector<Handed> files = {{-1, kDecoderFileFd}, {decoder->reply.get(), kDecoderReplyFd}};
    std::vector<std::unique_ptr<Fd>> theirs;
    const auto pair = [&](Fd& ours, int at) {
        int ends[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        ours.reset(ends[0]);
        theirs.push_back(std::make_unique<Fd>(ends[1]));
        files.push_back({ends[1], at});
        return true;
    };
    if (!pair(decoder->stream, kDecoderStreamFd) || (waits && !pair(decoder->request, kDecoderRequestFd))) {
        decoder->error = errno;
        return decoder;
    }

    std::unique_lock<std::mutex> path(g_limitsMutex);
    decoder->generation = g_generation;
    const QByteArray exe = QFile::encodeName(g_decoderPath.isEmpty() ? defaultDecoderPath() : g_decoderPath);
    path.unlock();
    const QByteArray parent = QByteArray::number(qint64(getpid()));
    std::vector<char*> argv = {const_cast<char*>(exe.constData()), const_cast<char*>(task),
                               const_cast<char*>(parent.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Each handed from a copy above the numbers the decoder finds them at,
    // so that putting one in place cannot close another.
    std::vector<std::unique_ptr<Fd>> copies;
    for (const Handed& file : files) {
        const int copy = file.fd >= 0 ? fcntl(file.fd, F_DUPFD_CLOEXEC, 16) : -1;
        if (file.fd >= 0 && copy < 0) {
            decoder->error = errno;
            posix_spawn_file_actions_destroy(&actions);
            return decoder;
        }
        copies.push_back(std::make_unique<Fd>(copy));
        if (copy >= 0)
            posix_spawn_file_actions_adddup2(&actions, copy, file.at);
        else
            posix_spawn_file_actions_addopen(&actions, file.at, "/dev/null", O_RDONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        qCWarning(lcPicture, "cannot start the picture decoder %s: %s", exe.constData(), strerror(spawned));
        decoder->error = spawned;
        return decoder;
    }
    decoder->pid = pid;

    // Watched through its pidfd, its processor clock and its /proc files;
    // one that cannot be watched so is not let run.
    decoder->ended.reset(int(syscall(SYS_pidfd_open, pid, 0)));
    const QByteArray proc = "/proc/" + QByteArray::number(qint64(pid));
    decoder->statm.reset(open(QByteArray(proc + "/statm").constData(), O_RDONLY | O_CLOEXEC));
    decoder->io.reset(open(QByteArray(proc + "/io").constData(), O_RDONLY | O_CLOEXEC));
    decoder->watchable = decoder->ended.get() >= 0 && decoder->statm.get() >= 0
                         && clock_getcpuclockid(pid, &decoder->clock) == 0;
    if (!decoder->watchable)
        decoder->error = errno ? errno : EPERM;
    return decoder;
}

// Kills a decoder and waits a moment for its end; one that does not end
// then (in an uninterruptible read) is left to the system, reaped later.
// False for one left so.
bool endKilled(const Decoder& decoder)
{
    kill(decoder.pid, SIGKILL);
    pollfd going{decoder.ended.get(), POLLIN, 0};
    if (decoder.ended.get() < 0 || poll(&going, 1, kEndWaitMs) <= 0) {
        std::lock_guard<std::mutex> lock(g_leftMutex);
        g_left.push_back(decoder.pid);
        return false;
    }
    return true;
}

// A decoder's end, and its processor time.
void reap(pid_t pid, Run& run)
{
    rusage usage{};
    while (wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.cpuNs = (int64_t(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000
                + (int64_t(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000;
}

// Tells a decoder started before the limits were measured the JPEG work
// they come to, which it waits for should a picture need more than any
// picture's markers may come to; the socket is closed after it.
void tellJpegWork(Decoder& decoder, int64_t work)
{
    if (decoder.request.get() < 0)
        return;
    const QByteArray told = QByteArray::number(qint64(work)) + '\0';
    // A few bytes into an empty socket: they go at once, or the decoder is gone.
    send(decoder.request.get(), told.constData(), size_t(told.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    decoder.request.reset();
}

// Where the limits of a decoder started before they were measured come
// from: the calibration made ahead (see DecoderKeeper).
enum class Ahead { Measured, Measuring, Failed };
Ahead aheadLimits(DecoderLimits& limits, QString& reason);

// Watches a started decoder until it ends or is given up. block, when
// given, is sent to it through decoder.block as it reads it. Bounds with no
// processor limit and awaited set wait for the calibration made ahead: the
// decoder runs meanwhile, bounded by that calibration's time, and is
// stopped should it fail.
Run watchDecoder(Decoder& decoder, Bounds bounds, const std::atomic_bool* cancel, const QByteArray* block = nullptr,
                 bool awaited = false)
{
    Run run;
    if (decoder.pid < 0) {
        run.startError = decoder.error;
        return run;
    }
    run.started = true;
    if (!decoder.watchable) {
        qCWarning(lcPicture, "cannot watch the picture decoder: %s", strerror(decoder.error));
        run.stoppedFor = Run::Unwatched;
        run.startError = decoder.error;
    }
    const pid_t pid = decoder.pid;
    int64_t startedAt = clockNs(CLOCK_MONOTONIC);
    // Where the decoder stood when it last made progress.
    int64_t progressAt = startedAt;
    int64_t cpuAtProgress = 0, readAtProgress = 0;
    int64_t limit = bounds.cpuNs;
    bool remeasured = false;
    int64_t blockSent = 0;
    bool fed = !block;
    bool exited = false;
    const auto setBackstop = [&](int64_t cpuNs) {
        rlimit stop{};
        if (prlimit(pid, RLIMIT_CPU, nullptr, &stop) == 0) {
            stop.rlim_cur = std::min(rlim_t(backstopSeconds(cpuNs)), stop.rlim_max);
            prlimit(pid, RLIMIT_CPU, &stop, nullptr);
        }
    };
    while (run.stoppedFor == Run::None) {
        pollfd watched[3] = {
            {decoder.ended.get(), POLLIN, 0}, {decoder.stream.get(), POLLIN, 0}, {decoder.block.get(), POLLOUT, 0}};
        const nfds_t count = fed ? 2 : 3;
        if (poll(watched, count, kWatchMs) < 0 && errno != EINTR) {
            run.stoppedFor = Run::Unwatched;
            break;
        }
        if (!drain(decoder.stream.get(), run.stream)) {
            run.stoppedFor = Run::LongReply;
            break;
        }
        if (!fed && (watched[2].revents & (POLLOUT | POLLERR | POLLHUP)))
            fed = feed(decoder.block.get(), *block, blockSent);
        if (watched[0].revents & POLLIN) {
            exited = true;
            if (!drain(decoder.stream.get(), run.stream))
                run.stoppedFor = Run::LongReply;
            break;
        }
        if (awaited && limit == 0) {
            DecoderLimits measured;
            switch (aheadLimits(measured, run.reason)) {
            case Ahead::Measuring: break;
            case Ahead::Failed: run.stoppedFor = Run::Uncalibrated; continue;
            case Ahead::Measured:
                limit = bounds.cpuNs = measured.cpuNs;
                setBackstop(limit);
                tellJpegWork(decoder, measured.jpegWork);
                break;
            }
        }
        const int64_t now = clockNs(CLOCK_MONOTONIC);
        const int64_t cpu = clockNs(decoder.clock);
        const int64_t read = bytesRead(decoder.io.get());
        if (cpu - cpuAtProgress >= kStallCpuNs || read - readAtProgress >= kStallBytes) {
            progressAt = now;
            cpuAtProgress = cpu;
            readAtProgress = read;
        }
        const int64_t wall = bounds.wallNs > 0 ? bounds.wallNs : limit > 0 ? kWallTimes * limit : kCalibrationWallNs;
        if (cancel && cancel->load()) {
            run.stoppedFor = Run::Cancel;
        } else if (limit > 0 && cpu > limit) {
            // Measured again as the machine is now, the decoder held still
            // meanwhile, before it is stopped: a loaded machine takes more
            // processor time for the same picture.
            int64_t fresh = 0;
            if (!remeasured && bounds.remeasure) {
                remeasured = true;
                kill(pid, SIGSTOP);
                const int64_t heldAt = clockNs(CLOCK_MONOTONIC);
                fresh = bounds.remeasure();
                kill(pid, SIGCONT);
                // The time it was held still is none of its own.
                progressAt = clockNs(CLOCK_MONOTONIC);
                startedAt += progressAt - heldAt;
            }
            if (fresh > cpu) {
                qCInfo(lcPicture, "the picture decoder's processor limit is raised to %.2f s as the machine is now",
                       double(fresh) / 1e9);
                limit = bounds.cpuNs = fresh;
                setBackstop(limit);
            } else {
                run.stoppedFor = Run::Cpu;
            }
        } else if (residentBytes(decoder.statm.get()) > bounds.memoryBytes) {
            run.stoppedFor = Run::Memory;
        } else if (now - progressAt > kStallNs && !(awaited && limit == 0)) {
            // (While the limits are measured it may wait for its JPEG work.)
            run.stoppedFor = Run::Stalled;
        } else if (now - startedAt > wall) {
            run.stoppedFor = Run::Wall;
        }
    }
    run.cpuLimitNs = limit;
    if (!exited && !endKilled(decoder))
        return run;
    reap(pid, run);
    return run;
}

DecodedPicture::Status statusOf(ImageFileRead::Status status)
{
    switch (status) {
    case ImageFileRead::Ok: return DecodedPicture::Ok;
    case ImageFileRead::Unreadable: return DecodedPicture::Unreadable;
    case ImageFileRead::TooLarge: return DecodedPicture::TooLarge;
    case ImageFileRead::TooMuchWork: return DecodedPicture::TooMuchWork;
    case ImageFileRead::JbigTiff: return DecodedPicture::JbigTiff;
    }
    return DecodedPicture::Undecodable;
}

// The system's reason a decoder could not be started.
QString notStartedReason(int error)
{
    return QDir::toNativeSeparators(decoderPath()) + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(error));
}

// How the decoder's run ended: Ok when its reply is to be read.
DecodedPicture::Status endOf(const Run& run, const QString& path, QString& reason)
{
    const bool exited = WIFEXITED(run.status);
    const int code = exited ? WEXITSTATUS(run.status) : 0;
    const int signal = WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0;
    const QByteArray name = path.toLocal8Bit();
    if (!run.started) {
        reason = notStartedReason(run.startError);
        return DecodedPicture::NotStarted;
    }
    switch (run.stoppedFor) {
    case Run::None: break;
    case Run::Cancel: return DecodedPicture::Cancelled;
    case Run::Cpu:
        qCWarning(lcPicture, "cannot read %s: its decoding took more than %.1f s of processor time",
                  name.constData(), double(run.cpuLimitNs) / 1e9);
        return DecodedPicture::TooMuchWork;
    case Run::Memory:
        qCWarning(lcPicture, "cannot read %s: its decoding took more memory than a picture may", name.constData());
        return DecodedPicture::TooMuchMemory;
    case Run::Stalled:
        qCWarning(lcPicture, "cannot read %s: its decoder made no progress for %lld s", name.constData(),
                  static_cast<long long>(kStallNs / 1000000000));
        return DecodedPicture::TimedOut;
    case Run::Wall:
        qCWarning(lcPicture, "cannot read %s: its decoder ran past the time any picture takes", name.constData());
        return DecodedPicture::TimedOut;
    case Run::Unwatched:
        reason = notStartedReason(run.startError ? run.startError : EPERM);
        return DecodedPicture::NotStarted;
    case Run::Uncalibrated:
        reason = run.reason;
        return DecodedPicture::NotStarted;
    case Run::LongReply:
        qCWarning(lcPicture, "cannot read %s: its decoder's reply is longer than any reply", name.constData());
        return DecodedPicture::Undecodable;
    }
    if (signal == SIGXCPU) {
        qCWarning(lcPicture, "cannot read %s: its decoder reached its own processor limit", name.constData());
        return DecodedPicture::TooMuchWork;
    }
    if (exited && code == kDecoderExitChanged) {
        qCWarning(lcPicture, "cannot read %s: the file changed while it was read", name.constData());
        return DecodedPicture::Changed;
    }
    if (signal) {
        qCWarning(lcPicture, "cannot read %s: its decoder ended by signal %d (%s)", name.constData(), signal,
                  strsignal(signal));
        return DecodedPicture::Undecodable;
    }
    if (code != 0) {
        qCWarning(lcPicture, "cannot read %s: its decoder failed (%d)", name.constData(), code);
        return DecodedPicture::Undecodable;
    }
    return DecodedPicture::Ok;
}

// The reply of a run that ended well: through its socket when it came so,
// else in its memory file.
bool replyOf(const Run& run, int memfd, DecoderReply& reply)
{
    return run.stream.isEmpty() ? readReply(memfd, reply) : readReplyBytes(run.stream, reply);
}

// The memory any decoder may take, measured or not: the picture budget and
// what it needs to start.
int64_t memoryLimit()
{
    const int64_t budget = pictureMemoryBudget();
    return kDecoderStartBytes + budget + budget * kShadowEighths / 8 + kSanitizerQuarantine;
}


// A calibration now (fresh), or the limits another measured while this one
// waited for it: limits from its figures, or false with the reason.
bool measure(DecoderLimits& limits, QString& reason, const std::atomic_bool* cancel, bool fresh = true,
             bool ahead = false)
{
    std::lock_guard<std::mutex> one(g_calibrating);
    if (!fresh) {
        std::lock_guard<std::mutex> lock(g_limitsMutex);
        if (g_measured) {
            limits = g_limits;
            return true;
        }
    }
    Bounds bounds;
    bounds.memoryBytes = memoryLimit();
    bounds.wallNs = kCalibrationWallNs;
    const std::unique_ptr<Decoder> decoder =
        startDecoder("calibrate", ahead ? QList<QByteArray>{"ahead"} : QList<QByteArray>{});
    const Run run = watchDecoder(*decoder, bounds, cancel);
    DecoderReply measured;
    const DecodedPicture::Status end = endOf(run, QStringLiteral("the calibration"), reason);
    if (end == DecodedPicture::Cancelled)
        return false;
    if (end != DecodedPicture::Ok || !replyOf(run, decoder->reply.get(), measured) || measured.calibrationWork <= 0
        || measured.calibrationNs <= 0 || measured.costliestNs <= 0 || measured.storeNsPerMiB <= 0) {
        if (end != DecodedPicture::NotStarted)
            reason = QDir::toNativeSeparators(decoderPath()) + QStringLiteral(": its calibration failed");
        qCWarning(lcPicture, "the picture decoder's calibration failed: %s", qUtf8Printable(reason));
        return false;
    }
    // A decoder's start and the costliest picture's work, twice.
    const double largest = double(measured.calibrationStartNs) + double(measured.costliestNs);
    limits.cpuNs = int64_t(double(kCpuTimes * kSanitizerCpuTimes) * largest);
    // The JPEG work that limit comes to at the speed the grey JPEG opened.
    const double nsPerWork = double(measured.calibrationNs) / double(measured.calibrationWork);
    limits.jpegWork = int64_t(std::min(double(kCpuTimes) * double(measured.costliestNs) / nsPerWork, kMostJpegWork));
    limits.memoryBytes = memoryLimit();
    limits.storeNsPerMiB = measured.storeNsPerMiB * kSanitizerCpuTimes;
    qCInfo(lcPicture, "picture decoders may take %.2f s of processor time and %lld MB of memory",
           double(limits.cpuNs) / 1e9, static_cast<long long>(limits.memoryBytes >> 20));
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    // Not kept when another decoder was set meanwhile: it is measured anew.
    if (decoder->generation == g_generation) {
        g_limits = limits;
        g_measured = true;
    }
    return true;
}

// A fresh processor limit for a decoder about to be stopped for it:
// stretched by the store's part when it is one. The machine is measured
// again once a run, for the first decoder that reaches its limit; its
// figures are the run's from then on, and a later decoder gets them (once
// a measurement under way is done) without measuring again, so that the
// limit does not drift with each measurement's noise, nor a file get the
// better of several.
std::function<int64_t()> remeasured(const std::atomic_bool* cancel, int64_t besides = 0)
{
    return [cancel, besides] {
        bool again = false;
        {
            std::lock_guard<std::mutex> lock(g_limitsMutex);
            again = !std::exchange(g_remeasured, true);
        }
        DecoderLimits fresh;
        QString reason;
        return measure(fresh, reason, cancel, again) ? fresh.cpuNs + besides : int64_t(0);
    };
}

// The keeper of decoders made ready ahead (DecoderKeeper): its thread
// starts them, so that they end with it (a decoder ends with the thread
// that started it), never with a thread of an open's.
struct Keeper {
    std::mutex mutex;
    std::condition_variable wake;
    bool running = false;
    bool stopping = false;
    bool measuring = false;   // its calibration is under way
    QString failed;           // why its calibration failed, if it did
    int decoding = 0;         // opens and saves whose decoders run
    std::unique_ptr<Decoder> waiting;
    std::thread thread, measurer;
    std::atomic_bool cancel{false};
};
Keeper g_keeper;

// Ends a decoder that waits for its command, unused.
void discard(std::unique_ptr<Decoder> decoder)
{
    if (!decoder || decoder->pid < 0)
        return;
    Run run;
    if (endKilled(*decoder))
        reap(decoder->pid, run);
}

// The keeper's calibration, on a thread of its own so that decoders are
// made ready meanwhile.
void measureAhead()
{
    DecoderLimits limits;
    QString reason;
    const bool measured = measure(limits, reason, &g_keeper.cancel, false, true);
    std::lock_guard<std::mutex> lock(g_keeper.mutex);
    g_keeper.measuring = false;
    if (!measured)
        g_keeper.failed = reason;
}

// The keeper's thread: a decoder waiting whenever none is, started once no
// decoder runs, so that its start does not take the processor from one.
void keep()
{
    std::unique_lock<std::mutex> lock(g_keeper.mutex);
    for (;;) {
        g_keeper.wake.wait(lock, [] { return g_keeper.stopping || (!g_keeper.waiting && g_keeper.decoding == 0); });
        if (g_keeper.stopping)
            break;
        lock.unlock();
        std::unique_ptr<Decoder> next = startDecoder("wait", {});
        lock.lock();
        if (next->pid < 0 || !next->watchable) {
            // None can be started now (the system's reason is the next
            // open's to tell): the opens start their own.
            lock.unlock();
            discard(std::move(next));
            lock.lock();
            g_keeper.wake.wait(lock, [] { return g_keeper.stopping; });
            break;
        }
        g_keeper.waiting = std::move(next);
    }
    std::unique_ptr<Decoder> unused = std::move(g_keeper.waiting);
    lock.unlock();
    discard(std::move(unused));
}

// The waiting decoder, when there is one started from the decoder now set;
// another is started for the next open. (One that has gone meanwhile does
// not take its command, and is replaced then.)
std::unique_ptr<Decoder> takeWaiting()
{
    std::unique_ptr<Decoder> taken;
    {
        std::lock_guard<std::mutex> lock(g_keeper.mutex);
        if (!g_keeper.running || !g_keeper.waiting)
            return nullptr;
        taken = std::move(g_keeper.waiting);
        g_keeper.wake.notify_all();
    }
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(g_limitsMutex);
        current = taken->generation == g_generation;
    }
    if (current)
        return taken;
    discard(std::move(taken));
    return nullptr;
}

// Hands a waiting decoder the rest of its command, and the files it is to
// find at kDecoderBlockFd and kDecoderOutFd (a store's); false when it is no
// longer there to take it. more: the program tells it more later (its JPEG
// work), through the same socket. taken: one that waited, which says at
// once that it took the command, or is no longer to be used.
bool command(Decoder& decoder, const QList<QByteArray>& words, const std::vector<int>& files, bool more, bool taken)
{
    // How many words come first: the decoder tells the command's end by it.
    QByteArray text = QByteArray::number(words.size()) + '\0';
    for (const QByteArray& word : words)
        text += word + '\0';
    if (text.size() > kDecoderRequestLimit || files.size() > 2)
        return false;
    int64_t sent = 0;
    while (sent < text.size()) {
        iovec part{const_cast<char*>(text.constData()) + sent, size_t(text.size() - sent)};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // The files go with the command's first bytes.
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
        if (sent == 0 && !files.empty()) {
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(files.size() * sizeof(int));
            cmsghdr* handed = CMSG_FIRSTHDR(&message);
            handed->cmsg_level = SOL_SOCKET;
            handed->cmsg_type = SCM_RIGHTS;
            handed->cmsg_len = CMSG_LEN(files.size() * sizeof(int));
            std::memcpy(CMSG_DATA(handed), files.data(), files.size() * sizeof(int));
        }
        const ssize_t n = sendmsg(decoder.request.get(), &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    if (taken) {
        // Said at once by a decoder that waits; one that does not (stopped,
        // or on a machine too loaded to run it) is given up for a fresh one.
        pollfd said{decoder.request.get(), POLLIN, 0};
        char took = 0;
        if (poll(&said, 1, kTakenMs) != 1 || recv(decoder.request.get(), &took, 1, MSG_DONTWAIT) != 1 || took != 'k')
            return false;
    }
    if (!more)
        decoder.request.reset();
    return true;
}

Ahead aheadLimits(DecoderLimits& limits, QString& reason)
{
    {
        std::lock_guard<std::mutex> lock(g_limitsMutex);
        if (g_measured) {
            limits = g_limits;
            return Ahead::Measured;
        }
    }
    std::lock_guard<std::mutex> lock(g_keeper.mutex);
    if (g_keeper.measuring)
        return Ahead::Measuring;
    reason = g_keeper.failed.isEmpty() ? QDir::toNativeSeparators(decoderPath()) + QStringLiteral(": its calibration failed")
                                       : g_keeper.failed;
    return Ahead::Failed;
}

// An open or a save whose decoder runs while it lives.
class Decoding {
public:
    Decoding()
    {
        std::lock_guard<std::mutex> lock(g_keeper.mutex);
        ++g_keeper.decoding;
    }
    ~Decoding()
    {
        std::lock_guard<std::mutex> lock(g_keeper.mutex);
        if (--g_keeper.decoding == 0)
            g_keeper.wake.notify_all();
    }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
};

// A decoder that took the command (and the files, a store's): the one
// waiting when it takes it, else one started for it (with the command, when
// it is neither handed files nor told more later).
std::unique_ptr<Decoder> commandedDecoder(const QList<QByteArray>& words, const std::vector<int>& files = {},
                                          bool more = false)
{
    std::unique_ptr<Decoder> decoder = takeWaiting();
    if (decoder && command(*decoder, words, files, more, true))
        return decoder;
    discard(std::move(decoder));
    if (files.empty() && !more)
        return startDecoder(words.front().constData(), words.mid(1));
    decoder = startDecoder("wait", {"now"});
    // One that does not take it has ended, as its watch then finds.
    if (decoder->pid >= 0)
        command(*decoder, words, files, more, false);
    return decoder;
}

// The reason a file cannot be made or renamed beside path: its folder's.
QString folderReason(const QString& path, int error)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath()) + QStringLiteral(": ")
           + QString::fromLocal8Bit(strerror(error));
}

}  // namespace

QString decoderPath()
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    return g_decoderPath.isEmpty() ? defaultDecoderPath() : g_decoderPath;
}

void setDecoderPath(const QString& path)
{
    // Another decoder is measured anew, and one waiting is not used: it is
    // of another generation, ended when an open would take it.
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_decoderPath = path;
    g_measured = false;
    g_remeasured = false;
    ++g_generation;
}

bool decoderLimits(DecoderLimits& limits, QString* reason, const std::atomic_bool* cancel)
{
    {
        std::lock_guard<std::mutex> lock(g_limitsMutex);
        if (g_measured) {
            limits = g_limits;
            return true;
        }
    }
    QString why;
    const bool measured = measure(limits, why, cancel, false);
    if (reason)
        *reason = why;
    return measured;
}

DecodedPicture decodePictureFile(const QString& path, DecoderTask task, const std::atomic_bool* cancel)
{
    DecodedPicture result;
    result.status = DecodedPicture::NotStarted;
    // Limits measured, or being measured ahead: the decoder need not wait
    // for them. Else they are measured now.
    DecoderLimits limits;
    const bool awaited = aheadLimits(limits, result.reason) == Ahead::Measuring;
    if (awaited)
        limits.memoryBytes = memoryLimit(); else if (!decoderLimits(limits, &result.reason, cancel)) {
        if (cancel && cancel->load())
            result.status = DecodedPicture::Cancelled;
        return result;
    }
    Bounds bounds;
    bounds.cpuNs = limits.cpuNs;
    bounds.memoryBytes = limits.memoryBytes;
    bounds.remeasure = remeasured(cancel);
    // Until the limit is known, the decoder's own stop is the calibration's time.
    const QByteArray seconds = QByteArray::number(qint64(backstopSeconds(awaited ? kCalibrationWallNs : limits.cpuNs)));
    // The decoder opens the file itself: whatever the file's system does
    // (a share that stops answering) holds the decoder, never the program.
    // Until the limits are known, the JPEG work they come to is told once
    // they are (a picture whose markers need more waits for it).
    const QList<QByteArray> words = {seconds, QFile::encodeName(path),
                                     awaited ? QByteArray("later") : QByteArray::number(qint64(limits.jpegWork))};
    const Decoding decoding;
    const std::unique_ptr<Decoder> decoder = commandedDecoder(QList<QByteArray>{taskName(task)} + words, {}, awaited);
    const Run run = watchDecoder(*decoder, bounds, cancel, nullptr, awaited);
    result.decoderCpuNs = run.cpuNs;
    result.status = endOf(run, path, result.reason);
    DecoderReply decoded;
    if (result.status == DecodedPicture::Ok && !replyOf(run, decoder->reply.get(), decoded))
        result.status = DecodedPicture::Undecodable;
    if (result.status != DecodedPicture::Ok)
        return result;
    result.status = statusOf(decoded.picture.status);
    result.image = decoded.picture.image;
    result.maxPixels = decoded.picture.maxPixels;
    result.fitsKeys = decoded.picture.fitsKeys;
    result.makerNote = decoded.makerNote;
    if (task == DecoderTask::Picture && result.status == DecodedPicture::Ok && result.image.isNull()) {
        qCWarning(lcPicture, "cannot read %s: its decoder replied no picture", qUtf8Printable(path));
        result.status = DecodedPicture::Undecodable;
    }
    return result;
}

ExifStep storeExifBlock(const QString& path, const QByteArray& block, const QString& keepFrom,
                        const std::atomic_bool* cancel)
{
    ExifStep step;
    DecoderLimits limits;
    if (!decoderLimits(limits, &step.reason, cancel)) {
        step.run = cancel && cancel->load() ? DecodedPicture::Cancelled : DecodedPicture::NotStarted;
        return step;
    }
    // The file just written is the program's own: its kind, and its size,
    // which sets what the step may cost besides keepFrom's part (an outside
    // file, bounded as an open is).
    QFile written(path);
    QByteArray signature;
    if (written.open(QIODevice::ReadOnly))
        signature = pictureFormatOf(written.read(8));
    const int64_t bytes = written.size();
    written.close();
    const int64_t own = int64_t(double(kCpuTimes * limits.storeNsPerMiB) * double(bytes) / double(1 << 20));
    Bounds bounds;
    bounds.cpuNs = limits.cpuNs + own;
    bounds.memoryBytes = limits.memoryBytes + kStoreCopies * bytes;
    bounds.remeasure = remeasured(cancel, own);

    // The decoder writes the new file beside the written one (without a
    // name where it can be), which it replaces once whole and of its kind.
    QString outName;
    const Fd out(createBeside(path, outName));
    if (out.get() < 0) {
        step.stored = ExifStored::NotWritten;
        step.reason = folderReason(path, errno);
        return step;
    }
    const auto dropOut = [&] {
        if (!outName.isEmpty() && ::unlink(QFile::encodeName(outName).constData()) != 0)
            qCWarning(lcPicture, "cannot remove %s: %s", qUtf8Printable(outName), strerror(errno));
    };
    // The block goes through a socket as the decoder reads it (a file would
    // meet a limit on the size of the program's files).
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        step.run = DecodedPicture::NotStarted;
        step.reason = notStartedReason(errno);
        dropOut();
        return step;
    }
    Fd ours(ends[0]);
    const Fd theirs(ends[1]);
    const Decoding decoding;
    const std::unique_ptr<Decoder> decoder =
        commandedDecoder({"store", QByteArray::number(qint64(backstopSeconds(bounds.cpuNs))), QFile::encodeName(path),
                          QByteArray::number(qint64(limits.jpegWork)), QFile::encodeName(keepFrom)},
                         {theirs.get(), out.get()});
    decoder->block.reset(ours.release());
    const Run run = watchDecoder(*decoder, bounds, cancel, &block);
    step.run = endOf(run, path, step.reason);
    DecoderReply stored;
    if (step.run == DecodedPicture::Ok && !replyOf(run, decoder->reply.get(), stored))
        step.run = DecodedPicture::Undecodable;
    if (step.run != DecodedPicture::Ok || stored.stored != ExifStored::Stored) {
        if (step.run == DecodedPicture::Ok && stored.stored == ExifStored::NotWritten)
            step.reason = QString::fromLocal8Bit(strerror(stored.storeError));
        if (step.run == DecodedPicture::Ok)
            step.stored = stored.stored;
        dropOut();
        return step;
    }
    // What replaces the saved file must be a file of its kind.
    char head[8] = {};
    const ssize_t headBytes = pread(out.get(), head, sizeof head, 0);
    if (signature.isEmpty() || headBytes <= 0 || pictureFormatOf(QByteArray(head, int(headBytes))) != signature) {
        qCWarning(lcPicture, "the EXIF step of %s replied no file of its kind", qUtf8Printable(path));
        step.run = DecodedPicture::Undecodable;
        dropOut();
        return step;
    }
    if (!replaceWith(out.get(), outName, path)) {
        step.stored = ExifStored::NotWritten;
        step.reason = folderReason(path, errno);
        return step;
    }
    step.stored = ExifStored::Stored;
    return step;
}

DecoderKeeper::DecoderKeeper()
{
    {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/kelvrix-decode");
        std::lock_guard<std::mutex> lock(g_limitsMutex);
        g_besideProgram = beside;
    }
    std::lock_guard<std::mutex> lock(g_keeper.mutex);
    if (g_keeper.running)
        return;
    g_keeper.running = true;
    g_keeper.stopping = false;
    g_keeper.measuring = true;
    g_keeper.failed.clear();
    g_keeper.cancel = false;
    // The first decoder is started before the calibration's: it is the one
    // an open is likeliest to need at once.
    try {
        g_keeper.thread = startThread(keep);
    } catch (const std::system_error& error) {
        // Without it, each open starts its own decoder, the first measuring.
        qCWarning(lcPicture, "no decoder can be made ready ahead: %s", error.what());
        g_keeper.running = false;
    }
    try {
        g_keeper.measurer = startThread(measureAhead);
    } catch (const std::system_error& error) {
        qCWarning(lcPicture, "no calibration can be made ahead: %s", error.what());
        g_keeper.measuring = false;
    }
}

DecoderKeeper::~DecoderKeeper()
{
    std::thread thread, measurer;
    {
        std::lock_guard<std::mutex> lock(g_keeper.mutex);
        g_keeper.stopping = true;
        g_keeper.cancel = true;
        g_keeper.wake.notify_all();
        thread = std::move(g_keeper.thread);
        measurer = std::move(g_keeper.measurer);
    }
    for (std::thread* ending : {&thread, &measurer})
        if (ending->joinable())
            ending->join();
    std::lock_guard<std::mutex> lock(g_keeper.mutex);
    g_keeper.running = false;
    g_keeper.measuring = false;
}

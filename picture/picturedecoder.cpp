#include "picturedecoder.h"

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
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

extern char** environ;

namespace {

// How often a decoder's processor time, memory and progress are looked at.
constexpr int kWatchMs = 5;
// The decoder may take twice what opening the costliest picture takes.
constexpr int64_t kCpuTimes = 2;
// A decoder that takes neither processor time nor bytes of its file for so
// long waits for something that does not come (a share that stopped
// answering, a stopped process). A starved one on a loaded machine still
// gets the processor many times a second.
constexpr int64_t kStallNs = int64_t(5) * 1000000000;
// No legitimate picture takes more wall time than this many times the
// processor time its limit allows: that would be a machine so loaded that
// the decoder got less than a tenth of a processor all along.
constexpr int64_t kWallTimes = 20;
// The calibration's wall time: its few small pictures take a second or so
// of processor time.
constexpr int64_t kCalibrationWallNs = int64_t(120) * 1000000000;
// How long a killed decoder's end is waited for; one that does not end (in
// an uninterruptible read) is left to the system, reaped later.
constexpr int kEndWaitMs = 1000;
// What a decoder holds before it decodes anything: its libraries, Qt's
// image plugins, the FITS and EXIF libraries.
constexpr int64_t kDecoderStartBytes = int64_t(160) << 20;
// Past any JPEG's work (jpegscans.h): a calibration's figures, whatever they
// are, come to no more.
constexpr double kMostJpegWork = double(int64_t(1) << 50);
// The EXIF step of a save holds its file a few times over: as read, in
// Exiv2's memory, as written there, read out, and in its reply.
constexpr int64_t kStoreCopies = 6;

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
    enum Stop { None, Cpu, Memory, Cancel, Stalled, Wall, Unwatched, LongReply };
    bool started = false;
    int startError = 0;  // errno of a decoder not started
    Stop stoppedFor = None;
    int status = 0;  // as waitpid gives it; 0 for one left to the system
    int64_t cpuNs = 0;
    int64_t cpuLimitNs = 0;  // the limit in force when it ended
    QByteArray stream;       // the reply, when it came through the socket
};

// A descriptor of the program's and where the decoder finds it; none
// (-1) gives the decoder nothing there.
struct Handed {
    int fd;
    int at;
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

// Runs the decoder with the files handed to it and the arguments after its
// task, watching it until it ends or is given up. block, when given, is sent
// to it on kDecoderBlockFd.
Run runDecoder(DecoderTask task, std::vector<Handed> files, const QList<QByteArray>& arguments, Bounds bounds,
               const std::atomic_bool* cancel, const QByteArray* block = nullptr)
{
    reapLeft();
    Run run;
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        run.startError = errno;
        return run;
    }
    const Fd replyOurs(ends[0]);
    Fd replyTheirs(ends[1]);
    files.push_back({replyTheirs.get(), kDecoderStreamFd});
    Fd blockOurs, blockTheirs;
    if (block) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            run.startError = errno;
            return run;
        }
        blockOurs.reset(ends[0]);
        blockTheirs.reset(ends[1]);
        files.push_back({blockTheirs.get(), kDecoderBlockFd});
    }

    const QByteArray exe = QFile::encodeName(decoderPath());
    const QByteArray parent = QByteArray::number(qint64(getpid()));
    // The decoder's own stop, well past the watch's (none for the calibration).
    const auto backstop = [&] { return QByteArray::number(qint64(kCpuTimes * bounds.cpuNs / 1000000000 + 1)); };
    const QByteArray seconds = bounds.cpuNs > 0 ? backstop() : QByteArray("0");
    std::vector<char*> argv = {const_cast<char*>(exe.constData()), const_cast<char*>(taskName(task)),
                               const_cast<char*>(parent.constData())};
    if (task != DecoderTask::Calibrate)
        argv.push_back(const_cast<char*>(seconds.constData()));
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
            run.startError = errno;
            posix_spawn_file_actions_destroy(&actions);
            return run;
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
    copies.clear();
    replyTheirs.reset();
    blockTheirs.reset();
    if (spawned != 0) {
        qCWarning(lcPicture, "cannot start the picture decoder %s: %s", exe.constData(), strerror(spawned));
        run.startError = spawned;
        return run;
    }
    run.started = true;

    // Watched through its pidfd, its processor clock and its /proc files;
    // one that cannot be watched so is not let run.
    const Fd ended(int(syscall(SYS_pidfd_open, pid, 0)));
    const QByteArray proc = "/proc/" + QByteArray::number(qint64(pid));
    const Fd statm(open(QByteArray(proc + "/statm").constData(), O_RDONLY | O_CLOEXEC));
    const Fd io(open(QByteArray(proc + "/io").constData(), O_RDONLY | O_CLOEXEC));
    clockid_t clock{};
    const bool clocked = clock_getcpuclockid(pid, &clock) == 0;
    if (ended.get() < 0 || statm.get() < 0 || !clocked) {
        qCWarning(lcPicture, "cannot watch the picture decoder: %s", strerror(errno));
        run.stoppedFor = Run::Unwatched;
    }
    const int64_t startedAt = clockNs(CLOCK_MONOTONIC);
    int64_t progressAt = startedAt;
    int64_t lastCpu = 0, lastRead = -1;
    int64_t limit = bounds.cpuNs;
    bool remeasured = false;
    int64_t blockSent = 0;
    bool fed = !block;
    bool exited = false;
    while (run.stoppedFor == Run::None) {
        pollfd watched[3] = {{ended.get(), POLLIN, 0}, {replyOurs.get(), POLLIN, 0}, {blockOurs.get(), POLLOUT, 0}};
        const nfds_t count = fed ? 2 : 3;
        if (poll(watched, count, kWatchMs) < 0 && errno != EINTR) {
            run.stoppedFor = Run::Unwatched;
            break;
        }
        if (!drain(replyOurs.get(), run.stream)) {
            run.stoppedFor = Run::LongReply;
            break;
        }
        if (!fed && (watched[2].revents & (POLLOUT | POLLERR | POLLHUP)))
            fed = feed(blockOurs.get(), *block, blockSent);
        if (watched[0].revents & POLLIN) {
            exited = true;
            if (!drain(replyOurs.get(), run.stream))
                run.stoppedFor = Run::LongReply;
            break;
        }
        const int64_t now = clockNs(CLOCK_MONOTONIC);
        const int64_t cpu = clockNs(clock);
        const int64_t read = bytesRead(io.get());
        if (cpu != lastCpu || read != lastRead)
            progressAt = now;
        lastCpu = cpu;
        lastRead = read;
        const int64_t wall = bounds.wallNs > 0 ? bounds.wallNs : kWallTimes * limit;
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
                fresh = bounds.remeasure();
                kill(pid, SIGCONT);
                progressAt = clockNs(CLOCK_MONOTONIC);
            }
            if (fresh > cpu) {
                qCInfo(lcPicture, "the picture decoder's processor limit is raised to %.2f s as the machine is now",
                       double(fresh) / 1e9);
                limit = fresh;
                bounds.cpuNs = fresh;
                const QByteArray raised = backstop();
                rlimit stop{};
                if (prlimit(pid, RLIMIT_CPU, nullptr, &stop) == 0) {
                    stop.rlim_cur = std::min(rlim_t(raised.toLongLong()), stop.rlim_max);
                    prlimit(pid, RLIMIT_CPU, &stop, nullptr);
                }
            } else {
                run.stoppedFor = Run::Cpu;
            }
        } else if (residentBytes(statm.get()) > bounds.memoryBytes) {
            run.stoppedFor = Run::Memory;
        } else if (now - progressAt > kStallNs) {
            run.stoppedFor = Run::Stalled;
        } else if (wall > 0 && now - startedAt > wall) {
            run.stoppedFor = Run::Wall;
        }
    }
    run.cpuLimitNs = limit;
    if (!exited) {
        kill(pid, SIGKILL);
        // A decoder in an uninterruptible wait ends only once that wait
        // does: it is not waited for.
        pollfd going{ended.get(), POLLIN, 0};
        if (ended.get() < 0 || poll(&going, 1, kEndWaitMs) <= 0) {
            std::lock_guard<std::mutex> lock(g_leftMutex);
            g_left.push_back(pid);
            return run;
        }
    }
    rusage usage{};
    while (wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.cpuNs = (int64_t(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000
                + (int64_t(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000;
    return run;
}

DecodedPicture::Status statusOf(ImageFileRead::Status status)
{
    switch (status) {
    case ImageFileRead::Ok: return DecodedPicture::Ok;
    case ImageFileRead::Unreadable: return DecodedPicture::Unreadable;
    case ImageFileRead::TooLarge: return DecodedPicture::TooLarge;
    case ImageFileRead::TooMuchWork: return DecodedPicture::TooMuchWork;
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
        reason = notStartedReason(errno ? errno : EPERM);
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

QString g_decoderPath;

// The last measured limits; calibrations one at a time.
std::mutex g_limitsMutex;
std::mutex g_calibrating;
DecoderLimits g_limits;
bool g_measured = false;

// A calibration now: limits from its figures, or false with the reason.
bool measure(DecoderLimits& limits, QString& reason, const std::atomic_bool* cancel)
{
    std::lock_guard<std::mutex> one(g_calibrating);
    const Fd reply(memfd_create("kelvrix-calibration", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (reply.get() < 0) {
        reason = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    Bounds bounds;
    bounds.memoryBytes = memoryLimit();
    bounds.wallNs = kCalibrationWallNs;
    const Run run = runDecoder(DecoderTask::Calibrate, {{-1, kDecoderFileFd}, {reply.get(), kDecoderReplyFd}}, {},
                               bounds, cancel);
    DecoderReply measured;
    const DecodedPicture::Status end = endOf(run, QStringLiteral("the calibration"), reason);
    if (end != DecodedPicture::Ok || !replyOf(run, reply.get(), measured) || measured.calibrationWork <= 0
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
    g_limits = limits;
    g_measured = true;
    return true;
}

// A fresh processor limit for a decoder about to be stopped for it:
// stretched by the store's part when it is one.
std::function<int64_t()> remeasured(const std::atomic_bool* cancel, int64_t besides = 0)
{
    return [cancel, besides] {
        DecoderLimits fresh;
        QString reason;
        return measure(fresh, reason, cancel) ? fresh.cpuNs + besides : int64_t(0);
    };
}

}  // namespace

QString decoderPath()
{
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    return g_decoderPath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/kelvrix-decode")
                                   : g_decoderPath;
}

void setDecoderPath(const QString& path)
{
    // Another decoder is measured anew.
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_decoderPath = path;
    g_measured = false;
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
    const bool measured = measure(limits, why, cancel);
    if (reason)
        *reason = why;
    return measured;
}

DecodedPicture decodePictureFile(const QString& path, DecoderTask task, const std::atomic_bool* cancel)
{
    DecodedPicture result;
    result.status = DecodedPicture::NotStarted;
    DecoderLimits limits;
    if (!decoderLimits(limits, &result.reason, cancel)) {
        if (cancel && cancel->load())
            result.status = DecodedPicture::Cancelled;
        return result;
    }
    const Fd reply(memfd_create("kelvrix-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (reply.get() < 0) {
        result.reason = notStartedReason(errno);
        return result;
    }
    Bounds bounds;
    bounds.cpuNs = limits.cpuNs;
    bounds.memoryBytes = limits.memoryBytes;
    bounds.remeasure = remeasured(cancel);
    // The decoder opens the file itself: whatever the file's system does
    // (a share that stops answering) holds the decoder, never the program.
    const Run run = runDecoder(task, {{-1, kDecoderFileFd}, {reply.get(), kDecoderReplyFd}},
                               {QFile::encodeName(path), QByteArray::number(qint64(limits.jpegWork))}, bounds,
                               cancel);
    result.decoderCpuNs = run.cpuNs;
    result.status = endOf(run, path, result.reason);
    DecoderReply decoded;
    if (result.status == DecodedPicture::Ok && !replyOf(run, reply.get(), decoded))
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
    const Fd reply(memfd_create("kelvrix-exif", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (reply.get() < 0) {
        step.run = DecodedPicture::NotStarted;
        step.reason = notStartedReason(errno);
        return step;
    }
    const int64_t own = int64_t(double(kCpuTimes * limits.storeNsPerMiB) * double(bytes) / double(1 << 20));
    Bounds bounds;
    bounds.cpuNs = limits.cpuNs + own;
    bounds.memoryBytes = limits.memoryBytes + kStoreCopies * bytes;
    bounds.remeasure = remeasured(cancel, own);
    const Run run = runDecoder(DecoderTask::StoreExif, {{-1, kDecoderFileFd}, {reply.get(), kDecoderReplyFd}},
                               {QFile::encodeName(path), QByteArray::number(qint64(limits.jpegWork)),
                                QFile::encodeName(keepFrom)},
                               bounds, cancel, &block);
    step.run = endOf(run, path, step.reason);
    DecoderReply stored;
    if (step.run == DecodedPicture::Ok && !replyOf(run, reply.get(), stored))
        step.run = DecodedPicture::Undecodable;
    if (step.run != DecodedPicture::Ok)
        return step;
    // What comes back replaces the saved file: it must be a file of its kind.
    if (stored.stored == ExifStored::Stored && (signature.isEmpty() || pictureFormatOf(stored.file) != signature)) {
        qCWarning(lcPicture, "the EXIF step of %s replied no file of its kind", qUtf8Printable(path));
        step.run = DecodedPicture::Undecodable;
        return step;
    }
    step.stored = stored.stored;
    step.file = stored.file;
    return step;
}

DecoderKeeper::DecoderKeeper() = default;
DecoderKeeper::~DecoderKeeper() = default;

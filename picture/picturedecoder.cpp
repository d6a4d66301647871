#include "picturedecoder.h"

#include "picture/picturebudget.h"
#include "picture/picturelog.h"

#include <QCoreApplication>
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
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// How often the decoder's processor time and memory are looked at.
constexpr int kWatchMs = 5;
// The decoder may take twice what opening the largest picture takes.
constexpr int64_t kCpuTimes = 2;

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build's decoder holds freed memory back (its quarantine) and
// shadows what it allocates, an eighth more. Its allocations of whole
// pictures and strips cost it about as much again as their decoding, which
// the calibration's decode (in the uninstrumented JPEG library) does not see.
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
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int64_t cpuNs(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return 0;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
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

struct Run {
    enum Stop { None, Cpu, Memory, Cancel };
    bool started = false;
    Stop stoppedFor = None;
    int status = 0;  // as waitpid gives it
    int64_t cpuNs = 0;
};

// A descriptor of the program's and where the decoder finds it; none
// (-1) gives the decoder nothing there.
struct Handed {
    int fd;
    int at;
};

// Runs the decoder with the files handed to it, watching it until it ends.
Run runDecoder(DecoderTask task, const std::vector<Handed>& files, const QString& name, const DecoderLimits& limits,
               const std::atomic_bool* cancel)
{
    Run run;
    const QByteArray exe = QFile::encodeName(decoderPath());
    const QByteArray parent = QByteArray::number(qint64(getpid()));
    // The decoder's own stop, a second or two past the watch's (none unmeasured).
    const QByteArray seconds = QByteArray::number(limits.cpuNs > 0 ? qint64(limits.cpuNs / 1000000000 + 1) : 0);
    const QByteArray shown = QFile::encodeName(name);
    std::vector<char*> argv = {const_cast<char*>(exe.constData()), const_cast<char*>(taskName(task)),
                               const_cast<char*>(parent.constData())};
    if (task != DecoderTask::Calibrate) {
        argv.push_back(const_cast<char*>(seconds.constData()));
        argv.push_back(const_cast<char*>(shown.constData()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Each handed from a copy above the numbers the decoder finds them at,
    // so that putting one in place cannot close another.
    std::vector<std::unique_ptr<Fd>> copies;
    for (const Handed& file : files) {
        const int copy = file.fd >= 0 ? fcntl(file.fd, F_DUPFD_CLOEXEC, 16) : -1;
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
        return run;
    }
    run.started = true;

    const Fd ended(int(syscall(SYS_pidfd_open, pid, 0)));
    const Fd statm(open(QByteArray("/proc/" + QByteArray::number(qint64(pid)) + "/statm").constData(),
                        O_RDONLY | O_CLOEXEC));
    clockid_t clock{};
    const bool clocked = clock_getcpuclockid(pid, &clock) == 0;
    for (;;) {
        if (ended.get() >= 0) {
            pollfd waiting{ended.get(), POLLIN, 0};
            if (poll(&waiting, 1, kWatchMs) > 0)
                break;
        } else {
            if (waitpid(pid, &run.status, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            usleep(kWatchMs * 1000);
        }
        if (cancel && cancel->load())
            run.stoppedFor = Run::Cancel;
        else if (limits.cpuNs > 0 && clocked && cpuNs(clock) > limits.cpuNs)
            run.stoppedFor = Run::Cpu;
        else if (limits.memoryBytes > 0 && statm.get() >= 0 && residentBytes(statm.get()) > limits.memoryBytes)
            run.stoppedFor = Run::Memory;
        if (run.stoppedFor != Run::None) {
            kill(pid, SIGKILL);
            break;
        }
    }
    rusage usage{};
    if (pid > 0) {
        while (wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {
        }
    }
    run.cpuNs = (int64_t(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000
                + (int64_t(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000;
    return run;
}

DecoderLimits measuredLimits()
{
    DecoderLimits limits;
    const Fd reply(memfd_create("kelvrix-calibration", MFD_CLOEXEC));
    if (reply.get() < 0)
        return limits;
    const Run run = runDecoder(DecoderTask::Calibrate, {{-1, kDecoderFileFd}, {reply.get(), kDecoderReplyFd}},
                               QString(), {}, nullptr);
    DecoderReply measured;
    if (!run.started || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || !readReply(reply.get(), measured)
        || measured.calibrationWork <= 0 || measured.calibrationNs <= 0) {
        qCWarning(lcPicture, "the picture decoder's calibration failed");
        return limits;
    }
    // A decoder's start and the largest picture's work, at the speed the
    // reference was opened.
    const double nsPerWork = double(measured.calibrationNs) / double(measured.calibrationWork);
    const double largest = double(measured.calibrationStartNs) + nsPerWork * double(jpegOpenWork());
    limits.cpuNs = int64_t(double(kCpuTimes * kSanitizerCpuTimes) * largest);
    const int64_t budget = pictureMemoryBudget();
    limits.memoryBytes = measured.baselineBytes + budget + budget * kShadowEighths / 8 + kSanitizerQuarantine;
    qCInfo(lcPicture, "picture decoders may take %.2f s of processor time and %lld MB of memory",
           double(limits.cpuNs) / 1e9, static_cast<long long>(limits.memoryBytes >> 20));
    return limits;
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

// How the decoder's run ended: Ok when its reply is to be read.
DecodedPicture::Status endOf(const Run& run, bool changed, const QString& path, const DecoderLimits& limits)
{
    const bool exited = WIFEXITED(run.status);
    const int code = exited ? WEXITSTATUS(run.status) : 0;
    const int signal = WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0;
    if (!run.started)
        return DecodedPicture::Undecodable;
    if (run.stoppedFor == Run::Cancel)
        return DecodedPicture::Cancelled;
    if (run.stoppedFor == Run::Cpu || signal == SIGXCPU) {
        qCWarning(lcPicture, "cannot read %s: its decoding took more than %.1f s of processor time",
                  qUtf8Printable(path), double(limits.cpuNs) / 1e9);
        return DecodedPicture::TooMuchWork;
    }
    if (run.stoppedFor == Run::Memory) {
        qCWarning(lcPicture, "cannot read %s: its decoding took more than %lld MB of memory", qUtf8Printable(path),
                  static_cast<long long>(limits.memoryBytes >> 20));
        return DecodedPicture::TooMuchMemory;
    }
    if ((exited && code == kDecoderExitChanged) || ((!exited || code != 0) && changed)) {
        qCWarning(lcPicture, "cannot read %s: the file changed while it was read", qUtf8Printable(path));
        return DecodedPicture::Changed;
    }
    if (signal) {
        qCWarning(lcPicture, "cannot read %s: its decoder ended by signal %d (%s)", qUtf8Printable(path), signal,
                  strsignal(signal));
        return DecodedPicture::Undecodable;
    }
    if (code != 0) {
        qCWarning(lcPicture, "cannot read %s: its decoder failed (%d)", qUtf8Printable(path), code);
        return DecodedPicture::Undecodable;
    }
    return DecodedPicture::Ok;
}

// The file at path, open for the decoder to read, and how it stood then;
// none (logged) when it is no regular file.
int openForDecoder(const QString& path, struct stat& before)
{
    // Told without opening it: the open of a FIFO or a device waits for a
    // writer, or never ends.
    const QFileInfo info(path);
    if (!info.isFile()) {
        qCWarning(lcPicture, "cannot read %s: %s", qUtf8Printable(path),
                  info.exists() ? "not a regular file" : "no such file");
        return -1;
    }
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 || fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        qCWarning(lcPicture, "cannot read %s: %s", qUtf8Printable(path), fd < 0 ? strerror(errno) : "not a regular file");
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

QString decoderPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kelvrix-decode");
}

DecoderLimits decoderLimits()
{
    static std::once_flag measured;
    static DecoderLimits limits;
    std::call_once(measured, [] { limits = measuredLimits(); });
    return limits;
}

DecodedPicture decodePictureFile(const QString& path, DecoderTask task, const std::atomic_bool* cancel)
{
    DecodedPicture result;
    struct stat before {};
    const Fd file(openForDecoder(path, before));
    if (file.get() < 0)
        return result;
    const DecoderLimits limits = decoderLimits();
    const Fd reply(memfd_create("kelvrix-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (reply.get() < 0) {
        qCWarning(lcPicture, "cannot read %s: no memory to share with its decoder", qUtf8Printable(path));
        result.status = DecodedPicture::Undecodable;
        return result;
    }
    const Run run =
        runDecoder(task, {{file.get(), kDecoderFileFd}, {reply.get(), kDecoderReplyFd}}, path, limits, cancel);
    result.decoderCpuNs = run.cpuNs;
    struct stat after {};
    const bool changed = fstat(file.get(), &after) != 0 || !fileUnchanged(before, after);
    DecoderReply decoded;
    result.status = endOf(run, changed, path, limits);
    if (result.status == DecodedPicture::Ok && !readReply(reply.get(), decoded))
        result.status = DecodedPicture::Undecodable;
    if (result.status == DecodedPicture::Ok) {
        result.status = statusOf(decoded.picture.status);
        result.image = decoded.picture.image;
        result.maxPixels = decoded.picture.maxPixels;
        result.fitsKeys = decoded.picture.fitsKeys;
        result.makerNote = decoded.makerNote;
        if (task == DecoderTask::Picture && result.status == DecodedPicture::Ok && result.image.isNull()) {
            qCWarning(lcPicture, "cannot read %s: its decoder replied no picture", qUtf8Printable(path));
            result.status = DecodedPicture::Undecodable;
        }
    }
    return result;
}

ExifStored storeExifBlock(const QString& path, const QByteArray& block, const QString& keepFrom, QByteArray& file)
{
    struct stat before {}, kept {};
    const Fd written(openForDecoder(path, before));
    const Fd keep(keepFrom.isEmpty() ? -1 : openForDecoder(keepFrom, kept));
    const Fd reply(memfd_create("kelvrix-exif", MFD_CLOEXEC));
    // The block goes through a socket, not a file: a limit on the size of
    // the program's files (a full disk's stand-in) is for the saved file.
    int ends[2] = {-1, -1};
    if (written.get() < 0 || reply.get() < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return ExifStored::Failed;
    const Fd ours(ends[0]);
    auto theirs = std::make_unique<Fd>(ends[1]);
    std::thread feeder([&] {
        for (int sent = 0; sent < block.size();) {
            const ssize_t n = send(ours.get(), block.constData() + sent, size_t(block.size() - sent), MSG_NOSIGNAL);
            if (n <= 0 && errno != EINTR)
                break;
            sent += int(std::max<ssize_t>(0, n));
        }
        shutdown(ours.get(), SHUT_WR);
    });
    const DecoderLimits limits = decoderLimits();
    const Run run = runDecoder(DecoderTask::StoreExif,
                               {{written.get(), kDecoderFileFd}, {reply.get(), kDecoderReplyFd},
                                {keep.get(), kDecoderKeepFromFd}, {theirs->get(), kDecoderBlockFd}},
                               path, limits, nullptr);
    theirs.reset();  // a decoder that ended unread leaves the feeder nobody to wait for
    feeder.join();
    struct stat after {};
    const bool changed = fstat(written.get(), &after) != 0 || !fileUnchanged(before, after);
    DecoderReply stored;
    if (endOf(run, changed, path, limits) != DecodedPicture::Ok || !readReply(reply.get(), stored))
        return ExifStored::Failed;
    file = stored.file;
    return stored.stored;
}

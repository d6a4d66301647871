#include "decoderprocess.h"

#include "picture/decoderreply.h"
#include "picture/picturelog.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

extern char** environ;

namespace {

// How long a waiting decoder may take to say it took its command: it does
// so at once, but a machine loaded many times over its processors can keep
// it from running for a moment.
constexpr int kTakenMs = 2000;
// How long a killed decoder's end is waited for; one that does not end (in
// an uninterruptible read) is left to the system, reaped later.
constexpr int kEndWaitMs = 1000;

// The decoder path set (empty: the program's own, beside it, in the
// program's folder as the keeper took it) and its generation.
std::mutex g_pathMutex;
QString g_decoderPath;
QString g_besideProgram;
uint64_t g_generation = 0;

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

// The decoder now set, and its generation (under g_pathMutex).
QString currentPath()
{
    if (!g_decoderPath.isEmpty())
        return g_decoderPath;
    return g_besideProgram.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/kelvrix-decode")
                                     : g_besideProgram;
}

}  // namespace

void Fd::reset(int fd)
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = fd;
}

int64_t clockNs(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t bytesRead(int io)
{
    char text[512] = {};
    const ssize_t n = io >= 0 ? pread(io, text, sizeof text - 1, 0) : -1;
    long long read = -1;
    if (n <= 0 || std::sscanf(text, "rchar: %lld", &read) != 1)
        return -1;
    return read;
}

QString decoderPath()
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    return currentPath();
}

uint64_t decoderGeneration()
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    return g_generation;
}

void takeProgramFolder()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/kelvrix-decode");
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_besideProgram = beside;
}

void setDecoderExecutable(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_decoderPath = path;
    ++g_generation;
}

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

    std::unique_lock<std::mutex> path(g_pathMutex);
    decoder->generation = g_generation;
    const QByteArray exe = QFile::encodeName(currentPath());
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

void reap(pid_t pid, int& status, int64_t& cpuNs)
{
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    cpuNs = (int64_t(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000
            + (int64_t(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000;
}

void discard(std::unique_ptr<Decoder> decoder)
{
    if (!decoder || decoder->pid < 0)
        return;
    int status = 0;
    int64_t cpuNs = 0;
    if (endKilled(*decoder))
        reap(decoder->pid, status, cpuNs);
}

void tellJpegWork(Decoder& decoder, int64_t work)
{
    if (decoder.request.get() < 0)
        return;
    const QByteArray told = QByteArray::number(qint64(work)) + '\0';
    // A few bytes into an empty socket: they go at once, or the decoder is gone.
    send(decoder.request.get(), told.constData(), size_t(told.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    decoder.request.reset();
}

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

#include "decoderwatch.h"

#include "picture/decoderreply.h"
#include "picture/picturebudget.h"
#include "picture/picturelog.h"

#include <QDir>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How often a decoder's processor time, memory and progress are looked at.
constexpr int kWatchMs = 5;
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
// The decoder's own stop: so many times its processor limit, and a second.
constexpr int64_t kBackstopTimes = 2;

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

}  // namespace

int64_t backstopSeconds(int64_t cpuNs)
{
    return kBackstopTimes * cpuNs / 1000000000 + 1;
}

Run watchDecoder(Decoder& decoder, Bounds bounds, const std::atomic_bool* cancel, const QByteArray* block)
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
    const bool awaited = bool(bounds.awaitLimits);
    bool remeasured = false;
    int64_t blockSent = 0;
    bool fed = !block;
    bool exited = false;
    const auto setBackstop = [&](int64_t cpuNs) {
        rlimit stop{};
        if (prlimit(pid, RLIMIT_CPU, nullptr, &stop) == 0) {
            stop.rlim_cur = processorStop(rlim_t(backstopSeconds(cpuNs)), stop.rlim_max);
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
            switch (bounds.awaitLimits(measured, run.reason)) {
            case Ahead::Measuring: break;
            case Ahead::Failed: run.stoppedFor = Run::Uncalibrated; continue;
            case Ahead::Measured:
                limit = bounds.cpuNs = measured.cpuNs;
                setBackstop(limit);
                tellJpegWork(decoder, measured.jpegWork);
                // Waiting for its JPEG work meanwhile was no stall of its own.
                progressAt = clockNs(CLOCK_MONOTONIC);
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
    reap(pid, run.status, run.cpuNs);
    return run;
}

QString notStartedReason(int error)
{
    return QDir::toNativeSeparators(decoderPath()) + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(error));
}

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

bool replyOf(const Run& run, int memfd, DecoderReply& reply)
{
    return run.stream.isEmpty() ? readReply(memfd, reply) : readReplyBytes(run.stream, reply);
}

// The decoder processes a test sees from outside, through /proc: those a
// process started and has not reaped, and whether one has ended; and a wait
// for what the decoders do, with the window's events running meanwhile.
#ifndef KELVRIX_DECODERPROCESSES_H
#define KELVRIX_DECODERPROCESSES_H

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include "testenv.h"

#include "picture/decoderprocess.h"
#include "picture/decoderreply.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>

// The decoder processes a process has started and not yet reaped (this
// one's unless named); those at the task only, when one is named.
inline QList<pid_t> decodersOf(pid_t parent, const QByteArray& task = QByteArray())
{
    QList<pid_t> decoders;
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString proc = procs.next();
        QFile stat(proc + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (close <= 0 || rest.size() < 2 || rest[1].toLongLong() != parent || !text.contains("(kelvrix-decode"))
            continue;
        QFile cmdline(proc + QStringLiteral("/cmdline"));
        if (task.isEmpty() || (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').value(1) == task))
            decoders << pid_t(text.left(text.indexOf(' ')).toLongLong());
    }
    return decoders;
}

inline int decodersAlive(const QByteArray& task = QByteArray())
{
    return int(decodersOf(getpid(), task).size());
}

// Whether the process has ended (gone, or a zombie nobody reaps).
inline bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// The bytes a process has read (its rchar); -1 when it cannot be told.
inline qint64 bytesReadBy(pid_t pid)
{
    const int io = ::open(QByteArray("/proc/" + QByteArray::number(qint64(pid)) + "/io").constData(), O_RDONLY | O_CLOEXEC);
    const qint64 read = bytesRead(io);
    if (io >= 0)
        ::close(io);
    return read;
}

// Whether a process is blocked in the system call on its descriptor fd.
inline bool blockedIn(pid_t pid, long systemCall, int fd)
{
    QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    // The call's number, then its arguments in hexadecimal.
    const QList<QByteArray> words = call.readAll().split(' ');
    return words.size() > 1 && words[0].toLong() == systemCall && words[1].toULongLong(nullptr, 16) == quint64(fd);
}

// Whether a process is blocked in a read of its descriptor fd.
inline bool readingFrom(pid_t pid, int fd)
{
    return blockedIn(pid, SYS_read, fd);
}

// Whether a decoder started to wait is ready for its command: its readers
// loaded, it waits for the command's first bytes.
inline bool readyForCommand(pid_t pid)
{
    return blockedIn(pid, SYS_recvmsg, kDecoderRequestFd);
}

// Whether every decoder this process started has ended: gone, or killed
// and left for a later start to reap.
inline bool decodersEnded()
{
    for (const pid_t decoder : decodersOf(getpid()))
        if (!ended(decoder))
            return false;
    return true;
}

// Whether a decoder has opened the file it was handed (a waiting decoder
// holds /dev/null there until it has its command).
inline bool decodingFile(pid_t pid, const QString& path)
{
    const QString held = QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(kDecoderFileFd));
    return !held.isEmpty() && held == QFileInfo(path).canonicalFilePath();
}

// Lets the window's events run until the condition holds; false when it
// does not within the shared wait's bound.
inline bool waitUntil(const std::function<bool()>& condition)
{
    return testenv::handleUntil(condition);
}

#endif

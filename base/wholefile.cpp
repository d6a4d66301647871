#include "wholefile.h"

#include "base/baselog.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A hidden name in the same folder, so that the rename never crosses file systems.
QString nameBeside(const QFileInfo& target)
{
    return QStringLiteral("%1/.%2.%3.part")
        .arg(target.absolutePath(), target.fileName())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString temporaryBeside(const QFileInfo& target)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = nameBeside(target);
        if (!QFileInfo::exists(name))
            return name;
    }
    return QString();
}

}  // namespace

int createBeside(const QString& fileName, QString& name)
{
    const QFileInfo target(fileName);
    name.clear();
    const int unnamed = ::open(QFile::encodeName(target.absolutePath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // Not every file system makes files without a name.
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return unnamed;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = nameBeside(target);
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool replaceWith(int fd, const QString& name, const QString& fileName, QStringList* leftBehind)
{
    QString named = name;
    if (named.isEmpty()) {
        // A name first (a link cannot replace a file), then the rename.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < 16 && named.isEmpty(); ++attempt) {
            const QString candidate = nameBeside(QFileInfo(fileName));
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(candidate).constData(), AT_SYMLINK_FOLLOW) == 0)
                named = candidate;
            else if (errno != EEXIST)
                return false;
        }
        if (named.isEmpty())
            return false;
    }
    if (std::rename(QFile::encodeName(named).constData(), QFile::encodeName(fileName).constData()) == 0)
        return true;
    const int error = errno;
    removeOrLeave(named, leftBehind);
    errno = error;
    return false;
}

QString removeOrLeave(const QString& path, QStringList* leftBehind)
{
    // Nothing there: the write made no file, or its folder is no folder.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return QString();
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    warnNotWritten(lcBase(), path, QStringLiteral("it cannot be removed: ") + why);
    if (leftBehind)
        leftBehind->append(path);
    return why;
}

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool writeWholeFile(const QString& fileName, const std::function<bool(const QString& path)>& write, QString* reason,
                    QStringList* leftBehind)
{
    if (fileName.isEmpty())
        return false;
    const QFileInfo target(fileName);
    const QString temporary = temporaryBeside(target);
    if (temporary.isEmpty())
        return false;
    const auto drop = [&] {
        const QString why = removeOrLeave(temporary, leftBehind);
        if (!why.isEmpty() && leftBehind && reason && reason->isEmpty())
            *reason = why;
    };
    if (!write(temporary)) {
        drop();
        return false;
    }
    // The new contents reach the disk before they replace the old ones: a
    // crash or a power cut after the rename finds one of them whole.
    // rename() replaces an existing file in one step; QFile::rename would refuse it.
    if (!syncPath(temporary, O_RDONLY)
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        warnNotWritten(lcBase(), fileName, why);
        if (reason)
            *reason = why;
        drop();
        return false;
    }
    // The folder's new entry too; the file is in place already, so a failure
    // here is only told.
    if (!syncPath(target.absolutePath(), O_RDONLY | O_DIRECTORY))
        warnNotWritten(lcBase(), target.absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

namespace {

QString writeAll(QFileDevice& file, const char* data, qint64 size)
{
    errno = 0;
    qint64 done = 0;
    while (done < size) {
        const qint64 written = file.write(data + done, size - done);
        if (written <= 0)
            break;
        done += written;
    }
    if (done == size && file.flush())
        return QString();
    // The system's reason first: a write that Qt saw cut short, not failed,
    // leaves the file's own text at "Unknown error".
    if (errno != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLocal8Bit(std::strerror(EIO));
}

}  // namespace

QString writeAllBytes(QFileDevice& file, const QByteArray& bytes)
{
    return writeAll(file, bytes.constData(), bytes.size());
}

QString saveBytes(const QString& fileName, const char* data, qint64 size)
{
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QString why = writeAll(out, data, size);
    if (why.isEmpty() && ::fsync(out.handle()) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    if (!why.isEmpty()) {
        // Not committed: the temporary file goes with out.
        out.cancelWriting();
        return why;
    }
    return out.commit() ? QString() : out.errorString();
}

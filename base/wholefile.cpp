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
QString temporaryBeside(const QFileInfo& target)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.part")
                                 .arg(target.absolutePath(), target.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
    return QString();
}

}  // namespace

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

bool writeWholeFile(const QString& fileName, const std::function<bool(const QString& path)>& write, QString* reason)
{
    if (fileName.isEmpty())
        return false;
    const QFileInfo target(fileName);
    const QString temporary = temporaryBeside(target);
    if (temporary.isEmpty())
        return false;
    if (!write(temporary)) {
        QFile::remove(temporary);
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
        QFile::remove(temporary);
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

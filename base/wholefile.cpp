#include "wholefile.h"

#include "base/baselog.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

// Puts what was written into the file or folder on the disk; the system's
// reason when that failed, else an empty text.
QString syncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    return synced ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

bool writeWholeFile(const QString& fileName, const std::function<bool(const QString& path)>& write)
{
    if (fileName.isEmpty())
        return false;
    const QString temporary = temporaryBeside(QFileInfo(fileName));
    if (temporary.isEmpty())
        return false;
    if (!write(temporary)) {
        QFile::remove(temporary);
        return false;
    }
    // The file is on the disk before its name is: a power cut after the save
    // leaves the new file or the old one, never an empty one under the name.
    const QString unsynced = syncToDisk(temporary);
    if (!unsynced.isEmpty()) {
        warnNotWritten(lcBase(), fileName, unsynced);
        QFile::remove(temporary);
        return false;
    }
    // rename() replaces an existing file in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        warnNotWritten(lcBase(), fileName, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(temporary);
        return false;
    }
    // And the name with it: the file is saved for good.
    const QString folderUnsynced = syncToDisk(QFileInfo(fileName).absolutePath());
    if (!folderUnsynced.isEmpty())
        qCWarning(lcBase, "the folder of %s is not on the disk yet: %s", qUtf8Printable(fileName),
                  qUtf8Printable(folderUnsynced));
    return true;
}

QString writeAllBytes(QFileDevice& file, const QByteArray& bytes)
{
    errno = 0;
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            break;
        done += written;
    }
    if (done == bytes.size() && file.flush())
        return QString();
    // The system's reason first: a write that Qt saw cut short, not failed,
    // leaves the file's own text at "Unknown error".
    if (errno != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLocal8Bit(std::strerror(EIO));
}

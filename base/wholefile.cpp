#include "wholefile.h"

#include "base/baselog.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
    // rename() replaces an existing file in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        warnNotWritten(lcBase(), fileName, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(temporary);
        return false;
    }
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

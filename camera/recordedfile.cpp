#include "recordedfile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

RecordedFile::~RecordedFile()
{
    release();
}

void RecordedFile::hold(const QString& path)
{
    release();
    m_path = path;
    // O_PATH: no reading, so no waiting on a file that is not a regular one.
    m_fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
}

void RecordedFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString RecordedFile::pathNow() const
{
    if (m_fd < 0)
        return QFileInfo::exists(m_path) ? m_path : QString();
    struct stat held {}, named {};
    if (fstat(m_fd, &held) != 0 || held.st_nlink == 0)
        return QString();
    if (stat(QFile::encodeName(m_path).constData(), &named) == 0 && named.st_dev == held.st_dev
        && named.st_ino == held.st_ino)
        return m_path;  // where it was made, under the name as it was given
    // Moved: the kernel keeps the open file's present name.
    char now[PATH_MAX];
    const ssize_t length = readlink(QByteArray("/proc/self/fd/" + QByteArray::number(m_fd)).constData(), now, sizeof now);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof now)
        return m_path;
    return QFile::decodeName(QByteArray(now, static_cast<int>(length)));
}

#include "recordedfile.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <utility>

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool names(const QByteArray& path, const struct stat& file)
{
    struct stat named {};
    return stat(path.constData(), &named) == 0 && sameFile(named, file);
}

// A name in folder that links the file; empty when none does.
QByteArray linkIn(const QByteArray& folder, const struct stat& file)
{
    DIR* dir = opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!dir)
        return QByteArray();
    QByteArray found;
    while (const dirent* entry = readdir(dir)) {
        struct stat named {};
        if (fstatat(dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode)
            && sameFile(named, file)) {
            found = folder + '/' + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

RecordedFile::~RecordedFile()
{
    release();
}

RecordedFile::RecordedFile(RecordedFile&& other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
{
    other.m_fd = -1;
    other.m_path.clear();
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

RecordedFile::Place RecordedFile::placeNow() const
{
    if (m_fd < 0)
        return {QFileInfo::exists(m_path) ? m_path : QString()};
    struct stat held {};
    if (fstat(m_fd, &held) != 0 || held.st_nlink == 0)
        return {};
    if (names(QFile::encodeName(m_path), held))
        return {m_path};  // where it was made, under the name as it was given
    // Moved: the kernel keeps the open file's present name.
    char buffer[PATH_MAX];
    const ssize_t length = readlink(QByteArray("/proc/self/fd/" + QByteArray::number(m_fd)).constData(), buffer,
                                    sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {m_path};
    QByteArray now(buffer, static_cast<int>(length));
    if (names(now, held))
        return {QFile::decodeName(now)};
    // The name it was held by is gone, and the kernel marks it so; the file
    // lives on under another name (it has links): one in the same folder is
    // told, one elsewhere cannot be found.
    static const char kGone[] = " (deleted)";
    if (now.endsWith(kGone)) {
        now.chop(static_cast<int>(std::strlen(kGone)));
        const QByteArray link = linkIn(now.left(now.lastIndexOf('/')), held);
        if (!link.isEmpty())
            return {QFile::decodeName(link)};
    }
    return {QString(), true};
}

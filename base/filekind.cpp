/*
 * Classifies file-system names with stat(), which follows links. Regular files are opened through
 * a descriptor that fstat checks again. openRegularFile asks fileKindOf first, then reclassifies
 * what open() returned, and hands the descriptor to QFile only when both report a regular file.
 */
#include "filekind.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileKind kindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Folder;
    if (S_ISFIFO(st.st_mode))
        return FileKind::Fifo;
    if (S_ISSOCK(st.st_mode))
        return FileKind::Socket;
    // Character and block devices, and any mode not tested above, are reported as Device.
    return FileKind::Device;
}

}  // namespace

FileKind fileKindOf(const QString& path, qint64* size)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileKind::Missing;
    if (size)
        *size = st.st_size;
    return kindOf(st);
}

const char* fileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing: return "missing";
    case FileKind::Regular: return "a regular file";
    case FileKind::Folder: return "a folder";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::Device: return "a device";
    case FileKind::Socket: return "a socket";
    }
    return "unknown";
}

FileKind openRegularFile(const QString& path, QFile& file, qint64* size)
{
    const FileKind named = fileKindOf(path);
    if (named != FileKind::Regular)
        return named;
    // Not waiting, should a FIFO have taken the name since.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A failed open still reports Regular, leaving open()'s errno for the caller.
    if (fd < 0)
        return FileKind::Regular;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // errno is saved around close() so the caller sees the error from before it.
        const int error = errno;
        // The zero-initialised mode stays 0 only when fstat failed, which is reported as Missing.
        const FileKind opened = st.st_mode != 0 ? kindOf(st) : FileKind::Missing;
        ::close(fd);
        errno = error;
        return opened;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return FileKind::Regular;
    }
    if (size)
        *size = st.st_size;
    return FileKind::Regular;
}

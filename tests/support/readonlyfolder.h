// A folder that turns read-only while a test runs, as a share or a disk
// does under a program that writes there.
#ifndef KELVRIX_TESTS_READONLYFOLDER_H
#define KELVRIX_TESTS_READONLYFOLDER_H

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder read-only, or writable again: for root, whom permissions
// do not stop, by its immutable flag. The errno its writes then fail with;
// 0 when it cannot be done here.
inline int setReadOnly(const QString& folder, bool readOnly)
{
    if (geteuid() != 0)
        return ::chmod(QFile::encodeName(folder).constData(), readOnly ? 0555 : 0755) == 0 ? EACCES : 0;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = readOnly ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return set ? EPERM : 0;
}

#endif

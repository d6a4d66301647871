// What a name in the file system stands for, told without opening it (links
// followed): the open of a FIFO waits for a writer, for good when none comes,
// and a device's open may act on the device. A file the program reads by a
// name it was given is looked at first.
#ifndef KELVRIX_FILEKIND_H
#define KELVRIX_FILEKIND_H

#include <QString>
#include <QtGlobal>

class QFile;

enum class FileKind {
    Missing,  // no such name, or one that cannot be looked at (errno tells why)
    Regular,
    Folder,
    Fifo,
    Device,
    Socket,
};

// The kind of what path names; size, when given, receives its size.
FileKind fileKindOf(const QString& path, qint64* size = nullptr);
// The kind as the log names it: "a FIFO", "a folder", ...
const char* fileKindName(FileKind kind);

// Opens path for reading when it names a regular file, and nothing else: the
// kind is taken from the name first and again from what was opened, in case
// the name was replaced in between. The kind found; file is open (on its own
// descriptor, which it closes) only when that is Regular and the open went
// through, else errno tells why it is not. size, when given, receives the
// opened file's size.
FileKind openRegularFile(const QString& path, QFile& file, qint64* size = nullptr);

#endif

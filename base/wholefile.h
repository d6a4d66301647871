// Files that are either complete or absent. A writer that opens files by
// path (the image formats, the FITS library, the EXIF step) fills a
// temporary file beside the final one, which is renamed into place only
// when everything was written: a full disk, a size limit or an unwritable
// folder leaves no truncated file under the final name, and an existing
// file there stays untouched until the new one is whole. The new file is on
// the disk (synced) before the rename, and the folder after it, so that a
// power cut after a save leaves the file saved.
#ifndef KELVRIX_WHOLEFILE_H
#define KELVRIX_WHOLEFILE_H

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <functional>

// Calls write with the path of a new, not yet existing file in fileName's
// folder; when it answers true, that file is flushed to the disk and
// replaces fileName, and the folder's entry is flushed too. False, with the
// temporary file removed, when write fails or the flush or the rename does;
// reason then gets the system's reason for the flush or the rename (a
// failed write leaves it as it was: write knows its own reason). A
// temporary file that cannot be removed (its folder turned read-only) stays;
// when leftBehind is given it is added there, and why it cannot be removed
// is the reason when there is none other.
bool writeWholeFile(const QString& fileName, const std::function<bool(const QString& path)>& write,
                    QString* reason = nullptr, QStringList* leftBehind = nullptr);

// A new file in fileName's folder, for reading and writing, that
// replaceWith() puts in place of fileName: without a name until then where
// the file system allows (name empty), so that nothing is left should it
// not be put in place, else under a hidden name of its own (name). -1, with
// errno telling why, when none can be made.
int createBeside(const QString& fileName, QString& name);
// Puts the file createBeside() made (fd, name) in place of fileName; false,
// with errno telling why, when it cannot (the file then removed where it
// can be, else its name added to leftBehind).
bool replaceWith(int fd, const QString& name, const QString& fileName, QStringList* leftBehind = nullptr);

// Removes path, a file of a write that failed (one already gone counts as
// removed). One that cannot be removed (its folder turned read-only) is
// logged and added to leftBehind: the system's reason then, else an empty
// text.
QString removeOrLeave(const QString& path, QStringList* leftBehind);

// fsync() of a file (flags O_RDONLY, with whatever else the open needs) or
// a folder (O_RDONLY | O_DIRECTORY) by path; errno tells why when false.
bool syncPath(const QString& path, int flags);

// Writes all the bytes into the open file and flushes them; an empty text
// when they all reached the system, else the system's reason ("No space
// left on device"). A write cut short (a disk that fills up during it)
// goes on with the remainder, whose failure tells why it was cut.
QString writeAllBytes(QFileDevice& file, const QByteArray& bytes);

// Replaces fileName with bytes through a QSaveFile (the file's permissions,
// and a link's target, are kept), committed only once every byte reached the
// system and the disk: QSaveFile's commit() does not look at the error of the
// flush it makes itself, and would put a file cut short by a full disk in
// place. An empty text when fileName holds bytes, else the system's reason;
// the file is then as it was.
QString saveBytes(const QString& fileName, const char* data, qint64 size);
inline QString saveBytes(const QString& fileName, const QByteArray& bytes)
{
    return saveBytes(fileName, bytes.constData(), bytes.size());
}

#endif

// The EXIF step of saving a picture with its measurements, run by the
// decoder process on bytes in memory: the file the program just wrote gets
// the entries of the file its picture came from (a file from outside, read
// by Exiv2 here and never in the program) and the measurement block as its
// maker note.
#ifndef KELVRIX_EXIFSTORE_H
#define KELVRIX_EXIFSTORE_H

#include <QByteArray>

#include <cstdint>
#include <functional>

enum class ExifStored {
    Stored,      // out took the new file
    Untouched,   // no block and no entries to keep: the file stays as written
    NoRoom,      // the format cannot carry the block (JPEG and PNG about 64 KiB)
    Failed,      // Exiv2 could not read or write the file
    NotWritten,  // out could not take the new file (a full disk)
};

// Takes the new file where Exiv2 made it, in its own memory: true once it
// has it all.
using ExifOut = std::function<bool(const char* data, int64_t size)>;

// file with the EXIF, IPTC and XMP entries of keepFrom (empty for none)
// without its maker note, a camera's or an earlier block, and the block
// (empty for none) as its maker note. With a block the result is read back:
// Exiv2 drops a tag that overflows a JPEG or PNG EXIF segment without an
// error, and writes some PNG blocks just below that size in a form it cannot
// read again. When keepFrom's entries leave no room for the block, the
// block is stored alone, and that is logged. out is called once, with the
// new file, and only for a file that holds what was asked.
ExifStored storeExif(const QByteArray& file, const QByteArray& keepFrom, const QByteArray& block, const ExifOut& out);

#endif

// The EXIF step of saving a picture with its measurements, run by the
// decoder process on bytes in memory: the file the program just wrote gets
// the entries of the file its picture came from (a file from outside, read
// by Exiv2 here and never in the program) and the measurement block as its
// maker note.
#ifndef KELVRIX_EXIFSTORE_H
#define KELVRIX_EXIFSTORE_H

#include <QByteArray>

enum class ExifStored {
    Stored,     // out holds the new file
    Untouched,  // no block and no entries to keep: the file stays as written
    NoRoom,     // the format cannot carry the block (JPEG and PNG about 64 KiB)
    Failed,     // Exiv2 could not read or write the file
};

// file with the EXIF, IPTC and XMP entries of keepFrom (empty for none)
// without its maker note, a camera's or an earlier block, and the block
// (empty for none) as its maker note. With a block the result is read back:
// Exiv2 drops a tag that overflows a JPEG or PNG EXIF segment without an
// error, and writes some PNG blocks just below that size in a form it cannot
// read again. When keepFrom's entries leave no room for the block, the
// block is stored alone, and that is logged.
ExifStored storeExif(const QByteArray& file, const QByteArray& keepFrom, const QByteArray& block, QByteArray& out);

#endif

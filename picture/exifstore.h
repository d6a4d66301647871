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
#include <vector>

enum class ExifStored {
    Stored,      // out took the new file
    Untouched,   // no block and no entries to keep: the file stays as written
    NoRoom,      // the format cannot carry the block (JPEG and PNG about 64 KiB)
    Failed,      // Exiv2 could not read or write the file
    NotWritten,  // out could not take the new file (a full disk)
};

// Takes the new file, in pieces that follow one another (Exiv2's own
// memory, and parts of the file it was given): true once it has them all.
using ExifOut = std::function<bool(const std::vector<QByteArray>& pieces)>;

// Where a JPEG's first scan starts: the offset of its start-of-scan marker,
// its segments walked from the start. Everything a picture carries besides
// its pixels comes before it (Exiv2 reads no further, and writes the rest
// as it is). -1 while the bytes end before it; -2 for bytes that are no
// JPEG, or whose segments do not lead to a scan.
int64_t jpegScanStart(const char* bytes, int64_t size);

// What the EXIF step reads of a file whose entries it keeps: of a JPEG its
// segments up to its first scan's marker, of any other file all of it.
// Where that ends in the first size bytes of a file: -1 while it may go on.
int64_t entriesPartEnd(const char* bytes, int64_t size);

// That part of a file, told by its length and CRC-32: taken when a picture
// is opened or saved, it tells at a later save whether the file still holds
// the entries the picture came with. A file changed, cut or replaced since
// gives another; a JPEG whose pixels alone changed, the same.
struct EntriesPrint {
    int64_t bytes = 0;  // 0: not known
    uint32_t crc = 0;

    bool known() const { return bytes > 0; }
    bool operator==(const EntriesPrint& other) const { return bytes == other.bytes && crc == other.crc; }
    bool operator!=(const EntriesPrint& other) const { return !(*this == other); }
    // As a word of a decoder's command ("" when not known), and back (not
    // known for anything else).
    QByteArray word() const;
    static EntriesPrint ofWord(const QByteArray& word);
};

// The print of a whole file given in pieces that follow one another.
EntriesPrint entriesPrint(const std::vector<QByteArray>& pieces);

// What became of the entries of the file a save keeps them from.
enum class EntriesKept {
    Kept,        // written, or none to keep (none asked, or a file that holds none)
    Unreadable,  // the file could not be opened or read (an errno tells why)
    Changed,     // not the file the picture came from: changed, replaced, not a regular file
    Cut,         // a JPEG that now ends before its first scan, or a file cut while it was read
    NoRoom,      // left out: with them the measurement block did not fit
};

// file with the EXIF, IPTC and XMP entries of keepFrom (empty for none)
// without its maker note, a camera's or an earlier block, and the block
// (empty for none) as its maker note. With a block the result is read back:
// Exiv2 drops a tag that overflows a JPEG or PNG EXIF segment without an
// error, and writes some PNG blocks just below that size in a form it cannot
// read again. When keepFrom's entries leave no room for the block, the
// block is stored alone, and that is logged. out is called once, with the
// new file, and only for a file that holds what was asked. A JPEG's scans
// are not handed through Exiv2: it gets the segments before them, and the
// scans follow its new segments as they lie in file. entriesLeftOut, when
// given, is set when keepFrom's entries were left out for the block.
ExifStored storeExif(const QByteArray& file, const QByteArray& keepFrom, const QByteArray& block, const ExifOut& out,
                     bool* entriesLeftOut = nullptr);

#endif

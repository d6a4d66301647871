// The measurement block's carrier: the EXIF maker note of an image file
// held in memory, as Exiv2 reads it.
#ifndef KELVRIX_EXIFNOTE_H
#define KELVRIX_EXIFNOTE_H

#include <QByteArray>
#include <QtGlobal>

// The EXIF key of the maker note.
extern const char kMakerNoteKey[];

// The maker note's bytes, whatever type a foreign file gives the tag;
// false when the file has none or Exiv2 cannot read it.
bool makerNoteOf(const uchar* file, qint64 size, QByteArray& note);

#endif

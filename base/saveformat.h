// Which file names the image writer saves without asking, and which go to
// the FITS writer.
#ifndef KELVRIX_SAVEFORMAT_H
#define KELVRIX_SAVEFORMAT_H

#include <QString>

// True when the text after the last "." (which must not be the first
// character) is exactly jpg, jpeg, png, tiff or tif.
bool saveSupportFormat(const QString& fileName);

// True when the text after the last "." (the whole name when it has none) is
// exactly "fits": such names go to the FITS writer.
bool isFitsName(const QString& fileName);

#endif

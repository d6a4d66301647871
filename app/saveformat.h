// Which file names the image writer saves without asking.
#ifndef KELVRIX_SAVEFORMAT_H
#define KELVRIX_SAVEFORMAT_H

#include <QString>

// True when the text after the last "." (which must not be the first
// character) is exactly jpg, jpeg, png, tiff or tif.
bool saveSupportFormat(const QString& fileName);

#endif

// Reading a picture the user opens: the image formats through Qt, FITS
// through the FITS reader. The size a file declares is checked before any
// pixel is decoded, so that a small file cannot make the program allocate
// gigabytes.
#ifndef KELVRIX_IMAGEFILE_H
#define KELVRIX_IMAGEFILE_H

#include "base/cfits.h"

#include <QImage>
#include <QString>

// The largest picture the program opens, in pixels.
constexpr qint64 kMaxOpenPixels = 200LL * 1000 * 1000;

struct ImageFileRead {
    enum Status { Ok, Unreadable, TooLarge };
    Status status = Unreadable;
    QImage image;  // 8-bit RGB or the format's own; null unless Ok
};

// FITS pictures of 8 or 16 bits with one or three planes come back as 8-bit
// RGB, the first row of the file at the bottom as FITS viewers show it.
ImageFileRead readImageFile(const QString& path);

// The picture as 8-bit RGB planes in a new FITS file, its bottom row first;
// false when nothing was written.
bool writeFitsImage(const QImage& image, const QString& fileName, const FitsKeys& keys = {});

// Tells the user that a file of a series could not be written; the series goes on.
QString frameWriteFailureText(const QString& fileName);
// Tells the user which file a quick save wrote, and in which folder.
QString quickSaveText(const QString& fileName);

#endif

// Writing pictures: FITS files of the program's own pictures, and the texts
// that tell the user what a save wrote or could not write.
#ifndef KELVRIX_IMAGEFILE_H
#define KELVRIX_IMAGEFILE_H

#include "picture/cfits.h"

#include <QDateTime>
#include <QImage>
#include <QString>

// The picture as 8-bit RGB planes in a new FITS file, its bottom row first;
// false when nothing was written.
bool writeFitsImage(const QImage& image, const QString& fileName, const FitsKeys& keys = {});

// The FITS keys of a still captured at captured (DATE-OBS in UTC with
// milliseconds), exposed for exposureSeconds (left out when negative) by the
// camera model named camera (left out when empty).
FitsKeys fitsCaptureKeys(const QDateTime& captured, double exposureSeconds, const QString& camera);

// Tells the user that a file could not be written, and why when there is a
// reason (a text as the user reads it).
QString frameWriteFailureText(const QString& fileName, const QString& reason = QString());
// Tells the user which file a quick save wrote, and in which folder.
QString quickSaveText(const QString& fileName);

#endif

// Writing pictures the camera delivered: one frame of a series (time-lapse,
// triggered captures) goes to the file the save rules named, as FITS when
// the name ends in exactly ".fits", otherwise in the format the extension
// names at quality 100, with no measurement block.
#ifndef KELVRIX_CAPTUREDFRAME_H
#define KELVRIX_CAPTUREDFRAME_H

#include <QImage>
#include <QString>

// The picture as 8-bit RGB planes in a new FITS file; false when nothing was written.
bool writeFitsImage(const QImage& image, const QString& fileName);

// False when nothing usable was written. A series goes on after a failure;
// its caller shows frameWriteFailureText in the status bar.
bool writeCapturedFrame(const QImage& image, const QString& fileName);

QString frameWriteFailureText(const QString& fileName);

#endif

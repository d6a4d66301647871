// Writing a picture as FITS, and the text that tells the user a write of a
// series frame failed.
#ifndef KELVRIX_CAPTUREDFRAME_H
#define KELVRIX_CAPTUREDFRAME_H

#include <QImage>
#include <QString>

// The picture as 8-bit RGB planes in a new FITS file; false when nothing was written.
bool writeFitsImage(const QImage& image, const QString& fileName);

// A series goes on after a failed write; its caller shows this text in the status bar.
QString frameWriteFailureText(const QString& fileName);

#endif

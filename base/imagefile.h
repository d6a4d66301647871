// Reading a picture the user opens: the image formats through Qt, FITS
// through the FITS reader. What a file declares is checked before any pixel
// is decoded: its decoded size in bytes against the memory budget
// (picturebudget.h), and that its data is all there, so that a small or cut
// file can neither make the program allocate gigabytes nor open as a picture
// that is partly blank.
#ifndef KELVRIX_IMAGEFILE_H
#define KELVRIX_IMAGEFILE_H

#include "base/cfits.h"

#include <QDateTime>
#include <QImage>
#include <QString>

// The largest picture the program opens, in pixels, whatever its bytes.
constexpr qint64 kMaxOpenPixels = 200LL * 1000 * 1000;

struct ImageFileRead {
    enum Status { Ok, Unreadable, TooLarge };
    Status status = Unreadable;
    QImage image;           // 8-bit RGB or the format's own; null unless Ok
    qint64 maxPixels = 0;   // TooLarge: the most pixels a picture of this kind may have
    FitsKeys fitsKeys;      // FITS: what the header told of the capture
};

// The most work decoding a JPEG (or a JPEG-compressed TIFF, all its strips
// together) may take to open: what the largest grey picture the memory
// budget admits costs (jpegscans.h).
qint64 jpegOpenWork();

// True for files whose first card is a FITS one (gzip-compressed or not),
// whatever their name.
bool isFitsFile(const QString& path);

// FITS pictures of one or three planes of any sample type come back as 8-bit
// RGB, the first row of the file at the bottom as FITS viewers show it. The
// samples' physical values (BSCALE and BZERO applied) are spread over 0 to
// 255 by the file's own range: DATAMIN and DATAMAX when it gives them, else
// 0 to 255 for unscaled 8-bit samples, else the data's minimum and maximum.
// Undefined samples show black.
ImageFileRead readImageFile(const QString& path);

// The picture as 8-bit RGB planes in a new FITS file, its bottom row first;
// false when nothing was written.
bool writeFitsImage(const QImage& image, const QString& fileName, const FitsKeys& keys = {});

// The FITS keys of a still captured at captured (DATE-OBS in UTC with
// milliseconds), exposed for exposureSeconds (left out when negative) by the
// camera model named camera (left out when empty).
FitsKeys fitsCaptureKeys(const QDateTime& captured, double exposureSeconds, const QString& camera);

// Tells the user that a file of a series could not be written; the series goes on.
QString frameWriteFailureText(const QString& fileName);
// Tells the user which file a quick save wrote, and in which folder.
QString quickSaveText(const QString& fileName);

#endif

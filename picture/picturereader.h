// Decoding a picture the user opens: the image formats through Qt, FITS
// through the FITS reader, from the file's bytes read once. The program runs
// this in a decoder process of its own (picturedecoder.h). What a file declares is checked before any pixel
// is decoded: its decoded size in bytes against the memory budget
// (picturebudget.h), and that its data is all there, so that a small or cut
// file can neither make the program allocate gigabytes nor open as a picture
// that is partly blank.
#ifndef KELVRIX_PICTUREREADER_H
#define KELVRIX_PICTUREREADER_H

#include "picture/cfits.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// The largest picture the program opens, in pixels, whatever its bytes.
constexpr qint64 kMaxOpenPixels = 200LL * 1000 * 1000;

struct ImageFileRead {
    enum Status {
        Ok,
        Unreadable,
        TooLarge,
        TooMuchWork,  // its JPEG scans take more decoding than the largest picture
        JbigTiff,     // a JBIG-compressed TIFF, refused before any of it is decoded
    };
    Status status = Unreadable;
    QImage image;           // 8-bit RGB or the format's own; null unless Ok
    qint64 maxPixels = 0;   // TooLarge: the most pixels a picture of this kind may have
    FitsKeys fitsKeys;      // FITS: what the header told of the capture
};

// The most work decoding a JPEG (or a JPEG-compressed TIFF, all its strips
// together) may take to open: what the largest grey picture the memory
// budget admits costs (jpegscans.h).
qint64 jpegOpenWork();

// The most work a JPEG (all the JPEG strips of a TIFF together) may take
// in this process: jpegOpenWork(), or more where the process is allowed
// more (a decoder process is told what its processor limit comes to).
qint64 jpegWorkAllowed();
void allowJpegWork(qint64 work);
// The allowance is not known yet: ask tells it, asked (once, and on the
// thread that reads) only when a picture's markers come to more than
// jpegOpenWork().
void allowJpegWorkLater(std::function<qint64()> ask);

// The most pixels a picture like the one in file may have to be opened (its
// format, the format it decodes to, what its decoder holds besides); 0 for
// a file the guards refuse.
qint64 pictureCap(const QByteArray& file, const QString& name);

// The format the program offers (png, jpeg, tiff, bmp) whose signature the
// bytes begin with; empty for none.
QByteArray pictureFormatOf(const QByteArray& file);

// True for files whose first card is a FITS one (gzip-compressed or not),
// whatever their name.
bool isFitsContent(const QByteArray& file);

// Where a decoded picture's pixels go: a picture of the size and format
// whose memory the caller chose (null to leave it to the reader).
using PictureMemory = std::function<QImage(QSize size, QImage::Format format)>;

// FITS pictures of one or three planes of any sample type come back as 8-bit
// RGB, the first row of the file at the bottom as FITS viewers show it. The
// samples' physical values (BSCALE and BZERO applied) are spread over 0 to
// 255 by the file's own range: DATAMIN and DATAMAX when it gives them, else
// 0 to 255 for unscaled 8-bit samples, else the data's minimum and maximum.
// Undefined samples show black. name only names the file in the log.
ImageFileRead readPicture(const QByteArray& file, const QString& name, const PictureMemory& memory = {});

// What the guards above say of the file before anything of it is decoded:
// Ok when it is to be decoded, else the refusal readPicture gives.
ImageFileRead::Status pictureVerdict(const QByteArray& file, const QString& name);

// readPicture of the file at path, in this process; a file larger than the
// memory budget is not read. Nothing that is no regular file is opened.
ImageFileRead readImageFile(const QString& path);

#endif

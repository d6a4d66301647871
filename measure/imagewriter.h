// The one way a still reaches a file: snapshots and pages saved by the user,
// quick saves, time-lapse and triggered frames all go through writeImage.
// A name ending in exactly ".fits" gets the bare pixels in a FITS file; any
// other name the format its extension names at quality 100, with the
// watermark burned in and the shapes stored in the file's measurement block
// or burned into the pixels. A file that should hold the block is written
// with it or not at all: the block goes into the encoded file in memory,
// which is written once, unless the file is to keep the entries of the file
// its picture came from, which are read outside the program (an EXIF step in
// a decoder process, during which the window's events go on: savewait.h).
// GUI thread only (shapes paint with the GUI's fonts); the file is written,
// or not, when writeImage returns.
#ifndef KELVRIX_IMAGEWRITER_H
#define KELVRIX_IMAGEWRITER_H

#include "picture/cfits.h"

#include <QImage>
#include <QString>
#include <QStringList>

class LxMeasureManager;

// What a saved still carries besides its pixels.
struct ImageMarkup {
    QString watermark;            // burned into the pixels; empty for none
    const LxMeasureManager* measures = nullptr;  // the shapes; none when null
    // True: the shapes and the resolution go into the file's measurement
    // block. False: copies of the shapes are burned into the pixels and the
    // file gets no block.
    bool storeShapes = false;
    double resolution = 0.0;      // pixels per metre for the block; 0 for none
    // The file the picture came from: the saved file keeps its EXIF, IPTC and
    // XMP entries (its measurement block aside). Empty for a new picture.
    QString metadataFrom;
    // What a FITS header tells of the picture; unknown values are left out.
    FitsKeys fitsKeys;
};

struct ImageWriteResult {
    bool written = false;         // the file holds the picture
    bool shapesStored = false;    // ... and, when asked for, the measurement block
    // The picture was written but its measurement block, in a format that
    // holds one, was not: the save failed as a whole and replaced nothing.
    bool shapesRefused = false;
    // The picture was written, but the entries of the file it came from
    // (markup.metadataFrom) could not be written into it...
    bool metadataLost = false;
    // ... or, with metadataLost, not read from that file in time (a share
    // gone slow or silent).
    bool metadataUnread = false;
    // Not written: why, as the user reads it (translated), naming the files
    // left behind; empty when the writer has no reason to give.
    QString reason;
    // The save's own files that could not be removed (their folder turned
    // read-only while it wrote): the picture under a hidden name, and the
    // EXIF step's file where the file system gives no file without a name.
    QStringList leftBehind;
    QImage picture;               // the pixels as written (watermark and burned shapes included)
};

ImageWriteResult writeImage(const QImage& image, const QString& fileName, const ImageMarkup& markup = {});

#endif

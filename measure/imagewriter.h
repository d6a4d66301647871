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
// Where no decoder runs (the processor-time limit the program runs under
// too low), a file that should hold the block gets it without those entries.
// GUI thread only (shapes paint with the GUI's fonts); the file is written,
// or not, when writeImage returns.
#ifndef KELVRIX_IMAGEWRITER_H
#define KELVRIX_IMAGEWRITER_H

#include "picture/cfits.h"
#include "picture/exifstore.h"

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
    // The print metadataFrom had when the picture came from it
    // (picture/exifstore.h): a file that no longer has it keeps no entries.
    // Not known: whatever the file holds is kept.
    EntriesPrint metadataPrint;
    // What a FITS header tells of the picture; unknown values are left out.
    FitsKeys fitsKeys;
};

struct ImageWriteResult {
    bool written = false;         // the file holds the picture
    bool shapesStored = false;    // ... and, when asked for, the measurement block
    // The picture was written but its measurement block, in a format that
    // holds one, was not: the save failed as a whole and replaced nothing.
    bool shapesRefused = false;
    // The picture was written, but without the entries of the file it came
    // from (markup.metadataFrom): what the user is told of it (translated),
    // naming both files and why. Empty when they were kept, or there were
    // none.
    QString metadataLost;
    // Not written: why, as the user reads it (translated), naming the files
    // left behind; empty when the writer has no reason to give.
    QString reason;
    // The save's own files that could not be removed (their folder turned
    // read-only while it wrote): the picture under a hidden name, and the
    // EXIF step's file where the file system gives no file without a name.
    QStringList leftBehind;
    QImage picture;               // the pixels as written (watermark and burned shapes included)
    // The print of the file written, for a later save that keeps its
    // entries; not known for FITS.
    EntriesPrint print;
};

ImageWriteResult writeImage(const QImage& image, const QString& fileName, const ImageMarkup& markup = {});

#endif

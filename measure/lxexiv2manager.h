// Measurements in saved images: the shapes and the resolution stored in, and
// read back from, the measurement block of an image file's EXIF maker note
// (PNG, JPEG, TIFF), and shapes or a watermark burned into an image's pixels.
// One instance for the process; it keeps no state. GUI thread only.
#ifndef KELVRIX_LXEXIV2MANAGER_H
#define KELVRIX_LXEXIV2MANAGER_H

#include "picture/exifstore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <functional>

class LxShape;
class QByteArray;
class QImage;

// What became of a save's EXIF step besides its answer.
struct ExifSaveOutcome {
    // The step's files that could not be removed (its folder turned read-only).
    QStringList leftBehind;
    // What became of the entries of the file to keep them from, in a step
    // that ran; for Unreadable the system's reason.
    EntriesKept kept = EntriesKept::Kept;
    QString keptReason;
    // ... or they could not be read in time.
    bool sourceTimedOut = false;
    // ... or no step ran: the processor-time limit the program runs under
    // is too low for any decoder (its seconds).
    QString processorLimit;
    // The print of the file the step wrote (exifstore.h); not known when it
    // wrote none.
    EntriesPrint written;
};

class LxExiv2Manager {
public:
    static LxExiv2Manager* sharedInstance();

    // Stores the resolution and the shapes of types 0 to 23 as the maker
    // note of the image file just written at path. The file's EXIF, IPTC and
    // XMP become those of keepFrom (the file the picture came from; empty for
    // none) without its maker note, a camera's or an earlier block, and the
    // block is added. True when the file holds the block, read back and
    // compared, or when there was no block to store (no shapes and no
    // resolution above 0) and keepFrom's entries were written or there were
    // none (the file is then not touched). When keepFrom's entries leave no
    // room for the block, the block is stored alone and that is logged. On
    // false the file is as the caller wrote it; that is the case for a block
    // too large for the format (JPEG and PNG carry about 64 KiB of EXIF) and
    // for formats without EXIF. reason, when given, then gets what the user
    // is told of it. The step runs in a decoder process that the window does
    // not wait on: its events go on meanwhile (savewait.h). keepFromPrint,
    // when known, is the print keepFrom had when the picture came from it
    // (exifstore.h): a file that no longer has it keeps no entries. outcome,
    // when given, gets what the step left behind and what became of
    // keepFrom's entries.
    bool save(const QString& path, const double& resolution, QList<LxShape*> shapes,
              const QString& keepFrom = QString(), const EntriesPrint& keepFromPrint = {}, QString* reason = nullptr,
              ExifSaveOutcome* outcome = nullptr);
    // The same block stored into file, a picture file the program encoded
    // itself and holds in memory (no other file's entries to keep), here:
    // the new file goes to write once, in pieces (exifstore.h). True when write
    // took it, or when there was no block to store (write is then not
    // called). False when the block could not be stored (reason, when given,
    // gets what the user is told) or write refused the file (write knows why).
    bool storeOwn(const QByteArray& file, double resolution, const QList<LxShape*>& shapes,
                  const ExifOut& write, QString* reason = nullptr);
    // New shapes, owned by the caller, from the block in the file's maker
    // note; the resolution is set only when the block holds one. An empty
    // list, the resolution untouched, for a file without a block or one that
    // cannot be read.
    QList<LxShape*> load(const QString& path, double& resolution);

    // The whole block for the shapes, in a buffer from malloc that the
    // caller releases with free; false, with nothing allocated, when it
    // cannot be built.
    bool getMeasureData(uchar** data, qint64* length, const QList<LxShape*>& shapes, double resolution);
    // New shapes from a whole block, checked as hostile input (see
    // ExifBlock::read); records of types whose classes are missing, and
    // records with another number of points than their type takes, are left
    // out.
    QList<LxShape*> extractShapesFromExiv2Info(const uchar* data, qint64 length, double& resolution);

    // Paints the shapes into the image at image coordinates, unselected and
    // without handles; hidden shapes, the calibration line and numbers that
    // are no shape type are not painted. Sets LxShape::m_offset to (0, 0).
    void burn(QList<LxShape*> shapes, QImage& image);
    // Draws the text in bold dark green, 20 pixels high, wrapped and aligned
    // to the lower right corner 20 pixels from the image's edges.
    void burnWatermark(const QString& text, QImage& image);

private:
    LxExiv2Manager();
};

#endif

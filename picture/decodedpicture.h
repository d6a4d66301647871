// What a decoder's run over a picture file came to: the picture and what
// was read with it, or why there is none.
#ifndef KELVRIX_DECODEDPICTURE_H
#define KELVRIX_DECODEDPICTURE_H

#include "picture/exifstore.h"
#include "picture/fitskeys.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>

#include <cstdint>

struct DecodedPicture {
    enum Status {
        Ok,
        Unreadable,     // no picture the program opens, or cut, or damaged (logged)
        TooLarge,       // larger than the memory budget allows (maxPixels)
        TooMuchWork,    // stopped at the processor limit, or foreseen past it
        TooMuchMemory,  // stopped at the memory limit
        Changed,        // the file changed while it was read
        Undecodable,    // the decoder crashed, or replied nonsense
        Cancelled,
        NotStarted,     // no decoder could be started (reason says why)
        TimedOut,       // the decoder made no progress, or ran past the time any picture takes
        JbigTiff,       // a JBIG-compressed TIFF, which no decoder decodes
        ProcessorLimit, // the processor-time limit the program runs under is too low (reason: its seconds)
    };
    Status status = Unreadable;
    QString reason;       // NotStarted: the decoder's path and the system's reason
    QImage image;         // Ok, for a picture
    qint64 maxPixels = 0; // TooLarge
    FitsKeys fitsKeys;
    QByteArray makerNote; // the EXIF maker note's bytes; empty for none
    EntriesPrint entries; // Ok, for a picture: what a save that keeps its entries takes of the file
    int64_t decoderCpuNs = 0;  // the decoder's processor time, all its threads
};

Q_DECLARE_METATYPE(DecodedPicture)

#endif

// Opening a picture file the program does not own: read and decoded in a
// decoder process of its own (kelvrix-decode, beside the program), never in
// the program. The system bounds the decoder as it runs: its processor time
// to twice what this machine takes to open the largest picture the program
// opens (measured once, by a short decode), its memory to the picture budget
// beside what the decoder needs to start. A decoder stopped at a limit, ended
// by a signal or replying something malformed is a file not opened; the
// program goes on. The picture comes back in memory the decoder shared, not
// copied.
#ifndef KELVRIX_PICTUREDECODER_H
#define KELVRIX_PICTUREDECODER_H

#include "picture/cfits.h"
#include "picture/decoderreply.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>

#include <atomic>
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
    };
    Status status = Unreadable;
    QImage image;         // Ok, for a picture
    qint64 maxPixels = 0; // TooLarge
    FitsKeys fitsKeys;
    QByteArray makerNote; // the EXIF maker note's bytes; empty for none
    int64_t decoderCpuNs = 0;  // the decoder's processor time, all its threads
};

Q_DECLARE_METATYPE(DecodedPicture)

// The limits decoders run under on this machine.
struct DecoderLimits {
    int64_t cpuNs = 0;
    int64_t memoryBytes = 0;
};

// Measured by the first call (a decoder's short decode), then kept; zeros
// when no decoder could be run.
DecoderLimits decoderLimits();

// Decodes the file at path in a decoder process and waits for it (from any
// thread but the window's: it takes as long as the decoding does). cancel,
// when given and set, stops the decoder within a few milliseconds.
DecodedPicture decodePictureFile(const QString& path, DecoderTask task = DecoderTask::Picture,
                                 const std::atomic_bool* cancel = nullptr);

// The EXIF step of a save (exifstore.h), in a decoder process: the image
// file just written at path, with keepFrom's entries (none when empty) and
// the block, becomes file. Failed, logged, when the decoder fails too.
ExifStored storeExifBlock(const QString& path, const QByteArray& block, const QString& keepFrom, QByteArray& file);

// The decoder executable beside the program.
QString decoderPath();

#endif

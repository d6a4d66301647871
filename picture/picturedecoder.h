// Opening a picture file the program does not own: opened, read and decoded
// in a decoder process of its own (kelvrix-decode, beside the program),
// never in the program, which does not so much as look at the file: a file
// on a share that stops answering holds only its decoder. The program
// bounds the decoder as it runs: its processor time to twice what this
// machine takes to open the costliest picture it opens (measured by a short
// calibration, and again before a decoder is stopped for it), its memory to
// the picture budget beside what a decoder needs to start, and its waiting:
// a decoder that takes neither processor time nor bytes of its file for a
// few seconds, or runs far past the time its limit allows, is given up. A
// decoder stopped, ended by a signal or replying something malformed is a
// file not opened; the program goes on. The picture comes back in memory
// the decoder shared, not copied.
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
        NotStarted,     // no decoder could be started (reason says why)
        TimedOut,       // the decoder made no progress, or ran past the time any picture takes
        JbigTiff,       // a JBIG-compressed TIFF, which no decoder decodes
    };
    Status status = Unreadable;
    QString reason;       // NotStarted: the decoder's path and the system's reason
    QImage image;         // Ok, for a picture
    qint64 maxPixels = 0; // TooLarge
    FitsKeys fitsKeys;
    QByteArray makerNote; // the EXIF maker note's bytes; empty for none
    int64_t decoderCpuNs = 0;  // the decoder's processor time, all its threads
};

Q_DECLARE_METATYPE(DecodedPicture)

// The limits decoders run under on this machine, as it was last measured.
struct DecoderLimits {
    int64_t cpuNs = 0;        // twice what opening the costliest picture takes
    int64_t memoryBytes = 0;  // the picture budget and what a decoder needs to start
    int64_t jpegWork = 0;     // the JPEG work cpuNs comes to (jpegscans.h)
    int64_t storeNsPerMiB = 0;  // what the EXIF step of a save costs a MiB of its file
};

// Measured by a decoder's calibration the first time it is asked for (or
// ahead of it, by a DecoderKeeper), then kept; measured again when a decoder reaches its processor limit, before it
// is stopped. False, with the reason, when no calibration could be had: no
// decoder then runs (the next call tries again).
bool decoderLimits(DecoderLimits& limits, QString* reason = nullptr, const std::atomic_bool* cancel = nullptr);

// Decodes the file at path in a decoder process and waits for it (from any
// thread but the window's: it takes as long as the decoding does). cancel,
// when given and set, stops the decoder within a few milliseconds.
DecodedPicture decodePictureFile(const QString& path, DecoderTask task = DecoderTask::Picture,
                                 const std::atomic_bool* cancel = nullptr);

// What the EXIF step of a save came to.
struct ExifStep {
    ExifStored stored = ExifStored::Failed;
    // Failed because the decoder's run failed: how (TooMuchWork, TooMuchMemory,
    // TimedOut, Changed, Undecodable, NotStarted with reason, Cancelled);
    // Ok when the run went well and Exiv2 itself failed.
    DecodedPicture::Status run = DecodedPicture::Ok;
    // As above; and for NotWritten the system's reason (with the folder
    // when the new file could not be made or put in place there).
    QString reason;
};

// The EXIF step of a save (exifstore.h), in a decoder process: the image
// file just written at path gets keepFrom's entries (none when empty) and
// the block. Stored: path holds the new file, which the decoder wrote
// beside it and which replaced it once whole and of its kind; anything
// else leaves path as it was. Bounded by what the step costs for a file of its
// size, keepFrom's part as an open is. From any thread; the window's should
// not wait on it. cancel, when given and set, stops it.
ExifStep storeExifBlock(const QString& path, const QByteArray& block, const QString& keepFrom,
                        const std::atomic_bool* cancel = nullptr);

// Decoders made ready ahead for a run of the program, so that neither a
// decoder's start nor the calibration sits on the user's opens: made once at
// the program's start, on the window thread, it starts the calibration and a
// decoder that waits for its file; each open and save takes the waiting
// decoder (every file still has a fresh process of its own) and another is
// started for the next once no decoder runs. Without one, each open starts
// its own decoder and the first measures the machine itself. Made before the
// window and ended after it: a decoder it started ends with it.
class DecoderKeeper {
public:
    DecoderKeeper();
    ~DecoderKeeper();
    DecoderKeeper(const DecoderKeeper&) = delete;
    DecoderKeeper& operator=(const DecoderKeeper&) = delete;
};

// The decoder executable: beside the program, unless one was set (the
// tests' own, which can stand for a decoder gone wrong).
QString decoderPath();
void setDecoderPath(const QString& path);

#endif

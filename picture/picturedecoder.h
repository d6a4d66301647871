// The decoder's two tasks: opening a picture file the program does not own,
// and a save's EXIF step. A file is opened, read and decoded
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
//
// Here the tasks, with no state of their own; a decoder's start and
// command in decoderprocess.h, its watch in decoderwatch.h, the limits in
// decoderlimits.h, decoders made ready ahead in decoderkeeper.h, and the
// tests' decoder in decodertesting.h.
#ifndef KELVRIX_PICTUREDECODER_H
#define KELVRIX_PICTUREDECODER_H

#include "picture/decodedpicture.h"
#include "picture/decoderreply.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

// Decodes the file at path in a decoder process and waits for it (from any
// thread but the window's: it takes as long as the decoding does). cancel,
// when given and set, stops the decoder within a few milliseconds.
DecodedPicture decodePictureFile(const QString& path, DecoderTask task = DecoderTask::Picture,
                                 const std::atomic_bool* cancel = nullptr);

// What the EXIF step of a save came to.
struct ExifStep {
    ExifStored stored = ExifStored::Failed;
    // Failed because the decoder's run failed: how (TooMuchWork, TooMuchMemory,
    // TimedOut, Changed, Undecodable, NotStarted or ProcessorLimit with
    // reason, Cancelled);
    // Ok when the run went well and Exiv2 itself failed.
    DecodedPicture::Status run = DecodedPicture::Ok;
    // As above; and for NotWritten the system's reason (with the folder
    // when the new file could not be made or put in place there).
    QString reason;
    // The step's own file under a name of its own, when it was not put in
    // place and could not be removed (its folder turned read-only).
    QStringList leftBehind;
    // TimedOut before the decoder wrote any of the new file: it was still
    // reading keepFrom (a share gone slow or silent), its own file and the
    // block being at hand.
    bool keepFromTimedOut = false;
    // What became of keepFrom's entries in a run that went well, and for
    // Unreadable the system's reason.
    EntriesKept kept = EntriesKept::Kept;
    QString keptReason;
    // Stored: the print of the new file (exifstore.h).
    EntriesPrint written;
};

// The EXIF step of a save (exifstore.h), in a decoder process: the image
// file just written at path gets keepFrom's entries (none when empty) and
// the block. Stored: path holds the new file, which the decoder wrote
// beside it and which replaced it once whole and of its kind; anything
// else leaves path as it was. Bounded by what the step costs for a file of its
// size, keepFrom's part as an open is. From any thread; the window's should
// not wait on it. cancel, when given and set, stops it. keepFromPrint, when
// known, is the print keepFrom had when the picture came from it: a file
// that no longer has it keeps no entries.
ExifStep storeExifBlock(const QString& path, const QByteArray& block, const QString& keepFrom,
                        const std::atomic_bool* cancel = nullptr, const EntriesPrint& keepFromPrint = {});

#endif

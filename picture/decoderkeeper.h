// Decoders made ready ahead for a run of the program, so that neither a
// decoder's start nor the calibration sits on the user's opens, and the
// decoder each open and save is handed its command in.
//
// State: the keeper (whether it runs, the decoder waiting, the opens and
// saves whose decoders run, its threads), under one mutex of this file's.
#ifndef KELVRIX_DECODERKEEPER_H
#define KELVRIX_DECODERKEEPER_H

#include "picture/decoderprocess.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// Made once at the program's start, on the window thread, it starts the
// calibration and a decoder that waits for its file (the image readers
// loaded); each open takes the waiting decoder, or the one being started
// once it is (every file still has a fresh process of its own), and
// another is started for the next once no decoder runs. A save's EXIF step takes a decoder started for it as its
// picture is encoded (StoreDecoderAhead), else one started then. Without
// one, each open starts its own decoder and the first measures the machine
// itself. Made before the window and ended after it: a decoder it started
// ends with it.
class DecoderKeeper {
public:
    DecoderKeeper();
    ~DecoderKeeper();
    DecoderKeeper(const DecoderKeeper&) = delete;
    DecoderKeeper& operator=(const DecoderKeeper&) = delete;
};

// An open or a save whose decoder runs while it lives: the keeper starts
// no decoder meanwhile, so that its start does not take the processor from
// one.
class Decoding {
public:
    Decoding();
    ~Decoding();
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
};

// A save's EXIF step about to come (on the window thread, while its
// picture is encoded): a decoder is started for it meanwhile, without the
// image readers an open loads, which the step's commandedDecoder takes.
// One the step did not take (the save failed before it) ends with this.
class StoreDecoderAhead {
public:
    StoreDecoderAhead();
    ~StoreDecoderAhead();
    StoreDecoderAhead(const StoreDecoderAhead&) = delete;
    StoreDecoderAhead& operator=(const StoreDecoderAhead&) = delete;

private:
    bool m_started = false;
};

// A decoder that took the command (the task, then its words) and the files
// (a store's): the one waiting for an open, or the one started ahead for a
// store, when it takes it, else one started for it (with the command, when
// it is neither handed files nor told more later). more: it is told its
// JPEG work later (tellJpegWork).
std::unique_ptr<Decoder> commandedDecoder(const QList<QByteArray>& words, const std::vector<int>& files = {},
                                          bool more = false);

#endif

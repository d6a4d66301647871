// The tests' own decoder (kelvrix-decode-seam in tests-bin), which stands
// for one gone wrong while a DecoderSeam lives: "abort", "spin", "allocate",
// "stall" at its decoding (the last of a comma-separated list), "creep"
// there (reads its file's first 4 KiB every 50 ms, without end),
// "spinfor:<ms>" (spins so long, then decodes); "calibration" or "stall
// calibration" at its calibration, "hold:<file>" there until the file is
// made (failing it when it starts with 'f'), "pause:<fifo>" halfway
// through its read (last); "share:<bytes a second>" makes each read of its
// file come whole after its bytes' time, "trickle:<ms>" a byte a read after
// so long. Before the last: "fast" makes its calibration that of a machine
// a thousand times as fast (the limits then come to a fraction of a
// second), "fast:<marker>" only the calibration that makes the marker file
// (one made later measures the machine as it is), "lean" one whose
// pictures cost nothing (the limit comes to a decoder's start); "fixed"
// anywhere in it the same figures whatever the machine (a start and a
// costliest picture of 100 ms each, an EXIF step of 200 ms a MiB; "fast"
// and "fast:<marker>" make them a thousand times as fast). At a
// save's EXIF step, "storespin:<ms>" spends that much processor time before
// its work, and "storekind" writes a picture of another kind than the saved
// file's and says it stored; "untaken" ends a decoder that waited once its
// command has come, before it says it took it. The program's own decoder
// is measured anew afterwards.
#ifndef KELVRIX_DECODERSEAM_H
#define KELVRIX_DECODERSEAM_H

#include "picture/decodertesting.h"
#include "picture/picturedecoder.h"
#include "testenv.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class DecoderSeam {
public:
    explicit DecoderSeam(const QByteArray& what)
    {
        qputenv("KELVRIX_DECODER_SEAM", what);
        setDecoderPath(testenv::decoderSeamPath());
    }
    ~DecoderSeam()
    {
        qunsetenv("KELVRIX_DECODER_SEAM");
        setDecoderPath(QString());
    }
    DecoderSeam(const DecoderSeam&) = delete;
    DecoderSeam& operator=(const DecoderSeam&) = delete;
};

// Tells calibrations held by "hold:<file>" to go on ('g') or fail ('f'):
// the file made whole before it has its name, so that none reads it half
// written.
inline bool tellHeldCalibrations(const QString& file, char how)
{
    QFile::remove(file);
    QFile told(file + QStringLiteral(".part"));
    return told.open(QIODevice::WriteOnly) && told.write(&how, 1) == 1 && told.rename(file);
}

#endif

// The tests' own decoder (kelvrix-decode-seam in tests-bin), which stands
// for one gone wrong while a DecoderSeam lives: "abort", "spin", "allocate",
// "stall" at its decoding (the last of a comma-separated list),
// "calibration" or "stall calibration" at its calibration, "hold:<file>"
// there until the file is made (failing it when it starts with 'f'),
// "pause:<fifo>" halfway through its read (last); "fast," before one
// makes its calibration that of a machine a thousand times as fast (the
// limits then come to a fraction of a second). The program's own decoder
// is measured anew afterwards.
#ifndef KELVRIX_DECODERSEAM_H
#define KELVRIX_DECODERSEAM_H

#include "picture/decodertesting.h"
#include "picture/picturedecoder.h"
#include "testenv.h"

#include <QByteArray>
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

#endif

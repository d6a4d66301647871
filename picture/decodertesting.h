// The tests' own decoder (kelvrix-decode-seam, which can stand for a decoder
// gone wrong), set in place of the program's; the program itself never sets
// one. No state of its own: the path is decoderprocess.h's, the limits
// decoderlimits.h's.
#ifndef KELVRIX_DECODERTESTING_H
#define KELVRIX_DECODERTESTING_H

#include "picture/decoderprocess.h"

#include <QString>

// Sets the decoder the opens and saves run (empty: the program's own,
// beside it). Its limits are measured anew; a decoder waiting from the one
// before is of another generation, ended when an open would take it, and a
// calibration of the one before under way is not kept.
void setDecoderPath(const QString& path);

#endif

#include "decodertesting.h"

#include "picture/decoderlimits.h"

void setDecoderPath(const QString& path)
{
    // The generation moves on first: a calibration that ends in between is
    // then not kept, and one kept before is forgotten.
    setDecoderExecutable(path);
    forgetLimits();
}

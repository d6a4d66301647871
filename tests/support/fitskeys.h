// The capture keys of a FITS file's primary header, read by the FITS library
// itself: what other programs will see.
#ifndef KELVRIX_TESTS_FITSKEYS_H
#define KELVRIX_TESTS_FITSKEYS_H

#include <QString>

#include <string>

struct FitsHeaderKeys {
    int status = 0;         // the library's; keys that are missing leave it 0
    std::string dateObs;    // empty when missing
    double exposure = -1;   // EXPTIME; -1 when missing
    std::string instrument; // empty when missing
};

FitsHeaderKeys fitsHeaderKeys(const QString& path);

// DATE-OBS as the program writes it: UTC with milliseconds.
bool isFitsDateWithMilliseconds(const std::string& text);

#endif

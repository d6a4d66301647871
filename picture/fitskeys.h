// What a FITS header says of a picture besides its size: written with a
// picture (cfits.h) and read back with it (fitsfile.h).
#ifndef KELVRIX_FITSKEYS_H
#define KELVRIX_FITSKEYS_H

#include <string>

// Empty or negative values are left out.
struct FitsKeys {
    std::string dateObs;         // DATE-OBS: the capture time, UTC, "YYYY-MM-DDThh:mm:ss.sss"
    double exposureSeconds = -1; // EXPTIME
    std::string instrument;      // INSTRUME: the camera's name
};

#endif

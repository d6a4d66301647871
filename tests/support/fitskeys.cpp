/*
 * Reads the DATE-OBS, EXPTIME and INSTRUME keys of the primary header through CFITSIO, and checks
 * the date's form. Only open and close failures land in status; a missing key just leaves its
 * default.
 */
#include "fitskeys.h"

#include <QRegularExpression>

#include <fitsio.h>

FitsHeaderKeys fitsHeaderKeys(const QString& path)
{
    FitsHeaderKeys keys;
    fitsfile* file = nullptr;
    if (fits_open_diskfile(&file, path.toUtf8().constData(), READONLY, &keys.status))
        return keys;
    // Each key on its own: one that is missing must not hide the others.
    const auto readKey = [file](int type, const char* name, void* value) {
        // A status of its own for each key, because CFITSIO calls do nothing once the status they
        // get is already nonzero.
        int status = 0;
        fits_read_key(file, type, name, value, nullptr, &status);
        // Drops the message the library queued for a missing key.
        fits_clear_errmsg();
        return status == 0;
    };
    char text[FLEN_VALUE] = {};
    if (readKey(TSTRING, "DATE-OBS", text))
        keys.dateObs = text;
    if (!readKey(TDOUBLE, "EXPTIME", &keys.exposure))
        keys.exposure = -1;
    if (readKey(TSTRING, "INSTRUME", text))
        keys.instrument = text;
    fits_close_file(file, &keys.status);
    return keys;
}

bool isFitsDateWithMilliseconds(const std::string& text)
{
    // Anchored at both ends: four-digit year, two-digit fields and exactly three fractional
    // digits, so a missing fraction or a trailing zone fails.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
    return form.match(QString::fromStdString(text)).hasMatch();
}

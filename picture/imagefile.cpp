/*
 * Turns a QImage into an 8-bit RGB FITS file through CFits, builds the FITS keys of a captured
 * still, and builds the texts a save shows the user from g_ml strings, with paths in native
 * separators.
 */
#include "imagefile.h"

#include "base/maploader.h"
#include "base/textformat.h"
#include "picture/cfits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool writeFitsImage(const QImage& image, const QString& fileName, const FitsKeys& keys)
{
    if (image.isNull())
        return false;
    // The writer reads 3 bytes a pixel with rows filled to 4 bytes, as RGB888
    // lays them out; FITS keeps the bottom row first.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888).mirrored(false, true);
    // QFile::encodeName gives the path in the local 8-bit encoding the C-level writer takes; rgb
    // must outlive the call, since constBits points into it.
    return CFits::io().write(QFile::encodeName(fileName).constData(), rgb.width(), rgb.height(), rgb.constBits(), 3,
                             8, keys);
}

FitsKeys fitsCaptureKeys(const QDateTime& captured, double exposureSeconds, const QString& camera)
{
    FitsKeys keys;
    // An invalid time leaves dateObs at its default in FitsKeys.
    if (captured.isValid())
        keys.dateObs = captured.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    keys.exposureSeconds = exposureSeconds;
    keys.instrument = camera.toStdString();
    return keys;
}

QString frameWriteFailureText(const QString& fileName, const QString& reason)
{
    const QString name = QDir::toNativeSeparators(fileName);
    // An empty reason picks the text that takes only the name.
    if (reason.isEmpty())
        return formatText(g_ml->value("ids_savefilefail2"), {name});
    return formatText(g_ml->value("ids_savefilefailwhy"), {name, reason});
}

QString quickSaveText(const QString& fileName)
{
    const QFileInfo file(fileName);
    return formatText(g_ml->value("ids_quicksaved"),
                      {file.fileName(), QDir::toNativeSeparators(file.absolutePath())});
}

/*
 * Sorts file names by the text after their last dot, compared case-sensitively.
 */
#include "saveformat.h"

#include <QStringList>

bool saveSupportFormat(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // -1 (no dot) or 0 (a leading dot, as in ".png") gives false.
    if (dot < 1)
        return false;
    static const QStringList suffixes = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("png"), QStringLiteral("tiff"),
                                         QStringLiteral("tif")};
    return suffixes.contains(fileName.mid(dot + 1));
}

bool isFitsName(const QString& fileName)
{
    // With no dot, lastIndexOf gives -1 and mid(0) takes the whole name, so "fits" alone counts.
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1) == QLatin1String("fits");
}

#include "capturedframe.h"

#include "base/cfits.h"
#include "base/maploader.h"
#include "base/textformat.h"

#include <QDir>

bool writeFitsImage(const QImage& image, const QString& fileName)
{
    if (image.isNull())
        return false;
    // The writer reads 3 bytes a pixel with rows filled to 4 bytes, as RGB888 lays them out.
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    return CFits::io().write(fileName.toUtf8().constData(), rgb.width(), rgb.height(), rgb.constBits(), 3, 8);
}

QString frameWriteFailureText(const QString& fileName)
{
    return formatText(g_ml->value("ids_savefilefail2"), {QDir::toNativeSeparators(fileName)});
}

#include "imagewriter.h"

#include "base/baselog.h"
#include "base/capturedframe.h"
#include "base/saveformat.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/measurelog.h"

#include <QImageWriter>

ImageWriteResult writeImage(const QImage& image, const QString& fileName, const ImageMarkup& markup)
{
    ImageWriteResult result;
    if (image.isNull() || fileName.isEmpty())
        return result;
    if (isFitsName(fileName)) {
        result.written = writeFitsImage(image, fileName);
        result.shapesStored = result.written;
        result.picture = image;
        return result;
    }

    LxExiv2Manager* exif = LxExiv2Manager::sharedInstance();
    QImage picture = image;
    if (!markup.watermark.isEmpty())
        exif->burnWatermark(markup.watermark, picture);
    if (!markup.storeShapes && markup.measures) {
        // Burned from copies: burning changes the shapes' selection state.
        QList<LxShape*> copies;
        markup.measures->getShapeList(copies);
        exif->burn(copies, picture);
        qDeleteAll(copies);
    }
    QImageWriter out(fileName);
    out.setQuality(100);
    if (!out.write(picture)) {
        warnNotWritten(lcMeasure(), fileName, out.errorString());
        return result;
    }
    result.written = true;
    result.picture = picture;
    // A file without the block still holds the picture; the caller decides
    // what unsaved shapes mean for it.
    result.shapesStored = !markup.storeShapes || exif->save(fileName, markup.resolution,
                                                               markup.measures ? markup.measures->getShapeListRef()
                                                                               : QList<LxShape*>());
    if (!result.shapesStored)
        warnNotWritten(lcMeasure(), fileName, QStringLiteral("shapes not stored"));
    return result;
}

#include "lxexiv2manager.h"

#include "base/baselog.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "measure/exifblock.h"
#include "measure/lxmarks.h"
#include "measure/lxshapefactory.h"
#include "measure/measurelog.h"
#include "measure/savewait.h"
#include "picture/exifstore.h"
#include "picture/picturedecoder.h"

#include <atomic>
#include <cstdlib>
#include <memory>

namespace {

using Buffer = std::unique_ptr<uchar, decltype(&std::free)>;

tagExifShape toExif(const LxShape& shape)
{
    tagExifShape e;
    e.type = shape.m_type;
    e.pts = shape.m_pts.toVector();
    e.distPts = {shape.getDistPt(0), shape.getDistPt(1)};
    e.labelOffset = shape.m_labelOffset;
    e.penWidth = shape.m_penWidth;
    const QColor c = shape.m_color;
    e.color = quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
    if (shape.m_type == SHAPE_TEXT)
        e.text = shape.getText();
    if (shape.m_type == SHAPE_SCALEBAR)
        e.barLength = shape.getLength();
    return e;
}

// A shape of the stored type with its points placed in index order, or null
// when its class is missing or the record holds another number of points
// than the type takes.
LxShape* fromExif(const tagExifShape& e)
{
    if (!LxShape::takesPointCount(e.type, e.pts.size()))
        return nullptr;
    LxShape* shape = LxShapeFactory::createShape(e.type);
    if (!shape)
        return nullptr;
    // The bar's length comes first: placing its point builds its ticks.
    if (auto* bar = dynamic_cast<LxScaleBar*>(shape))
        bar->setLength(e.barLength);
    for (int i = 0; i < e.pts.size(); ++i)
        shape->setPt(i, e.pts.at(i));
    if (e.type == SHAPE_TEXT)
        shape->setText(e.text);
    shape->m_labelOffset = e.labelOffset;
    shape->m_color = QColor(int(e.color & 0xFF), int(e.color >> 8 & 0xFF), int(e.color >> 16 & 0xFF));
    shape->m_penWidth = e.penWidth;
    return shape;
}

// False, with the text of id filled with what in reason when the caller
// asked why (texts are looked up only then).
bool refuse(QString* reason, const char* id, const QString& what = QString())
{
    if (reason)
        *reason = formatText(g_ml->value(id), {what});
    return false;
}

// The text that says why the EXIF step stored no block; its value, when it
// takes one, is the step's reason.
const char* exifStepFailure(const ExifStep& step)
{
    switch (step.run) {
    case DecodedPicture::TooMuchWork: return "ids_savewhy_exifwork";
    case DecodedPicture::TooMuchMemory: return "ids_savewhy_exifmemory";
    case DecodedPicture::TimedOut: return "ids_savewhy_exiftime";
    case DecodedPicture::NotStarted: return "ids_savewhy_nodecoder";
    case DecodedPicture::ProcessorLimit: return "ids_savewhy_processorlimit";
    case DecodedPicture::Changed: return "ids_savewhy_exifchanged";
    case DecodedPicture::Undecodable: return "ids_savewhy_exiffailed";
    case DecodedPicture::Ok:  // Exiv2 could not read or write the file
    case DecodedPicture::Unreadable:
    case DecodedPicture::TooLarge:
    case DecodedPicture::JbigTiff:
    case DecodedPicture::Cancelled: break;
    }
    return "ids_savewhy_exif";
}

}  // namespace

LxExiv2Manager::LxExiv2Manager() = default;

LxExiv2Manager* LxExiv2Manager::sharedInstance()
{
    static LxExiv2Manager* pExiv2 = new LxExiv2Manager;
    return pExiv2;
}

bool LxExiv2Manager::save(const QString& path, const double& resolution, QList<LxShape*> shapes,
                          const QString& keepFrom, const EntriesPrint& keepFromPrint, QString* reason,
                          ExifSaveOutcome* outcome)
{
    const bool withBlock = !shapes.isEmpty() || resolution > 0;
    // Nothing to store and nothing to keep: a series' frames start no decoder.
    if (!withBlock && keepFrom.isEmpty())
        return true;
    uchar* raw = nullptr;
    qint64 length = 0;
    if (withBlock && !getMeasureData(&raw, &length, shapes, resolution))
        return refuse(reason, "ids_savewhy_exif");
    const Buffer held(raw, &std::free);
    const QByteArray block = withBlock ? QByteArray(reinterpret_cast<const char*>(raw), int(length)) : QByteArray();
    // Exiv2 reads the files (keepFrom's from outside) in a decoder process.
    ExifStep step;
    std::atomic_bool cancel{false};
    QString noThread;
    if (!runSaveStep([&] { step = storeExifBlock(path, block, keepFrom, &cancel, keepFromPrint); }, cancel,
                     &noThread))
        return refuse(reason, "ids_savewhy_nothread", noThread);
    if (outcome) {
        outcome->leftBehind += step.leftBehind;
        outcome->kept = step.kept;
        outcome->keptReason = step.keptReason;
        outcome->sourceTimedOut = step.keepFromTimedOut;
        if (step.run == DecodedPicture::ProcessorLimit)
            outcome->processorLimit = step.reason;
        outcome->written = step.written;
    }
    switch (step.stored) {
    case ExifStored::Stored:
    case ExifStored::Untouched: return true;
    case ExifStored::NoRoom: return refuse(reason, "ids_savewhy_noroom");
    case ExifStored::Failed: return refuse(reason, exifStepFailure(step), step.reason);
    case ExifStored::NotWritten: break;
    }
    // The system's reason: a full disk, a folder that cannot be written.
    warnNotWritten(lcMeasure(), path, step.reason);
    if (reason)
        *reason = step.reason;
    return false;
}

bool LxExiv2Manager::storeOwn(const QByteArray& file, double resolution, const QList<LxShape*>& shapes,
                              const ExifOut& write, QString* reason)
{
    if (shapes.isEmpty() && resolution <= 0)
        return true;
    uchar* raw = nullptr;
    qint64 length = 0;
    if (!getMeasureData(&raw, &length, shapes, resolution))
        return refuse(reason, "ids_savewhy_exif");
    const Buffer held(raw, &std::free);
    const QByteArray block = QByteArray::fromRawData(reinterpret_cast<const char*>(raw), int(length));
    switch (storeExif(file, QByteArray(), block, write)) {
    case ExifStored::Stored: return true;
    case ExifStored::NotWritten: return false;
    case ExifStored::NoRoom: return refuse(reason, "ids_savewhy_noroom");
    case ExifStored::Untouched:
    case ExifStored::Failed: break;
    }
    return refuse(reason, "ids_savewhy_exif");
}

QList<LxShape*> LxExiv2Manager::load(const QString& path, double& resolution)
{
    const DecodedPicture read = decodePictureFile(path, DecoderTask::MakerNote);
    if (read.status != DecodedPicture::Ok || read.makerNote.isEmpty())
        return {};
    return extractShapesFromExiv2Info(reinterpret_cast<const uchar*>(read.makerNote.constData()),
                                      read.makerNote.size(), resolution);
}

bool LxExiv2Manager::getMeasureData(uchar** data, qint64* length, const QList<LxShape*>& shapes, double resolution)
{
    QVector<tagExifShape> stored;
    stored.reserve(shapes.size());
    for (const LxShape* shape : shapes) {
        if (shape)
            stored.append(toExif(*shape));
    }
    return ExifBlock::write(stored, resolution, data, length);
}

QList<LxShape*> LxExiv2Manager::extractShapesFromExiv2Info(const uchar* data, qint64 length, double& resolution)
{
    QList<LxShape*> shapes;
    for (const tagExifShape& e : ExifBlock::read(data, length, resolution)) {
        if (LxShape* shape = fromExif(e))
            shapes.append(shape);
    }
    return shapes;
}

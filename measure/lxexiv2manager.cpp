#include "lxexiv2manager.h"

#include "base/baselog.h"
#include "base/wholefile.h"
#include "measure/exifblock.h"
#include "measure/lxmarks.h"
#include "measure/lxshapefactory.h"
#include "measure/measurelog.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace {

const char kMakerNoteKey[] = "Exif.Photo.MakerNote";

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

// The maker note of an image file held in memory, in a buffer from malloc;
// false when the file has none or the memory is not there. Exiv2 errors
// pass to the caller.
bool readMakerNote(const uchar* file, qint64 size, uchar** note, qint64* length)
{
    auto image = Exiv2::ImageFactory::open(file, static_cast<long>(size));
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto it = exif.findKey(Exiv2::ExifKey(kMakerNoteKey));
    if (it == exif.end())
        return false;
    // Bytes, whatever type a foreign file gives the tag.
    const long bytes = it->size();
    auto* data = static_cast<uchar*>(std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
    if (!data)
        return false;
    it->copy(data, Exiv2::littleEndian);
    *note = data;
    *length = bytes;
    return true;
}

// Whether the image file in memory carries exactly this block.
bool holdsBlock(const uchar* file, qint64 size, const uchar* block, qint64 length)
{
    uchar* note = nullptr;
    qint64 noteLength = 0;
    if (!readMakerNote(file, size, &note, &noteLength))
        return false;
    const Buffer held(note, &std::free);
    return noteLength == length && std::memcmp(note, block, static_cast<size_t>(length)) == 0;
}

// What a picture file carries besides its pixels, as Exiv2 reads it.
struct Metadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    bool empty() const { return exif.empty() && iptc.empty() && xmp.empty(); }
};

// The entries of the file at path without its maker note, in whichever form
// Exiv2 holds it (the raw tag, a camera's decoded tags, their placement).
// Nothing for no path or a file Exiv2 cannot read (a FITS file, say).
Metadata metadataOf(const QString& path)
{
    Metadata m;
    if (path.isEmpty())
        return m;
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        m.exif = image->exifData();
        m.iptc = image->iptcData();
        m.xmp = image->xmpData();
    } catch (const std::exception& e) {
        qCDebug(lcMeasure, "EXIF of %s not kept: %s", qUtf8Printable(path), e.what());
        return Metadata();
    }
    for (auto it = m.exif.begin(); it != m.exif.end();) {
        const std::string group = it->groupName();
        if (it->key() == kMakerNoteKey || group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group))
            it = m.exif.erase(it);
        else
            ++it;
    }
    return m;
}

enum class Stored {
    Done,
    NoRoom,  // the file's format cannot carry the entries with the block
    Failed,  // the file could not be written (logged), or Exiv2 could not give it
};

// Gives the image file (held in memory) the entries and the block (none when
// block is null) and writes it back to path. With a block the result is read
// back before the file is replaced: Exiv2 drops a tag that overflows a JPEG
// or PNG EXIF segment without an error, and writes some PNG blocks just below
// that size in a form it cannot read again. Exiv2 errors pass to the caller.
Stored storeBlock(const QString& path, const uchar* file, qint64 size, Metadata entries, const uchar* block,
                  qint64 length)
{
    if (block) {
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(block, static_cast<long>(length), Exiv2::littleEndian);
        entries.exif.add(Exiv2::ExifKey(kMakerNoteKey), &value);
    }

    auto image = Exiv2::ImageFactory::open(file, static_cast<long>(size));
    image->setExifData(entries.exif);
    image->setIptcData(entries.iptc);
    image->setXmpData(entries.xmp);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0)
        return Stored::Failed;
    const long written = io.size();
    const Exiv2::byte* bytes = io.mmap();
    if (block && !holdsBlock(bytes, written, block, length))
        return Stored::NoRoom;

    // Written aside and renamed, so that a failed write leaves the image.
    const QString why = saveBytes(path, reinterpret_cast<const char*>(bytes), written);
    if (why.isEmpty())
        return Stored::Done;
    warnNotWritten(lcMeasure(), path, why);
    return Stored::Failed;
}

}  // namespace

LxExiv2Manager::LxExiv2Manager()
{
    // Exiv2's own warnings would go to standard error; the failures that
    // matter reach the program's log through the callers.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
}

LxExiv2Manager* LxExiv2Manager::sharedInstance()
{
    static LxExiv2Manager* pExiv2 = new LxExiv2Manager;
    return pExiv2;
}

bool LxExiv2Manager::save(const QString& path, const double& resolution, QList<LxShape*> shapes,
                          const QString& keepFrom)
{
    const bool withBlock = !shapes.isEmpty() || resolution > 0;
    const Metadata kept = metadataOf(keepFrom);
    if (!withBlock && kept.empty())
        return true;
    uchar* raw = nullptr;
    qint64 length = 0;
    if (withBlock && !getMeasureData(&raw, &length, shapes, resolution))
        return false;
    const Buffer block(raw, &std::free);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    if (!bytes)
        return false;
    try {
        const Stored stored = storeBlock(path, bytes, size, kept, block.get(), length);
        if (stored != Stored::NoRoom || kept.empty())
            return stored == Stored::Done;
        // The measurements are what this save is for.
        qCWarning(lcMeasure, "EXIF: the entries of %s leave no room for the measurements in %s; they are not kept",
                  qUtf8Printable(keepFrom), qUtf8Printable(path));
        return storeBlock(path, bytes, size, Metadata(), block.get(), length) == Stored::Done;
    } catch (const std::exception& e) {
        qCWarning(lcMeasure, "EXIF: %s", e.what());
        return false;
    }
}

QList<LxShape*> LxExiv2Manager::load(const QString& path, double& resolution)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    if (!bytes)
        return {};
    uchar* note = nullptr;
    qint64 length = 0;
    try {
        if (!readMakerNote(bytes, size, &note, &length))
            return {};
    } catch (const std::exception&) {
        return {};
    }
    const Buffer held(note, &std::free);
    return extractShapesFromExiv2Info(note, length, resolution);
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

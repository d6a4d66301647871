#include "exifstore.h"

#include "picture/exifnote.h"
#include "picture/picturelog.h"

#include <exiv2/exiv2.hpp>

#include <exception>

namespace {

const Exiv2::byte* bytesOf(const QByteArray& a)
{
    return reinterpret_cast<const Exiv2::byte*>(a.constData());
}

// What a picture file carries besides its pixels, as Exiv2 reads it.
struct Metadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    bool empty() const { return exif.empty() && iptc.empty() && xmp.empty(); }
};

// The entries of the file without its maker note, in whichever form Exiv2
// holds it (the raw tag, a camera's decoded tags, their placement). Nothing
// for a file Exiv2 cannot read (a FITS file, say).
Metadata metadataOf(const QByteArray& file)
{
    Metadata m;
    if (file.isEmpty())
        return m;
    try {
        auto image = Exiv2::ImageFactory::open(bytesOf(file), static_cast<long>(file.size()));
        image->readMetadata();
        m.exif = image->exifData();
        m.iptc = image->iptcData();
        m.xmp = image->xmpData();
    } catch (const std::exception& e) {
        qCDebug(lcPicture, "EXIF entries not kept: %s", e.what());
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

// The file with the entries and the block, handed to out from Exiv2's own
// memory; Exiv2 errors pass to the caller.
ExifStored stored(const QByteArray& file, Metadata entries, const QByteArray& block, const ExifOut& out)
{
    if (!block.isEmpty()) {
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(bytesOf(block), static_cast<long>(block.size()), Exiv2::littleEndian);
        entries.exif.add(Exiv2::ExifKey(kMakerNoteKey), &value);
    }
    // Over the file's bytes where they lie: Exiv2 writes the new file into
    // memory of its own.
    auto image = Exiv2::ImageFactory::open(bytesOf(file), static_cast<long>(file.size()));
    image->setExifData(entries.exif);
    image->setIptcData(entries.iptc);
    image->setXmpData(entries.xmp);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0)
        return ExifStored::Failed;
    const long size = io.size();
    const Exiv2::byte* written = io.mmap();
    if (!written || size <= 0)
        return ExifStored::Failed;
    QByteArray note;
    if (!block.isEmpty() && !(makerNoteOf(written, size, note) && note == block))
        return ExifStored::NoRoom;
    return out(reinterpret_cast<const char*>(written), size) ? ExifStored::Stored : ExifStored::NotWritten;
}

}  // namespace

ExifStored storeExif(const QByteArray& file, const QByteArray& keepFrom, const QByteArray& block, const ExifOut& out)
{
    const Metadata kept = metadataOf(keepFrom);
    if (block.isEmpty() && kept.empty())
        return ExifStored::Untouched;
    try {
        const ExifStored result = stored(file, kept, block, out);
        if (result != ExifStored::NoRoom || kept.empty())
            return result;
        // The measurements are what this save is for.
        qCWarning(lcPicture, "EXIF: the entries of the picture's file leave no room for the measurements; they are not kept");
        return stored(file, Metadata(), block, out);
    } catch (const std::exception& e) {
        qCWarning(lcPicture, "EXIF: %s", e.what());
        return ExifStored::Failed;
    }
}

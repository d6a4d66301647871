#include "exifstore.h"

#include "picture/exifnote.h"
#include "picture/picturelog.h"

#include <exiv2/exiv2.hpp>
#include <zlib.h>

#include <algorithm>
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
// memory (a JPEG's scans from file); Exiv2 errors pass to the caller.
ExifStored stored(const QByteArray& file, Metadata entries, const QByteArray& block, const ExifOut& out)
{
    // Exiv2 copies what follows the first scan's marker as it is, a few KiB
    // at a time into memory it grows: of a JPEG it gets only what comes
    // before, which it writes anew, and the scans go out from where they lie.
    const int64_t scans = jpegScanStart(file.constData(), file.size());
    const int64_t head = scans >= 0 ? scans + 2 : file.size();
    const QByteArray given = QByteArray::fromRawData(file.constData(), int(head));
    if (!block.isEmpty()) {
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(bytesOf(block), static_cast<long>(block.size()), Exiv2::littleEndian);
        entries.exif.add(Exiv2::ExifKey(kMakerNoteKey), &value);
    }
    // Over the file's bytes where they lie: Exiv2 writes the new file into
    // memory of its own.
    auto image = Exiv2::ImageFactory::open(bytesOf(given), static_cast<long>(given.size()));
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
    std::vector<QByteArray> pieces = {QByteArray::fromRawData(reinterpret_cast<const char*>(written), int(size))};
    if (head < file.size()) {
        // Its new segments end with the scan's marker, as what it was given did.
        if (size < 2 || written[size - 2] != 0xFF || written[size - 1] != 0xDA)
            return ExifStored::Failed;
        pieces.push_back(QByteArray::fromRawData(file.constData() + head, int(file.size() - head)));
    }
    return out(pieces) ? ExifStored::Stored : ExifStored::NotWritten;
}

}  // namespace

int64_t jpegScanStart(const char* bytes, int64_t size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (size < 2)
        return size > 0 && b[0] != 0xFF ? -2 : -1;
    if (b[0] != 0xFF || b[1] != 0xD8)
        return -2;
    int64_t at = 2;
    for (;;) {
        // A marker, after any fill bytes.
        if (at >= size)
            return -1;
        if (b[at] != 0xFF)
            return -2;
        while (at < size && b[at] == 0xFF)
            ++at;
        if (at >= size)
            return -1;
        const unsigned char marker = b[at];
        if (marker == 0xDA)
            return at - 1;
        // No scan before the end, or a marker that stands alone where
        // segments are.
        if (marker == 0xD9 || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            return -2;
        if (at + 2 >= size)
            return -1;
        const int64_t length = (int64_t(b[at + 1]) << 8) | b[at + 2];
        if (length < 2)
            return -2;
        at += 1 + length;
    }
}

int64_t entriesPartEnd(const char* bytes, int64_t size)
{
    const int64_t scans = jpegScanStart(bytes, size);
    return scans >= 0 ? scans + 2 : -1;
}

QByteArray EntriesPrint::word() const
{
    return known() ? QByteArray::number(qint64(bytes)) + ':' + QByteArray::number(crc) : QByteArray();
}

EntriesPrint EntriesPrint::ofWord(const QByteArray& word)
{
    const int colon = word.indexOf(':');
    bool sized = false, summed = false;
    EntriesPrint print;
    print.bytes = word.left(colon).toLongLong(&sized);
    print.crc = word.mid(colon + 1).toUInt(&summed);
    return colon > 0 && sized && summed && print.known() ? print : EntriesPrint();
}

EntriesPrint entriesPrint(const std::vector<QByteArray>& pieces)
{
    if (pieces.empty())
        return EntriesPrint();
    // The pieces of a JPEG the EXIF step wrote start with all its segments.
    int64_t end = entriesPartEnd(pieces[0].constData(), pieces[0].size());
    if (end < 0 && pieces.size() > 1) {
        QByteArray whole;
        for (const QByteArray& piece : pieces)
            whole.append(piece);
        return entriesPrint({whole});
    }
    EntriesPrint print;
    uLong crc = crc32_z(0, nullptr, 0);
    for (const QByteArray& piece : pieces) {
        const int64_t take = end >= 0 ? std::min<int64_t>(end - print.bytes, piece.size()) : piece.size();
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.constData()), size_t(take));
        print.bytes += take;
        if (end >= 0 && print.bytes == end)
            break;
    }
    print.crc = uint32_t(crc);
    return print;
}

ExifStored storeExif(const QByteArray& file, const QByteArray& keepFrom, const QByteArray& block, const ExifOut& out,
                     bool* entriesLeftOut)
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
        if (entriesLeftOut)
            *entriesLeftOut = true;
        return stored(file, Metadata(), block, out);
    } catch (const std::exception& e) {
        qCWarning(lcPicture, "EXIF: %s", e.what());
        return ExifStored::Failed;
    }
}

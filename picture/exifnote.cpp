/*
 * Reads the bytes of an in-memory image file's EXIF maker note through Exiv2, and turns any Exiv2
 * exception into a false return logged at debug level.
 */
#include "exifnote.h"

#include "picture/picturelog.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <exception>

const char kMakerNoteKey[] = "Exif.Photo.MakerNote";

bool makerNoteOf(const uchar* file, qint64 size, QByteArray& note)
{
    try {
        auto image = Exiv2::ImageFactory::open(file, static_cast<long>(size));
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto it = exif.findKey(Exiv2::ExifKey(kMakerNoteKey));
        if (it == exif.end())
            return false;
        const long bytes = it->size();
        // A negative size is taken as zero, so a tag with no bytes gives an empty note and still
        // returns true.
        note = QByteArray(int(std::max(0L, bytes)), Qt::Uninitialized);
        if (bytes > 0)
            it->copy(reinterpret_cast<Exiv2::byte*>(note.data()), Exiv2::littleEndian);
        return true;
    } catch (const std::exception& e) {
        qCDebug(lcPicture, "no maker note read: %s", e.what());
        return false;
    }
}

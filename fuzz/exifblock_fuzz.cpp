// Arbitrary bytes as a maker note: the reader must stay inside them, and
// whatever it reads must write again into a block that reads back the same.
#include "measure/exifblock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool sameRead(const tagExifShape& a, const tagExifShape& b)
{
    // Fixed-size records come back with their full point count, so only the
    // point lists of the open-ended records must match; a text record is
    // written with its first point in place of the label offset.
    const bool pointList = a.type == SHAPE_POLYGON || a.type == SHAPE_CURVE;
    return a.type == b.type && a.text == b.text && a.penWidth == b.penWidth && a.color == b.color
        && (a.type == SHAPE_TEXT || a.labelOffset == b.labelOffset) && (!pointList || a.pts == b.pts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double resolution = 0;
    const QVector<tagExifShape> shapes = ExifBlock::read(data, static_cast<qint64>(size), resolution);

    uchar* block = nullptr;
    qint64 length = 0;
    if (!ExifBlock::write(shapes, resolution, &block, &length))
        return 0;
    double again = 0;
    const QVector<tagExifShape> reread = ExifBlock::read(block, length, again);
    if (length != ExifBlock::bodySize(shapes) + 52 || reread.size() != shapes.size()
        || std::memcmp(&again, &resolution, sizeof again) != 0)
        std::abort();
    for (int i = 0; i < shapes.size(); ++i) {
        if (!sameRead(shapes.at(i), reread.at(i)))
            std::abort();
    }
    std::free(block);
    return 0;
}

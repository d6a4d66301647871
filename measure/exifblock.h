// The measurement block that a saved image carries as its EXIF maker note:
// its byte layout, the writer and the reader. It deals in plain shape data,
// not in shape objects, so that blocks from files (hostile input) can be
// read and checked without a window; QtCore only.
//
// Layout (every integer a little-endian two's-complement int32 unless said
// otherwise, every real a little-endian IEEE double, no padding):
//   0 signature guidMakerNote, 16 signature guidlayerdllV5, 32 MD5 of the
//   bytes from 48 to the end, 48 B + 36, 52 the body of B bytes.
//   Body: 1, -1, 0, the resolution (real), N, 1, 128 zero bytes, then N
//   records. A record is a 197-byte header (length, code, first two points,
//   pen width, colour, sub-kind byte, label offset) and the data of its code.
#ifndef KELVRIX_EXIFBLOCK_H
#define KELVRIX_EXIFBLOCK_H

#include "base/shapetypes.h"

#include <QPointF>
#include <QString>
#include <QVector>
#include <QtGlobal>

// One shape as the block holds it. Points are image pixels; the writer
// truncates them toward zero, the reader gives whole numbers.
struct tagExifShape {
    eShapeType type = SHAPE_RECT;
    QVector<QPointF> pts;
    // Written only: the perpendicular's foot (entry 0) and the centres of the
    // three-point two circles (entries 0 and 1). The reader leaves them to
    // the shape, which derives them again from its points.
    QVector<QPointF> distPts;
    QPointF labelOffset;       // a text record holds its first point here instead
    qint32 penWidth = 0;
    quint32 color = 0;         // 0x00BBGGRR, no alpha
    QString text;              // the text shape's text
    double barLength = 0;      // the scale bar's length in pixels
};

namespace ExifBlock {

constexpr int kSignatureSize = 16;
// The shortest block that holds the resolution and the shape count.
constexpr int kHeaderSize = 208;

extern const uchar guidMakerNote[kSignatureSize];
extern const uchar guidlayerdllV5[kSignatureSize];

// The length of the shape's record; 0 for a type the block does not store
// (only types 0 to 23 are stored).
qint64 recordLength(const tagExifShape& shape);
// B: the body's length for these shapes.
qint64 bodySize(const QVector<tagExifShape>& shapes);

// The whole block (B + 52 bytes) in a buffer from malloc, which the caller
// releases with free. Shapes of types the block does not store are left
// out. False, with nothing allocated, when the block would not fit its int32
// length field or the memory is not there.
bool write(const QVector<tagExifShape>& shapes, double resolution, uchar** block, qint64* size);

// The shapes of a block, read with every access checked against its size.
// A block without the first signature gives nothing. The resolution is set
// only when the block holds it. A malformed record (a read past the end, a
// length below 197, a negative or oversized point count or text length) ends
// the reading: the shapes before it are kept. Records whose code or sub-type
// is unknown are skipped. The second signature, the digest, the length field
// and the header constants are not checked.
QVector<tagExifShape> read(const uchar* block, qint64 size, double& resolution);

}  // namespace ExifBlock

#endif

/*
 * Serialises measurement shapes into a binary block and parses them back. write sizes a buffer
 * from recordLength, fills a fixed header with two signatures, a digest slot, a length, the
 * resolution and a count, then one record per shape through writeRecord: a 197-byte header
 * followed by data laid out per record code. Last, it stores an MD5 of everything from the length
 * field on. read checks the first signature, takes the resolution and count, and walks the records
 * with readRecord, which maps codes and sub-types back to shape types and reports how far the next
 * record lies. Integers and doubles are little-endian, and coordinates are stored as truncated
 * 32-bit integers.
 */
#include "exifblock.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ExifBlock {

// Each block begins with these two signatures; read compares only the first.
const uchar guidMakerNote[kSignatureSize] = {0x0d, 0x78, 0xf9, 0x54, 0x9a, 0x0a, 0xc0, 0x49,
                                             0x88, 0x88, 0x1f, 0xe8, 0xe5, 0x70, 0x87, 0x4a};
const uchar guidlayerdllV5[kSignatureSize] = {0xe1, 0x02, 0xa1, 0x2e, 0xcf, 0x6b, 0xae, 0x4f,
                                              0x90, 0xa7, 0x72, 0x08, 0x80, 0x5e, 0xad, 0xe6};

}  // namespace ExifBlock

namespace {

using namespace ExifBlock;

// Block offsets.
const qint64 kDigestAt = 32;
// The length field holds the total size minus 16: with no shapes the body is 156 bytes, the field
// 192 and the block 208.
const qint64 kLengthAt = 48;
const qint64 kBodyAt = 52;
const qint64 kResolutionAt = 64;
const qint64 kCountAt = 72;
const qint64 kBodyHeaderSize = 156;
// Record offsets.
const qint64 kRecordHeaderSize = 197;
// Text units follow the header, 92 zero bytes, the colour at 289, a flag at 293 and the unit count
// at 297.
const qint64 kTextUnitsAt = 301;
// A code-8 record has room for this many points.
const qint32 kSlots = 8;

// Record codes.
enum eRecordCode : qint32 {
    CODE_POINT = 0,
    CODE_ANGLE = 1,
    CODE_TWOPOINT = 3,
    CODE_POLYGON = 6,
    CODE_TEXT = 7,
    CODE_PARALLEL = 8,
    CODE_CIRCLE = 10,
    CODE_ARC = 11,
    CODE_ANNULUS = 12,
    CODE_TWOCIRCLES = 13,
    CODE_SCALEBAR = 15,
    CODE_CURVE = 16,
};

// How a stored type is filed: its record code, the header's sub-kind byte
// and, for the codes that hold several types, the sub-type in the data.
struct Filing {
    qint32 code;
    uchar subKind;
    qint32 subType;
};

// write sizes its buffer from recordLength but fills it through this switch, so both must name the
// same types. Types filed alike are told apart on reading by other fields: the two angle forms by
// record length, line and arrow by the flag at offset 205.
bool filingOf(eShapeType type, Filing& f)
{
    switch (type) {
    case SHAPE_POINT: f = {CODE_POINT, 1, 0}; return true;
    case SHAPE_ANGLE:
    case SHAPE_ANGLE4PT: f = {CODE_ANGLE, 8, 0}; return true;
    case SHAPE_RECT: f = {CODE_TWOPOINT, 3, 0}; return true;
    case SHAPE_ELLIPSE: f = {CODE_TWOPOINT, 5, 2}; return true;
    case SHAPE_LINE:
    case SHAPE_ARROW: f = {CODE_TWOPOINT, 2, 3}; return true;
    case SHAPE_VLINE: f = {CODE_TWOPOINT, 2, 4}; return true;
    case SHAPE_HLINE: f = {CODE_TWOPOINT, 2, 5}; return true;
    case SHAPE_POLYGON: f = {CODE_POLYGON, 3, 0}; return true;
    case SHAPE_TEXT: f = {CODE_TEXT, 0, 0}; return true;
    case SHAPE_PARALLEL: f = {CODE_PARALLEL, 4, 0}; return true;
    case SHAPE_VERTICAL4PT: f = {CODE_PARALLEL, 4, 1}; return true;
    case SHAPE_VERTICAL: f = {CODE_PARALLEL, 4, 2}; return true;
    case SHAPE_TWOPARALLELS: f = {CODE_PARALLEL, 4, 3}; return true;
    case SHAPE_CIRCLE: f = {CODE_CIRCLE, 7, 0}; return true;
    case SHAPE_CIRCLE2PT: f = {CODE_CIRCLE, 7, 1}; return true;
    case SHAPE_CIRCLE3PT: f = {CODE_CIRCLE, 7, 2}; return true;
    // The annulus keeps three points; readRecord reads it back with the arc's layout, three points
    // from offset 201.
    case SHAPE_ANNULUS: f = {CODE_ANNULUS, 7, 4}; return true;
    case SHAPE_ARC: f = {CODE_ARC, 2, 3}; return true;
    case SHAPE_TWOCIRCLES: f = {CODE_TWOCIRCLES, 4, 5}; return true;
    case SHAPE_TWOCIRCLES3PT: f = {CODE_TWOCIRCLES, 4, 6}; return true;
    case SHAPE_SCALEBAR: f = {CODE_SCALEBAR, 0, 0}; return true;
    case SHAPE_CURVE: f = {CODE_CURVE, 2, 0}; return true;
    default: return false;
    }
}

// Toward zero, saturated, so that no coordinate is undefined to convert.
qint32 truncated(double v)
{
    // NaN becomes 0, out-of-range values saturate and the rest drop their fraction: 3e9 gives
    // 2147483647, -2.7 gives -2.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(v);
}

QPointF pointAt(const QVector<QPointF>& pts, int i)
{
    // An index past the end yields the origin, so a shape with too few points writes zeros instead
    // of reading out of range.
    return i < pts.size() ? pts.at(i) : QPointF(0, 0);
}

qint32 colorValue(quint32 color)
{
    return static_cast<qint32>(color & 0x00FFFFFF);
}

// Appends fields at a cursor into a buffer sized beforehand.
class Writer {
public:
    // No bounds are checked here; each record must write exactly recordLength bytes, since write's
    // buffer is sized from their sum.
    explicit Writer(uchar* at) : m_at(at) {}

    void i32(qint32 v)
    {
        qToLittleEndian(v, m_at);
        m_at += 4;
    }
    void u8(uchar v) { *m_at++ = v; }
    void u16(quint16 v)
    {
        qToLittleEndian(v, m_at);
        m_at += 2;
    }
    void real(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian(bits, m_at);
        m_at += 8;
    }
    void point(const QPointF& p)
    {
        i32(truncated(p.x()));
        i32(truncated(p.y()));
    }
    void points(const QVector<QPointF>& pts, int first, int count)
    {
        for (int i = first; i < first + count; ++i)
            point(pointAt(pts, i));
    }
    void zeros(qint64 n)
    {
        std::memset(m_at, 0, static_cast<size_t>(n));
        m_at += n;
    }
    void bytes(const uchar* from, qint64 n)
    {
        std::memcpy(m_at, from, static_cast<size_t>(n));
        m_at += n;
    }

private:
    uchar* m_at;
};

// The 197-byte header of a record. Only two-point and text records hold a
// second point; a text record holds its first point where others hold the
// label offset.
void setObjHeader(Writer& w, const tagExifShape& s, const Filing& f, qint64 length)
{
    // Header offsets: length 0, code 4, first point 8, second 16, pen width 32, colour 40,
    // sub-kind byte 60, label offset 61; readRecord reads the same offsets.
    const bool text = f.code == CODE_TEXT;
    const QPointF p1 = pointAt(s.pts, 0);
    const QPointF p2 = (f.code == CODE_TWOPOINT || text) ? pointAt(s.pts, 1) : p1;
    w.i32(static_cast<qint32>(length));
    w.i32(f.code);
    w.point(p1);
    w.point(p2);
    w.i32(text ? 0 : 1);
    w.i32(0);
    w.i32(s.penWidth);
    w.i32(1);
    w.i32(colorValue(s.color));
    w.zeros(16);
    w.u8(f.subKind);
    w.point(text ? p1 : s.labelOffset);
    w.zeros(128);
}

void writeParallelData(Writer& w, const tagExifShape& s, const Filing& f)
{
    // After the sub-type at 197 and the point count at 201 (8 for two parallels, else 4), eight
    // 8-byte slots follow; slot 3 of a perpendicular comes from distPts, and slots past the stored
    // points are zeroed so the record stays 297 bytes.
    const bool perpendicular = s.type == SHAPE_VERTICAL;
    w.i32(f.subType);
    w.i32(s.type == SHAPE_TWOPARALLELS ? 8 : 4);
    for (int i = 0; i < kSlots; ++i) {
        if (perpendicular && i == 3)
            w.point(pointAt(s.distPts, 0));
        else if (i < s.pts.size())
            w.point(s.pts.at(i));
        else
            w.zeros(8);
    }
    w.i32(s.type == SHAPE_PARALLEL ? 0 : 1);
    w.i32(2);
    w.i32(s.penWidth);
    w.i32(1);
    w.i32(colorValue(s.color));
    w.zeros(8);
}

void writeCircleData(Writer& w, const tagExifShape& s, const Filing& f)
{
    // Circles and two-point circles use two of the three point slots, the rest all three; unused
    // slots are zeroed, so the data is always 72 bytes.
    const int used = (s.type == SHAPE_CIRCLE || s.type == SHAPE_CIRCLE2PT) ? 2 : 3;
    w.i32(f.subType);
    w.points(s.pts, 0, used);
    w.zeros(8 * (3 - used));
    w.i32(s.type == SHAPE_CIRCLE ? 0 : s.type == SHAPE_CIRCLE2PT ? 2 : 3);
    w.zeros(40);
}

void writeScaleBarData(Writer& w, const tagExifShape& s, double resolution)
{
    // With a resolution the bar is stored as barLength / resolution and the pixel field is -1;
    // without one the real is 0 and the pixel field holds the length. For resolution 0.5 and
    // barLength 100, 200 is stored, and readRecord multiplies it back to 100.
    const bool calibrated = resolution != 0;
    w.i32(20);
    w.i32(colorValue(s.color));
    w.i32(0x00FFFFFF);
    w.real(calibrated ? s.barLength / resolution : 0);
    w.i32(calibrated ? -1 : truncated(s.barLength));
    w.i32(3);
    w.i32(0);
}

void writeRecord(Writer& w, const tagExifShape& s, const Filing& f, qint64 length, double resolution)
{
    // The data written per code adds to the 197-byte header to give recordLength: a two-point
    // shape adds 28 for 225, a text of n characters adds 106 + 2n.
    setObjHeader(w, s, f, length);
    switch (f.code) {
    case CODE_POINT:
        w.i32(12);
        break;
    case CODE_ANGLE:
        w.points(s.pts, 0, 3);
        // The fourth point follows a one-byte flag, which is why readRecord reads it at 222.
        if (s.type == SHAPE_ANGLE4PT) {
            w.u8(1);
            w.point(pointAt(s.pts, 3));
        }
        break;
    case CODE_TWOPOINT:
        w.i32(f.subType);
        w.i32(0);
        w.i32(s.type == SHAPE_ARROW ? 1 : 0);
        w.zeros(16);
        break;
    case CODE_POLYGON:
    case CODE_CURVE:
        w.i32(s.pts.size());
        w.points(s.pts, 0, s.pts.size());
        break;
    case CODE_TEXT:
        w.zeros(92);
        w.i32(colorValue(s.color));
        w.i32(1);
        // The unit count includes a terminating zero unit; characters go out as the UTF-16 code
        // units QString holds.
        w.i32(s.text.size() + 1);
        for (const QChar c : s.text)
            w.u16(c.unicode());
        w.u16(0);
        break;
    case CODE_PARALLEL:
        writeParallelData(w, s, f);
        break;
    case CODE_CIRCLE:
    case CODE_ANNULUS:
        writeCircleData(w, s, f);
        break;
    case CODE_ARC:
        w.i32(f.subType);
        w.points(s.pts, 0, 3);
        w.i32(3);
        w.zeros(40);
        break;
    case CODE_TWOCIRCLES:
        w.i32(f.subType);
        // Both forms fill 68 bytes: two points, 8 zero bytes, mode 4, two points at 229 and 24
        // zero bytes; or three points, mode 6, three points and two distPts.
        if (s.type == SHAPE_TWOCIRCLES) {
            w.points(s.pts, 0, 2);
            w.zeros(8);
            w.i32(4);
            w.points(s.pts, 2, 2);
            w.zeros(24);
        } else {
            w.points(s.pts, 0, 3);
            w.i32(6);
            w.points(s.pts, 3, 3);
            w.points(s.distPts, 0, 2);
        }
        break;
    case CODE_SCALEBAR:
        writeScaleBarData(w, s, resolution);
        break;
    }
}

// Reads fields of a block; a read outside it gives 0 and marks the reader
// failed for good.
class Reader {
public:
    Reader(const uchar* data, qint64 size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    // Whether len bytes from at lie inside the block; marks a failure if not.
    bool holds(qint64 at, qint64 len)
    {
        // Compares len with size minus at instead of adding, so huge offsets cannot overflow; once
        // false, every later read fails.
        if (m_ok && at >= 0 && len >= 0 && at <= m_size && len <= m_size - at)
            return true;
        m_ok = false;
        return false;
    }
    qint32 i32(qint64 at) { return holds(at, 4) ? qFromLittleEndian<qint32>(m_data + at) : 0; }
    quint16 u16(qint64 at) { return holds(at, 2) ? qFromLittleEndian<quint16>(m_data + at) : 0; }
    double real(qint64 at)
    {
        if (!holds(at, 8))
            return 0;
        const quint64 bits = qFromLittleEndian<quint64>(m_data + at);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QPointF point(qint64 at) { return QPointF(i32(at), i32(at + 4)); }
    void points(qint64 at, int count, QVector<QPointF>& into)
    {
        for (int i = 0; i < count; ++i)
            into.append(point(at + 8 * qint64(i)));
    }

private:
    const uchar* m_data;
    qint64 m_size;
    bool m_ok = true;
};

// A stored length that is no finite number in the range of the integer
// field reads as 0, so that no shape is built around an unusable length.
double usableLength(double v)
{
    return std::isfinite(v) && std::abs(v) <= std::numeric_limits<qint32>::max() ? v : 0;
}

// Reads the record at `at` into s; returns how far the next record lies, or
// 0 when the record is malformed. `made` tells whether the record is a shape.
qint64 readRecord(Reader& r, qint64 at, double resolution, tagExifShape& s, bool& made)
{
    // Header fields are read before any check; if any lay outside the block, the sticky failure
    // makes the record malformed below.
    const qint32 length = r.i32(at);
    const qint32 code = r.i32(at + 4);
    const QPointF p1 = r.point(at + 8);
    const QPointF p2 = r.point(at + 16);
    s.penWidth = r.i32(at + 32);
    s.color = static_cast<quint32>(r.i32(at + 40)) & 0x00FFFFFF;
    s.labelOffset = r.point(at + 61);
    // A length under the header size is malformed; this also keeps the default branch from
    // stepping by less than a header.
    if (!r.ok() || length < kRecordHeaderSize)
        return 0;

    // Only unknown sub-types clear made; such records are still stepped over by their code's fixed
    // size instead of ending the walk.
    made = true;
    qint64 next = 0;
    switch (code) {
    case CODE_POINT:
        s.type = SHAPE_POINT;
        s.pts = {p1};
        next = 201;
        break;
    case CODE_ANGLE:
        r.points(at + 197, 3, s.pts);
        // Only the record length tells the angle forms apart: 221 means three points, anything
        // else is read as four.
        if (length == 221) {
            s.type = SHAPE_ANGLE;
            next = 221;
        } else {
            s.type = SHAPE_ANGLE4PT;
            s.pts.append(r.point(at + 222));
            next = 230;
        }
        break;
    case CODE_TWOPOINT:
        switch (r.i32(at + 197)) {
        case 0: s.type = SHAPE_RECT; break;
        case 2: s.type = SHAPE_ELLIPSE; break;
        case 3: s.type = r.i32(at + 205) == 1 ? SHAPE_ARROW : SHAPE_LINE; break;
        case 4: s.type = SHAPE_VLINE; break;
        case 5: s.type = SHAPE_HLINE; break;
        default: made = false; break;
        }
        s.pts = {p1, p2};
        next = 225;
        break;
    case CODE_POLYGON:
    case CODE_CURVE: {
        const qint32 n = r.i32(at + 197);
        // Checking the whole point range first keeps a bogus large count from appending points one
        // failed read at a time.
        if (n < 0 || !r.holds(at + 201, 8 * qint64(n)))
            return 0;
        s.type = code == CODE_POLYGON ? SHAPE_POLYGON : SHAPE_CURVE;
        r.points(at + 201, n, s.pts);
        next = 201 + 8 * qint64(n);
        break;
    }
    case CODE_TEXT: {
        s.type = SHAPE_TEXT;
        s.color = static_cast<quint32>(r.i32(at + 289)) & 0x00FFFFFF;
        const qint32 units = r.i32(at + 297);
        // The whole unit range is checked first; decoding stops at the first zero unit, but the
        // step covers all stored units, so the 4 units of "abc" give 301 + 8 = 309.
        if (units < 0 || !r.holds(at + kTextUnitsAt, 2 * qint64(units)))
            return 0;
        for (qint32 i = 0; i < units; ++i) {
            const quint16 u = r.u16(at + kTextUnitsAt + 2 * qint64(i));
            if (u == 0)
                break;
            s.text.append(QChar(u));
        }
        s.pts = {p1, p2};
        next = kTextUnitsAt + 2 * qint64(units);
        break;
    }
    case CODE_PARALLEL: {
        const qint32 sub = r.i32(at + 197);
        const qint32 n = r.i32(at + 201);
        // The count is bounded by the eight slots, so at most 64 bytes of points are read.
        if (n < 0 || n > kSlots)
            return 0;
        switch (sub) {
        case 0: s.type = SHAPE_PARALLEL; break;
        case 1: s.type = SHAPE_VERTICAL4PT; break;
        case 2: s.type = SHAPE_VERTICAL; break;
        case 3: s.type = SHAPE_TWOPARALLELS; break;
        default: made = false; break;
        }
        // The perpendicular's fourth slot is its foot, which it derives again.
        r.points(at + 205, s.type == SHAPE_VERTICAL ? n - 1 : n, s.pts);
        next = 297;
        break;
    }
    case CODE_CIRCLE:
        switch (r.i32(at + 197)) {
        case 0: s.type = SHAPE_CIRCLE; break;
        case 1: s.type = SHAPE_CIRCLE2PT; break;
        case 2: s.type = SHAPE_CIRCLE3PT; break;
        default: made = false; break;
        }
        r.points(at + 201, s.type == SHAPE_CIRCLE3PT ? 3 : 2, s.pts);
        next = 269;
        break;
    case CODE_ARC:
    case CODE_ANNULUS:
        s.type = code == CODE_ARC ? SHAPE_ARC : SHAPE_ANNULUS;
        r.points(at + 201, 3, s.pts);
        next = 269;
        break;
    case CODE_TWOCIRCLES:
        switch (r.i32(at + 197)) {
        case 5:
            s.type = SHAPE_TWOCIRCLES;
            r.points(at + 201, 2, s.pts);
            // The second set starts at 229, past the mode field between the sets; distPts of the
            // three-point form are not read back.
            r.points(at + 229, 2, s.pts);
            break;
        case 6:
            s.type = SHAPE_TWOCIRCLES3PT;
            r.points(at + 201, 3, s.pts);
            r.points(at + 229, 3, s.pts);
            break;
        default: made = false; break;
        }
        next = 269;
        break;
    case CODE_SCALEBAR: {
        s.type = SHAPE_SCALEBAR;
        const qint32 pixels = r.i32(at + 217);
        // A non-positive pixel field, as the -1 of a calibrated bar, falls back to the stored real
        // scaled by the block's resolution.
        s.barLength = usableLength(pixels > 0 ? pixels : r.real(at + 209) * resolution);
        s.pts = {p1};
        next = 229;
        break;
    }
    default:
        made = false;
        // Unknown codes are skipped by their stored length, which the earlier check keeps at 197
        // or more, so the walk always advances.
        next = length;
        break;
    }
    // A failed read anywhere in this record turns the step into 0, which ends the walk in read.
    return r.ok() ? next : 0;
}

}  // namespace

namespace ExifBlock {

qint64 recordLength(const tagExifShape& shape)
{
    switch (shape.type) {
    case SHAPE_POINT: return 201;
    case SHAPE_ANGLE: return 221;
    case SHAPE_ANGLE4PT: return 230;
    case SHAPE_RECT:
    case SHAPE_ELLIPSE:
    case SHAPE_HLINE:
    case SHAPE_VLINE:
    case SHAPE_LINE:
    case SHAPE_ARROW: return 225;
    case SHAPE_POLYGON:
    case SHAPE_CURVE: return 201 + 8 * qint64(shape.pts.size());
    // "abc" takes 303 + 6 = 309 bytes, matching what readRecord steps.
    case SHAPE_TEXT: return 303 + 2 * qint64(shape.text.size());
    case SHAPE_PARALLEL:
    case SHAPE_TWOPARALLELS:
    case SHAPE_VERTICAL:
    case SHAPE_VERTICAL4PT: return 297;
    case SHAPE_CIRCLE:
    case SHAPE_CIRCLE2PT:
    case SHAPE_CIRCLE3PT:
    case SHAPE_ANNULUS:
    case SHAPE_TWOCIRCLES:
    case SHAPE_TWOCIRCLES3PT:
    case SHAPE_ARC: return 269;
    case SHAPE_SCALEBAR: return 229;
    // Unknown types get 0, so bodySize adds nothing for them and write neither counts nor writes
    // them.
    default: return 0;
    }
}

qint64 bodySize(const QVector<tagExifShape>& shapes)
{
    qint64 size = kBodyHeaderSize;
    for (const tagExifShape& s : shapes)
        size += recordLength(s);
    return size;
}

bool write(const QVector<tagExifShape>& shapes, double resolution, uchar** block, qint64* size)
{
    const qint64 body = bodySize(shapes);
    // Rejects blocks whose size does not fit the 32-bit length field; the digest step also casts
    // the size to int.
    if (body + kBodyAt > std::numeric_limits<qint32>::max())
        return false;
    const qint64 total = body + kBodyAt;
    // The caller receives this malloc'ed block and releases it with free.
    auto* data = static_cast<uchar*>(std::malloc(static_cast<size_t>(total)));
    if (!data)
        return false;

    // Counts the types recordLength sizes, which are the types filingOf files, so the count
    // matches the records written.
    qint32 count = 0;
    for (const tagExifShape& s : shapes)
        count += recordLength(s) > 0 ? 1 : 0;

    Writer w(data);
    w.bytes(guidMakerNote, kSignatureSize);
    w.bytes(guidlayerdllV5, kSignatureSize);
    w.zeros(16);  // the digest, once the rest is written
    w.i32(static_cast<qint32>(body + 36));
    w.i32(1);
    w.i32(-1);
    w.i32(0);
    w.real(resolution);
    w.i32(count);
    w.i32(1);
    w.zeros(128);
    for (const tagExifShape& s : shapes) {
        Filing f;
        if (filingOf(s.type, f))
            writeRecord(w, s, f, recordLength(s), resolution);
    }

    // The digest covers the length field and the body, which lie back to back.
    const QByteArray covered = QByteArray::fromRawData(reinterpret_cast<const char*>(data + kLengthAt),
                                                       static_cast<int>(total - kLengthAt));
    const QByteArray digest = QCryptographicHash::hash(covered, QCryptographicHash::Md5);
    std::memcpy(data + kDigestAt, digest.constData(), 16);

    *block = data;
    *size = total;
    return true;
}

QVector<tagExifShape> read(const uchar* block, qint64 size, double& resolution)
{
    QVector<tagExifShape> shapes;
    // Null, too short or wrong-signature input gives no shapes and leaves resolution untouched.
    if (!block || size <= kSignatureSize || std::memcmp(block, guidMakerNote, kSignatureSize) != 0)
        return shapes;
    Reader r(block, size);
    const double stored = r.real(kResolutionAt);
    if (!r.ok())
        return shapes;
    resolution = stored;

    const qint32 count = r.i32(kCountAt);
    // A negative or unreadable count reads no records; a malformed record ends the walk, keeping
    // the shapes already read.
    qint64 at = kHeaderSize;
    for (qint32 i = 0; i < count; ++i) {
        tagExifShape s;
        bool made = false;
        const qint64 next = readRecord(r, at, stored, s, made);
        if (next == 0)
            break;
        if (made)
            shapes.append(s);
        at += next;
    }
    return shapes;
}

}  // namespace ExifBlock

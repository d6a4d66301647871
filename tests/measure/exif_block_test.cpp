// The measurement block byte by byte: what the writer produces for every
// stored type, and what the reader makes of blocks built by hand, hostile
// ones among them.
#include "exifbytes.h"
#include "measure/exifblock.h"
#include "measure/lxarea.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"
#include "shapefixture.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Pen width, colour and label offset given to every shape built here and written into every
// hand-built header, so a writer's record can be compared byte for byte with the expected one.
const int kPen = 3;
const qint32 kColor = 0x112233;
const QPoint kLabel(5, -6);

// The points are copied as given, fractions included, so a row can check that the writer keeps
// only whole pixels.
tagExifShape exifShape(eShapeType type, std::initializer_list<QPointF> pts)
{
    tagExifShape s;
    s.type = type;
    s.pts = pts;
    s.penWidth = kPen;
    s.color = kColor;
    s.labelOffset = kLabel;
    return s;
}

// The header of most records: one point, repeated where a second would go.
Bytes header(int length, int code, QPoint p, int subKind)
{
    return recordHeader(length, code, p, p, kPen, kColor, subKind, kLabel);
}

// The writer hands back a buffer that is released with std::free once copied. A failed write gives
// an empty array, so the comparison that follows fails instead of reading a null buffer.
QByteArray blockOf(const QVector<tagExifShape>& shapes, double resolution)
{
    uchar* data = nullptr;
    qint64 size = 0;
    if (!ExifBlock::write(shapes, resolution, &data, &size))
        return QByteArray();
    const QByteArray block(reinterpret_cast<const char*>(data), int(size));
    std::free(data);
    return block;
}

// Passes the raw bytes and their count. The reader sets resolution through the reference only when
// the block gets past its header, which the read rows check with a sentinel value.
QVector<tagExifShape> readBlock(const QByteArray& block, double& resolution)
{
    return ExifBlock::read(reinterpret_cast<const uchar*>(block.constData()), block.size(), resolution);
}

// Covers every field the block stores except distPts, so a shape's extra points are checked only
// through the bytes the writer produced.
void expectSame(const tagExifShape& got, const tagExifShape& want)
{
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.pts, want.pts);
    EXPECT_EQ(got.labelOffset, want.labelOffset);
    EXPECT_EQ(got.penWidth, want.penWidth);
    EXPECT_EQ(got.color, want.color);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.barLength, want.barLength);
}

// One writer and reader case. It holds the shape given to the writer, the resolution written with
// it, the exact record expected after the block header, and the shape expected back, which differs
// from the input only where the block loses something.
struct RecordRow {
    const char* name;
    tagExifShape shape;
    double resolution;
    QByteArray record;    // built from the layout
    tagExifShape read;    // what the reader gives back
};

// Ends of a two-point record: sub-type, 0, arrow flag, 16 zero bytes.
Bytes twoPoint(int subKind, int subType, int arrow)
{
    // Worked length: the 197-byte header plus three 4-byte fields and 16 zero bytes give the 225
    // written as the record length.
    return recordHeader(225, 3, {10, 20}, {30, 40}, kPen, kColor, subKind, kLabel)
        .i32(subType).i32(0).i32(arrow).zeros(16);
}

// Code 8: sub-type, count, eight slots, then the trailer.
Bytes parallels(int subType, int count, std::initializer_list<QPoint> filled, int notParallel)
{
    // The first filled point also goes into the header. The length is 297 = 197 + 8 (sub-type and
    // count) + 64 (eight 8-byte slots) + 20 (five trailer fields) + 8 zero bytes.
    Bytes b = header(297, 8, *filled.begin(), 4);
    b.i32(subType).i32(count);
    for (const QPoint& p : filled)
        b.pt(p.x(), p.y());
    // Unused slots are zero-filled. Four filled points leave 4 × 8 = 32 zero bytes and eight leave
    // none, so every code-8 record has the same length.
    return b.zeros(8 * (8 - int(filled.size()))).i32(notParallel).i32(2).i32(kPen).i32(1).i32(kColor).zeros(8);
}

QList<RecordRow> recordRows()
{
    QList<RecordRow> rows;
    // Most rows expect the shape back unchanged and use resolution 0, so the lambda copies the
    // shape into both the input and the expected field.
    auto add = [&rows](const char* name, const tagExifShape& s, const Bytes& record, double res = 0) {
        rows.append({name, s, res, record.bytes(), s});
    };
    // Fractional points, used only by the first row.
    const auto two = {QPointF(10.7, 20.2), QPointF(30.9, 40.5)};
    // Drops each coordinate's fraction as int() does, towards zero: 10.7 becomes 10 and 40.5
    // becomes 40.
    auto whole = [](tagExifShape s) {
        for (QPointF& p : s.pts)
            p = QPointF(int(p.x()), int(p.y()));
        return s;
    };

    rows.append({"rectangle, truncated", exifShape(SHAPE_RECT, two), 0, twoPoint(3, 0, 0).bytes(),
                 whole(exifShape(SHAPE_RECT, two))});
    add("ellipse", exifShape(SHAPE_ELLIPSE, {{10, 20}, {30, 40}}), twoPoint(5, 2, 0));
    add("horizontal line", exifShape(SHAPE_HLINE, {{10, 20}, {30, 40}}), twoPoint(2, 5, 0));
    add("vertical line", exifShape(SHAPE_VLINE, {{10, 20}, {30, 40}}), twoPoint(2, 4, 0));
    add("line", exifShape(SHAPE_LINE, {{10, 20}, {30, 40}}), twoPoint(2, 3, 0));
    add("arrow", exifShape(SHAPE_ARROW, {{10, 20}, {30, 40}}), twoPoint(2, 3, 1));
    // Point record: 197 + one 4-byte field = 201 bytes.
    add("point", exifShape(SHAPE_POINT, {{7, 8}}), header(201, 0, {7, 8}, 1).i32(12));
    // The first point sits in the header and again among the three stored points, giving 197 + 3 ×
    // 8 = 221 bytes.
    add("angle", exifShape(SHAPE_ANGLE, {{1, 2}, {3, 4}, {5, 6}}),
        header(221, 1, {1, 2}, 8).pt(1, 2).pt(3, 4).pt(5, 6));
    // The four-point angle adds a one-byte field and a fourth point: 221 + 1 + 8 = 230. The reader
    // tells the two angles apart by this length, as a read row shows.
    add("four-point angle", exifShape(SHAPE_ANGLE4PT, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}),
        header(230, 1, {1, 2}, 8).pt(1, 2).pt(3, 4).pt(5, 6).u8(1).pt(7, 8));
    // A count followed by the points: 197 + 4 + 5 × 8 = 241 bytes.
    add("polygon of five", exifShape(SHAPE_POLYGON, {{1, 1}, {9, 1}, {9, 9}, {5, 12}, {1, 9}}),
        header(241, 6, {1, 1}, 3).i32(5).pt(1, 1).pt(9, 1).pt(9, 9).pt(5, 12).pt(1, 9));
    // Same count-and-points layout as the polygon: 197 + 4 + 2 × 8 = 217 bytes.
    add("curve of two", exifShape(SHAPE_CURVE, {{4, 5}, {6, 7}}), header(217, 16, {4, 5}, 2).i32(2).pt(4, 5).pt(6, 7));
    add("parallel", exifShape(SHAPE_PARALLEL, {{0, 0}, {10, 0}, {0, 5}, {10, 5}}),
        parallels(0, 4, {{0, 0}, {10, 0}, {0, 5}, {10, 5}}, 0));
    add("four-point perpendicular", exifShape(SHAPE_VERTICAL4PT, {{0, 0}, {10, 0}, {5, 1}, {5, 9}}),
        parallels(1, 4, {{0, 0}, {10, 0}, {5, 1}, {5, 9}}, 1));
    add("two parallels",
        exifShape(SHAPE_TWOPARALLELS, {{0, 0}, {9, 0}, {0, 2}, {9, 2}, {0, 7}, {9, 7}, {0, 9}, {9, 9}}),
        parallels(3, 8, {{0, 0}, {9, 0}, {0, 2}, {9, 2}, {0, 7}, {9, 7}, {0, 9}, {9, 9}}, 1));
    {
        tagExifShape perpendicular = exifShape(SHAPE_VERTICAL, {{0, 0}, {10, 0}, {4, 6}});
        // The foot of the perpendicular is held in distPts and written into the fourth slot, after
        // the three defining points.
        perpendicular.distPts = {QPointF(4, 0)};
        add("perpendicular, foot in slot 3", perpendicular, parallels(2, 4, {{0, 0}, {10, 0}, {4, 6}, {4, 0}}, 1));
    }
    // Every record with codes 10 to 13 is 269 bytes long. Here 4 + 16 + 8 + 4 + 40 = 72 bytes
    // follow the header; the two-point forms zero the third point's 8 bytes, which the three-point
    // forms fill.
    add("circle", exifShape(SHAPE_CIRCLE, {{50, 50}, {60, 50}}),
        header(269, 10, {50, 50}, 7).i32(0).pt(50, 50).pt(60, 50).zeros(8).i32(0).zeros(40));
    add("two-point circle", exifShape(SHAPE_CIRCLE2PT, {{50, 50}, {60, 50}}),
        header(269, 10, {50, 50}, 7).i32(1).pt(50, 50).pt(60, 50).zeros(8).i32(2).zeros(40));
    add("three-point circle", exifShape(SHAPE_CIRCLE3PT, {{0, 5}, {5, 0}, {10, 5}}),
        header(269, 10, {0, 5}, 7).i32(2).pt(0, 5).pt(5, 0).pt(10, 5).i32(3).zeros(40));
    add("annulus", exifShape(SHAPE_ANNULUS, {{50, 50}, {60, 50}, {70, 50}}),
        header(269, 12, {50, 50}, 7).i32(4).pt(50, 50).pt(60, 50).pt(70, 50).i32(3).zeros(40));
    add("arc", exifShape(SHAPE_ARC, {{0, 5}, {5, 0}, {10, 5}}),
        header(269, 11, {0, 5}, 2).i32(3).pt(0, 5).pt(5, 0).pt(10, 5).i32(3).zeros(40));
    // Each circle stores two points; the 24 trailing zero bytes bring the record to the common 269
    // bytes.
    add("two circles", exifShape(SHAPE_TWOCIRCLES, {{10, 10}, {15, 10}, {40, 10}, {48, 10}}),
        header(269, 13, {10, 10}, 4).i32(5).pt(10, 10).pt(15, 10).zeros(8).i32(4).pt(40, 10).pt(48, 10).zeros(24));
    {
        tagExifShape circles = exifShape(SHAPE_TWOCIRCLES3PT, {{0, 5}, {5, 0}, {10, 5}, {20, 5}, {25, 0}, {30, 5}});
        // The two centres, held in distPts, are written after the six rim points, taking the 16
        // bytes the two-point form leaves at zero.
        circles.distPts = {QPointF(5, 5), QPointF(25, 5)};
        add("three-point two circles, centres after the rims", circles,
            header(269, 13, {0, 5}, 4).i32(6).pt(0, 5).pt(5, 0).pt(10, 5).i32(6).pt(20, 5).pt(25, 0).pt(30, 5)
                .pt(5, 5).pt(25, 5));
    }
    {
        tagExifShape text = exifShape(SHAPE_TEXT, {{3, 4}, {90, 30}});
        text.text = "abc";
        tagExifShape read = text;
        read.labelOffset = QPointF(3, 4);  // a text record holds its first point there
        // The colour is written twice, in the header and after the 92 zero bytes. The reader takes
        // the second copy, as the zero-unit test shows with two different colours.
        rows.append({"text abc", text, 0,
                     recordHeader(309, 7, {3, 4}, {90, 30}, kPen, kColor, 0, {3, 4}, true)
                         .zeros(92).i32(kColor).i32(1).i32(4).units("abc").bytes(),
                     read});
    }
    {
        // One scale bar, written at two resolutions. The resolution decides which field carries
        // its length, yet both rows read back as 250.
        tagExifShape bar = exifShape(SHAPE_SCALEBAR, {{500, 400}});
        bar.barLength = 250;
        // At resolution 1000 the 250-pixel bar is written as 250 / 1000 = 0.25, with -1 in the
        // pixel field.
        add("scale bar, calibrated", bar,
            header(229, 15, {500, 400}, 0).i32(20).i32(kColor).i32(0xFFFFFF).real(0.25).i32(-1).i32(3).i32(0), 1000);
        // Without a resolution the real field is 0 and the pixel field carries 250 itself.
        add("scale bar, uncalibrated", bar,
            header(229, 15, {500, 400}, 0).i32(20).i32(kColor).i32(0xFFFFFF).real(0).i32(250).i32(3).i32(0), 0);
    }
    return rows;
}

TEST(ExifBlockTest, EmptyBlockIsTwoHundredEightBytes)
{
    const QByteArray block = blockOf({}, 2000);
    // 208 bytes = 48 bytes of signatures and digest, a 4-byte length field, and a 156-byte body
    // with no records (bodySize below gives 156 + 201 for one point).
    ASSERT_EQ(block.size(), 208);
    EXPECT_EQ(block.left(16), guidMakerNoteBytes());
    EXPECT_EQ(block.mid(16, 16), guidLayerBytes());
    // MD5 of the length field and the body, computed apart from the program.
    EXPECT_EQ(block.mid(32, 16).toHex(), QByteArray("5568a3561d17409f50d7291986de9731"));
    // makeBlock builds the block from the layout on its own, so the writer and the helper must
    // agree on every byte.
    EXPECT_EQ(block, makeBlock(2000, {}));

    double resolution = 0;
    // An empty block still carries its resolution, which the reader returns through the reference.
    EXPECT_TRUE(readBlock(block, resolution).isEmpty());
    EXPECT_EQ(resolution, 2000);
}

TEST(ExifBlockTest, EachStoredTypeWritesItsRecordAndReadsBack)
{
    for (const RecordRow& row : recordRows()) {
        SCOPED_TRACE(row.name);
        // recordLength is checked on its own against the size of the hand-built record.
        EXPECT_EQ(ExifBlock::recordLength(row.shape), row.record.size());
        const QByteArray block = blockOf({row.shape}, row.resolution);
        // Comparing hex strings makes a failure show where the bytes differ.
        EXPECT_EQ(block.toHex(), makeBlock(row.resolution, {row.record}).toHex());

        // -1 is a sentinel: every row's resolution is 0 or 1000, so the check proves the reader
        // assigned it.
        double resolution = -1;
        const QVector<tagExifShape> read = readBlock(block, resolution);
        EXPECT_EQ(resolution, row.resolution);
        ASSERT_EQ(read.size(), 1);
        expectSame(read.first(), row.read);
    }
}

TEST(ExifBlockTest, RecordsFollowEachOtherInListOrder)
{
    QVector<tagExifShape> shapes;
    QList<QByteArray> records;
    QVector<tagExifShape> expected;
    for (const RecordRow& row : recordRows()) {
        // One block holds a single resolution for all its shapes, so only rows written at 0 are
        // joined. They must follow each other in list order, with no gap between records.
        if (row.resolution != 0)
            continue;
        shapes.append(row.shape);
        records.append(row.record);
        expected.append(row.read);
    }
    const QByteArray block = blockOf(shapes, 0);
    EXPECT_EQ(block, makeBlock(0, records));

    double resolution = -1;
    const QVector<tagExifShape> read = readBlock(block, resolution);
    ASSERT_EQ(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i)
        expectSame(read.at(i), expected.at(i));
}

TEST(ExifBlockTest, TypesOutsideTheBlockAreNeitherCountedNorWritten)
{
    const tagExifShape point = exifShape(SHAPE_POINT, {{7, 8}});
    QVector<tagExifShape> shapes{exifShape(SHAPE_CROSSHLINE, {{0, 5}, {99, 5}}), point,
                                 exifShape(SHAPE_CALIBRATION, {{0, 0}, {9, 9}}),
                                 exifShape(SHAPE_CROSSVLINE, {{5, 0}, {5, 99}}), exifShape(eShapeType(40), {})};
    // Only the point contributes: 156 + 201. The cross lines, the calibration and type 40 add
    // neither bytes nor a gap to the block.
    EXPECT_EQ(ExifBlock::bodySize(shapes), 156 + 201);
    EXPECT_EQ(blockOf(shapes, 0), makeBlock(0, {header(201, 0, {7, 8}, 1).i32(12).bytes()}));
}

// What the reader does with blocks that no writer of this program makes.
struct ReadRow {
    const char* name;
    QByteArray block;
    QList<eShapeType> types;   // the shapes read, in order
    // Whether the reader must have assigned the resolution, that is, whether the block got past
    // its header.
    bool resolutionSet;
};

QByteArray pointRecord()
{
    // A complete 201-byte point record. Finding it in the output shows that reading went on past
    // the record before it.
    return header(201, 0, {7, 8}, 1).i32(12).bytes();
}

QByteArray withByte(QByteArray block, int at, char value)
{
    // The block is taken by value, so each row alters its own copy of the shared base block.
    block[at] = value;
    return block;
}

QList<ReadRow> readRows()
{
    const QByteArray point = pointRecord();
    // Two point records at resolution 500: the base that the truncated and altered rows start
    // from.
    const QByteArray good = makeBlock(500, {point, point});
    const QByteArray angleBody = Bytes().pt(1, 2).pt(3, 4).pt(5, 6).bytes();
    // Header and count only, with no points after them, so the count alone decides whether the
    // record can be read.
    auto polygon = [](qint32 n) { return header(201, 6, {1, 1}, 3).i32(n).bytes(); };
    // A text record holding the single string "a", with its length field set by the row.
    auto text = [](qint32 units) {
        return recordHeader(305, 7, {1, 1}, {9, 9}, kPen, kColor, 0, {1, 1}, true)
            .zeros(92).i32(kColor).i32(1).i32(units).units("a").bytes();
    };
    auto code8 = [](qint32 count) {
        Bytes b = header(297, 8, {0, 0}, 4);
        // All eight slots zeroed, with the slot count set by the row.
        return b.i32(0).i32(count).zeros(64).i32(0).i32(2).i32(kPen).i32(1).i32(kColor).zeros(8).bytes();
    };
    auto unknown = [](int code, qint32 length, int size) {
        // The header itself is 197 bytes, so size must be at least 197. It is padded with zeros to
        // size while claiming the row's length.
        return header(length, code, {0, 0}, 0).zeros(size - 197).bytes();
    };

    // Worked cases. Cutting 140 bytes leaves 61 bytes of the second 201-byte record, less than its
    // header, so one point is read. A record length of 0 never advances, so reading stops after
    // one point despite a count of 1000000. Nine slots exceed the eight a code-8 record holds, so
    // reading ends there and drops the point after it.
    return {
        {"code 9 of length 300 is skipped whole", makeBlock(0, {unknown(9, 300, 300), point}), {SHAPE_POINT}, true},
        {"a four-point angle by its length 230, the byte at 221 unread",
         makeBlock(0, {header(230, 1, {1, 2}, 8).raw(angleBody).u8(0).pt(7, 8).bytes(), point}),
         {SHAPE_ANGLE4PT, SHAPE_POINT}, true},
        {"an angle by its length 221", makeBlock(0, {header(221, 1, {1, 2}, 8).raw(angleBody).bytes(), point}),
         {SHAPE_ANGLE, SHAPE_POINT}, true},
        {"an unknown two-point sub-type makes nothing",
         makeBlock(0, {recordHeader(225, 3, {1, 1}, {2, 2}, kPen, kColor, 3, kLabel).i32(7).zeros(24).bytes(), point}),
         {SHAPE_POINT}, true},
        {"a wrong digest is not checked", withByte(good, 40, char(good[40] ^ 0x5a)), {SHAPE_POINT, SHAPE_POINT},
         true},
        {"nor is the second signature", withByte(good, 20, 0), {SHAPE_POINT, SHAPE_POINT}, true},
        {"a maker note of 16 bytes", guidMakerNoteBytes(), {}, false},
        {"a foreign first signature", withByte(good, 3, 0), {}, false},
        {"too short for the resolution", good.left(71), {}, false},
        {"resolution without shape count", good.left(72), {}, true},
        {"more records counted than present", makeBlock(0, 5, {point, point}), {SHAPE_POINT, SHAPE_POINT}, true},
        {"truncated inside the second record", good.left(good.size() - 140), {SHAPE_POINT}, true},
        {"a record cut after the last field it needs still counts", good.left(good.size() - 1),
         {SHAPE_POINT, SHAPE_POINT}, true},
        {"a record length below 197 ends reading",
         makeBlock(0, {point, unknown(9, 196, 300), point}), {SHAPE_POINT}, true},
        {"a record that points back at itself", makeBlock(0, 1000000, {point, unknown(9, 0, 197)}), {SHAPE_POINT},
         true},
        {"a negative record length", makeBlock(0, {point, unknown(9, -400, 197), point}), {SHAPE_POINT}, true},
        {"a record length past the end", makeBlock(0, {point, unknown(9, 0x7fffffff, 197), point}),
         {SHAPE_POINT}, true},
        {"a negative point count", makeBlock(0, {point, polygon(-1), point}), {SHAPE_POINT}, true},
        {"a point count beyond the block", makeBlock(0, {point, polygon(0x7fffffff)}), {SHAPE_POINT}, true},
        {"a polygon without points still counts", makeBlock(0, {polygon(0), point}), {SHAPE_POLYGON, SHAPE_POINT},
         true},
        {"a text length beyond the block", makeBlock(0, {point, text(0x7fffffff)}), {SHAPE_POINT}, true},
        {"a negative text length", makeBlock(0, {point, text(-2)}), {SHAPE_POINT}, true},
        {"nine slots in a code-8 record", makeBlock(0, {point, code8(9), point}), {SHAPE_POINT}, true},
        {"eight slots are fine", makeBlock(0, {code8(8), point}), {SHAPE_PARALLEL, SHAPE_POINT}, true},
    };
}

TEST(ExifBlockTest, ReaderFollowsItsRulesAndStopsAtMalformedRecords)
{
    for (const ReadRow& row : readRows()) {
        SCOPED_TRACE(row.name);
        // -7 is a value no row's block holds, so a changed value means the reader assigned it. A
        // foreign first signature, or fewer than 72 bytes, leaves it untouched; 72 bytes are
        // enough to set it.
        double resolution = -7;
        const QVector<tagExifShape> read = readBlock(row.block, resolution);
        QList<eShapeType> types;
        for (const tagExifShape& s : read)
            types.append(s.type);
        EXPECT_EQ(types, row.types);
        EXPECT_EQ(resolution != -7, row.resolutionSet);
    }
}

TEST(ExifBlockTest, TextStopsAtItsFirstZeroUnit)
{
    // The count of 5 covers both strings, yet the reader stops at the zero unit that ends "ab" and
    // never takes "c". The point record after it still reads, so the record length, not the text,
    // sets where the next record starts.
    QByteArray record = recordHeader(311, 7, {1, 1}, {9, 9}, kPen, 0x0000ff, 0, {1, 1}, true)
                            .zeros(92).i32(0x00ff00).i32(1).i32(5).units("ab").units("c").bytes();
    double resolution = 0;
    const QVector<tagExifShape> read = readBlock(makeBlock(0, {record, pointRecord()}), resolution);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.first().text, "ab");
    EXPECT_EQ(read.first().color, 0x00ff00u);  // the text's own colour, not the header's
    EXPECT_EQ(read.last().type, SHAPE_POINT);
}

TEST(ExifBlockTest, ScaleBarLengthFromItsPixelsOrItsMetres)
{
    auto bar = [](double metres, qint32 pixels) {
        return header(229, 15, {10, 10}, 0).i32(20).i32(kColor).i32(0xFFFFFF).real(metres).i32(pixels).i32(3).i32(0)
            .bytes();
    };
    const struct {
        double metres;
        qint32 pixels;
        double length;
    } rows[] = {{0.25, -1, 500}, {0.25, 120, 120}, {0.25, 0, 500}, {1e300, -1, 0}, {std::nan(""), -1, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pixels);
        double resolution = 0;
        const QVector<tagExifShape> read = readBlock(makeBlock(2000, {bar(row.metres, row.pixels)}), resolution);
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read.first().barLength, row.length);
    }
}

// The manager's side: shapes in, block out, and back to shapes.
using ExifShapesTest = ShapeTest;

TEST_F(ExifShapesTest, ShapesBecomeRecordsWithWholePixels)
{
    // Points are truncated towards zero: -3.7 becomes -3 rather than -4, and the label offset
    // (5.9, -6.9) becomes kLabel, (5, -6).
    auto rect = withPoints<LxRect>({{10.7, 20.2}, {-3.7, 40.5}});
    rect->m_penWidth = kPen;
    rect->m_color = QColor(255, 0, 0, 128);
    rect->m_labelOffset = QPointF(5.9, -6.9);
    // The cross line appears twice in the list and is never stored, so the block holds only the
    // rectangle.
    LxCrossHLine cross;
    cross.setPt(0, {0, 5});
    cross.setPt(1, {99, 5});

    uchar* data = nullptr;
    qint64 size = 0;
    ASSERT_TRUE(LxExiv2Manager::sharedInstance()->getMeasureData(&data, &size, {&cross, rect.get(), &cross}, 0));
    const std::unique_ptr<uchar, decltype(&std::free)> held(data, &std::free);
    const QByteArray block(reinterpret_cast<const char*>(data), int(size));
    // Red with alpha 128 is written as 0x0000ff: red in the low byte, with alpha dropped.
    const QByteArray record =
        recordHeader(225, 3, {10, 20}, {-3, 40}, kPen, 0x0000ff, 3, kLabel).i32(0).i32(0).i32(0).zeros(16).bytes();
    EXPECT_EQ(block.toHex(), makeBlock(0, {record}).toHex());

    double resolution = 0;
    const QList<LxShape*> read = LxExiv2Manager::sharedInstance()->extractShapesFromExiv2Info(data, size, resolution);
    ASSERT_EQ(read.size(), 1);
    // The extracted shapes are new objects owned by the caller; the unique_ptr deletes the only
    // one.
    const std::unique_ptr<LxShape> shape(read.first());
    EXPECT_EQ(shape->m_type, SHAPE_RECT);
    EXPECT_EQ(shape->m_pts, QList<QPointF>({{10, 20}, {-3, 40}}));
    EXPECT_EQ(shape->m_color, QColor(255, 0, 0));  // opaque again
    EXPECT_EQ(shape->m_labelOffset, QPointF(kLabel));
}

}  // namespace

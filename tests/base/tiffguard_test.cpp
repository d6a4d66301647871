// The TIFF guard reads the first directory through the TIFF library, as Qt's
// TIFF reader does: whatever type the file gives Compression, the offsets
// and the byte counts (any the library takes), whichever of two Compression
// fields the library keeps, classic or big, either byte order, the JPEG
// strips or tiles it counts are those the decoder decodes, and a picture
// whose decoding takes more work, or whose strips' JPEGs hold more memory,
// than the program allows is refused before any of it is decoded; ordinary
// JPEG-compressed TIFFs still open. In the other compressions each strip is
// counted as decoded however many share their data, and YCbCr by its
// upsampling.
#include "costlyjpegs.h"
#include "picturebytes.h"
#include "testenv.h"

#include "base/imagefile.h"
#include "base/jpegscans.h"
#include "base/tiffstrips.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace picturebytes;

TiffCost costOf(const QByteArray& tiff, bool rgba)
{
    return tiffCost(reinterpret_cast<const unsigned char*>(tiff.constData()), tiff.size(), jpegOpenWork(), rgba);
}

// A baseline JPEG of side x side pixels of one colour; empty when the writer fails.
QByteArray plainJpeg(int side)
{
    QImage plain(side, side, QImage::Format_RGB32);
    plain.fill(qRgb(40, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    return plain.save(&buffer, "jpg") ? jpeg : QByteArray();
}

class TiffGuardTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.path() + '/' + name; }
    ImageFileRead open(const QByteArray& bytes) const
    {
        QFile file(path("guarded.tif"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        return readImageFile(file.fileName());
    }
    QTemporaryDir dir{testenv::scratchDir() + "/tiff-XXXXXX"};
};

// Each strip or tile is another JPEG the decoder decodes in full: strips of
// 2048 x 1024 and tiles of 512 x 512 that all point at one progressive JPEG
// of 99 scans. Two strips and four tiles open; 28 strips and 169 tiles take
// several times the work allowed, and are refused however the library is
// told where they are and that they are JPEG. The count is that of the
// standard file wherever the library reads the field the same.
TEST_F(TiffGuardTest, JpegStripsAndTilesAreCountedWhateverTheirFieldTypes)
{
    QImage grey(2048, 1024, QImage::Format_Grayscale8);
    grey.fill(90);
    const QByteArray stripJpeg = reshaped(progressiveJpeg(grey), 0, 99);
    const QByteArray tileJpeg = reshaped(progressiveJpeg(grey.copy(0, 0, 512, 512)), 0, 99);
    const auto strips = [](uint32_t count) { return TiffPieces{2048, 1024 * count, 1024, count}; };
    const auto tiles = [](uint32_t across) { return TiffPieces{512 * across, 512 * across, 512, across * across, true}; };
    const auto typed = [](TiffPieces p, uint16_t compression, uint16_t offsets, uint16_t counts) {
        p.compressionType = compression;
        p.offsetsType = offsets;
        p.countsType = counts;
        return p;
    };
    const auto compressed = [](TiffPieces p, std::vector<uint64_t> values) {
        p.compressions = std::move(values);
        return p;
    };
    enum Count { Standard, Raw, NoDirectory };
    struct Row {
        std::string name;
        TiffPieces pieces;
        ImageFileRead::Status status;
        Count count = Standard;
    };
    std::vector<Row> rows = {
        {"2 strips", strips(2), ImageFileRead::Ok},
        {"2 strips, Compression SSHORT", typed(strips(2), 8, 4, 4), ImageFileRead::Ok},
        {"2 strips, Compression 7 then 1", compressed(strips(2), {7, 1}), ImageFileRead::Ok},
        {"4 tiles, offsets SLONG", typed(tiles(2), 3, 9, 4), ImageFileRead::Ok},
        {"28 strips, Compression 7 then 1", compressed(strips(28), {7, 1}), ImageFileRead::Unreadable},
        // The library keeps the first: strips of raw grey far shorter than their rows.
        {"28 strips, Compression 1 then 7", compressed(strips(28), {1, 7}), ImageFileRead::Unreadable, Raw},
        {"28 strips, Compression FLOAT", typed(strips(28), 11, 4, 4), ImageFileRead::Unreadable, NoDirectory},
        {"28 strips, offsets IFD", typed(strips(28), 3, 13, 4), ImageFileRead::Unreadable, NoDirectory},
        {"169 tiles", tiles(13), ImageFileRead::Unreadable},
    };
    // Every integer type the library takes for each field (a byte holds the
    // offset, not the byte count).
    for (const uint16_t type : {1, 3, 4, 6, 8, 9, 16, 17}) {
        const std::string name = " typed " + std::to_string(type);
        rows.push_back({"28 strips, Compression" + name, typed(strips(28), type, 4, 4), ImageFileRead::Unreadable});
        rows.push_back({"169 tiles, Compression" + name, typed(tiles(13), type, 4, 4), ImageFileRead::Unreadable});
        rows.push_back({"28 strips, offsets" + name, typed(strips(28), 3, type, 4), ImageFileRead::Unreadable});
        rows.push_back({"169 tiles, offsets" + name, typed(tiles(13), 3, type, 4), ImageFileRead::Unreadable});
        if (type != 1 && type != 6) {
            rows.push_back({"28 strips, byte counts" + name, typed(strips(28), 3, 4, type), ImageFileRead::Unreadable});
            rows.push_back({"169 tiles, byte counts" + name, typed(tiles(13), 3, 4, type), ImageFileRead::Unreadable});
        }
    }
    for (const Row& row : rows) {
        const QByteArray& jpeg = row.pieces.tiled ? tileJpeg : stripJpeg;
        const TiffCost standard = costOf(tiffOfOneJpeg(jpeg, TiffPieces{row.pieces.width, row.pieces.height,
                                                                    row.pieces.side, row.pieces.count,
                                                                    row.pieces.tiled}),
                                         false);
        // Classic and big, both byte orders, for the refused; the opened once.
        for (int layout = 0; layout < (row.status == ImageFileRead::Ok ? 1 : 4); ++layout) {
            const bool big = layout & 1, little = !(layout & 2);
            const std::string name = row.name + (big ? ", big" : ", classic") + (little ? " II" : " MM");
            const QByteArray tiff = tiffOfOneJpeg(jpeg, row.pieces, big, little);
            const TiffCost cost = costOf(tiff, false);
            EXPECT_EQ(cost.readable, row.count != NoDirectory) << name;
            if (row.count == Standard) {
                EXPECT_EQ(cost.work, standard.work) << name;
                EXPECT_EQ(cost.work > jpegOpenWork(), row.status != ImageFileRead::Ok) << name;
            } else if (row.count == Raw) {
                EXPECT_LE(cost.work, cost.allowed) << name;
            }
            const ImageFileRead read = open(tiff);
            EXPECT_EQ(read.status, row.status) << name;
            if (row.status == ImageFileRead::Ok) {
                EXPECT_EQ(read.image.size(), QSize(static_cast<int>(row.pieces.width), static_cast<int>(row.pieces.height)))
                    << name;
            }
        }
    }
}

// The decoder holds the coefficients of a JPEG of several scans while it
// decodes the strip or tile (the largest one's at a time), besides the
// picture and the RGBA reader's buffer of one strip or tile: a colour
// picture of one progressive strip at full resolution peaks at about three
// times its size. So does a tile far larger than its picture, whose buffer
// the reader holds whole.
TEST_F(TiffGuardTest, DecodersMemoryCountsInTheBudget)
{
    const QByteArray jpeg = fullResolution(progressiveJpeg(gradient(64, 64)));
    const auto side = [&](uint32_t pixels) { return reshaped(jpeg, static_cast<int>(pixels), jpeg.count("\xff\xda")); };
    QImage grey(16, 16, QImage::Format_Grayscale8);
    grey.fill(90);
    const QByteArray small = progressiveJpeg(grey);
    struct Row {
        const char* name;
        QByteArray tiff;
        ImageFileRead::Status status;
    };
    TiffPieces strip{3000, 3000, 3000, 1};
    strip.colour = true;
    TiffPieces large = strip;
    large.width = large.height = large.side = 10000;
    TiffPieces tile = large;
    tile.tiled = true;
    const Row rows[] = {
        {"a strip of 3000 x 3000", tiffOfOneJpeg(side(3000), strip), ImageFileRead::Ok},
        {"a strip of 10000 x 10000", tiffOfOneJpeg(side(10000), large), ImageFileRead::TooLarge},
        {"a tile of 10000 x 10000", tiffOfOneJpeg(side(10000), tile), ImageFileRead::TooLarge},
        {"16 x 16 in a tile of 32768 x 32768", tiffOfOneJpeg(small, TiffPieces{16, 16, 32768, 1, true}),
         ImageFileRead::TooLarge},
    };
    for (const Row& row : rows) {
        const ImageFileRead read = open(row.tiff);
        EXPECT_EQ(read.status, row.status) << row.name;
    }
    // What the decoder holds: the strip's coefficients and its buffer of RGB rows.
    const TiffCost cost = costOf(rows[0].tiff, true);
    const QByteArray strip3000 = side(3000);
    const JpegLayout layout = jpegLayout(reinterpret_cast<const unsigned char*>(strip3000.constData()),
                                         strip3000.size(), jpegOpenWork());
    EXPECT_GE(cost.held, layout.wholeBuffer + 3000 * 3000 * 3);
    EXPECT_LT(cost.held, layout.wholeBuffer + 3000 * 3000 * 3 + 4096);
}

// Ordinary files open: as the TIFF library writes them, JPEG-compressed in
// strips or tiles with the tables they share in the directory, grey or
// YCbCr; and an old-style JPEG picture, one stream in one strip.
TEST_F(TiffGuardTest, OrdinaryJpegTiffsOpen)
{
    const QImage colour = gradient(200, 150);
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    struct Row {
        const char* name;
        const QImage& picture;
        int rowsPerStrip;
        int tileSide;
    };
    const Row rows[] = {
        {"YCbCr strips", colour, 16, 0},
        {"grey strips", grey, 8, 0},
        {"YCbCr tiles", colour, 0, 64},
        {"grey tiles", grey, 0, 16},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(writeJpegTiff(row.picture, path("written.tif"), row.rowsPerStrip, row.tileSide)) << row.name;
        const ImageFileRead read = readImageFile(path("written.tif"));
        ASSERT_EQ(read.status, ImageFileRead::Ok) << row.name;
        EXPECT_EQ(read.image.size(), row.picture.size()) << row.name;
        const QRgb centre = read.image.pixel(100, 75), expected = row.picture.pixel(100, 75);
        EXPECT_NEAR(qGreen(centre), qGreen(expected), 24) << row.name;
    }
    const QByteArray baseline = plainJpeg(64);
    ASSERT_FALSE(baseline.isEmpty());
    const auto length = static_cast<uint64_t>(baseline.size());
    const QByteArray oldStyle = handLaidTiff(
        false, true, baseline,
        {{256, 4, {64}}, {257, 4, {64}}, {258, 3, {8, 8, 8}}, {259, 3, {6}}, {262, 3, {6}}, {273, 4, {8}},
         {277, 3, {3}}, {278, 4, {64}}, {279, 4, {length}}, {513, 4, {8}}, {514, 4, {length}}});
    const ImageFileRead read = open(oldStyle);
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_NEAR(qBlue(read.image.pixel(32, 32)), 200, 8);
    EXPECT_GT(costOf(oldStyle, true).work, 0);
}

// An old-style JPEG picture is one stream through its strips: the decoder
// reads every strip's data in turn (to the end of the file for a strip
// without its byte count), however many strips point at the same bytes.
TEST_F(TiffGuardTest, OldStyleJpegCountsTheDataOfEveryStrip)
{
    QByteArray data = plainJpeg(16);
    ASSERT_FALSE(data.isEmpty());
    const auto length = static_cast<uint64_t>(data.size());
    data += QByteArray(1 << 20, '\0');
    const auto strips = [&](uint32_t count) {
        return handLaidTiff(false, true, data,
                            {{256, 4, {16}}, {257, 4, {16u * count}}, {258, 3, {8, 8, 8}}, {259, 3, {6}},
                             {262, 3, {6}}, {273, 4, std::vector<uint64_t>(count, 8)}, {277, 3, {3}},
                             {278, 4, {16}}, {279, 4, std::vector<uint64_t>(count, 0)}, {513, 4, {8}},
                             {514, 4, {length}}});
    };
    const TiffCost few = costOf(strips(4), true), many = costOf(strips(1600), true);
    EXPECT_GT(few.work, 4 * (1 << 20) / 16);
    EXPECT_LE(few.work, few.allowed);
    EXPECT_GT(many.work, many.allowed);
    EXPECT_EQ(open(strips(1600)).status, ImageFileRead::Unreadable);
}

}  // namespace

namespace {

// Strips of one row that all point at the same data cost the decoder its
// set-up, its data and its pixels each: at the largest colour picture such
// a file, its data as the TIFF library writes a row or made so that each
// byte of the row costs the decoder a block of its own, is refused before
// any of it is decoded; an ordinary file of the same compression opens.
TEST_F(TiffGuardTest, StripsOfOneSharedRowAreCountedInEachCompression)
{
    constexpr uint32_t kSide = 11584;  // the largest colour picture
    const auto rgb = [](uint16_t compression, uint16_t predictor) {
        Written w{compression, kSide, 1, 1, 3, PHOTOMETRIC_RGB, predictor};
        return w;
    };
    struct Row {
        const char* name;
        Written kind;
        std::function<QByteArray(const Written&)> data;
    };
    const auto written = [&](const Written& w) {
        return writtenTiff(w, path("row.tif")).isEmpty() ? QByteArray() : firstStrip(path("row.tif"));
    };
    const Row rows[] = {
        {"WebP", rgb(COMPRESSION_WEBP, PREDICTOR_NONE), written},
        {"LZMA", rgb(COMPRESSION_LZMA, PREDICTOR_HORIZONTAL), written},
        {"Deflate", rgb(COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL), written},
        {"ZSTD", rgb(COMPRESSION_ZSTD, PREDICTOR_NONE), [](const Written&) { return zstdOneByteBlocks(kSide * 3); }},
        {"LZW", rgb(COMPRESSION_LZW, PREDICTOR_NONE), [](const Written&) { return lzwClearEveryByte(kSide * 3); }},
    };
    for (const Row& row : rows) {
        const QByteArray data = row.data(row.kind);
        ASSERT_FALSE(data.isEmpty()) << row.name;
        // The row itself decodes as the library decodes it.
        const ImageFileRead one = open(sharedStrips(row.kind, 1, data));
        EXPECT_EQ(one.status, ImageFileRead::Ok) << row.name;
        const QByteArray tiff = sharedStrips(row.kind, kSide, data);
        const TiffCost cost = costOf(tiff, true);
        EXPECT_GT(cost.work, cost.allowed) << row.name;
        EXPECT_EQ(open(tiff).status, ImageFileRead::Unreadable) << row.name;
        // An ordinary file: 400 x 300 in strips of 16 rows.
        Written ordinary = row.kind;
        ordinary.width = 400;
        ordinary.height = 300;
        ordinary.rowsPerStrip = 16;
        ASSERT_FALSE(writtenTiff(ordinary, path("ordinary.tif")).isEmpty()) << row.name;
        const ImageFileRead read = readImageFile(path("ordinary.tif"));
        EXPECT_EQ(read.status, ImageFileRead::Ok) << row.name;
        EXPECT_EQ(read.image.size(), QSize(400, 300)) << row.name;
    }
}

// The RGBA reader makes RGB of YCbCr samples itself unless JPEG does: with
// each chroma sample for 4 x 4 pixels an uncompressed picture holds less
// than half the bytes of its RGB twin, and costs more. The library decodes
// whole blocks of rows, so a strip of one row decodes the samples of four:
// at the largest colour size, in such strips sharing their Deflate data,
// the picture is refused; an ordinary one opens.
TEST_F(TiffGuardTest, YCbCrCountsItsUpsampling)
{
    Written ycbcr{COMPRESSION_NONE, 1024, 1024, 16, 3, PHOTOMETRIC_YCBCR};
    ycbcr.subsampling = 4;
    Written rgb = ycbcr;
    rgb.photometric = PHOTOMETRIC_RGB;
    rgb.subsampling = 0;
    const QByteArray small = writtenTiff(ycbcr, path("ycbcr.tif")), twin = writtenTiff(rgb, path("rgb.tif"));
    ASSERT_FALSE(small.isEmpty() || twin.isEmpty());
    EXPECT_LT(small.size() * 2, twin.size());
    EXPECT_GT(costOf(small, true).work, costOf(twin, true).work);

    Written rows{COMPRESSION_ADOBE_DEFLATE, 11584, 1, 1, 3, PHOTOMETRIC_YCBCR};
    rows.subsampling = 4;
    ASSERT_FALSE(writtenTiff(rows, path("row.tif")).isEmpty());
    const QByteArray row = firstStrip(path("row.tif"));
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(open(sharedStrips(rows, 11584, row)).status, ImageFileRead::Unreadable);

    Written ordinary = rows;
    ordinary.width = 400;
    ordinary.height = 300;
    ordinary.rowsPerStrip = 16;
    ASSERT_FALSE(writtenTiff(ordinary, path("ordinary.tif")).isEmpty());
    const ImageFileRead read = readImageFile(path("ordinary.tif"));
    EXPECT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(read.image.size(), QSize(400, 300));
}

// The TIFF library's JPEG decoder cannot be watched as it decodes, so each
// strip of arithmetic-coded JPEG is charged the dearest values its
// coefficients may have: strips whose JPEG costs little with the values it
// holds but much at their dearest are refused at a count that the values
// they hold would let through.
TEST_F(TiffGuardTest, ArithmeticJpegStripsAreChargedTheirDearestValues)
{
    costly::Recipe recipe;
    recipe.arithmetic = true;
    const costly::Bytes bytes = costly::written(recipe, 512);
    const QByteArray jpeg(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    const JpegLayout layout = jpegLayout(bytes.data(), static_cast<int64_t>(bytes.size()), jpegOpenWork());
    ASSERT_TRUE(layout.arithmetic);
    ASSERT_GT(layout.work, 2 * layout.markedWork);
    // Enough strips that their dearest is past the limit; their values
    // alone, with all else each strip costs, are within it.
    const auto strips = static_cast<uint32_t>(jpegOpenWork() / layout.work + 1);
    const TiffPieces pieces{512, 512 * strips, 512, strips};
    const TiffCost cost = costOf(tiffOfOneJpeg(jpeg, pieces), false);
    EXPECT_GE(cost.work, int64_t(strips) * layout.work);
    EXPECT_LT(int64_t(strips) * (layout.markedWork + 2 * 512 * 512), jpegOpenWork());
    EXPECT_EQ(open(tiffOfOneJpeg(jpeg, pieces)).status, ImageFileRead::Unreadable);
}

// An old-style JPEG picture whose planes lie apart: the RGBA reader reads
// a strip's planes in turn, and the decoder starts again at each plane's
// start and decodes up to the strip, so the work grows with the square of
// the strips. Read straight (a plane at a time, in order) the same file is
// well within the limit; through the RGBA reader it is refused.
TEST_F(TiffGuardTest, OldStyleJpegPlanesAreDecodedAgainForEachStrip)
{
    QByteArray data = plainJpeg(16);
    ASSERT_FALSE(data.isEmpty());
    const auto length = static_cast<uint64_t>(data.size());
    data += QByteArray(1 << 16, '\0');
    constexpr uint32_t kPerPlane = 120;
    const QByteArray tiff = handLaidTiff(
        false, true, data,
        {{256, 4, {16}}, {257, 4, {16u * kPerPlane}}, {258, 3, {8, 8, 8}}, {259, 3, {6}}, {262, 3, {2}},
         {273, 4, std::vector<uint64_t>(3 * kPerPlane, 8)}, {277, 3, {3}}, {278, 4, {16}},
         {279, 4, std::vector<uint64_t>(3 * kPerPlane, 0)}, {284, 3, {2}}, {513, 4, {8}}, {514, 4, {length}}});
    const TiffCost straight = costOf(tiff, false), rgba = costOf(tiff, true);
    EXPECT_LE(straight.work * 4, straight.allowed);
    EXPECT_GT(rgba.work, rgba.allowed);
    EXPECT_EQ(open(tiff).status, ImageFileRead::Unreadable);
}

}  // namespace

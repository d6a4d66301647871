// The TIFF guard reads the first directory through the TIFF library, as Qt's
// TIFF reader does: whatever type the file gives Compression, the offsets
// and the byte counts (any the library takes), whichever of two Compression
// fields the library keeps, classic or big, either byte order, the JPEG
// strips or tiles it counts are those the decoder decodes, and a picture
// whose JPEG decoding takes more work, or whose decoder holds more memory,
// than the program allows is refused before any of it is decoded. The other
// compressions' work is not counted, their decoders' memory is; a JBIG
// picture is told apart before anything. Ordinary photos open in every
// compression the library writes them in.
#include "busycores.h"
#include "costlyjpegs.h"
#include "picturebytes.h"
#include "testenv.h"
#include "tiffphotos.h"

#include "picture/jpegscans.h"
#include "picture/picturedecoder.h"
#include "picture/picturereader.h"
#include "picture/tiffstrips.h"

#include <QBuffer>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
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

// Opening a file as the program opens a picture, in one place.
struct Opened {
    bool ok = false;
    QImage image;
};

Opened openedPicture(const QString& path)
{
    const DecodedPicture read = decodePictureFile(path);
    return {read.status == DecodedPicture::Ok, read.image};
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
        {"28 strips, Compression 7 then 1", compressed(strips(28), {7, 1}), ImageFileRead::TooMuchWork},
        // The library keeps the first: strips of raw grey far shorter than their rows.
        {"28 strips, Compression 1 then 7", compressed(strips(28), {1, 7}), ImageFileRead::Unreadable, Raw},
        {"28 strips, Compression FLOAT", typed(strips(28), 11, 4, 4), ImageFileRead::Unreadable, NoDirectory},
        {"28 strips, offsets IFD", typed(strips(28), 3, 13, 4), ImageFileRead::Unreadable, NoDirectory},
        {"169 tiles", tiles(13), ImageFileRead::TooMuchWork},
    };
    // Every integer type the library takes for each field (a byte holds the
    // offset, not the byte count).
    for (const uint16_t type : {1, 3, 4, 6, 8, 9, 16, 17}) {
        const std::string name = " typed " + std::to_string(type);
        rows.push_back({"28 strips, Compression" + name, typed(strips(28), type, 4, 4), ImageFileRead::TooMuchWork});
        rows.push_back({"169 tiles, Compression" + name, typed(tiles(13), type, 4, 4), ImageFileRead::TooMuchWork});
        rows.push_back({"28 strips, offsets" + name, typed(strips(28), 3, type, 4), ImageFileRead::TooMuchWork});
        rows.push_back({"169 tiles, offsets" + name, typed(tiles(13), 3, type, 4), ImageFileRead::TooMuchWork});
        if (type != 1 && type != 6) {
            rows.push_back({"28 strips, byte counts" + name, typed(strips(28), 3, 4, type), ImageFileRead::TooMuchWork});
            rows.push_back({"169 tiles, byte counts" + name, typed(tiles(13), 3, 4, type), ImageFileRead::TooMuchWork});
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
    EXPECT_EQ(open(strips(1600)).status, ImageFileRead::TooMuchWork);
}

}  // namespace

namespace {

// Only JPEG's work is counted, any other decoding being bounded as it runs:
// strips of one row that all point at one row's data, at the largest colour
// picture, pass the guard in every compression. What each decoder holds
// besides its buffers still counts, on top of what an uncompressed twin
// holds: WebP 4 bytes a pixel of the strip, LERC one a pixel and one a byte
// decoded, PixarLog two a byte decoded, the others nothing.
TEST_F(TiffGuardTest, OnlyJpegWorkIsCountedButEveryDecodersMemory)
{
    constexpr uint32_t kSide = 11584;  // the largest colour picture
    const auto rgb = [](uint16_t compression, uint16_t predictor = PREDICTOR_NONE) {
        return Written{compression, kSide, 1, 1, 3, PHOTOMETRIC_RGB, predictor};
    };
    Written ycbcr = rgb(COMPRESSION_ADOBE_DEFLATE);
    ycbcr.photometric = PHOTOMETRIC_YCBCR;
    ycbcr.subsampling = 4;
    struct Row {
        const char* name;
        Written kind;
        std::function<QByteArray(const Written&)> data;
        int64_t heldPerPixel;
    };
    const auto written = [&](const Written& w) {
        return writtenTiff(w, path("row.tif")).isEmpty() ? QByteArray() : firstStrip(path("row.tif"));
    };
    const Row rows[] = {
        {"WebP", rgb(COMPRESSION_WEBP), written, 4},
        {"LERC", rgb(COMPRESSION_LERC), written, 1 + 3},
        {"PixarLog", rgb(COMPRESSION_PIXARLOG), written, 2 * 3},
        {"LZMA", rgb(COMPRESSION_LZMA, PREDICTOR_HORIZONTAL), written, 0},
        {"Deflate", rgb(COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL), written, 0},
        {"YCbCr Deflate, chroma for 4 x 4", ycbcr, written, 0},
        {"ZSTD, a block a byte", rgb(COMPRESSION_ZSTD), [](const Written&) { return zstdOneByteBlocks(kSide * 3); }, 0},
        {"LZW, a Clear code a byte", rgb(COMPRESSION_LZW), [](const Written&) { return lzwClearEveryByte(kSide * 3); },
         0},
    };
    for (const Row& row : rows) {
        const QByteArray data = row.data(row.kind);
        ASSERT_FALSE(data.isEmpty()) << row.name;
        const TiffCost cost = costOf(sharedStrips(row.kind, kSide, data), true);
        EXPECT_TRUE(cost.readable) << row.name;
        EXPECT_FALSE(cost.jbig) << row.name;
        EXPECT_EQ(cost.work, 0) << row.name;
        Written plain = row.kind;
        plain.compression = COMPRESSION_NONE;
        plain.predictor = PREDICTOR_NONE;
        const TiffCost twin = costOf(sharedStrips(plain, kSide, data), true);
        EXPECT_EQ(cost.held - twin.held, row.heldPerPixel * kSide) << row.name;
    }
}

// A JBIG-compressed picture is told apart before any of it is decoded: the
// decoder aborts the process when the size its data declares cannot be
// allocated. A 16 x 16 colour picture whose strip declares 2^32 - 16 pixels
// each way, and a picture of one bit a sample as the library writes it in
// JBIG; the first with no compression is no JBIG.
TEST_F(TiffGuardTest, JbigIsToldBeforeAnyDecoding)
{
    // A JBIG header: one plane (byte 2), the width and the height (4 and 8),
    // the rows of a stripe (12).
    QByteArray header(20, '\0');
    header[2] = 1;
    for (const int at : {4, 8})
        qToBigEndian<quint32>(0xfffffff0u, header.data() + at);
    qToBigEndian<quint32>(128, header.data() + 12);
    const auto huge = [&](uint64_t compression) {
        return handLaidTiff(false, true, header,
                            {{256, 4, {16}}, {257, 4, {16}}, {258, 3, {8, 8, 8}}, {259, 3, {compression}},
                             {262, 3, {PHOTOMETRIC_RGB}}, {273, 4, {tiffDataOffset(false)}}, {277, 3, {3}},
                             {278, 4, {16}}, {279, 4, {uint64_t(header.size())}}});
    };
    QByteArray bilevel;
    if (TIFF* tiff = TIFFOpen(QFile::encodeName(path("bilevel.tif")).constData(), "w")) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 64);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JBIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        std::vector<uint8_t> rows(8 * 64);
        for (size_t k = 0; k < rows.size(); ++k)
            rows[k] = static_cast<uint8_t>(k * 37);
        const bool written = TIFFWriteEncodedStrip(tiff, 0, rows.data(), tmsize_t(rows.size())) >= 0;
        TIFFClose(tiff);
        QFile file(path("bilevel.tif"));
        if (written && file.open(QIODevice::ReadOnly))
            bilevel = file.readAll();
    }
    ASSERT_FALSE(bilevel.isEmpty());
    const struct {
        const char* name;
        QByteArray tiff;
        bool jbig;
    } rows[] = {
        {"a JBIG header of 2^32 - 16 pixels each way", huge(COMPRESSION_JBIG), true},
        {"one bit a sample, as the library writes it", bilevel, true},
        {"the same header uncompressed", huge(COMPRESSION_NONE), false},
    };
    for (const auto& row : rows) {
        const TiffCost cost = costOf(row.tiff, true);
        EXPECT_TRUE(cost.readable) << row.name;
        EXPECT_EQ(cost.jbig, row.jbig) << row.name;
    }
}

// Ordinary photos of 8000 x 6000 are taken to decoding in every compression
// the TIFF library writes an 8-bit RGB photo in: in strips of the fewest
// rows the compression takes (one but for JPEG; 16 for lossless WebP, whose
// encoder would take the test's time), of 16 rows, and in tiles
// of 256 x 256; LZMA at 4000 x 3000, a common camera's size (at 8000 x 6000
// its decoding takes about three times the largest picture's, which the
// decoder's limit stops). What stops a photo before decoding is the guards'
// foresight, of memory and of JPEG work: each file is judged by them, and a
// few, one of each kind the guards weigh, are opened through the decoder
// process: blocks across the picture, the last tile's (partly past the
// picture) among them, come back as written where the compression is
// lossless, and within a few levels on average where it is not. (Decoding
// them all would take minutes in the sanitizer build, WebP's most.)
TEST_F(TiffGuardTest, PhotosOpenInEveryCompression)
{
    const QImage photo = tiffphotos::photo(8000, 6000);
    const QImage cameraPhoto = tiffphotos::photo(4000, 3000);
    constexpr int kBlock = 8;
    const struct {
        const char* codec;
        tiffphotos::Cut cut;
    } decoded[] = {{"Deflate", {1, 0}}, {"PixarLog", {16, 0}}, {"SGILog24", {16, 0}}, {"LZW", {0, 256}},
                   {"JPEG", {16, 0}}, {"LZMA", {16, 0}}};
    for (const tiffphotos::Codec& codec : tiffphotos::codecs()) {
        std::vector<tiffphotos::Cut> cuts = {{codec.shortest, 0}};
        if (codec.shortest != 16)
            cuts.push_back({16, 0});
        if (codec.tiles)
            cuts.push_back({0, 256});
        for (const tiffphotos::Cut& cut : cuts) {
            const std::string name = std::string(codec.name)
                                     + (cut.tileSide ? ", tiles of " + std::to_string(cut.tileSide)
                                                     : ", strips of " + std::to_string(cut.rows));
            const QImage& written = codec.compression == COMPRESSION_LZMA ? cameraPhoto : photo;
            ASSERT_TRUE(tiffphotos::writePhoto(written, path("photo.tif"), codec, cut)) << name;
            QFile file(path("photo.tif"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            EXPECT_EQ(pictureVerdict(file.readAll(), file.fileName()), ImageFileRead::Ok) << name;
            const bool decodedHere = std::any_of(std::begin(decoded), std::end(decoded), [&](const auto& row) {
                return std::strcmp(row.codec, codec.name) == 0 && row.cut.rows == cut.rows
                       && row.cut.tileSide == cut.tileSide;
            });
            if (!decodedHere)
                continue;
            // With every processor busy beside the decoder.
            const Opened opened = [&] {
                const BusyCores busy;
                return openedPicture(path("photo.tif"));
            }();
            EXPECT_TRUE(opened.ok) << name;
            EXPECT_EQ(opened.image.size(), written.size()) << name;
            if (!opened.ok || opened.image.size() != written.size())
                continue;
            const int w = written.width(), h = written.height();
            const QPoint blocks[] = {{0, 0},          {w / 2 - 4, h / 2 - 4},     {w - 8, h - 8},
                                     {w / 7, h * 5 / 7}, {w * 3 / 4 + 1, h / 49}, {w / 27, h - 200}};
            for (const QPoint& at : blocks) {
                for (int c = 0; c < 3; ++c) {
                    int stored = 0, read = 0, differ = 0;
                    for (int y = at.y(); y < at.y() + kBlock; ++y) {
                        for (int x = at.x(); x < at.x() + kBlock; ++x) {
                            const QRgb pixel = opened.image.pixel(x, y);
                            const int sample = c == 0 ? qRed(pixel) : c == 1 ? qGreen(pixel) : qBlue(pixel);
                            const int original = written.constScanLine(y)[x * 3 + c];
                            stored += original;
                            read += sample;
                            differ += sample != original;
                        }
                    }
                    const std::string where = name + ", block at " + std::to_string(at.x()) + ","
                                              + std::to_string(at.y()) + ", channel " + std::to_string(c);
                    if (codec.tolerance == 0)
                        EXPECT_EQ(differ, 0) << where;
                    else
                        EXPECT_NEAR(read, stored, codec.tolerance * kBlock * kBlock) << where;
                }
            }
        }
    }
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
    EXPECT_EQ(open(tiffOfOneJpeg(jpeg, pieces)).status, ImageFileRead::TooMuchWork);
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
    EXPECT_EQ(open(tiff).status, ImageFileRead::TooMuchWork);
}

}  // namespace

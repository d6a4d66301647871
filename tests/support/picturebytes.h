// Pictures made byte by byte for the tests and benchmarks of opening files:
// JPEGs of many scans, TIFFs laid out field by field (any type, a tag
// twice), TIFFs as the TIFF library writes them, and strips of data that
// cost the decoders most. Header only: the
// benchmarks use it too.
#ifndef KELVRIX_PICTUREBYTES_H
#define KELVRIX_PICTUREBYTES_H

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace picturebytes {

// A picture no flip or channel swap leaves unchanged.
inline QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x + 3 * y) % 256));
    return image;
}

// A progressive JPEG of picture as the usual encoder's script writes it;
// empty when the writer fails.
inline QByteArray progressiveJpeg(const QImage& picture)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setProgressiveScanWrite(true);
    return writer.write(picture) ? jpeg : QByteArray();
}

// The JPEG with its frame header declaring side x side pixels (kept when
// 0), its last scan repeated until it has scans of them, its end marker
// kept or not, and hidden after its start marker.
inline QByteArray reshaped(QByteArray jpeg, int side, int scans, bool ended = true, const QByteArray& hidden = {})
{
    const int frame = jpeg.indexOf("\xff\xc2");
    if (side > 0) {
        qToBigEndian<quint16>(static_cast<quint16>(side), jpeg.data() + frame + 5);
        qToBigEndian<quint16>(static_cast<quint16>(side), jpeg.data() + frame + 7);
    }
    const int last = jpeg.lastIndexOf("\xff\xda");
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    const int written = jpeg.count("\xff\xda");
    return jpeg.left(2) + hidden + jpeg.mid(2, last - 2) + scan.repeated(scans - written + 1)
           + (ended ? QByteArray("\xff\xd9", 2) : QByteArray());
}

// The JPEG with every component at full resolution (its coefficients outweigh the picture).
inline QByteArray fullResolution(QByteArray jpeg)
{
    const int frame = jpeg.indexOf("\xff\xc2");
    for (int c = 0; c < jpeg[frame + 9]; ++c)
        jpeg[frame + 11 + 3 * c] = 0x11;
    return jpeg;
}

// One field of a TIFF directory: its tag, its type as the file states it
// (1 BYTE, 3 SHORT, 4 LONG, 6 SBYTE, 8 SSHORT, 9 SLONG, 16 LONG8, 17 SLONG8,
// 13 IFD, 18 IFD8, ...) and its values.
struct TiffField {
    uint16_t tag;
    uint16_t type;
    std::vector<uint64_t> values;
};

inline int tiffTypeBytes(uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    default: return 8;
    }
}

inline void putNumber(QByteArray& out, uint64_t v, int bytes, bool little)
{
    for (int k = 0; k < bytes; ++k)
        out.append(static_cast<char>((v >> (little ? 8 * k : 8 * (bytes - 1 - k))) & 0xff));
}

// Where data lies in a hand-laid TIFF: right after the header.
inline uint64_t tiffDataOffset(bool big)
{
    return big ? 16 : 8;
}

// A TIFF of one directory whose fields are laid in the order given (a tag
// may come twice): the header, data, the directory, then the values too
// long for their entry. Classic or big, either byte order.
inline QByteArray handLaidTiff(bool big, bool little, const QByteArray& data, const std::vector<TiffField>& fields)
{
    QByteArray out(little ? "II" : "MM", 2);
    const uint64_t directory = tiffDataOffset(big) + data.size() + data.size() % 2;
    putNumber(out, big ? 43 : 42, 2, little);
    if (big) {
        putNumber(out, 8, 2, little);
        putNumber(out, 0, 2, little);
    }
    putNumber(out, directory, big ? 8 : 4, little);
    out += data;
    if (data.size() % 2)
        out += '\0';
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, inlineBytes = big ? 8 : 4;
    const uint64_t valuesAt = directory + countBytes + fields.size() * entryBytes + inlineBytes;
    QByteArray entries, values;
    putNumber(entries, fields.size(), countBytes, little);
    for (const TiffField& field : fields) {
        putNumber(entries, field.tag, 2, little);
        putNumber(entries, field.type, 2, little);
        putNumber(entries, field.values.size(), inlineBytes, little);
        QByteArray own;
        for (const uint64_t v : field.values)
            putNumber(own, v, tiffTypeBytes(field.type), little);
        if (own.size() <= inlineBytes) {
            entries += own + QByteArray(inlineBytes - own.size(), '\0');
        } else {
            putNumber(entries, valuesAt + values.size(), inlineBytes, little);
            values += own + QByteArray(own.size() % 2, '\0');
        }
    }
    putNumber(entries, 0, inlineBytes, little);  // no next directory
    return out + entries + values;
}

// A grey picture (or YCbCr colour) of pieces strips or tiles of side rows
// (side x side for tiles), every one at the same JPEG; the types its
// fields are written with, and the Compression values in turn.
struct TiffPieces {
    uint32_t width = 0, height = 0, side = 0, count = 0;
    bool tiled = false;
    bool colour = false;
    uint16_t compressionType = 3, offsetsType = 4, countsType = 4;
    std::vector<uint64_t> compressions = {7};
};

inline QByteArray tiffOfOneJpeg(const QByteArray& jpeg, const TiffPieces& p, bool big = false, bool little = true)
{
    const std::vector<uint64_t> offsets(p.count, tiffDataOffset(big));
    const std::vector<uint64_t> counts(p.count, static_cast<uint64_t>(jpeg.size()));
    std::vector<TiffField> fields = {{256, 4, {p.width}}, {257, 4, {p.height}}};
    fields.push_back({258, 3, p.colour ? std::vector<uint64_t>{8, 8, 8} : std::vector<uint64_t>{8}});
    for (const uint64_t compression : p.compressions)
        fields.push_back({259, p.compressionType, {compression}});
    fields.push_back({262, 3, {p.colour ? 6u : 1u}});
    if (!p.tiled)
        fields.push_back({273, p.offsetsType, offsets});
    fields.push_back({277, 3, {p.colour ? 3u : 1u}});
    if (p.tiled) {
        fields.insert(fields.end(), {{322, 4, {p.side}}, {323, 4, {p.side}}, {324, p.offsetsType, offsets},
                                     {325, p.countsType, counts}});
    } else {
        fields.insert(fields.end(), {{278, 4, {p.side}}, {279, p.countsType, counts}});
    }
    if (p.colour)
        fields.push_back({530, 3, {1, 1}});  // the JPEG's components at full resolution
    return handLaidTiff(big, little, jpeg, fields);
}

// picture as the TIFF library writes it JPEG-compressed, at path: YCbCr
// (grey when picture is grey) in strips of rowsPerStrip rows, or in tiles of
// tileSide x tileSide when tileSide > 0. False when the library fails.
inline bool writeJpegTiff(const QImage& picture, const QString& path, int rowsPerStrip, int tileSide = 0)
{
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    const QImage pixels = grey ? picture : picture.convertToFormat(QImage::Format_RGB888);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    const int samples = grey ? 1 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pixels.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pixels.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_YCBCR);
    if (!grey)
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // the library takes RGB rows
    bool written = true;
    if (tileSide > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(tileSide));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<uint32_t>(tileSide));
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tiff)));
        for (int y = 0; y < pixels.height() && written; y += tileSide) {
            for (int x = 0; x < pixels.width() && written; x += tileSide) {
                std::fill(tile.begin(), tile.end(), 0);
                for (int row = 0; row < tileSide && y + row < pixels.height(); ++row) {
                    const int columns = std::min(tileSide, pixels.width() - x);
                    std::copy_n(pixels.constScanLine(y + row) + x * samples, columns * samples,
                                tile.data() + static_cast<size_t>(row) * tileSide * samples);
                }
                written = TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, 0) >= 0;
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
        std::vector<uint8_t> row(static_cast<size_t>(pixels.width()) * samples);
        for (int y = 0; y < pixels.height() && written; ++y) {
            std::copy_n(pixels.constScanLine(y), row.size(), row.data());
            written = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) >= 0;
        }
    }
    TIFFClose(tiff);
    return written;
}

// A picture the TIFF library writes as told: rows of two values in turn
// and at random, which cost the decoders more than flat or noise.
struct Written {
    uint16_t compression;
    uint32_t width, height, rowsPerStrip;
    uint16_t samples = 1;                      // 1 grey, 3 RGB or YCbCr
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t predictor = PREDICTOR_NONE;
    uint16_t subsampling = 0;                  // YCbCr: each chroma sample for n x n pixels
    bool lossless = false;                     // WebP: lossless
    bool flat = false;                         // every sample alike
};

inline QByteArray writtenTiff(const Written& w, const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, w.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, w.samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, w.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, w.compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, w.rowsPerStrip);
    if (w.predictor != PREDICTOR_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, w.predictor);
    if (w.subsampling)
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, w.subsampling, w.subsampling);
    if (w.lossless)
        TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, 1);
    uint32_t seed = 7;
    bool written = true;
    for (uint32_t k = 0; k < TIFFNumberOfStrips(tiff) && written; ++k) {
        const uint32_t rows = std::min(w.rowsPerStrip, w.height - k * w.rowsPerStrip);
        std::vector<uint8_t> strip(static_cast<size_t>(TIFFVStripSize(tiff, rows)));
        for (uint8_t& v : strip) {
            seed = seed * 1103515245 + 12345;
            v = w.flat || (seed >> 16) & 1 ? 0x55 : 0xaa;
        }
        written = TIFFWriteEncodedStrip(tiff, k, strip.data(), static_cast<tmsize_t>(strip.size())) >= 0;
    }
    TIFFClose(tiff);
    QFile file(path);
    return written && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The data of the first strip of a TIFF the library reads.
inline QByteArray firstStrip(const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return {};
    QByteArray data(static_cast<int>(TIFFGetStrileByteCount(tiff, 0)), '\0');
    if (TIFFReadRawStrip(tiff, 0, data.data(), data.size()) != data.size())
        data.clear();
    TIFFClose(tiff);
    return data;
}

// A picture of w's kind, height rows, in strips of w.rowsPerStrip rows that
// all point at data.
inline QByteArray sharedStrips(const Written& w, uint32_t height, const QByteArray& data)
{
    const uint32_t strips = (height + w.rowsPerStrip - 1) / w.rowsPerStrip;
    std::vector<TiffField> fields = {{256, 4, {w.width}},
                                     {257, 4, {height}},
                                     {258, 3, std::vector<uint64_t>(w.samples, 8)},
                                     {259, 3, {w.compression}},
                                     {262, 3, {w.photometric}},
                                     {273, 4, std::vector<uint64_t>(strips, tiffDataOffset(false))},
                                     {277, 3, {w.samples}},
                                     {278, 4, {w.rowsPerStrip}},
                                     {279, 4, std::vector<uint64_t>(strips, static_cast<uint64_t>(data.size()))}};
    if (w.predictor != PREDICTOR_NONE)
        fields.push_back({317, 3, {w.predictor}});
    if (w.subsampling)
        fields.push_back({530, 3, {w.subsampling, w.subsampling}});
    return handLaidTiff(false, true, data, fields);
}

// ZSTD data of one block of one byte for each byte of the row: each block
// costs the decoder far more than its four bytes.
inline QByteArray zstdOneByteBlocks(int bytes)
{
    QByteArray data("\x28\xb5\x2f\xfd\x00\x58", 6);  // a frame, its window 1 MiB
    for (int k = 0; k < bytes; ++k) {
        const char last = k + 1 == bytes ? 1 : 0;
        data += QByteArray(1, static_cast<char>(last | 2 | (1 << 3)));  // an RLE block of 1 byte
        data += QByteArray(2, '\0');
        data += static_cast<char>(0x55);
    }
    return data;
}

// LZW data of a Clear code before each byte of the row: nine bits each, and
// the decoder starts its table again for each.
inline QByteArray lzwClearEveryByte(int bytes)
{
    QByteArray data;
    uint32_t bits = 0;
    int held = 0;
    const auto put = [&](uint32_t code) {
        bits = (bits << 9) | code;
        held += 9;
        while (held >= 8) {
            data += static_cast<char>((bits >> (held - 8)) & 0xff);
            held -= 8;
        }
    };
    for (int k = 0; k < bytes; ++k) {
        put(256);
        put(0x55);
    }
    put(257);
    if (held > 0)
        data += static_cast<char>((bits << (8 - held)) & 0xff);
    return data;
}

}  // namespace picturebytes

#endif

// Colour photos as the TIFF library writes them, in each compression it
// writes an 8-bit RGB photo in, in strips or tiles. Header only: the
// benchmarks use it too.
#ifndef KELVRIX_TIFFPHOTOS_H
#define KELVRIX_TIFFPHOTOS_H

#include <QFile>
#include <QImage>
#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace tiffphotos {

// The rows of a photo repeat every kBand rows, so that the library encodes
// each strip or tile of the band once: the same bytes stand for each strip
// or tile of the same rows further down, as the library writes them too.
// No strip or tile of the tests' holds more than one band, so none decodes
// any cheaper than a photo's that never repeats.
constexpr int kBand = 256;

// What a photo holds, made at once and the same every time: shading that
// changes slowly, objects of their own colours with hard edges, and sensor
// noise of a few levels in every sample.
inline QImage photo(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    const int band = std::min(height, kBand);
    // The shading, one wave across and one down for each channel.
    std::vector<int> across(size_t(width) * 3), down(size_t(band) * 3);
    for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < width; ++x)
            across[size_t(x) * 3 + c] = static_cast<int>(45 * std::sin(x * (2.1 + c) / width * 3.14159 + c));
        for (int y = 0; y < band; ++y)
            down[size_t(y) * 3 + c] = static_cast<int>(35 * std::cos((y * 2.0 / band + c / 3.0) * 3.14159));
    }
    struct Disc {
        int x, y, radius;
        std::array<int, 3> tint;
    };
    std::vector<Disc> discs;
    uint32_t seed = 2024;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int k = 0; k < 40; ++k) {
        const int radius = static_cast<int>(4 + next() % uint32_t(std::max(8, band / 2)));
        discs.push_back({static_cast<int>(next() % uint32_t(width)), static_cast<int>(next() % uint32_t(band)), radius,
                         {static_cast<int>(next() % 121) - 60, static_cast<int>(next() % 121) - 60,
                          static_cast<int>(next() % 121) - 60}});
    }
    std::vector<int> tint(size_t(width) * 3);
    for (int y = 0; y < band; ++y) {
        std::fill(tint.begin(), tint.end(), 0);
        for (const Disc& d : discs) {
            const int dy = y - d.y;
            if (dy * dy >= d.radius * d.radius)
                continue;
            const int half = static_cast<int>(std::sqrt(double(d.radius * d.radius - dy * dy)));
            for (int x = std::max(0, d.x - half); x < std::min(width, d.x + half); ++x)
                std::copy(d.tint.begin(), d.tint.end(), tint.begin() + x * 3);
        }
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t noise = next();
            for (int c = 0; c < 3; ++c) {
                const size_t i = size_t(x) * 3 + c;
                const int grain = int(noise >> (4 * c) & 3) + int(noise >> (4 * c + 2) & 3) - 3;
                row[i] = static_cast<uchar>(
                    std::clamp(110 + 20 * c + across[i] + down[size_t(y) * 3 + c] + tint[i] + grain, 0, 255));
            }
        }
    }
    for (int y = band; y < height; ++y)
        std::memcpy(picture.scanLine(y), picture.constScanLine(y % band), size_t(width) * 3);
    return picture;
}

// A compression as a writer would choose it for a photo. Each at its
// encoder's fastest setting where the library offers one: the tests are
// about decoding, and writing at the slowest would take most of their time.
struct Codec {
    const char* name;
    uint16_t compression;
    uint16_t photometric = PHOTOMETRIC_RGB;
    int tolerance = 0;      // how far a block's mean may come back from the photo's; 0: every sample exact
    uint32_t shortest = 1;  // the fewest rows a strip can have
    bool tiles = true;      // the library writes tiles of it
    bool lossless = false;  // WebP
};

inline const std::vector<Codec>& codecs()
{
    static const std::vector<Codec> all = {
        {"None", COMPRESSION_NONE},
        {"LZW", COMPRESSION_LZW},
        {"PackBits", COMPRESSION_PACKBITS},
        {"Deflate", COMPRESSION_ADOBE_DEFLATE},
        {"LZMA", COMPRESSION_LZMA},
        {"ZSTD", COMPRESSION_ZSTD},
        {"WebP", COMPRESSION_WEBP, PHOTOMETRIC_RGB, 8},
        // Its encoder takes seconds for each thousand strips: 16 rows at the fewest.
        {"lossless WebP", COMPRESSION_WEBP, PHOTOMETRIC_RGB, 0, 16, true, true},
        {"LERC", COMPRESSION_LERC},
        // YCbCr with its chroma for 2 x 2 pixels, as the library writes a
        // JPEG photo: a strip holds whole rows of 16 x 16 blocks. RGB: of 8 x 8.
        {"JPEG", COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 8, 16},
        {"JPEG RGB", COMPRESSION_JPEG, PHOTOMETRIC_RGB, 8, 8},
        // Lossless from 8-bit samples. Its encoder and decoder take rows of
        // the picture's width, whatever the tile's.
        {"PixarLog", COMPRESSION_PIXARLOG, PHOTOMETRIC_RGB, 0, 1, false},
        // Log-encoded colour is written from CIE XYZ (the library has no
        // encoder from 8-bit RGB) and read back as RGB.
        {"SGILog", COMPRESSION_SGILOG, PHOTOMETRIC_LOGLUV, 2},
        {"SGILog24", COMPRESSION_SGILOG24, PHOTOMETRIC_LOGLUV, 2},
    };
    return all;
}

// How the picture is cut: strips of rows, or square tiles of tileSide.
struct Cut {
    uint32_t rows = 0;
    uint32_t tileSide = 0;
};

// The library's RGBA reader makes RGB of CIE XYZ by this matrix (ITU-R 709
// primaries) and a gamma of 2.
constexpr double kXyzToRgb[3][3] = {{2.690, -1.276, -0.414}, {-1.022, 1.978, 0.044}, {0.061, -0.224, 1.163}};

// The XYZ the RGBA reader turns back into each 8-bit value (the middle of
// the range it reads as that value).
inline std::array<std::array<float, 3>, 256 * 3> xyzOfChannels()
{
    const double(&m)[3][3] = kXyzToRgb;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                       - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                       + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    double inverse[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse[c][r] = (m[(r + 1) % 3][(c + 1) % 3] * m[(r + 2) % 3][(c + 2) % 3]
                             - m[(r + 1) % 3][(c + 2) % 3] * m[(r + 2) % 3][(c + 1) % 3])
                            / det;
    std::array<std::array<float, 3>, 256 * 3> xyz{};
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            const double linear = v == 0 ? 0 : std::pow((v + 0.5) / 256, 2);
            for (int k = 0; k < 3; ++k)
                xyz[size_t(c) * 256 + v][k] = static_cast<float>(inverse[k][c] * linear);
        }
    }
    return xyz;
}

// The photo's rows from y on, at most rows of them, into a strip or tile
// of width pixels starting at column x, as the codec takes its samples.
inline void fill(const QImage& photo, const Codec& codec, uint32_t x, uint32_t y, uint32_t width, uint32_t rows,
                 std::vector<uint8_t>& out)
{
    const bool logLuv = codec.photometric == PHOTOMETRIC_LOGLUV;
    const size_t pixelBytes = logLuv ? 3 * sizeof(float) : 3;
    std::fill(out.begin(), out.end(), 0);
    static const auto xyz = xyzOfChannels();
    const uint32_t columns = std::min<uint32_t>(width, uint32_t(photo.width()) - x);
    for (uint32_t r = 0; r < rows && y + r < uint32_t(photo.height()); ++r) {
        const uchar* from = photo.constScanLine(int(y + r)) + size_t(x) * 3;
        uint8_t* to = out.data() + size_t(r) * width * pixelBytes;
        if (!logLuv) {
            std::memcpy(to, from, size_t(columns) * 3);
            continue;
        }
        for (uint32_t p = 0; p < columns; ++p) {
            float sum[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    sum[k] += xyz[size_t(c) * 256 + from[p * 3 + c]][k];
            std::memcpy(to + size_t(p) * pixelBytes, sum, sizeof sum);
        }
    }
}

// The photo at path, as the library writes it compressed by codec in cut;
// false when the library fails.
inline bool writePhoto(const QImage& photo, const QString& path, const Codec& codec, Cut cut)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    const auto width = uint32_t(photo.width()), height = uint32_t(photo.height());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, codec.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, codec.compression);
    switch (codec.compression) {
    case COMPRESSION_ADOBE_DEFLATE: TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1); break;
    case COMPRESSION_LZMA: TIFFSetField(tiff, TIFFTAG_LZMAPRESET, 0); break;
    case COMPRESSION_ZSTD: TIFFSetField(tiff, TIFFTAG_ZSTD_LEVEL, 1); break;
    case COMPRESSION_PIXARLOG:
        TIFFSetField(tiff, TIFFTAG_PIXARLOGDATAFMT, PIXARLOGDATAFMT_8BIT);
        TIFFSetField(tiff, TIFFTAG_PIXARLOGQUALITY, 1);
        break;
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24: TIFFSetField(tiff, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT); break;
    case COMPRESSION_JPEG:
        if (codec.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // the library takes RGB
        break;
    case COMPRESSION_WEBP:
        // Lossy WebP's effort is not the library's to set; lossless takes the least.
        if (codec.lossless) {
            TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, 1);
            TIFFSetField(tiff, TIFFTAG_WEBP_LEVEL, 1);
        }
        break;
    default: break;
    }
    const bool tiled = cut.tileSide > 0;
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, cut.tileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, cut.tileSide);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, cut.rows);
    }
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const uint32_t pieceWidth = tiled ? cut.tileSide : width, pieceRows = tiled ? cut.tileSide : cut.rows;
    const uint32_t across = (width + pieceWidth - 1) / pieceWidth;
    std::vector<uint8_t> buffer(size_t(tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff)));
    // Which rows are those of the band again, and the bytes written for
    // each strip or tile of the band: by its column, its first row within
    // the band, and its rows within the picture.
    std::vector<bool> repeated(height);
    for (uint32_t y = 0; y < height; ++y)
        repeated[y] =
            std::memcmp(photo.constScanLine(int(y)), photo.constScanLine(int(y % kBand)), size_t(width) * 3) == 0;
    std::map<std::array<uint32_t, 3>, QByteArray> once;
    QFile file(path);
    bool written = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    for (uint32_t k = 0; k < pieces && written; ++k) {
        const uint32_t x = k % across * pieceWidth, y = k / across * pieceRows;
        const uint32_t rows = std::min(pieceRows, height - y);
        const std::array<uint32_t, 3> key = {x, y % kBand, rows};
        const bool again = std::all_of(repeated.begin() + y, repeated.begin() + y + rows, [](bool r) { return r; });
        const auto same = again ? once.find(key) : once.end();
        if (same != once.end()) {
            char* data = const_cast<char*>(same->second.constData());
            written = (tiled ? TIFFWriteRawTile(tiff, k, data, same->second.size())
                             : TIFFWriteRawStrip(tiff, k, data, same->second.size()))
                      >= 0;
            continue;
        }
        fill(photo, codec, x, y, pieceWidth, rows, buffer);
        written = (tiled ? TIFFWriteEncodedTile(tiff, k, buffer.data(), tmsize_t(buffer.size()))
                         : TIFFWriteEncodedStrip(tiff, k, buffer.data(), tmsize_t(TIFFVStripSize64(tiff, rows))))
                  >= 0;
        if (written && again && file.seek(qint64(TIFFGetStrileOffset(tiff, k))))
            once[key] = file.read(qint64(TIFFGetStrileByteCount(tiff, k)));
    }
    TIFFClose(tiff);
    return written;
}

}  // namespace tiffphotos

#endif

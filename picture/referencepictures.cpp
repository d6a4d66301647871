/*
 * Builds the reference pictures in memory: photoSamples makes interleaved 8-bit samples, and each
 * writer encodes them with its format's own library (libjpeg, libpng, libtiff). kReferenceKinds
 * pairs each kind with a channel count and a writer that is given one side for both width and
 * height, so the samples passed must hold side × side × channels bytes. The PNG and TIFF writers
 * return empty bytes when their library reports a failure.
 */
#include "referencepictures.h"

#include <cstdio>  // before the JPEG library's header, which uses FILE
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The samples come out the same on every call of the same size, since the noise generator starts
// at 1 each time. The size is multiplied in size_t so that large sides do not overflow int.
std::vector<unsigned char> photoSamples(int width, int height, int channels)
{
    std::vector<unsigned char> samples(size_t(width) * size_t(height) * size_t(channels));
    // The shades across, once; the grain from a plain linear congruential
    // generator, which makes the largest pictures in a moment.
    std::vector<double> across(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        across[size_t(x)] = 90 * std::sin(x / 37.0);
    uint32_t noise = 1;
    unsigned char* at = samples.data();
    for (int y = 0; y < height; ++y) {
        const double down = std::cos(y / 53.0);
        for (int x = 0; x < width; ++x) {
            // The shade stays between 38 and 218 because 128 ± 90 × sin × cos. At x = 0 the sine
            // is 0, so the shade is 128, and channel 2 then starts from 128 + 58 = 186 before
            // grain.
            const int shade = int(128 + across[size_t(x)] * down);
            for (int c = 0; c < channels; ++c) {
                noise = noise * 1103515245u + 12345u;
                // The high bits of the generator are taken, mod 24 minus 12, so the grain runs
                // from −12 to 11. The clamp below keeps shade, channel offset and grain within 0
                // to 255.
                const int grain = int((noise >> 16) % 24) - 12;
                *at++ = static_cast<unsigned char>(std::clamp(shade + 29 * c + grain, 0, 255));
            }
        }
    }
    return samples;
}

// Each row is width × channels bytes. A channel count of 1 is coded as grey and any other as CMYK.
QByteArray jpegOf(const std::vector<unsigned char>& samples, int width, int height, int channels, bool progressive,
                  bool arithmetic)
{
    jpeg_compress_struct coder{};
    jpeg_error_mgr errors{};
    coder.err = jpeg_std_error(&errors);
    // Our own samples and settings: the library has nothing to refuse.
    jpeg_create_compress(&coder);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates and grows out itself. It is copied into the QByteArray and then
    // released with std::free once compression is finished.
    jpeg_mem_dest(&coder, &out, &size);
    coder.image_width = JDIMENSION(width);
    coder.image_height = JDIMENSION(height);
    coder.input_components = channels;
    coder.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_CMYK;
    // The defaults are set only after in_color_space, because they pick the coded colour space
    // from it.
    jpeg_set_defaults(&coder);
    // With TRUE the quality-100 tables are limited to baseline 8-bit values.
    jpeg_set_quality(&coder, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&coder);
    // This is set after jpeg_set_defaults, which would otherwise reset it.
    coder.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&coder, TRUE);
    while (coder.next_scanline < coder.image_height) {
        // The library takes a non-const row pointer but only reads from it. next_scanline advances
        // by one for each row written.
        auto* row = const_cast<JSAMPLE*>(samples.data() + size_t(coder.next_scanline) * size_t(width * channels));
        jpeg_write_scanlines(&coder, &row, 1);
    }
    jpeg_finish_compress(&coder);
    jpeg_destroy_compress(&coder);
    QByteArray jpeg(reinterpret_cast<const char*>(out), int(size));
    std::free(out);
    return jpeg;
}

QByteArray interlacedPngOf(const std::vector<unsigned char>& samples, int width, int height)
{
    QByteArray png;
    // Four bytes a pixel, RGBA, for the rows written below.
    png_structp coder = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = coder ? png_create_info_struct(coder) : nullptr;
    // On any libpng error the library jumps back here, and the structures are freed before empty
    // bytes are returned. A failed create lands here too.
    if (!info || setjmp(png_jmpbuf(coder))) {
        png_destroy_write_struct(&coder, &info);
        return QByteArray();
    }
    // The lambda captures nothing, so it converts to the callback pointer. Each chunk libpng
    // writes is appended to png, and no flush callback is needed.
    png_set_write_fn(
        coder, &png,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), int(n));
        },
        nullptr);
    png_set_IHDR(coder, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(coder, 0, PNG_FILTER_PAETH);
    // Level 1 keeps writing fast. The Paeth filter set above applies to every row whatever the
    // level.
    png_set_compression_level(coder, 1);
    png_write_info(coder, info);
    // Adam7 gives seven passes. Every full row is handed over in each pass, and libpng takes from
    // it the pixels that pass needs.
    const int passes = png_set_interlace_handling(coder);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            png_write_row(coder, samples.data() + size_t(y) * size_t(width) * 4);
    }
    png_write_end(coder, info);
    png_destroy_write_struct(&coder, &info);
    return png;
}

namespace {

// A file in memory that the TIFF library writes, growing as it is written.
struct GrowingFile {
    // at is the position of the next read or write, and may lie past the end after a seek.
    QByteArray bytes;
    int64_t at = 0;

    static GrowingFile& of(thandle_t handle) { return *static_cast<GrowingFile*>(handle); }
    static tmsize_t read(thandle_t handle, void* buffer, tmsize_t n)
    {
        GrowingFile& f = of(handle);
        // A position past the end yields 0 bytes, not a negative count.
        const tmsize_t got = std::max<tmsize_t>(0, std::min<tmsize_t>(n, f.bytes.size() - f.at));
        std::memcpy(buffer, f.bytes.constData() + f.at, size_t(got));
        f.at += got;
        return got;
    }
    static tmsize_t write(thandle_t handle, void* buffer, tmsize_t n)
    {
        GrowingFile& f = of(handle);
        if (f.at + n > f.bytes.size())
            f.bytes.append(QByteArray(int(f.at + n - f.bytes.size()), '\0'));
        std::memcpy(f.bytes.data() + f.at, buffer, size_t(n));
        f.at += n;
        return n;
    }
    static toff_t seek(thandle_t handle, toff_t offset, int whence)
    {
        GrowingFile& f = of(handle);
        // Any whence other than SEEK_CUR or SEEK_END counts from the start.
        const int64_t from = whence == SEEK_CUR ? f.at : whence == SEEK_END ? f.bytes.size() : 0;
        f.at = from + int64_t(offset);
        return toff_t(f.at);
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t handle) { return toff_t(of(handle).bytes.size()); }
    // Returning 0 refuses mapping, so the library reads through read instead.
    static int map(thandle_t, void**, toff_t*) { return 0; }
    static void unmap(thandle_t, void*, toff_t) {}
};

}  // namespace

QByteArray logLuvTiffOf(const std::vector<unsigned char>& samples, int width, int height)
{
    // Written into memory, not a file: a limit on the size of files does
    // not hold for it.
    GrowingFile file;
    TIFF* tiff = TIFFClientOpen("calibration", "w", &file, GrowingFile::read, GrowingFile::write, GrowingFile::seek,
                                GrowingFile::close, GrowingFile::size, GrowingFile::map, GrowingFile::unmap);
    if (!tiff)
        return QByteArray();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_LOGLUV);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_SGILOG24);
    TIFFSetField(tiff, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    // Samples are scaled from 0–255 to 0–1 floats, which SGILOGDATAFMT_FLOAT takes as input.
    // Writing stops at the first row that fails.
    std::vector<float> row(size_t(width) * 3);
    bool written = true;
    for (int y = 0; y < height && written; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = samples[size_t(y) * row.size() + i] / 255.0f;
        written = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closing flushes the last strip and the directory into file, so the bytes are only taken
    // afterwards.
    TIFFClose(tiff);
    return written ? file.bytes : QByteArray();
}

// Each captureless lambda converts to make and passes side as both width and height.
const std::array<ReferenceKind, kReferenceKindCount> kReferenceKinds = {{
    {"grey", "grey JPEG", 1,
     [](const std::vector<unsigned char>& s, int side) { return jpegOf(s, side, side, 1, false, false); }},
    {"progressive", "progressive grey JPEG", 1,
     [](const std::vector<unsigned char>& s, int side) { return jpegOf(s, side, side, 1, true, false); }},
    {"arithmetic", "arithmetic-coded grey JPEG", 1,
     [](const std::vector<unsigned char>& s, int side) { return jpegOf(s, side, side, 1, false, true); }},
    {"cmyk", "CMYK JPEG", 4,
     [](const std::vector<unsigned char>& s, int side) { return jpegOf(s, side, side, 4, false, false); }},
    {"png", "interlaced RGBA PNG", 4,
     [](const std::vector<unsigned char>& s, int side) { return interlacedPngOf(s, side, side); }},
    {"logluv", "LogLuv TIFF", 3,
     [](const std::vector<unsigned char>& s, int side) { return logLuvTiffOf(s, side, side); }},
}};

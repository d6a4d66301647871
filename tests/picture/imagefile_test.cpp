// Opening pictures: FITS comes back as it was saved, bottom row first in the
// file, and shows what its samples mean; a file that declares more than the
// program opens, or more than it holds, is refused before anything is
// decoded; an unreadable file says so.
#include "costlyjpegs.h"
#include "picturebytes.h"
#include "testenv.h"

#include "picture/cfits.h"
#include "picture/fitsfile.h"
#include "picture/imagefile.h"
#include "picture/picturedecoder.h"
#include "picture/picturereader.h"
#include "picture/jpegscans.h"
#include "picture/picturebudget.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>
#include <fitsio.h>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KELVRIX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVRIX_TEST_ASAN 1
#endif
#endif

#ifdef KELVRIX_TEST_ASAN
// The address sanitizer's allocator interface (not every compiler ships its header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace {

using picturebytes::fullResolution;
using picturebytes::gradient;
using picturebytes::progressiveJpeg;
using picturebytes::reshaped;

// The resident high-water mark beyond what the process held when it began,
// whatever holds it: the allocator's blocks and a mapped file's pages alike.
class ResidentPeak {
public:
    ResidentPeak()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        EXPECT_TRUE(reset.open(QIODevice::WriteOnly) && reset.write("5") == 1);
        reset.close();
        m_start = status("VmRSS:");
    }
    qint64 bytes() const { return status("VmHWM:") - m_start; }

private:
    static qint64 status(const char* key)
    {
        QFile file(QStringLiteral("/proc/self/status"));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(static_cast<int>(std::strlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    qint64 m_start = 0;
};

// The most memory a stretch of code takes beyond what the process held when
// it began. Under the address sanitizer it is counted from the allocator's
// hooks, since the sanitizer's shadow and the freed blocks it holds back blur
// the resident size; elsewhere it is the resident high-water mark, reset
// first. One at a time.
class PeakMemory {
public:
#ifdef KELVRIX_TEST_ASAN
    PeakMemory()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0;
        EXPECT_TRUE(installed);
        s_current = 0;
        s_peak = 0;
        s_counting = true;
    }
    ~PeakMemory() { s_counting = false; }
    qint64 bytes() const { return s_peak; }
#else
    qint64 bytes() const { return m_resident.bytes(); }
#endif

private:
#ifdef KELVRIX_TEST_ASAN
    static void allocated(const volatile void*, size_t size)
    {
        if (!s_counting)
            return;
        const qint64 now = s_current += static_cast<qint64>(size);
        qint64 peak = s_peak;
        while (now > peak && !s_peak.compare_exchange_weak(peak, now)) {
        }
    }
    static void freed(const volatile void* p)
    {
        if (s_counting && p)
            s_current -= static_cast<qint64>(__sanitizer_get_allocated_size(p));
    }
    static inline std::atomic<bool> s_counting{false};
    static inline std::atomic<qint64> s_current{0};
    static inline std::atomic<qint64> s_peak{0};
#else
    ResidentPeak m_resident;
#endif
};

// A zlib stream (a gzip member with gzip set) made from pieces, runs of
// zeros never held: a picture's data of hundreds of megabytes deflates to a
// few hundred kilobytes.
class Deflater {
public:
    explicit Deflater(bool gzip = true, int level = 1)
    {
        deflateInit2(&m_stream, level, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater& operator<<(const QByteArray& bytes)
    {
        run(bytes.constData(), bytes.size(), Z_NO_FLUSH);
        return *this;
    }
    Deflater& zeros(qint64 n)
    {
        static const std::vector<char> block(1 << 20, '\0');
        for (qint64 done = 0; done < n; done += static_cast<qint64>(block.size()))
            run(block.data(), static_cast<qint64>(std::min<qint64>(n - done, block.size())), Z_NO_FLUSH);
        return *this;
    }
    QByteArray finish()
    {
        run(nullptr, 0, Z_FINISH);
        return m_out;
    }

private:
    void run(const char* bytes, qint64 n, int flush)
    {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        m_stream.avail_in = static_cast<uInt>(n);
        char out[1 << 16];
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(out);
            m_stream.avail_out = sizeof out;
            deflate(&m_stream, flush);
            m_out.append(out, static_cast<int>(sizeof out - m_stream.avail_out));
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && m_stream.avail_in > 0));
    }
    z_stream m_stream{};
    QByteArray m_out;
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char b : bytes) {
        crc ^= static_cast<uchar>(b);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// A PNG of a few dozen bytes whose header declares width x height pixels
// (8-bit RGB, or 16-bit RGBA).
QByteArray pngHeaderOnly(quint32 width, quint32 height, bool wide = false)
{
    QByteArray ihdr = QByteArray("IHDR") + bigEndian(width) + bigEndian(height)
                      + QByteArray(wide ? "\x10\x06\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += bigEndian(13) + ihdr + bigEndian(crc32(ihdr));
    png += bigEndian(0) + QByteArray("IDAT") + bigEndian(crc32("IDAT"));  // no pixel follows
    png += bigEndian(0) + QByteArray("IEND") + bigEndian(crc32("IEND"));
    return png;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A JPEG's bytes up to a few of its coded data, its frame header declaring
// width x height pixels.
QByteArray jpegHeader(int width, int height)
{
    QByteArray jpeg = encoded(gradient(64, 64), "jpg");
    const int frame = jpeg.indexOf("\xff\xc0");
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg.left(jpeg.indexOf("\xff\xda") + 20);
}

// A FITS file of header cards (END added) and data, each filled to whole blocks.
QByteArray fitsBytes(const QStringList& cards, const QByteArray& data = {})
{
    QByteArray header;
    for (const QString& card : cards + QStringList{QStringLiteral("END")})
        header += card.leftJustified(80).toLatin1();
    const auto filled = [](QByteArray bytes, char fill) {
        return bytes.leftJustified((bytes.size() + 2879) / 2880 * 2880, fill);
    };
    return filled(header, ' ') + (data.isEmpty() ? QByteArray() : filled(data, '\0'));
}

QString fitsCard(const char* key, const QString& value)
{
    return QString::fromLatin1(key).leftJustified(8) + QStringLiteral("= ") + value.rightJustified(20);
}

// The mandatory cards of a primary image.
QStringList imageCards(int bitpix, const std::vector<qint64>& axes)
{
    QStringList cards{fitsCard("SIMPLE", QStringLiteral("T")), fitsCard("BITPIX", QString::number(bitpix)),
                      fitsCard("NAXIS", QString::number(axes.size()))};
    for (size_t k = 0; k < axes.size(); ++k)
        cards << fitsCard(QStringLiteral("NAXIS%1").arg(k + 1).toLatin1().constData(), QString::number(axes[k]));
    return cards;
}

// One FITS header block declaring an 8-bit picture, and no data.
QByteArray fitsHeaderOnly(int width, int height)
{
    return fitsBytes(imageCards(8, {width, height}));
}

// One gzip member; level 0 stores the bytes as they are.
QByteArray gzipped(const QByteArray& bytes, int level = 9)
{
    Deflater member(true, level);
    return (member << bytes).finish();
}

// An image made by the FITS library from physical values (it scales them to
// the stored samples), with extra keys.
bool writeScaledFits(const QString& path, int bitpix, long width, long height, const std::vector<double>& values,
                     const std::vector<std::pair<const char*, double>>& keys = {})
{
    fitsfile* file = nullptr;
    int status = 0;
    long axes[2] = {width, height};
    fits_create_diskfile(&file, path.toUtf8().constData(), &status);
    fits_create_img(file, bitpix, 2, axes, &status);
    for (const auto& [key, value] : keys) {
        if (value == std::floor(value))
            fits_update_key_lng(file, key, static_cast<long>(value), nullptr, &status);
        else
            fits_update_key_dbl(file, key, value, -15, nullptr, &status);
    }
    // Keys written after the image was made take effect for the write too.
    fits_set_hdustruc(file, &status);
    fits_write_img(file, TDOUBLE, 1, width * height, const_cast<double*>(values.data()), &status);
    fits_close_file(file, &status);
    return status == 0;
}

// The grey levels of the picture's bottom row: the file's first row.
std::vector<int> bottomRow(const QImage& image)
{
    std::vector<int> grey;
    for (int x = 0; x < image.width(); ++x)
        grey.push_back(qRed(image.pixel(x, image.height() - 1)));
    return grey;
}

class ImageFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.path() + '/' + name; }
    QTemporaryDir dir{testenv::scratchDir() + "/open-XXXXXX"};
};

TEST_F(ImageFileTest, FitsComesBackAsSavedWithTheBottomRowFirstInTheFile)
{
    const QImage picture = gradient(13, 7);
    ASSERT_TRUE(writeFitsImage(picture, path("a.fits")));
    const ImageFileRead read = readImageFile(path("a.fits"));
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(read.image.convertToFormat(QImage::Format_RGB888), picture);

    int32_t width = 0, height = 0, channels = 0, bitpix = 0;
    auto* raw = static_cast<unsigned char*>(CFits::io().read(path("a.fits").toUtf8().constData(), width, height,
                                                             channels, bitpix));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::memcmp(raw, picture.constScanLine(6), 13 * 3), 0);  // the file's first row: the bottom one
    std::free(raw);
}

// The header names the capture time, the exposure and the camera, and the
// file passes the FITS verifier where it is installed.
TEST_F(ImageFileTest, FitsHeaderCarriesWhatTheWriterKnows)
{
    FitsKeys keys;
    keys.dateObs = "2026-12-13T21:30:05";
    keys.exposureSeconds = 0.025;
    keys.instrument = "Cam \"X\" \xc3\xa9";  // a quote and a byte outside ASCII
    ASSERT_TRUE(writeFitsImage(gradient(8, 4), path("keys.fits"), keys));

    fitsfile* file = nullptr;
    int status = 0;
    ASSERT_EQ(fits_open_diskfile(&file, path("keys.fits").toUtf8().constData(), READONLY, &status), 0);
    char date[FLEN_VALUE] = {}, camera[FLEN_VALUE] = {};
    double exposure = 0;
    fits_read_key(file, TSTRING, "DATE-OBS", date, nullptr, &status);
    fits_read_key(file, TDOUBLE, "EXPTIME", &exposure, nullptr, &status);
    fits_read_key(file, TSTRING, "INSTRUME", camera, nullptr, &status);
    fits_close_file(file, &status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(date, "2026-12-13T21:30:05");
    EXPECT_DOUBLE_EQ(exposure, 0.025);
    EXPECT_STREQ(camera, "Cam \"X\" ??");

    if (QStandardPaths::findExecutable(QStringLiteral("fitsverify")).isEmpty())
        GTEST_SKIP() << "fitsverify is not installed";
    QProcess verify;
    verify.start(QStringLiteral("fitsverify"), {QStringLiteral("-q"), path("keys.fits")});
    ASSERT_TRUE(verify.waitForFinished(30000));
    const QString report = QString::fromLocal8Bit(verify.readAllStandardOutput());
    EXPECT_TRUE(report.startsWith(QLatin1String("verification OK"))) << report.toStdString();
}

// Samples of every type show by their physical values over the file's own
// range: a ramp through zero is a ramp from black to white.
TEST_F(ImageFileTest, FitsRampsShowAsRampsWhateverTheSampleType)
{
    struct Row {
        const char* name;
        int bitpix;
        double first, step;  // physical values first + x * step
        std::vector<std::pair<const char*, double>> keys;
    };
    const Row rows[] = {
        {"signed 16-bit through zero", SHORT_IMG, -32768, 255, {}},
        {"unsigned 16-bit", USHORT_IMG, 0, 255, {}},
        {"16-bit scaled", SHORT_IMG, -1000, 10, {{"BSCALE", 2.0}, {"BZERO", 100.0}}},
        {"32-bit", LONG_IMG, -2e9, 1.5e7, {}},
        {"float", FLOAT_IMG, -0.5, 0.004, {}},
        {"double with a large offset", DOUBLE_IMG, 1e9, 1, {}},
    };
    for (const Row& row : rows) {
        std::vector<double> values;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 256; ++x)
                values.push_back(row.first + (x + y) * row.step);
        const QString file = path(row.name) + ".fits";
        ASSERT_TRUE(writeScaledFits(file, row.bitpix, 256, 2, values, row.keys)) << row.name;
        const ImageFileRead read = readImageFile(file);
        ASSERT_EQ(read.status, ImageFileRead::Ok) << row.name;
        const std::vector<int> grey = bottomRow(read.image);
        EXPECT_EQ(grey.front(), 0) << row.name;
        EXPECT_EQ(grey.back(), 254) << row.name;  // the top row reaches one step further
        EXPECT_TRUE(std::is_sorted(grey.begin(), grey.end())) << row.name;
        EXPECT_GT(std::set<int>(grey.begin(), grey.end()).size(), 200u) << row.name;
    }
}

// DATAMIN and DATAMAX set the range; values beyond it saturate, undefined
// ones (the BLANK value) show black.
TEST_F(ImageFileTest, FitsRangeKeysAndUndefinedSamples)
{
    const std::vector<double> values = {-500, 0, 500, 1000, 1500, 32767};
    ASSERT_TRUE(writeScaledFits(path("range.fits"), SHORT_IMG, 6, 1, values,
                                {{"DATAMIN", 0.0}, {"DATAMAX", 1000.0}, {"BLANK", 32767}}));
    const ImageFileRead read = readImageFile(path("range.fits"));
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(bottomRow(read.image), (std::vector<int>{0, 0, 128, 255, 255, 0}));
}

// Unsigned 16-bit samples of other programs (BZERO 32768) read back bit for
// bit and show over their own range.
TEST_F(ImageFileTest, UnsignedSixteenBitFitsOfOtherProgramsOpens)
{
    // 2 x 1, three planes, the file's first row (the only one) at the bottom.
    const unsigned short planes[] = {0x0000, 0xffff, 0x8000, 0x7fff, 0x1200, 0xab00};
    fitsfile* file = nullptr;
    int status = 0;
    long axes[3] = {2, 1, 3};
    fits_create_diskfile(&file, path("u16.fits").toUtf8().constData(), &status);
    fits_create_img(file, USHORT_IMG, 3, axes, &status);
    fits_write_img(file, TUSHORT, 1, 6, const_cast<unsigned short*>(planes), &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);

    const ImageFileRead read = readImageFile(path("u16.fits"));
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(read.image.pixel(0, 0), qRgb(0x00, 0x80, 0x12));
    EXPECT_EQ(read.image.pixel(1, 0), qRgb(0xff, 0x7f, 0xaa));

    int32_t width = 0, height = 0, channels = 0, bitpix = 0;
    auto* raw = static_cast<unsigned short*>(CFits::io().read(path("u16.fits").toUtf8().constData(), width, height,
                                                              channels, bitpix));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(raw, raw + 6),
              (std::vector<unsigned short>{0x0000, 0x8000, 0x1200, 0xffff, 0x7fff, 0xab00}));
    std::free(raw);
}

// Two or three axes, and more only when each further axis has length 1;
// anything else is refused before the FITS library reads the file (whose
// open crashes beyond about a hundred axes).
TEST_F(ImageFileTest, FitsAxesTheReaderTakes)
{
    struct Row {
        const char* name;
        std::vector<qint64> axes;
        bool opens;
    };
    std::vector<qint64> ten(10, 1), tenWithTwo(10, 1), many(104, 1), most(999, 1);
    ten[0] = tenWithTwo[0] = many[0] = most[0] = 4;
    ten[1] = tenWithTwo[1] = many[1] = most[1] = 3;
    tenWithTwo[9] = 2;
    const Row rows[] = {
        {"NAXIS 2", {4, 3}, true},
        {"NAXIS 3", {4, 3, 3}, true},
        {"NAXIS 4, the fourth 1", {4, 3, 3, 1}, true},
        {"NAXIS 4, the fourth 2", {4, 3, 3, 2}, false},
        {"NAXIS 10 of length 1", ten, true},
        {"NAXIS 10, the tenth 2", tenWithTwo, false},
        {"NAXIS 104", many, false},
        {"NAXIS 999", most, false},
        {"NAXIS 1", {12}, false},
        {"NAXIS 0", {}, false},
    };
    for (const Row& row : rows) {
        qint64 samples = row.axes.empty() ? 0 : 1;
        for (const qint64 length : row.axes)
            samples *= length;
        writeBytes(path("axes.fits"), fitsBytes(imageCards(8, row.axes), QByteArray(static_cast<int>(samples), 'x')));
        const ImageFileRead read = readImageFile(path("axes.fits"));
        EXPECT_EQ(read.status, row.opens ? ImageFileRead::Ok : ImageFileRead::Unreadable) << row.name;
        int32_t width = 0, height = 0, channels = 0, bitpix = 0;
        void* raw = CFits::io().read(path("axes.fits").toUtf8().constData(), width, height, channels, bitpix);
        EXPECT_EQ(raw != nullptr, row.opens) << row.name;
        std::free(raw);
        QFile::remove(path("axes.fits"));
    }
}

// A scale the reader cannot apply would show other values than the file holds.
TEST_F(ImageFileTest, FitsScalingKeysThatAreNoFiniteNumbersAreRefused)
{
    for (const char* value : {"NaN", "INF", "-INF", "1E999", "'2.0'", "2.0.0", ""}) {
        for (const char* key : {"BSCALE", "BZERO"}) {
            writeBytes(path("scaled.fits"),
                       fitsBytes(imageCards(16, {2, 2}) << fitsCard(key, QString::fromLatin1(value)), QByteArray(8, 1)));
            EXPECT_EQ(readImageFile(path("scaled.fits")).status, ImageFileRead::Unreadable) << key << " = " << value;
        }
    }
    // Exponents with D, as FITS writes them, are numbers.
    writeBytes(path("d.fits"), fitsBytes(imageCards(16, {2, 2}) << fitsCard("BSCALE", QStringLiteral("1.0D0")),
                                         QByteArray(8, 1)));
    EXPECT_EQ(readImageFile(path("d.fits")).status, ImageFileRead::Ok);
}

// FITS is known by its first card, never by its name: FITS under any name
// opens as FITS, and a PNG under a FITS name as a PNG. Its picture may sit in
// the first image extension behind an empty primary.
TEST_F(ImageFileTest, FitsByContentWhateverTheNameAndInAnExtension)
{
    const QImage picture = gradient(5, 3);
    ASSERT_TRUE(writeFitsImage(picture, path("source")));
    QFile source(path("source"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray fits = source.readAll(), png = encoded(picture, "png");
    struct Row {
        const char* name;
        const QByteArray& bytes;
    };
    const Row rows[] = {
        {"X.FITS", fits}, {"x.fit", fits}, {"x.FTS", fits}, {"no-extension", fits}, {"fits.png", fits},
        {"png.fits", png}, {"png.FIT", png}, {"png.fts", png},
    };
    for (const Row& row : rows) {
        writeBytes(path(row.name), row.bytes);
        const ImageFileRead read = readImageFile(path(row.name));
        ASSERT_EQ(read.status, ImageFileRead::Ok) << row.name;
        EXPECT_EQ(read.image.convertToFormat(QImage::Format_RGB888), picture) << row.name;
    }

    fitsfile* file = nullptr;
    int status = 0;
    long axes[2] = {3, 2};
    const unsigned char samples[] = {0, 50, 100, 150, 200, 250};
    fits_create_diskfile(&file, path("ext.fits").toUtf8().constData(), &status);
    fits_create_img(file, BYTE_IMG, 0, nullptr, &status);
    fits_write_key_str(file, "INSTRUME", "Scope", nullptr, &status);
    fits_create_img(file, BYTE_IMG, 2, axes, &status);
    fits_write_key_dbl(file, "EXPTIME", 1.5, -6, nullptr, &status);
    fits_write_img(file, TBYTE, 1, 6, const_cast<unsigned char*>(samples), &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
    const ImageFileRead read = readImageFile(path("ext.fits"));
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(bottomRow(read.image), (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(read.fitsKeys.instrument, "Scope");  // the primary's, where the image's header says nothing
    EXPECT_EQ(read.fitsKeys.exposureSeconds, 1.5);
}

// A compressed file is inflated only as far as its headers allow: a picture
// beyond the budget is refused before its data is inflated, a stream that
// ends early is refused, and a small one opens.
TEST_F(ImageFileTest, GzipFitsIsCheckedBeforeItIsInflated)
{
    const QImage picture = gradient(6, 4);
    ASSERT_TRUE(writeFitsImage(picture, path("plain.fits")));
    QFile plain(path("plain.fits"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    writeBytes(path("small.fits"), gzipped(plain.readAll()));
    const ImageFileRead small = readImageFile(path("small.fits"));
    ASSERT_EQ(small.status, ImageFileRead::Ok);
    EXPECT_EQ(small.image.convertToFormat(QImage::Format_RGB888), picture);

    // 12 000 x 12 000 doubles in three planes: 3.4 GB from a few kilobytes.
    const QByteArray header = fitsBytes(imageCards(-64, {12000, 12000, 3}));
    writeBytes(path("bomb.fits"), gzipped(header + QByteArray(1 << 20, '\0')));
    EXPECT_EQ(readImageFile(path("bomb.fits")).status, ImageFileRead::TooLarge);

    writeBytes(path("cut.fits"), gzipped(fitsBytes(imageCards(8, {1000, 1000})) + QByteArray(1000, 'x')));
    EXPECT_EQ(readImageFile(path("cut.fits")).status, ImageFileRead::Unreadable);
}

// The cards of an extension's header: its type and the mandatory keys.
QStringList extensionCards(const char* type, int bitpix, const std::vector<qint64>& axes)
{
    QStringList cards = imageCards(bitpix, axes);
    cards[0] = QStringLiteral("XTENSION= '%1'").arg(QString::fromLatin1(type).leftJustified(8));
    return cards << fitsCard("PCOUNT", QStringLiteral("0")) << fitsCard("GCOUNT", QStringLiteral("1"));
}

// Compressed FITS is read as gzip is: members one after the other make one
// file, and a member whose data or trailer does not match is refused even
// where the damage lies past the picture.
TEST_F(ImageFileTest, GzipFitsMembersAndTheirTrailers)
{
    const QImage picture = gradient(6, 4);
    ASSERT_TRUE(writeFitsImage(picture, path("plain.fits")));
    QFile plain(path("plain.fits"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray image = plain.readAll();
    const QByteArray table = fitsBytes(extensionCards("BINTABLE", 8, {100, 30}), QByteArray(3000, 'x'));
    const QByteArray whole = gzipped(image + table);
    const auto damaged = [](QByteArray bytes, int at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        return bytes;
    };
    // Stored, the picture's bytes lie in the member as they are: changed, only the CRC tells.
    const QByteArray stored = gzipped(image, 0) + gzipped(table);
    const int sample = stored.indexOf(image.right(2880).left(16));
    ASSERT_GT(sample, 0);

    struct Row {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    const Row rows[] = {
        {"one member", whole, true},
        {"members split in the data", gzipped(image.left(6000)) + gzipped(image.mid(6000) + table), true},
        {"members split in a card, and an empty one", gzipped(image.left(100)) + gzipped({}) + gzipped(image.mid(100)),
         true},
        {"zeros after the last member", whole + QByteArray(100, '\0'), true},
        {"a picture sample changed", damaged(stored, sample), false},
        {"the CRC changed", damaged(whole, whole.size() - 8), false},
        {"the length changed", damaged(whole, whole.size() - 4), false},
        {"a later member's CRC changed", gzipped(image) + damaged(gzipped(table), gzipped(table).size() - 8), false},
        {"the last trailer cut", whole.left(whole.size() - 3), false},
        {"a later member cut", gzipped(image) + gzipped(table).left(40), false},
        {"a later member's header damaged", gzipped(image) + damaged(gzipped(table), 3), false},
    };
    for (const Row& row : rows) {
        writeBytes(path("members.fits"), row.bytes);
        const ImageFileRead read = readImageFile(path("members.fits"));
        ASSERT_EQ(read.status, row.opens ? ImageFileRead::Ok : ImageFileRead::Unreadable) << row.name;
        if (row.opens) {
            EXPECT_EQ(read.image.convertToFormat(QImage::Format_RGB888), picture) << row.name;
        }
    }

    // A stored first member of 65 535 bytes before the picture's: the reader
    // takes the file 64 KiB at a time, so the next member's two magic bytes
    // come in two reads.
    const QByteArray longer
        = fitsBytes(imageCards(8, {}))
          + fitsBytes(extensionCards("BINTABLE", 8, {1000, 72}) << fitsCard("TFIELDS", QStringLiteral("0")),
                      QByteArray(72000, 'x'))
          + fitsBytes(extensionCards("IMAGE", 8, {3, 1}), QByteArray("\x00\x80\xff", 3));
    int split = 65535;
    while (split > 0 && gzipped(longer.left(split), 0).size() > 65535)
        --split;
    ASSERT_EQ(gzipped(longer.left(split), 0).size(), 65535);
    writeBytes(path("straddling.fits"), gzipped(longer.left(split), 0) + gzipped(longer.mid(split)));
    const ImageFileRead read = readImageFile(path("straddling.fits"));
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(bottomRow(read.image), (std::vector<int>{0, 128, 255}));
}

// What comes before the picture in a compressed file is inflated a window at
// a time and thrown away: a table of hundreds of megabytes costs no memory.
TEST_F(ImageFileTest, GzipFitsInflatesWhatPrecedesThePictureInASmallWindow)
{
    constexpr qint64 rows = 288000, rowBytes = 1000;  // 288 MB of zeros: 100 000 blocks
    const QByteArray pixels("\x00\x40\x80\xc0\xff\x10", 6);
    const auto file = [&](const QByteArray& data) {
        Deflater member;
        member << fitsBytes(imageCards(8, {}))
               << fitsBytes(extensionCards("BINTABLE", 8, {rowBytes, rows}) << fitsCard("TFIELDS", QStringLiteral("0")));
        member.zeros(rows * rowBytes);
        return (member << fitsBytes(extensionCards("IMAGE", 8, {6, 1}), data)).finish();
    };
    writeBytes(path("table.fits"), file(pixels));
    PeakMemory peak;
    const ImageFileRead read = readImageFile(path("table.fits"));
    EXPECT_LT(peak.bytes(), 16 << 20);
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(bottomRow(read.image), (std::vector<int>{0, 64, 128, 192, 255, 16}));

    // The same without its picture's data.
    writeBytes(path("cut.fits"), file({}));
    PeakMemory cutPeak;
    EXPECT_EQ(readImageFile(path("cut.fits")).status, ImageFileRead::Unreadable);
    EXPECT_LT(cutPeak.bytes(), 16 << 20);
}

// A header is bounded by its bytes, not its cards: one of 100 000 cards opens,
// plain or compressed, and the reader's byte limit refuses it.
TEST_F(ImageFileTest, FitsHeadersOfAHundredThousandCards)
{
    QStringList cards = imageCards(8, {3, 1});
    for (int i = 0; i < 100000; ++i)
        cards << QStringLiteral("COMMENT card %1").arg(i);
    const QByteArray bytes = fitsBytes(cards, QByteArray("\x00\x80\xff", 3));
    writeBytes(path("long.fits"), bytes);
    writeBytes(path("long.fits.gz"), gzipped(bytes));
    for (const char* name : {"long.fits", "long.fits.gz"}) {
        const ImageFileRead read = readImageFile(path(name));
        ASSERT_EQ(read.status, ImageFileRead::Ok) << name;
        EXPECT_EQ(bottomRow(read.image), (std::vector<int>{0, 128, 255})) << name;
        FitsFile small(100 * 2880);
        QFile in(path(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << name;
        const QByteArray file = in.readAll();
        EXPECT_EQ(small.scan(file.constData(), file.size(), path(name)), FitsFile::TooLarge) << name;
    }
}

// Of a compressed header only the cards the reader and the FITS library use
// are held: a 1 x 1 picture behind 144 MB of comment cards, or of blank
// ones, opens in a few megabytes.
TEST_F(ImageFileTest, LongCompressedHeadersAreNotHeld)
{
    constexpr int blocks = 50000;
    for (const QString& filler : {QStringLiteral("COMMENT a long story"), QString()}) {
        QStringList first = imageCards(8, {1, 1});
        while (first.size() < 36)
            first << filler;
        QByteArray head;
        for (const QString& card : first)
            head += card.leftJustified(80).toLatin1();
        const QByteArray block = filler.leftJustified(80).toLatin1().repeated(36);
        Deflater member;
        member << head;
        for (int i = 0; i < blocks; ++i)
            member << block;
        member << fitsBytes({}, QByteArray("\x80", 1));
        writeBytes(path("long.fits.gz"), member.finish());
        PeakMemory peak;
        const ImageFileRead read = readImageFile(path("long.fits.gz"));
        EXPECT_LT(peak.bytes(), 16 << 20) << filler.toStdString();
        ASSERT_EQ(read.status, ImageFileRead::Ok) << filler.toStdString();
        EXPECT_EQ(bottomRow(read.image), std::vector<int>{128});
    }
}

// BSCALE 0 makes every defined sample BZERO: the picture is flat, and the
// undefined samples still show black.
TEST_F(ImageFileTest, FitsWithAZeroScaleIsFlat)
{
    const QByteArray samples("\x00\x01\x00\x07\x75\x30", 6);  // 1, 7 (BLANK), 30000
    const QStringList cards = imageCards(16, {3, 1})
                              << fitsCard("BSCALE", QStringLiteral("0")) << fitsCard("BZERO", QStringLiteral("100"))
                              << fitsCard("DATAMIN", QStringLiteral("0")) << fitsCard("DATAMAX", QStringLiteral("255"))
                              << fitsCard("BLANK", QStringLiteral("7"));
    writeBytes(path("flat.fits"), fitsBytes(cards, samples));
    const ImageFileRead read = readImageFile(path("flat.fits"));
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(bottomRow(read.image), (std::vector<int>{100, 0, 100}));
}

// The format is the content's, and only the formats the program offers are
// decoded: a GIF or an SVG that declares a screen of gigabytes is refused
// under any name, and a PNG or JPEG opens under another's.
TEST_F(ImageFileTest, OnlyTheOfferedFormatsAreDecodedWhateverTheName)
{
    // A 1 x 1 frame on a 14142 x 14142 screen.
    const QByteArray gif = QByteArray("GIF89a\x3e\x37\x3e\x37\x80\x00\x00", 13) + QByteArray("\0\0\0\xff\xff\xff", 6)
                           + QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3b", 16);
    const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"11585\" height=\"11585\"/>");
    const QImage picture = gradient(16, 8);
    QByteArray ppm("P6 16 8 255\n");
    ppm += QByteArray(16 * 8 * 3, '\x40');
    struct Row {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    const Row rows[] = {
        {"gif.png", gif, false},  {"gif.jpg", gif, false},  {"gif.gif", gif, false},
        {"svg.png", svg, false},  {"svg.svg", svg, false},  {"ppm.bmp", ppm, false},
        {"png.jpg", encoded(picture, "png"), true},          {"jpeg.gif", encoded(picture, "jpg"), true},
        {"tiff.png", encoded(picture, "tif"), true},         {"bmp", encoded(picture, "bmp"), true},
    };
    for (const Row& row : rows) {
        writeBytes(path(row.name), row.bytes);
        const ImageFileRead read = readImageFile(path(row.name));
        EXPECT_EQ(read.status, row.opens ? ImageFileRead::Ok : ImageFileRead::Unreadable) << row.name;
        if (row.opens) {
            EXPECT_EQ(read.image.size(), picture.size()) << row.name;
        }
    }
}

// Each scan is another pass of the decoder over the blocks it covers: a
// small file whose last scan is repeated over a large frame would keep it
// busy for minutes. It is refused from its markers, before any of it is
// decoded, whatever lies between its segments that the decoder skips, while
// the same scans over a small picture open.
TEST_F(ImageFileTest, JpegScansBeyondThePicturesWorkAreRefusedBeforeDecoding)
{
    QImage grey(2000, 2000, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    const QByteArray colour = progressiveJpeg(grey);
    const QByteArray mono = progressiveJpeg(grey.convertToFormat(QImage::Format_Grayscale8));
    // What the decoder skips outside a scan: a stuffed zero and stray
    // bytes, application segments whose length is too short for the field
    // itself, fill bytes before a marker.
    const QByteArray skipped[] = {
        QByteArray("\xff\x00\x00\x00", 4), QByteArray("\xff\xef\x00\x00", 4), QByteArray("\xff\xe1\x00\x01", 4),
        QByteArray("\x12\x34\xff\xff\xff\xfe\x00\x02", 8), QByteArray("\xff\x01\xff\xd7", 4)};
    struct Row {
        std::string name;
        QByteArray bytes;
        ImageFileRead::Status status;
    };
    std::vector<Row> rows = {
        {"few scans", reshaped(colour, 2000, 200), ImageFileRead::Ok},
        {"thousands of scans", reshaped(colour, 2000, 5000), ImageFileRead::TooMuchWork},
        {"299 scans of 14142", reshaped(mono, 14142, 299), ImageFileRead::TooMuchWork},
        {"299 scans of 8192", reshaped(mono, 8192, 299), ImageFileRead::TooMuchWork},
        {"299 scans of 14142 without an end", reshaped(mono, 14142, 299, false), ImageFileRead::TooMuchWork},
    };
    for (const QByteArray& hidden : skipped) {
        const std::string name = hidden.toHex().toStdString();
        rows.push_back({name + " before few scans", reshaped(colour, 2000, 200, true, hidden), ImageFileRead::Ok});
        rows.push_back({name + " before many", reshaped(colour, 2000, 5000, true, hidden), ImageFileRead::TooMuchWork});
    }
    // The frame header behind skipped bytes counts too: colour at full
    // resolution, whose coefficients outweigh the picture, over the budget.
    rows.push_back({"hidden frame", reshaped(fullResolution(colour), 11585, 10, true, skipped[0]), ImageFileRead::TooLarge});
    for (const Row& row : rows) {
        writeBytes(path("scans.jpg"), row.bytes);
        PeakMemory peak;
        const ImageFileRead read = readImageFile(path("scans.jpg"));
        EXPECT_EQ(read.status, row.status) << row.name;
        if (row.status != ImageFileRead::Ok) {
            EXPECT_LT(peak.bytes(), grey.sizeInBytes() / 4) << row.name;
        }
    }
}

// The work allowed lets the encoders' usual progressive scripts through a
// little below the largest size the program opens, grey and in colour (at
// full resolution, whose chroma has four times the blocks, at two thirds of
// it); at the largest a grey one takes more than the largest picture, a
// baseline one (each scan passes over every block, held in memory), and is
// refused before decoding.
TEST_F(ImageFileTest, ProgressiveJpegsNearTheLargestPictureAreWithinTheWork)
{
    const qint64 limit = jpegWorkLimit(kMaxOpenPixels);
    const QImage picture = gradient(64, 64);
    const QByteArray grey = progressiveJpeg(picture.convertToFormat(QImage::Format_Grayscale8));
    const QByteArray colour = progressiveJpeg(picture);
    const QByteArray full = fullResolution(colour);
    const int greySide = static_cast<int>(std::sqrt(static_cast<double>(kMaxOpenPixels)));
    const int colourSide = 11585;  // the largest 4 bytes a pixel the budget admits
    struct Row {
        const char* name;
        QByteArray bytes;
        bool within;
    };
    const Row rows[] = {
        {"grey", reshaped(grey, greySide * 9 / 10, grey.count("\xff\xda")), true},
        {"colour", reshaped(colour, colourSide * 9 / 10, colour.count("\xff\xda")), true},
        {"full resolution", reshaped(full, colourSide * 2 / 3, full.count("\xff\xda")), true},
        {"grey at the largest size", reshaped(grey, greySide, grey.count("\xff\xda")), false},
    };
    for (const Row& row : rows) {
        const JpegLayout layout =
            jpegLayout(reinterpret_cast<const uchar*>(row.bytes.constData()), row.bytes.size(), limit);
        EXPECT_EQ(layout.markedWork <= limit, row.within) << row.name << " " << layout.markedWork;
        if (row.within) {
            EXPECT_TRUE(layout.ended) << row.name;
            EXPECT_GT(layout.markedWork, limit / 2) << row.name;
        }
    }
}

// A JPEG without its end marker is judged by its last scan, the only one a
// cut reaches: cut inside a scan that brings coefficients for the first
// time, it is refused (part of the picture would show grey); cut inside a
// refinement of coefficients that earlier scans all brought, it opens (it
// lacks only precision there), unless a first scan is missing before it.
TEST_F(ImageFileTest, JpegWithoutItsEndIsJudgedByItsLastScan)
{
    const QByteArray jpeg = progressiveJpeg(gradient(256, 256));
    std::vector<int> scans;  // each scan's marker, then the end of its data
    std::vector<int> ends;
    for (int at = jpeg.indexOf("\xff\xda"); at >= 0; at = jpeg.indexOf("\xff\xda", at + 2)) {
        scans.push_back(at);
        int end = at + 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        while (!(jpeg[end] == '\xff' && jpeg[end + 1] != '\0'))
            ++end;
        ends.push_back(end);
    }
    ASSERT_EQ(scans.size(), 10u);  // the usual script: the last six refine
    const auto cutInside = [&](const QByteArray& bytes, int scan, int removed) {
        const int shift = removed > 0 ? ends[removed] - scans[removed] : 0;
        return bytes.left((scans[scan] + ends[scan]) / 2 - shift);
    };
    // Without the first scan of the second component's AC coefficients.
    const QByteArray missing = jpeg.left(scans[3]) + jpeg.mid(ends[3]);
    struct Row {
        const char* name;
        QByteArray bytes;
        ImageFileRead::Status status;
    };
    const Row rows[] = {
        {"cut in the first DC scan", cutInside(jpeg, 0, 0), ImageFileRead::Unreadable},
        {"cut in a first AC scan", cutInside(jpeg, 1, 0), ImageFileRead::Unreadable},
        {"cut in the last refinement", cutInside(jpeg, 9, 0), ImageFileRead::Ok},
        {"cut in the last refinement, a first scan missing", cutInside(missing, 9, 3), ImageFileRead::Unreadable},
    };
    for (const Row& row : rows) {
        writeBytes(path("cut.jpg"), row.bytes);
        EXPECT_EQ(readImageFile(path("cut.jpg")).status, row.status) << row.name;
    }
}

// A PNG of width x height black 8-bit RGB pixels, its data deflated as it is made.
QByteArray blackPng(int width, int height)
{
    const QByteArray row(1 + 3 * width, '\0');  // filter byte, then the pixels
    Deflater data(false);
    for (int y = 0; y < height; ++y)
        data << row;
    const QByteArray idat = "IDAT" + data.finish();
    QByteArray png = pngHeaderOnly(width, height);
    const int end = png.indexOf("IEND") - 4;
    const auto crc = static_cast<quint32>(
        ::crc32(0, reinterpret_cast<const Bytef*>(idat.constData()), static_cast<uInt>(idat.size())));
    png.insert(end, bigEndian(idat.size() - 4) + idat + bigEndian(crc));
    return png;
}

// The largest picture of each kind the budget lets open takes no more than
// the budget at its peak, from the file to the page's copy of the picture.
TEST_F(ImageFileTest, PicturesAtTheBudgetsEdgePeakWithinIt)
{
    // The sides at the edge: 4 bytes a pixel as the image readers decode
    // colour, 3 as FITS is shown.
    writeBytes(path("probe.png"), pngHeaderOnly(30000, 30000));
    writeBytes(path("probe.fits"), gzipped(fitsHeaderOnly(30000, 30000)));
    const auto edge = [&](const char* name) {
        const ImageFileRead probe = readImageFile(path(name));
        EXPECT_EQ(probe.status, ImageFileRead::TooLarge) << name;
        return static_cast<int>(std::sqrt(static_cast<double>(probe.maxPixels)));
    };
    const int colourSide = edge("probe.png"), fitsSide = edge("probe.fits");
    // A progressive JPEG whose frame header declares side x side pixels,
    // colour at full resolution (the decoder's coefficients take more than
    // the picture), its first scan only and for its first component only
    // (all its scans over so large a frame take more decoding than the
    // largest picture, and so does the smoothing of blocks whose every
    // component has its DC coefficients): it holds too little data, which
    // the decoder fills in, in the same memory.
    const QByteArray jpeg = fullResolution(progressiveJpeg(gradient(64, 64)));
    const auto progressive = [&](int side) {
        const QByteArray all = reshaped(jpeg, side, jpeg.count("\xff\xda"));
        const int scan = all.indexOf("\xff\xda");
        const int data = scan + 2 + qFromBigEndian<quint16>(all.constData() + scan + 2);
        // Its first component's identifier and tables; the first DC scan's bands.
        const QByteArray header = QByteArray("\xff\xda\x00\x08\x01", 5) + all.mid(scan + 5, 2)
                                  + QByteArray("\x00\x00\x01", 3);
        return all.left(scan) + header + all.mid(data, all.indexOf("\xff\xda", data) - data)
               + QByteArray("\xff\xd9", 2);
    };
    // The image readers share the plain case (the picture and its copy), the
    // JPEG decoder holds the picture's coefficients besides (in a TIFF's
    // strip too), and a compressed
    // FITS file is held inflated while its picture is made.
    struct Row {
        const char* name;
        std::function<QByteArray(int)> make;
        int side;
    };
    const Row rows[] = {
        {"edge.png", [](int side) { return blackPng(side, side); }, colourSide},
        {"edge.jpg", progressive, colourSide},
        // One strip: the TIFF library's RGBA reader holds its RGB rows besides.
        {"edge.tif",
         [&](int side) {
             picturebytes::TiffPieces strip{uint32_t(side), uint32_t(side), uint32_t(side), 1};
             strip.colour = true;
             return picturebytes::tiffOfOneJpeg(progressive(side), strip);
         },
         colourSide},
        {"edge.fits.gz",
         [](int side) {
             Deflater member;
             member << fitsHeaderOnly(side, side);
             member.zeros((qint64(side) * side + 2879) / 2880 * 2880);
             return member.finish();
         },
         fitsSide},
    };
    for (const Row& row : rows) {
        int side = row.side;
        for (int attempt = 0; attempt < 2; ++attempt) {
            writeBytes(path(row.name), row.make(side));
            PeakMemory peak;
            {
                ImageFileRead read = readImageFile(path(row.name));
                // A kind whose decoder needs more than the picture has an edge of its own.
                if (read.status == ImageFileRead::TooLarge && attempt == 0) {
                    side = static_cast<int>(std::sqrt(static_cast<double>(read.maxPixels)));
                    continue;
                }
                ASSERT_EQ(read.status, ImageFileRead::Ok) << row.name << " " << side;
                const QImage shown = read.image.copy();  // stands in for the page's canvas of its size
                read = {};
            }
            // The libraries' own working buffers (the FITS library's, zlib's)
            // are left out of the budget: a few MiB at most.
            EXPECT_LE(peak.bytes(), pictureMemoryBudget() + (4 << 20)) << row.name << " " << side;
            EXPECT_GT(peak.bytes(), pictureMemoryBudget() / 2) << row.name << " " << side;
            break;
        }
        QFile::remove(path(row.name));
    }
}

// The decoder process reads the file, not the program: the program's memory
// holds the picture and nothing of the file. Each file holds a small
// picture and 96 MiB of bytes its decoder skips after the data of its scan.
TEST_F(ImageFileTest, OpeningAJpegKeepsNotTheFileInMemory)
{
    const auto grey = [](bool arithmetic) {
        costly::Writer writer(256, 1);
        writer.info.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(&writer.info);
        writer.info.arith_code = arithmetic ? TRUE : FALSE;
        jpeg_start_compress(&writer.info, TRUE);
        std::vector<unsigned char> row(256);
        while (writer.info.next_scanline < writer.info.image_height) {
            for (int x = 0; x < 256; ++x)
                row[static_cast<size_t>(x)] = static_cast<unsigned char>(x ^ writer.info.next_scanline);
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&writer.info, &r, 1);
        }
        const costly::Bytes jpeg = writer.finish();
        QByteArray bytes(reinterpret_cast<const char*>(jpeg.data()), static_cast<int>(jpeg.size()));
        bytes.insert(bytes.size() - 2, QByteArray(96 << 20, '\x55'));
        return bytes;
    };
    // Read through Qt's reader, and decoded by the program.
    for (const bool arithmetic : {false, true}) {
        writeBytes(path("padded.jpg"), grey(arithmetic));
        ResidentPeak peak;
        {
            const DecodedPicture read = decodePictureFile(path("padded.jpg"));
            ASSERT_EQ(read.status, DecodedPicture::Ok) << arithmetic;
            EXPECT_EQ(read.image.size(), QSize(256, 256));
        }
        EXPECT_LT(peak.bytes(), 32 << 20) << arithmetic;
        QFile::remove(path("padded.jpg"));
    }
}

TEST_F(ImageFileTest, OversizedAndUnreadableFilesAreRefused)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        ImageFileRead::Status status;
        qint64 length = 0;  // made this long with a hole, when set
    };
    const QImage picture = gradient(64, 64);
    const QByteArray jpeg = encoded(picture, "jpg"), bmp = encoded(picture, "bmp");
    const Row rows[] = {
        {"huge.png", pngHeaderOnly(30000, 30000), ImageFileRead::TooLarge},
        // Under the pixel limit, but 1.6 GB decoded.
        {"wide.png", pngHeaderOnly(14142, 14142, true), ImageFileRead::TooLarge},
        {"huge.jpg", jpegHeader(14142, 14142), ImageFileRead::TooLarge},
        // 4.7 GB of doubles in three planes, the data a hole in the file.
        {"doubles.fits", fitsBytes(imageCards(-64, {14000, 14000, 3})), ImageFileRead::TooLarge, 2880 + 4704000000LL},
        // Within the budget, but the data is not in the file.
        {"header.jpg", jpegHeader(2000, 2000), ImageFileRead::Unreadable},
        {"cut.jpg", jpeg.left(jpeg.size() * 2 / 3), ImageFileRead::Unreadable},
        {"cut.bmp", bmp.left(bmp.size() / 2), ImageFileRead::Unreadable},
        {"header.fits", fitsHeaderOnly(5000, 5000), ImageFileRead::Unreadable},
        {"huge header.fits", fitsHeaderOnly(30000, 30000), ImageFileRead::Unreadable},
        {"truncated.png", pngHeaderOnly(100, 100), ImageFileRead::Unreadable},
        {"garbage.png", QByteArray("not a picture"), ImageFileRead::Unreadable},
        {"garbage.fits", QByteArray("not a picture"), ImageFileRead::Unreadable},
    };
    for (const Row& row : rows) {
        writeBytes(path(row.name), row.bytes);
        if (row.length) {
            ASSERT_TRUE(QFile::resize(path(row.name), row.length)) << row.name;
        }
        const ImageFileRead read = readImageFile(path(row.name));
        EXPECT_EQ(read.status, row.status) << row.name;
        EXPECT_TRUE(read.image.isNull()) << row.name;
    }
    EXPECT_EQ(readImageFile(path("absent.png")).status, ImageFileRead::Unreadable);
    // The whole files open, and so does a JPEG whose scans are all there
    // though its end marker is not, as the decoders show it.
    writeBytes(path("whole.jpg"), jpeg);
    writeBytes(path("whole.bmp"), bmp);
    writeBytes(path("no end.jpg"), jpeg.chopped(2));
    EXPECT_EQ(readImageFile(path("whole.jpg")).status, ImageFileRead::Ok);
    EXPECT_EQ(readImageFile(path("whole.bmp")).status, ImageFileRead::Ok);
    const ImageFileRead noEnd = readImageFile(path("no end.jpg"));
    ASSERT_EQ(noEnd.status, ImageFileRead::Ok);
    EXPECT_EQ(noEnd.image, readImageFile(path("whole.jpg")).image);
}

// A FIFO, a device or a folder under a picture's name is refused without
// being opened: the open of a FIFO would wait for a writer. A watcher stands
// in as the writer whenever something has the FIFO open for reading, so a
// reader that opens it is seen, and does not wait for ever.
TEST_F(ImageFileTest, WhatIsNoRegularFileIsRefusedUnopened)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    for (const char* name : {"fifo.png", "fifo.fits"}) {
        ASSERT_EQ(mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0) << name;
    }
    for (const QString& file : {path("fifo.png"), path("fifo.fits"), path("folder.png"), QStringLiteral("/dev/zero")}) {
        const QByteArray name = QFile::encodeName(file);
        const bool fifo = file.contains(QLatin1String("fifo"));
        std::atomic<bool> done{false}, opened{false};
        std::thread watcher([&] {
            while (fifo && !done) {
                // Opens only while a reader has the FIFO open.
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened = true;
                    ::close(fd);
                }
                usleep(1000);
            }
        });
        const ImageFileRead read = readImageFile(file);
        const DecodedPicture decoded = decodePictureFile(file);
        done = true;
        watcher.join();
        EXPECT_EQ(read.status, ImageFileRead::Unreadable) << name.constData();
        EXPECT_EQ(decoded.status, DecodedPicture::Unreadable) << name.constData();
        EXPECT_FALSE(opened) << name.constData();
    }
}

// A BMP stored top row first (a negative height) opens the right way up, as
// its bottom-up twin does; cut short, it is refused as its twin is.
TEST_F(ImageFileTest, TopDownBmpOpensTheRightWayUp)
{
    const QImage picture = gradient(5, 3);
    constexpr int stride = 16;  // 5 pixels of 3 bytes, filled to 4 bytes
    const auto bmp = [&](bool topDown, int rows) {
        QByteArray bytes(54, '\0');
        bytes[0] = 'B';
        bytes[1] = 'M';
        qToLittleEndian<quint32>(54 + stride * 3, bytes.data() + 2);
        qToLittleEndian<quint32>(54, bytes.data() + 10);
        qToLittleEndian<quint32>(40, bytes.data() + 14);
        qToLittleEndian<qint32>(5, bytes.data() + 18);
        qToLittleEndian<qint32>(topDown ? -3 : 3, bytes.data() + 22);
        qToLittleEndian<quint16>(1, bytes.data() + 26);
        qToLittleEndian<quint16>(24, bytes.data() + 28);
        qToLittleEndian<quint32>(stride * 3, bytes.data() + 34);
        for (int r = 0; r < rows; ++r) {
            QByteArray row(stride, '\0');
            for (int x = 0; x < 5; ++x) {
                const QRgb c = picture.pixel(x, topDown ? r : 2 - r);
                row[3 * x] = static_cast<char>(qBlue(c));
                row[3 * x + 1] = static_cast<char>(qGreen(c));
                row[3 * x + 2] = static_cast<char>(qRed(c));
            }
            bytes += row;
        }
        return bytes;
    };
    struct Row {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    const Row rows[] = {
        {"top-down.bmp", bmp(true, 3), true},
        {"bottom-up.bmp", bmp(false, 3), true},
        {"top-down cut.bmp", bmp(true, 2), false},
        {"bottom-up cut.bmp", bmp(false, 2), false},
    };
    for (const Row& row : rows) {
        writeBytes(path(row.name), row.bytes);
        const ImageFileRead read = readImageFile(path(row.name));
        ASSERT_EQ(read.status, row.opens ? ImageFileRead::Ok : ImageFileRead::Unreadable) << row.name;
        if (row.opens) {
            EXPECT_EQ(read.image.convertToFormat(QImage::Format_RGB888), picture) << row.name;
        }
    }
}

// Every file of the fuzzer's corpus opens, or, named bad-*, is refused.
TEST_F(ImageFileTest, PictureCorpusOpensOrIsRefused)
{
    const QDir corpus(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/picture_corpus"));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        if (file.endsWith(QLatin1String(".md")))
            continue;
        const ImageFileRead read = readImageFile(corpus.filePath(file));
        EXPECT_EQ(read.status == ImageFileRead::Ok, !file.startsWith(QLatin1String("bad-"))) << file.toStdString();
    }
}

}  // namespace

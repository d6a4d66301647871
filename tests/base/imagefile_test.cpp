// Opening pictures: FITS comes back as it was saved, bottom row first in the
// file; a file that declares more pixels than the program opens is refused
// before anything is decoded; an unreadable file says so.
#include "testenv.h"

#include "base/cfits.h"
#include "base/imagefile.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fitsio.h>

namespace {

// A picture no flip or channel swap leaves unchanged.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x + 3 * y) % 256));
    return image;
}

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

// A PNG of a few dozen bytes whose header declares width x height pixels.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray ihdr = QByteArray("IHDR") + bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += bigEndian(13) + ihdr + bigEndian(crc32(ihdr));
    png += bigEndian(0) + QByteArray("IDAT") + bigEndian(crc32("IDAT"));  // no pixel follows
    png += bigEndian(0) + QByteArray("IEND") + bigEndian(crc32("IEND"));
    return png;
}

// One FITS header block declaring an 8-bit picture, and no data.
QByteArray fitsHeaderOnly(int width, int height)
{
    QByteArray header;
    for (const QString& card : {QStringLiteral("SIMPLE  =                    T"), QStringLiteral("BITPIX  =                    8"),
                                QStringLiteral("NAXIS   =                    2"),
                                QStringLiteral("NAXIS1  = %1").arg(width, 20), QStringLiteral("NAXIS2  = %1").arg(height, 20),
                                QStringLiteral("END")})
        header += card.leftJustified(80).toLatin1();
    return header.leftJustified(2880, ' ');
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

TEST_F(ImageFileTest, SixteenBitSinglePlaneFitsKeepsItsTopByte)
{
    const unsigned short samples[] = {0x0000, 0x12ff, 0xff00, 0x8001};  // 2 x 2, bottom row first
    ASSERT_TRUE(CFits::io().write(path("grey.fits").toUtf8().constData(), 2, 2, samples, 1, 16));
    const ImageFileRead read = readImageFile(path("grey.fits"));
    ASSERT_EQ(read.status, ImageFileRead::Ok);
    EXPECT_EQ(read.image.pixel(0, 1), qRgb(0x00, 0x00, 0x00));
    EXPECT_EQ(read.image.pixel(1, 1), qRgb(0x12, 0x12, 0x12));
    EXPECT_EQ(read.image.pixel(0, 0), qRgb(0xff, 0xff, 0xff));
    EXPECT_EQ(read.image.pixel(1, 0), qRgb(0x80, 0x80, 0x80));
}

// Astronomy programs write 16-bit pictures as unsigned values with the
// offset BZERO 32768; such a file, made by the FITS library itself, opens.
TEST_F(ImageFileTest, UnsignedSixteenBitFitsOfOtherProgramsOpens)
{
    // 2 x 1, three planes, the file's first row (the only one) at the bottom.
    const unsigned short planes[] = {0x0000, 0xffff, 0x8000, 0x7fff, 0x12ff, 0xab00};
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
    EXPECT_EQ(read.image.pixel(1, 0), qRgb(0xff, 0x7f, 0xab));
}

TEST_F(ImageFileTest, OversizedAndUnreadableFilesAreRefused)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        ImageFileRead::Status status;
    };
    const Row rows[] = {
        {"huge.png", pngHeaderOnly(30000, 30000), ImageFileRead::TooLarge},
        {"huge.fits", fitsHeaderOnly(30000, 30000), ImageFileRead::TooLarge},
        {"truncated.png", pngHeaderOnly(100, 100), ImageFileRead::Unreadable},
        {"garbage.png", QByteArray("not a picture"), ImageFileRead::Unreadable},
        {"garbage.fits", QByteArray("not a picture"), ImageFileRead::Unreadable},
    };
    for (const Row& row : rows) {
        writeBytes(path(row.name), row.bytes);
        const ImageFileRead read = readImageFile(path(row.name));
        EXPECT_EQ(read.status, row.status) << row.name;
        EXPECT_TRUE(read.image.isNull()) << row.name;
    }
    EXPECT_EQ(readImageFile(path("absent.png")).status, ImageFileRead::Unreadable);
}

}  // namespace

// The EXIF step hands Exiv2 only what comes before a JPEG's scans: the new
// file is byte for byte the one Exiv2 makes of the whole file, and where a
// JPEG's scans start is told from its segments alone.
#include "picture/exifnote.h"
#include "picture/exifstore.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QByteArray storeTestEncoded(const QImage& picture, const char* format, bool progressive = false)
{
    // Qt's writer fills an in-memory buffer at quality 90, and the caller picks baseline or
    // progressive scans; a failed write is only recorded as a test failure, and the bytes are
    // still returned.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture));
    return buffer.data();
}

QImage storeTestPicture()
{
    // Every channel varies, so the encoder has real data to code: at (10, 20) the pixel is
    // qRgb(20, 60, 200), and at the far corner (119, 79) it is qRgb(238, 237, 185), still within
    // 0..255.
    QImage image(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 0xFF));
    return image;
}

// A camera's file: its picture with a make and a model.
QByteArray storeTestCamera()
{
    const QByteArray jpeg = storeTestEncoded(storeTestPicture(), "jpeg");
    // Exiv2 edits the encoded bytes in its memory io, and writeMetadata rewrites them with the
    // make and the model in the file's EXIF.
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->readMetadata();
    image->exifData()["Exif.Image.Make"] = "Test optics";
    image->exifData()["Exif.Image.Model"] = "TX-2";
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // The io must be opened before mmap yields the rewritten bytes, and QByteArray copies them, so
    // the result outlives the Exiv2 image.
    io.open();
    return QByteArray(reinterpret_cast<const char*>(io.mmap()), int(io.size()));
}

// What Exiv2 makes of the whole file with the entries and the block.
QByteArray storeTestWhole(const QByteArray& file, const QByteArray& keepFrom, const QByteArray& block)
{
    const auto bytes = [](const QByteArray& a) { return reinterpret_cast<const Exiv2::byte*>(a.constData()); };
    Exiv2::ExifData exif;
    // An empty keepFrom starts from no entries; otherwise every EXIF entry of that file is carried
    // over before the block is added.
    if (!keepFrom.isEmpty()) {
        auto kept = Exiv2::ImageFactory::open(bytes(keepFrom), long(keepFrom.size()));
        kept->readMetadata();
        exif = kept->exifData();
    }
    Exiv2::DataValue value(Exiv2::undefined);
    value.read(bytes(block), long(block.size()), Exiv2::littleEndian);
    // The block goes in as an undefined-type value under kMakerNoteKey, the same key makerNoteOf
    // reads back below.
    exif.add(Exiv2::ExifKey(kMakerNoteKey), &value);
    // The reference result: Exiv2 rewrites the whole file, scans included, which storeExif must
    // match byte for byte.
    auto image = Exiv2::ImageFactory::open(bytes(file), long(file.size()));
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    return QByteArray(reinterpret_cast<const char*>(io.mmap()), int(io.size()));
}

}  // namespace

TEST(ExifStoreTest, AJpegsNewFileIsExiv2sOfTheWholeFile)
{
    const QByteArray block(300, 'b');
    const struct {
        const char* name;
        QByteArray file;
        QByteArray keepFrom;
    } rows[] = {
        {"baseline", storeTestEncoded(storeTestPicture(), "jpeg"), QByteArray()},
        {"progressive", storeTestEncoded(storeTestPicture(), "jpeg", true), QByteArray()},
        {"camera's entries kept", storeTestEncoded(storeTestPicture(), "jpeg"), storeTestCamera()},
        {"over a camera's file", storeTestCamera(), storeTestCamera()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row's file must have a scan start past zero for storeExif to split it.
        ASSERT_GT(jpegScanStart(row.file.constData(), row.file.size()), 0);
        QByteArray written;
        int pieces = 0;
        // storeExif hands the callback the bytes to write as pieces; they are joined in order, and
        // returning true lets the store report Stored.
        ASSERT_EQ(storeExif(row.file, row.keepFrom, block,
                            [&](const std::vector<QByteArray>& out) {
                                pieces = int(out.size());
                                for (const QByteArray& piece : out)
                                    written += piece;
                                return true;
                            }),
                  ExifStored::Stored);
        EXPECT_EQ(pieces, 2);  // Exiv2's segments, then the scans as they lie
        EXPECT_TRUE(written == storeTestWhole(row.file, row.keepFrom, block));
        QByteArray note;
        // The maker note read back from the joined bytes must be exactly the 300-byte block.
        EXPECT_TRUE(makerNoteOf(reinterpret_cast<const uchar*>(written.constData()), written.size(), note));
        EXPECT_EQ(note, block);
    }
}

TEST(ExifStoreTest, AJpegsScansAreFoundByItsSegments)
{
    const QByteArray jpeg = storeTestEncoded(storeTestPicture(), "jpeg");
    const int64_t scans = jpegScanStart(jpeg.constData(), jpeg.size());
    // The start marker alone takes two bytes, so the scan start lies beyond them, where the next
    // two bytes are the scan marker.
    ASSERT_GT(scans, 2);
    EXPECT_EQ(jpeg.mid(int(scans), 2), QByteArray("\xFF\xDA", 2));
    // Fill bytes before a marker are skipped.
    QByteArray filled = jpeg;
    // Three fill bytes after the start marker shift every later offset by 3, so this row's scan
    // start is scans + 3.
    filled.insert(2, QByteArray("\xFF\xFF\xFF", 3));
    // The rows give -1 where the bytes stop before an answer can be known, and -2 where they
    // cannot be a JPEG with a scan. For example, left(scans + 1) keeps the scan marker's 0xFF but
    // not its second byte, so the answer is still open.
    const struct {
        const char* name;
        QByteArray bytes;
        int64_t start;
    } rows[] = {
        {"whole", jpeg, scans},
        {"cut before its scan", jpeg.left(int(scans) + 1), -1},
        {"cut inside a segment's length", jpeg.left(5), -1},
        {"nothing yet", QByteArray(), -1},
        {"fill bytes", filled, scans + 3},
        {"no JPEG", QByteArray("\x89PNG\r\n\x1a\n", 8), -2},
        {"ends before a scan", QByteArray("\xFF\xD8\xFF\xD9", 4), -2},
        {"a segment shorter than its length", QByteArray("\xFF\xD8\xFF\xE0\x00\x01", 6), -2},
        {"bytes where a marker should be", QByteArray("\xFF\xD8\x00\x00", 4), -2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(jpegScanStart(row.bytes.constData(), row.bytes.size()), row.start);
    }
}

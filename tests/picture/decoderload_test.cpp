// Costly legitimate pictures at the program's pixel caps (a grey JPEG and
// an interlaced RGBA PNG) open on a loaded machine: a process a processor
// keeps every processor busy beside the decoder, which then takes more
// processor time for the same picture than on a quiet machine, within the
// limit. (The measurement again before a decoder is stopped has tests of
// its own, in tests/decoder and DecoderLimitsTest.)
#include "busycores.h"

#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"
#include "picture/picturereader.h"
#include "picture/referencepictures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

bool written(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

TEST(DecoderLoadTest, TheCostliestPicturesAtTheCapsOpenWithEveryProcessorBusy)
{
    QTemporaryDir dir;
    const int greySide = int(std::sqrt(double(kMaxOpenPixels)));
    const struct {
        const char* name;
        int width, height;
        std::function<bool(const QString&)> write;
    } rows[] = {
        {"grey JPEG at the cap", greySide, greySide,
         [&](const QString& path) {
             return written(path, jpegOf(photoSamples(greySide, greySide, 1), greySide, greySide, 1, false, false));
         }},
        {"RGBA interlaced PNG at the cap", 11585, 11585,
         [](const QString& path) {
             return written(path, interlacedPngOf(photoSamples(11585, 11585, 4), 11585, 11585));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("costly"));
        ASSERT_TRUE(row.write(path));
        DecodedPicture opened;
        {
            const BusyCores busy;
            opened = decodePictureFile(path);
        }
        EXPECT_EQ(opened.status, DecodedPicture::Ok);
        EXPECT_EQ(opened.image.size(), QSize(row.width, row.height));
        QFile::remove(path);
    }
}

// A CMYK photo opens: its work, four inks a pixel, is more than the largest
// grey picture's, which the JPEG foresight no longer takes for its bound.
TEST(DecoderLoadTest, ACmykPhotoOpens)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cmyk.jpg"));
    ASSERT_TRUE(written(path, jpegOf(photoSamples(8000, 6000, 4), 8000, 6000, 4, false, false)));
    const DecodedPicture opened = decodePictureFile(path);
    EXPECT_EQ(opened.status, DecodedPicture::Ok);
    EXPECT_EQ(opened.image.size(), QSize(8000, 6000));
}

// A save's EXIF step in its decoder: what replaces the saved file must be a
// file of its kind, whatever the decoder says it stored; and the step may
// take the processor time its file's size costs besides an open's limit.
#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"
#include "decoderseam.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StoreStep : public ::testing::Test {
protected:
    // A saved picture of the size and kind; its bytes.
    QByteArray save(const QString& name, const QSize& size, const char* format)
    {
        QImage picture(size, QImage::Format_Grayscale8);
        for (int y = 0; y < picture.height(); ++y) {
            uchar* row = picture.scanLine(y);
            for (int x = 0; x < picture.width(); ++x)
                row[x] = uchar(x * 7 + y * 3);
        }
        EXPECT_TRUE(QImageWriter(path(name), format).write(picture));
        QFile saved(path(name));
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    const QByteArray block = QByteArray(4096, 'k');
    QTemporaryDir dir{testenv::scratchDir() + "/store-XXXXXX"};
};

}  // namespace

// A decoder that writes a picture of another kind and says it stored: the
// step fails as a decoder gone wrong, and the saved file stays as it was.
TEST_F(StoreStep, ANewFileOfAnotherKindReplacesNothing)
{
    for (const char* format : {"png", "jpeg"}) {
        SCOPED_TRACE(format);
        const QString name = QStringLiteral("saved.") + format;
        const QByteArray before = save(name, QSize(64, 48), format);
        ASSERT_FALSE(before.isEmpty());
        const ExifStep step = [&] {
            const DecoderSeam seam("fixed,storekind");
            return storeExifBlock(path(name), block, QString());
        }();
        EXPECT_EQ(step.run, DecodedPicture::Undecodable);
        EXPECT_NE(step.stored, ExifStored::Stored);
        QFile saved(path(name));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll() == before) << "the saved file was replaced";
        EXPECT_EQ(files(), QStringList{name});
        QFile::remove(path(name));
    }
}

// With the calibration's figures fixed, an open may take 0.8 s of
// processor time (0.4 s outside a sanitizer build), and a save's step twice
// 0.4 s (0.2 s) a MiB of its file more: a step of a 16 MiB file that spends
// 2 s is stored, past an open's limit and far within its own. The machine
// cannot be measured again meanwhile: the step has its budget from the start.
TEST_F(StoreStep, ALargeFilesStepMayTakeMoreThanAnOpen)
{
    constexpr int64_t spinMs = 2000;
    const QString name = QStringLiteral("large.tif");
    ASSERT_GE(save(name, QSize(4096, 4096), "tiff").size(), 16 << 20);
    // The first calibration goes on, any later one fails.
    const QString held = path(QStringLiteral("calibrate"));
    ASSERT_TRUE(tellHeldCalibrations(held, 'g'));
    const DecoderSeam seam("hold:" + QFile::encodeName(held) + ",fixed,storespin:" + QByteArray::number(qint64(spinMs)));
    DecoderLimits limits;
    ASSERT_TRUE(decoderLimits(limits));
    ASSERT_LT(limits.cpuNs, spinMs * 1000000);
    ASSERT_GT(limits.storeNsPerMiB * 16, spinMs * 1000000);
    ASSERT_TRUE(tellHeldCalibrations(held, 'f'));
    const ExifStep step = storeExifBlock(path(name), block, QString());
    EXPECT_EQ(step.run, DecodedPicture::Ok);
    EXPECT_EQ(step.stored, ExifStored::Stored);
    EXPECT_EQ(files(), (QStringList{QStringLiteral("calibrate"), name}));
}

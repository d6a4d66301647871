// A save's EXIF step in its decoder: what replaces the saved file must be a
// file of its kind, whatever the decoder says it stored; and the step may
// take the processor time its file's size costs besides an open's limit.
#include "picture/decoderlimits.h"
#include "picture/picturedecoder.h"
#include "decoderseam.h"
#include "readonlyfolder.h"
#include "testenv.h"
#include "unnamedfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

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

// Where the file system makes no file without a name, the step writes a
// hidden file of its own beside the saved one. A step that fails removes it;
// one whose folder turned read-only meanwhile (whether its decoder then
// failed to write, or wrote and the file could not be put in place) cannot,
// and names it. The saved file stays as it was.
TEST_F(StoreStep, TheStepsNamedFileIsRemovedOrNamed)
{
    if (!unnamedFilesCanBeTakenAway(QFile::encodeName(dir.path()).constData()))
        GTEST_SKIP() << "a thread's files without a name cannot be taken away here";
    const struct {
        const char* what;
        QByteArray seam;
        bool turned;  // the folder turns read-only while the decoder holds
    } rows[] = {
        {"a write that failed", "fixed,full,", false},
        {"a write that failed in a read-only folder", "fixed,full,", true},
        {"a file not put in place", "fixed,", true},
    };
    const QString name = QStringLiteral("saved.png");
    const QByteArray before = save(name, QSize(64, 48), "png");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir side(testenv::scratchDir() + "/pipe-XXXXXX");
        const DecoderPause pause(side.filePath("hold"), row.seam);
        auto turner = pause.during([&] { return row.turned ? setReadOnly(dir.path(), true) : -1; });
        ExifStep step;
        std::thread([&] {
            withoutUnnamedFiles();
            step = storeExifBlock(path(name), block, QString());
        }).join();
        const int error = turner.get();
        QStringList left;
        for (const QString& file : files())
            if (file != name)
                left << path(file);
        setReadOnly(dir.path(), false);
        if (error == 0)
            GTEST_SKIP() << "this folder cannot be made read-only here";
        EXPECT_NE(step.stored, ExifStored::Stored);
        EXPECT_EQ(left.size(), row.turned ? 1 : 0);
        EXPECT_EQ(step.leftBehind, left);
        QFile saved(path(name));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll() == before) << "the saved file was replaced";
        for (const QString& file : left)
            QFile::remove(file);
    }
}

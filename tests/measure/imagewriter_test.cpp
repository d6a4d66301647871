// Every still goes through one writer: the exact extension chooses FITS or
// the image formats; the watermark and the shapes are burned in or stored in
// the measurement block as asked; a failed write says so.
#include "picture/cfits.h"
#include "base/threadstart.h"
#include "measure/imagewriter.h"
#include "measure/lxarea.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "shapefixture.h"
#include "decoderseam.h"
#include "logcapture.h"
#include "readonlyfolder.h"
#include "unnamedfiles.h"
#include "tests/base/idtexts.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QImage grey(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(128, 128, 128));
    return image;
}

// A 400 x 300 picture that compresses badly: its files outgrow small limits.
QImage noisePicture()
{
    QImage noise(400, 300, QImage::Format_RGB888);
    for (int y = 0; y < noise.height(); ++y)
        QRandomGenerator(y).fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width() * 3 / 4);
    return noise;
}

TEST(ImageWriter, TheExactExtensionChoosesTheWriter)
{
    QTemporaryDir dir(testenv::scratchDir() + "/frames-XXXXXX");
    const QImage image = grey(33, 17);
    struct Row {
        const char* name;
        bool written;
        bool fits;
    };
    const Row rows[] = {
        {"a.fits", true, true},
        {"b.png", true, false},
        {"c.jpg", true, false},
        // Upper case is not the FITS writer's; no image writer knows it either.
        {"d.FITS", false, false},
        {"no-extension", false, false},
    };
    for (const Row& row : rows) {
        const QString path = dir.path() + '/' + row.name;
        EXPECT_EQ(writeImage(image, path).written, row.written) << row.name;
        EXPECT_EQ(QFile::exists(path), row.written) << row.name;
        int32_t width = 0, height = 0, channels = 0, bitpix = 0;
        void* data = CFits::io().read(path.toUtf8().constData(), width, height, channels, bitpix);
        EXPECT_EQ(data != nullptr, row.fits) << row.name;
        if (data) {
            EXPECT_EQ(width, 33);
            EXPECT_EQ(channels, 3);
            std::free(data);
        } else if (row.written) {
            EXPECT_EQ(QImage(path).size(), image.size()) << row.name;
        }
    }
}

TEST(ImageWriter, NothingIsWrittenWithoutAnImageOrAName)
{
    QTemporaryDir dir(testenv::scratchDir() + "/frames-XXXXXX");
    EXPECT_FALSE(writeImage(QImage(), dir.path() + "/a.png").written);
    EXPECT_FALSE(QFile::exists(dir.path() + "/a.png"));
    EXPECT_FALSE(writeImage(grey(4, 4), QString()).written);
}

// While it lives, files of this process cannot grow beyond the limit: a
// write past it fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// A write that fails leaves nothing behind: no truncated file under the
// name, no temporary file, and a file that stood there stays as it was.
TEST(ImageWriter, AFailedWriteLeavesNoPartialFile)
{
    QTemporaryDir dir(testenv::scratchDir() + "/full-XXXXXX");
    const QImage noise = noisePicture();
    for (const char* name : {"a.png", "b.jpg", "c.tif", "d.fits", "old.png"}) {
        const QString path = dir.path() + '/' + name;
        const bool existing = QString(name).startsWith("old");
        if (existing) {
            ASSERT_TRUE(grey(8, 8).save(path));
        }
        {
            FileSizeLimit limit(4096);
            EXPECT_FALSE(writeImage(noise, path).written) << name;
        }
        EXPECT_EQ(QFile::exists(path), existing) << name;
        if (existing) {
            EXPECT_EQ(QImage(path).size(), QSize(8, 8));
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Without the limit the same writes succeed.
    EXPECT_TRUE(writeImage(noise, dir.path() + "/a.png").written);
}

// A file cut short by a full disk or a file-size limit is logged with the
// system's reason, in every format: not with "Unknown error" (the write was
// short, not failed, as Qt saw it), nor with the FITS library's "error writing
// to FITS file".
TEST(ImageWriter, AFailedWriteLogsTheSystemsReason)
{
    QTemporaryDir dir(testenv::scratchDir() + "/full-XXXXXX");
    const QImage noise = noisePicture();
    for (const char* name : {"a.png", "b.jpg", "c.tif", "d.fits"}) {
        LogCapture log("kelvrix");
        {
            testenv::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isSet());
            EXPECT_FALSE(writeImage(noise, dir.path() + '/' + name).written) << name;
        }
        ASSERT_EQ(log.lines().size(), 1) << name << ": " << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.lines()[0].endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << log.lines()[0].toStdString();
    }
}

class ImageWriterMarkup : public ShapeTest {
protected:
    ImageWriterMarkup()
    {
        auto rect = withPoints<LxRect>({QPointF(10, 10), QPointF(60, 40)});
        manager.addExifShapes({rect.release()});
    }
    // Markup that stores the shapes and keeps the entries of the file the
    // picture came from: read in a decoder process.
    ImageMarkup keeping()
    {
        const QString from = QDir(outside.path()).filePath("from.png");
        if (!QFile::exists(from))
            grey(20, 20).save(from);
        ImageMarkup markup;
        markup.measures = &manager;
        markup.storeShapes = true;
        markup.metadataFrom = from;
        return markup;
    }
    QTemporaryDir dir{testenv::scratchDir() + "/markup-XXXXXX"};
    QTemporaryDir outside{testenv::scratchDir() + "/outside-XXXXXX"};
    LxMeasureManager manager;
};

// Stored shapes leave the pixels alone and come back from the file; burned
// shapes change the pixels and leave no block; the picture never changes.
TEST_F(ImageWriterMarkup, ShapesAreStoredOrBurnedAsAsked)
{
    const QImage image = grey(100, 80);
    for (const bool store : {true, false}) {
        const QString path = dir.path() + (store ? "/stored.png" : "/burned.png");
        ImageMarkup markup;
        markup.measures = &manager;
        markup.storeShapes = store;
        markup.resolution = 2000.0;
        const ImageWriteResult result = writeImage(image, path, markup);
        ASSERT_TRUE(result.written) << store;
        EXPECT_TRUE(result.shapesStored) << store;
        EXPECT_EQ(result.picture == image, store) << store;
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB888) == image, store) << store;
        double resolution = 0;
        const QList<LxShape*> loaded = LxExiv2Manager::sharedInstance()->load(path, resolution);
        EXPECT_EQ(loaded.size(), store ? 1 : 0) << store;
        qDeleteAll(loaded);
    }
    EXPECT_EQ(manager.getShapeListRef().size(), 1);
}

// A new picture's shapes go into its file in the program, in memory: no
// decoder takes part (one that aborts changes nothing).
TEST_F(ImageWriterMarkup, ANewPicturesBlockIsStoredWithoutADecoder)
{
    ImageMarkup markup;
    markup.measures = &manager;
    markup.storeShapes = true;
    markup.resolution = 2000.0;
    const QString path = dir.path() + "/own.tif";
    const ImageWriteResult result = [&] {
        const DecoderSeam seam("abort");
        return writeImage(grey(100, 80), path, markup);
    }();
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.shapesStored);
    double resolution = 0;
    const QList<LxShape*> loaded = LxExiv2Manager::sharedInstance()->load(path, resolution);
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(resolution, 2000.0);
    qDeleteAll(loaded);
}

// A save whose EXIF step goes wrong in its decoder (one that aborts, eats
// memory, spins or waits for what never comes) stores nothing, replaces
// nothing, and says how the step went wrong.
TEST_F(ImageWriterMarkup, AnExifStepGoneWrongIsARefusalThatSaysHow)
{
    const IdTexts texts({"ids_savewhy_exiffailed", "ids_savewhy_exifmemory", "ids_savewhy_exifwork",
                         "ids_savewhy_exiftime"});
    const struct {
        const char* seam;
        const char* reason;
    } rows[] = {
        {"abort", "ids_savewhy_exiffailed"},
        {"allocate", "ids_savewhy_exifmemory"},
        {"fast,spin", "ids_savewhy_exifwork"},
        {"stall", "ids_savewhy_exiftime"},
    };
    const ImageMarkup markup = keeping();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seam);
        const ImageWriteResult result = [&] {
            const DecoderSeam seam(row.seam);
            return writeImage(grey(100, 80), dir.path() + "/refused.png", markup);
        }();
        EXPECT_FALSE(result.written);
        EXPECT_TRUE(result.shapesRefused);
        EXPECT_EQ(result.reason, IdTexts::of(row.reason));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// The EXIF step's new file (a save that keeps another file's entries) meets
// a full disk: the save says the system's reason, and the file that stood
// under the name stays as it was.
TEST_F(ImageWriterMarkup, AFullDiskInTheExifStepIsToldAndReplacesNothing)
{
    const QString path = dir.path() + "/old.png";
    ASSERT_TRUE(grey(8, 8).save(path));
    const ImageMarkup markup = keeping();
    const ImageWriteResult result = [&] {
        const DecoderSeam seam("full");
        return writeImage(grey(100, 80), path, markup);
    }();
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(QImage(path).size(), QSize(8, 8));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.png"});
}

// A folder that turns read-only while the EXIF step runs keeps what the
// save wrote before it did: the picture under a hidden name and, on a file
// system that makes no file without a name, the step's own file. The save
// names the folder and the system's reason, then every file it left (none
// other stays), and the old file stays.
TEST_F(ImageWriterMarkup, AFolderTurnedReadOnlyDuringTheExifStepNamesWhatItLeft)
{
    IdTexts texts;
    texts.table().insert(QStringLiteral("ids_savewhy_leftbehind"), QStringLiteral("%s, leaving %s"), false);
    const struct {
        const char* what;
        ThreadStarter starter;
        int left;
    } rows[] = {
        {"unnamed files", nullptr, 1},
        {"no unnamed files", threadWithoutUnnamedFiles, 2},
    };
    const QString path = dir.path() + "/old.png";
    ASSERT_TRUE(grey(8, 8).save(path));
    const ImageMarkup markup = keeping();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.starter && !unnamedFilesCanBeTakenAway(QFile::encodeName(dir.path()).constData()))
            GTEST_SKIP() << "a thread's files without a name cannot be taken away here";
        setThreadStarter(row.starter);
        QTemporaryDir side(testenv::scratchDir() + "/pipe-XXXXXX");
        const DecoderPause pause(side.filePath("hold"));
        // The decoder reaches its pause once it holds the written file and the block.
        auto turner = pause.during([&] { return setReadOnly(dir.path(), true); });
        const ImageWriteResult result = writeImage(grey(100, 80), path, markup);
        const int error = turner.get();
        setThreadStarter(nullptr);
        QStringList left;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (name != "old.png")
                left << dir.filePath(name);
        setReadOnly(dir.path(), false);
        if (error == 0)
            GTEST_SKIP() << "this folder cannot be made read-only here";
        EXPECT_FALSE(result.written);
        EXPECT_EQ(left.size(), row.left);
        QStringList named = result.leftBehind;
        named.sort();
        EXPECT_EQ(named, left);
        EXPECT_EQ(result.reason, QDir::toNativeSeparators(dir.path()) + ": " + QString::fromLocal8Bit(std::strerror(error))
                                     + ", leaving " + QDir::toNativeSeparators(result.leftBehind.join(", ")));
        EXPECT_EQ(QImage(path).size(), QSize(8, 8));
        for (const QString& file : left)
            QFile::remove(file);
    }
}

// The written file cut by another program while the EXIF step reads it
// (mapped, in the decoder): the save says a file changed, and the file
// that stood under the name stays as it was.
TEST_F(ImageWriterMarkup, AWrittenFileCutDuringTheExifStepIsAFileThatChanged)
{
    const IdTexts texts({"ids_savewhy_exifchanged"});
    const QString path = dir.path() + "/old.png";
    ASSERT_TRUE(grey(8, 8).save(path));
    QTemporaryDir side(testenv::scratchDir() + "/pipe-XXXXXX");
    const DecoderPause pause(side.filePath("hold"));
    const ImageMarkup markup = keeping();
    // The decoder reaches its pause once it has mapped the written file.
    auto cutter = pause.during([&] {
        const QStringList written = QDir(dir.path()).entryList({".old.png.*.part"}, QDir::Files | QDir::Hidden);
        return written.size() == 1 && ::truncate(QFile::encodeName(dir.filePath(written[0])).constData(), 0) == 0;
    });
    const ImageWriteResult result = writeImage(grey(300, 200), path, markup);
    EXPECT_TRUE(cutter.get());
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.reason, IdTexts::of("ids_savewhy_exifchanged"));
    EXPECT_EQ(QImage(path).size(), QSize(8, 8));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.png"});
}

// FITS holds the bare pixels: no watermark, no shapes.
TEST_F(ImageWriterMarkup, FitsGetsTheBarePicture)
{
    const QImage image = grey(40, 30);
    ImageMarkup markup;
    markup.watermark = QStringLiteral("Sample 12");
    markup.measures = &manager;
    const QString path = dir.path() + "/plain.fits";
    const ImageWriteResult result = writeImage(image, path, markup);
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.picture, image);
}

TEST_F(ImageWriterMarkup, TheWatermarkIsBurnedIntoImageFormats)
{
    const QImage image = grey(200, 120);
    ImageMarkup markup;
    markup.watermark = QStringLiteral("Sample 12");
    const ImageWriteResult result = writeImage(image, dir.path() + "/marked.png", markup);
    ASSERT_TRUE(result.written);
    EXPECT_NE(result.picture, image);
}

}  // namespace

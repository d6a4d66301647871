// Saving a page: burn and layer mode, FITS, failed writes that must lose
// nothing, quick saves and the names a save returns.
#include "viewsfixture.h"
#include "decoderseam.h"
#include "testenv.h"

#include "picture/cfits.h"
#include "measure/imagewriter.h"
#include "measure/lxarea.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoStack>

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class SaveTest : public ViewsTest {
protected:
    // An unsaved white 200 x 100 picture with one line drawn across it.
    SaveTest()
    {
        QImage white(200, 100, QImage::Format_RGB888);
        white.fill(Qt::white);
        page.setInitSize(200, 100);
        page.present(white);
        LxShape* line = LxShapeFactory::createShape(SHAPE_LINE);
        line->setPt(0, QPointF(20, 50));
        line->setPt(1, QPointF(180, 50));
        manager()->addShape(line);
    }

    LxMeasureManager* manager() { return page.getMManager(); }
    int shapeCount() { return manager()->getShapeListRef().size(); }
    bool canUndo() { return manager()->undoStack()->canUndo(); }
    static int nonWhitePixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    }

    LxImageView page{true};
};

TEST_F(SaveTest, BurnModeWritesShapesIntoThePixelsAndEmptiesThePage)
{
    answerSaveDialogs({path("out.png")});
    EXPECT_EQ(page.saveImage(false, false), "out.png");
    EXPECT_EQ(app.folder, QFileInfo(path("out.png")).absolutePath());

    const QImage written(path("out.png"));
    ASSERT_FALSE(written.isNull());
    EXPECT_TRUE(written.pixel(100, 49) != qRgb(255, 255, 255) || written.pixel(100, 50) != qRgb(255, 255, 255))
        << "the line is in the pixels";
    EXPECT_GT(nonWhitePixels(written), 100);
    EXPECT_EQ(shapeCount(), 0);
    EXPECT_FALSE(canUndo());
    EXPECT_FALSE(page.saveEnabled());
    EXPECT_EQ(page.filePath(), path("out.png"));
    EXPECT_EQ(page.getCurImage().convertToFormat(QImage::Format_RGB32), written.convertToFormat(QImage::Format_RGB32))
        << "the page shows what was written";
    double resolution = -1;
    const QList<LxShape*> stored = LxExiv2Manager::sharedInstance()->load(path("out.png"), resolution);
    EXPECT_TRUE(stored.isEmpty()) << "burned shapes are not stored again";
    qDeleteAll(stored);
}

TEST_F(SaveTest, FailedWriteLosesNothing)
{
    page.setWatermark(QStringLiteral("mark"));
    QString reason;
    const QString name = unwritableFolder(&reason) + "/out.jpg";
    for (bool withLayer : {false, true}) {
        prompts.clear();
        answerSaveDialogs({name});
        EXPECT_EQ(page.saveImage(false, withLayer), QString()) << withLayer;
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].text, "cannot save " + name + ": " + reason);
        EXPECT_EQ(prompts[0].buttons, MSG_OK);
        EXPECT_EQ(nonWhitePixels(page.getCurImage()), 0) << "neither watermark nor shapes reach the picture";
        EXPECT_EQ(shapeCount(), 1) << withLayer;
        EXPECT_TRUE(canUndo()) << withLayer;
        EXPECT_TRUE(page.saveEnabled()) << withLayer;
        EXPECT_EQ(page.filePath(), QString());
        EXPECT_FALSE(QFileInfo::exists(name));
    }
}

TEST_F(SaveTest, LayerModeStoresShapesWithThePagesOwnResolution)
{
    manager()->setResolution(5000);
    app.calibration = 1234;  // the page's own resolution counts, not the application's

    ASSERT_TRUE(page.saveWithFilePath(path("layer.png"), true));
    EXPECT_EQ(nonWhitePixels(QImage(path("layer.png"))), 0) << "shapes stay out of the pixels";
    EXPECT_EQ(shapeCount(), 1);
    EXPECT_FALSE(canUndo());
    EXPECT_FALSE(page.saveEnabled());

    double resolution = 0;
    const QList<LxShape*> stored = LxExiv2Manager::sharedInstance()->load(path("layer.png"), resolution);
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(resolution, 5000);
    qDeleteAll(stored);
}

// BMP files carry no EXIF block: the picture is written, but the shapes are
// not, so the page keeps counting as unsaved.
TEST_F(SaveTest, LayerModeWithoutTheBlockKeepsTheUndoHistory)
{
    ASSERT_TRUE(page.saveWithFilePath(path("layer.bmp"), true));
    EXPECT_TRUE(QFileInfo::exists(path("layer.bmp")));
    EXPECT_TRUE(canUndo());
    EXPECT_TRUE(page.saveEnabled());
    EXPECT_TRUE(prompts.empty());
}

// A picture saved again from its file keeps that file's EXIF entries; in a
// format that cannot hold them the picture is still saved, and the user is
// told that the entries stayed behind.
TEST_F(SaveTest, ASaveThatCannotKeepTheSourcesExifSaysSo)
{
    texts.table().insert(QStringLiteral("ids_exifnotkept"), QStringLiteral("%s lacks the EXIF of %s"), false);
    ASSERT_TRUE(page.saveWithFilePath(path("new.bmp"), false));
    const QString source = path("source.jpg");
    ASSERT_TRUE(page.saveWithFilePath(source, false));
    EXPECT_TRUE(prompts.empty()) << "a picture without entries loses none";
    {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(source).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Artist"] = "Kelvrix";
        image->setExifData(exif);
        image->writeMetadata();
    }
    // The page as one that came from the file as it is now: a file changed
    // since the page's save would keep no entries.
    page.setFilePath(source);
    ASSERT_TRUE(page.saveWithFilePath(path("again.png"), false));
    EXPECT_TRUE(prompts.empty()) << "a PNG file holds them";
    ASSERT_TRUE(page.saveWithFilePath(path("again.bmp"), false));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, path("again.bmp") + " lacks the EXIF of " + path("again.png"));
    EXPECT_TRUE(QFileInfo::exists(path("again.bmp")));
    EXPECT_FALSE(page.saveEnabled()) << "the picture is saved";
}

// The file the picture came from lies on a share that has since gone slow:
// its entries cannot be read in time, and the picture is saved without them.
// The user is told they could not be read, not that they could not be
// written.
TEST_F(SaveTest, EntriesOfASourceTooSlowToReadAreToldAsNotRead)
{
    texts.table().insert(QStringLiteral("ids_exifnotkept"), QStringLiteral("%s lacks the EXIF of %s"), false);
    texts.table().insert(QStringLiteral("ids_exifnotread"), QStringLiteral("%s lacks the EXIF of %s, unread"), false);
    const QString source = path("source.jpg");
    ASSERT_TRUE(page.saveWithFilePath(source, false));
    {
        const DecoderSeam slow("share:100");
        ASSERT_TRUE(page.saveWithFilePath(path("again.png"), false));
    }
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, path("again.png") + " lacks the EXIF of " + source + ", unread")
        << qPrintable(prompts[0].text);
    EXPECT_FALSE(QImage(path("again.png")).isNull());
    EXPECT_FALSE(page.saveEnabled()) << "the picture is saved";
}

// In layer mode a file that holds measurement blocks gets the picture with
// its shapes or nothing: a block that does not fit (a disk filling up after
// the picture, a block over the format's 64 KiB) replaces no file, says why,
// and the page stays unsaved with its shapes and history.
TEST_F(SaveTest, LayerModeSavesThePictureWithItsShapesOrNothing)
{
    const QString target = path("layer.png");
    QImage old(8, 8, QImage::Format_RGB888);
    old.fill(Qt::blue);
    ASSERT_TRUE(old.save(target));
    QFile oldFile(target);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    const QByteArray before = oldFile.readAll();
    oldFile.close();
    // The same picture without a block: the limit below lets it through.
    ASSERT_TRUE(writeImage(page.getCurImage(), path("bare.png")).written);
    const auto bare = static_cast<rlim_t>(QFileInfo(path("bare.png")).size());
    QFile::remove(path("bare.png"));

    const struct {
        const char* what;
        int curvePoints;  // a curve of that many points joins the shapes
        rlim_t fileLimit;  // 0: none
        QString reason;
    } rows[] = {{"a disk full after the picture", 0, bare + 16, QString::fromLocal8Bit(std::strerror(EFBIG))},
                {"a block over 64 KiB", 9000, 0, IdTexts::of("ids_savewhy_noroom")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.curvePoints > 0) {
            auto* curve = new LxCurve;
            for (int i = 0; i < row.curvePoints; ++i)
                curve->setPt(i, QPointF(i % 197, i % 97));
            manager()->addShape(curve);
        }
        prompts.clear();
        answerSaveDialogs({target});
        {
            std::unique_ptr<testenv::FileSizeLimit> limit;
            if (row.fileLimit > 0) {
                limit = std::make_unique<testenv::FileSizeLimit>(row.fileLimit);
                ASSERT_TRUE(limit->isSet());
            }
            EXPECT_EQ(page.saveImage(false, true), QString());
        }
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].text, "cannot save " + target + ": " + row.reason);
        QFile after(target);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before) << "the old file stays as it was";
        EXPECT_EQ(QDir(path("")).entryList(QDir::Files | QDir::Hidden), QStringList{"layer.png"}) << "no temporary file";
        EXPECT_EQ(shapeCount(), row.curvePoints > 0 ? 2 : 1);
        EXPECT_TRUE(canUndo());
        EXPECT_TRUE(page.saveEnabled());
        EXPECT_EQ(page.filePath(), QString());
    }
}

TEST_F(SaveTest, FitsTakesThePictureAsRgbWithoutShapesOrWatermark)
{
    page.setWatermark(QStringLiteral("mark"));
    QImage opened(3, 2, QImage::Format_ARGB32);  // an opened file keeps its format
    opened.fill(qRgb(10, 20, 30));
    opened.setPixel(2, 1, qRgb(200, 100, 50));
    page.canvas()->present(opened);

    ASSERT_TRUE(page.saveWithFilePath(path("x.fits"), false));
    int32_t width = 0, height = 0, channels = 0, bitpix = 0;
    std::unique_ptr<uchar, decltype(&std::free)> data(
        static_cast<uchar*>(CFits::io().read(path("x.fits").toUtf8().constData(), width, height, channels, bitpix)),
        &std::free);
    ASSERT_TRUE(data);
    ASSERT_EQ(std::vector<int32_t>({width, height, channels, bitpix}), std::vector<int32_t>({3, 2, 3, 8}));
    // The file holds the bottom row first, as FITS viewers show it.
    EXPECT_EQ(std::vector<uchar>(data.get(), data.get() + 3), std::vector<uchar>({10, 20, 30}));
    EXPECT_EQ(std::vector<uchar>(data.get() + 6, data.get() + 9), std::vector<uchar>({200, 100, 50}));
    EXPECT_EQ(std::vector<uchar>(data.get() + 15, data.get() + 18), std::vector<uchar>({10, 20, 30}));
    EXPECT_EQ(shapeCount(), 1);
    EXPECT_TRUE(canUndo());
}

// FITS holds no shapes: Save As says so before saving a page that has some;
// a cancel saves nothing. A page without shapes is saved without the word.
TEST_F(SaveTest, SavingShapesAsFitsSaysFirstThatTheyStayBehind)
{
    const struct {
        const char* name;
        unsigned answer;
        bool withShapes;
    } rows[] = {{"cancelled.fits", MSG_CANCEL, true}, {"kept.fits", MSG_OK, true}, {"bare.fits", MSG_OK, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.withShapes)
            manager()->reSetMMager();
        prompts.clear();
        answerSaveDialogs({path(row.name)});
        answerPrompts({row.answer});
        const bool saved = !page.saveImage(false, true).isEmpty();
        EXPECT_EQ(saved, row.answer == MSG_OK);
        EXPECT_EQ(QFileInfo::exists(path(row.name)), saved);
        ASSERT_EQ(prompts.size(), row.withShapes ? 1u : 0u);
        if (row.withShapes) {
            EXPECT_EQ(prompts[0].text, "[ids_fitsnoshapes]");
            EXPECT_EQ(prompts[0].buttons, unsigned(MSG_OK | MSG_CANCEL));
        }
    }
}

// Save As offers one named filter per type with the default type chosen; a
// name typed without an extension takes that type's; FITS is a type of its
// own, saved without the warning about unknown types.
TEST_F(SaveTest, SaveAsNamesEachTypeAndCompletesATypedName)
{
    QString offered;
    setSaveFileAnswer([&](const QString&, const QString& filters) {
        offered = filters;
        return QString();
    });
    page.getSavePath();
    const QStringList filters = offered.split(QStringLiteral(";;"));
    EXPECT_EQ(filters.mid(0, 4), (QStringList{"[ids_pngimage] (*.png)", "[ids_jpegimage] (*.jpg *.jpeg)",
                                              "[ids_tiffimage] (*.tif *.tiff)", "[ids_fitsimage] (*.fits)"}));

    struct Row {
        QString typed;
        QString saved;
    };
    const Row rows[] = {
        {path("shot"), path("shot.jpg")},  // the default type's extension
        {path("shot.png"), path("shot.png")},
        {path("sky.fits"), path("sky.fits")},
    };
    for (const Row& row : rows) {
        setSaveFileAnswer([&](const QString&, const QString&) { return row.typed; });
        EXPECT_EQ(page.getSavePath(), row.saved) << row.typed.toStdString();
    }
    EXPECT_TRUE(prompts.empty());
}

TEST_F(SaveTest, QuickSaveReturnsTheFullNameOnlyWhenSomethingWasWritten)
{
    setImageSaveFolder(path("quick"));
    const QString name = page.saveImage(true, false);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(name.startsWith(path("quick") + "/"));
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(saveDialogs, 0);

    LxImageView blank(true);  // no picture: the write fails, leaves nothing and says so
    app.statusTexts.clear();
    EXPECT_EQ(blank.saveImage(true, false), QString());
    EXPECT_EQ(QDir(path("quick")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    ASSERT_EQ(app.statusTexts.size(), 1);
    EXPECT_TRUE(app.statusTexts[0].startsWith("cannot save ")) << app.statusTexts[0].toStdString();
    EXPECT_TRUE(prompts.empty());
}

TEST_F(SaveTest, SavedNameWithoutFolder)
{
    const std::pair<QString, QString> cases[] = {
        {"plain.png", "plain.png"},  // no folder: the whole name, work folder unchanged
        {path("sub.png"), "sub.png"},
    };
    for (const auto& [chosen, result] : cases) {
        app.folder = "/unchanged";
        page.setFilePath(QString());  // no own file: the dialog names it
        answerSaveDialogs({chosen});
        const QString saved = page.saveImage(false, false);
        QFile::remove("plain.png");
        EXPECT_EQ(saved, result);
        EXPECT_EQ(app.folder, chosen.contains('/') ? QFileInfo(chosen).absolutePath() : "/unchanged");
    }
}

}  // namespace

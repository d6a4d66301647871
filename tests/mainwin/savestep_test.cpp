// Saving a picture with its measurements: the EXIF step runs in a decoder
// process while the window goes on. A photo-sized picture is saved with its
// block in every format that holds one; a save that cannot start the step's
// thread is refused, says why and leaves nothing; and what comes while a
// save waits (a new tab, another save, a close) comes to no harm.
#include "mainwinfixture.h"

#include "base/filedialog.h"
#include "base/textformat.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "base/threadstart.h"
#include "measure/savewait.h"
#include "views/lximageview.h"

#include <QDir>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// Gradients under fine noise: its files compress as a photo's do.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        QRandomGenerator noise{quint32(y)};
        uchar* pixel = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x, pixel += 3) {
            const quint32 n = noise.generate();
            pixel[0] = uchar(qBound(0, x * 255 / size.width() + int(n & 31) - 16, 255));
            pixel[1] = uchar(qBound(0, y * 255 / size.height() + int(n >> 5 & 31) - 16, 255));
            pixel[2] = uchar(qBound(0, (x + y) * 127 / (size.width() + size.height()) + 64 + int(n >> 10 & 31) - 16, 255));
        }
    }
    return image;
}

LxShape* shapeOf(eShapeType type, QPointF from, QPointF to)
{
    LxShape* shape = LxShapeFactory::createShape(type);
    shape->setPt(0, from);
    shape->setPt(1, to);
    return shape;
}

// A save thread starter for a system out of threads (ulimit -u).
std::thread noThread(std::function<void()>)
{
    throw std::system_error(EAGAIN, std::generic_category(), "thread");
}

class SaveStepTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        build().m_withLayer = true;
    }
    void TearDown() override
    {
        setThreadStarter(nullptr);
        setSaveFileAnswer(nullptr);
        MainWindowTest::TearDown();
    }
    // A new, unsaved picture in a tab of its own, chosen, with the shapes.
    LxImageView* page(const QImage& picture, const QList<LxShape*>& shapes)
    {
        LxImageView* view = window->createImageView(true);
        window->addViewTab(view, QString(), picture.width(), picture.height(), 0, true);
        view->present(picture);
        for (LxShape* shape : shapes)
            view->getMManager()->addShape(shape);
        return view;
    }
    // The save action on the current tab, its dialog answered with path.
    void saveAs(const QString& path)
    {
        setSaveFileAnswer([path](const QString&, const QString&) { return path; });
        window->onSaveImage();
    }
    static QList<eShapeType> storedTypes(const QString& path)
    {
        double resolution = 0;
        const QList<LxShape*> stored = LxExiv2Manager::sharedInstance()->load(path, resolution);
        QList<eShapeType> types;
        for (const LxShape* shape : stored)
            types << eShapeType(shape->m_type);
        qDeleteAll(stored);
        return types;
    }
    QString tabTitle(QWidget* view) const
    {
        return window->tabWidget()->tabText(window->tabWidget()->indexOf(view));
    }
};

TEST_F(SaveStepTest, APhotoSizedPictureIsSavedWithItsMeasurementsInEveryFormat)
{
    const QImage picture = photo(QSize(8000, 6000));
    const struct {
        const char* name;
        QList<eShapeType> shapes;
    } rows[] = {
        {"photo.tif", {SHAPE_RECT, SHAPE_LINE}},
        {"photo.png", {SHAPE_RECT}},
        {"photo.jpg", {SHAPE_LINE, SHAPE_RECT}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<LxShape*> shapes;
        for (eShapeType type : row.shapes)
            shapes << shapeOf(type, {400.0 + 100 * shapes.size(), 300}, {7000, 5200});
        LxImageView* view = page(picture, shapes);
        prompts.clear();
        const QString path = scratch.filePath(QLatin1String(row.name));
        saveAs(path);
        EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
        EXPECT_EQ(tabTitle(view), QLatin1String(row.name));
        EXPECT_FALSE(view->isUnsaved());
        EXPECT_EQ(QImageReader(path).size(), picture.size());
        EXPECT_EQ(storedTypes(path), row.shapes);
    }
}

// The file would have been whole or absent; a save refused before its step
// leaves neither the file nor the part written so far.
TEST_F(SaveStepTest, ASaveWhoseStepCannotStartAThreadIsRefusedWithItsReason)
{
    LxImageView* view = page(photo(QSize(300, 200)), {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
    const QString title = tabTitle(view);
    const QString path = scratch.filePath(QStringLiteral("measured.png"));
    setThreadStarter(noThread);
    saveAs(path);
    ASSERT_EQ(prompts.size(), 1);
    const QString reason = QString::fromLocal8Bit(std::strerror(EAGAIN));
    EXPECT_EQ(prompts[0].text,
              formatText(g_ml->value("ids_savefilefailwhy"),
                         {QDir::toNativeSeparators(path), formatText(g_ml->value("ids_savewhy_nothread"), {reason})}));
    EXPECT_TRUE(prompts[0].text.contains(reason));
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(view->isUnsaved());
    EXPECT_EQ(tabTitle(view), title);

    // With threads again the same save goes through.
    setThreadStarter(nullptr);
    prompts.clear();
    saveAs(path);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(storedTypes(path), QList<eShapeType>{SHAPE_RECT});
}

// While a save waits for its step the window's events go on: a triggered
// frame's tab comes and is chosen, another page saves (its own wait inside
// this one), and a close is put off until both are done; the first save
// still names its own tab.
TEST_F(SaveStepTest, WhatComesWhileASaveWaitsComesToNoHarm)
{
    const QImage picture = photo(QSize(300, 200));
    LxImageView* first = page(picture, {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
    LxImageView* second = nullptr;
    QString secondTitle;
    bool secondSaved = false;
    bool closedAtOnce = true;
    bool closeAskedDuringASave = false;
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            second = page(picture, {shapeOf(SHAPE_LINE, {20, 20}, {200, 150})});
            secondTitle = tabTitle(second);
            secondSaved = second->saveWithFilePath(scratch.filePath(QStringLiteral("second.png")), true);
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            closeAskedDuringASave = saveStepRunning();
            closedAtOnce = window->close();
        },
        Qt::QueuedConnection);
    saveAs(scratch.filePath(QStringLiteral("first.png")));

    EXPECT_TRUE(closeAskedDuringASave);
    EXPECT_FALSE(closedAtOnce);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(secondSaved);
    EXPECT_EQ(window->m_curView, second);
    EXPECT_EQ(tabTitle(first), QStringLiteral("first.png"));
    EXPECT_EQ(tabTitle(second), secondTitle);
    EXPECT_EQ(storedTypes(scratch.filePath(QStringLiteral("first.png"))), QList<eShapeType>{SHAPE_RECT});
    EXPECT_EQ(storedTypes(scratch.filePath(QStringLiteral("second.png"))), QList<eShapeType>{SHAPE_LINE});
    ASSERT_EQ(window->tabWidget()->count(), 2) << "the close waits for the saves";

    EXPECT_TRUE(QTest::qWaitFor([&] { return window->tabWidget()->count() == 0; }, 60000));
    EXPECT_TRUE(prompts.isEmpty()) << "both pages were saved";
}

}  // namespace

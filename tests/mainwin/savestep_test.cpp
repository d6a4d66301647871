// Saving a picture with its measurements: the EXIF step runs in a decoder
// process while the window goes on. A photo-sized picture is saved with its
// block in every format that holds one; a save that cannot start the step's
// thread is refused, says why and leaves nothing; and what comes while a
// save waits (a new tab, another save, a close, the window manager's close)
// comes to no harm: the page outlives its save and the box after it, and a
// close waits until then and asks about every page there is.
#include "mainwinfixture.h"

#include "decoderseam.h"
#include "modaldialogs.h"
#include "readonlyfolder.h"
#include "windowsystemclose.h"

#include "base/filedialog.h"
#include "base/textformat.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "base/threadstart.h"
#include "measure/savewait.h"
#include "picture/exifstore.h"
#include "views/lximageview.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QImageReader>
#include <QMenu>
#include <QRandomGenerator>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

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

// Tells, on any thread, once the window system's close has reached the
// window: before the window handles it.
class CloseReached : public QObject {
public:
    explicit CloseReached(const QWindow* window)
        : m_window(window), m_reached(m_promise.get_future().share())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CloseReached() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Waits until it has; false when it has not within a minute.
    bool wait() const { return m_reached.wait_for(std::chrono::minutes(1)) == std::future_status::ready; }
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (receiver == m_window && event->type() == QEvent::Close && !std::exchange(m_told, true))
            m_promise.set_value();
        return false;
    }

private:
    const QWindow* m_window;
    std::promise<void> m_promise;
    std::shared_future<void> m_reached;
    bool m_told = false;
};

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
    // An unsaved picture in a tab of its own, chosen, with the shapes. It
    // came from a file: its saves keep that file's entries, which a decoder
    // process reads in the save's EXIF step. (A BMP: a format the page is
    // not saved back to, so that its save asks for a name.)
    LxImageView* page(const QImage& picture, const QList<LxShape*>& shapes)
    {
        LxImageView* view = window->createImageView(true);
        window->addViewTab(view, QString(), picture.width(), picture.height(), 0, true);
        view->present(picture);
        const QString source = scratch.filePath(QStringLiteral("source.bmp"));
        if (!QFile::exists(source))
            photo(QSize(40, 30)).save(source);
        view->setFilePath(source);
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
    static QImage frame()
    {
        QImage image(32, 24, QImage::Format_RGB888);
        image.fill(Qt::darkCyan);
        return image;
    }
    // A still the camera took, in a tab of its own as the window opens one.
    void still()
    {
        LxImageView* view = window->createImageView(true);
        window->addViewTab(view, QString(), frame().width(), frame().height(), 0, false);
        view->present(frame());
    }
    QString tabTitle(QWidget* view) const
    {
        return window->tabWidget()->tabText(window->tabWidget()->indexOf(view));
    }

    // The user's clicks on the shown window as the window system gives
    // them: to the window, which hands them on to its widgets.
    QTabBar* tabBar() const { return window->tabWidget()->tabBar(); }
    void clickThroughWindow(QWidget* on, Qt::MouseButton button, QPoint at = QPoint())
    {
        if (at.isNull())
            at = on->rect().center();
        QTest::mouseClick(window->windowHandle(), button, {}, on->mapTo(window.get(), at));
    }
    QWidget* closeButton(int index) const
    {
        const auto side = QTabBar::ButtonPosition(
            tabBar()->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tabBar()));
        return tabBar()->tabButton(index, side);
    }
    // A right click on the current tab, then a click on the item (its
    // text's id) of the menu it opened.
    void chooseInTabMenu(const char* item)
    {
        clickThroughWindow(tabBar(), Qt::RightButton, tabBar()->tabRect(tabBar()->currentIndex()).center());
        auto* menu = tabBar()->findChild<QMenu*>();
        ASSERT_TRUE(menu && menu->isVisible()) << "the tab menu opens";
        for (QAction* action : menu->actions()) {
            if (action->text() == g_ml->value(item))
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
        EXPECT_FALSE(menu->isVisible()) << "an item was chosen";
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
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"source.bmp"});
    EXPECT_TRUE(view->isUnsaved());
    EXPECT_EQ(tabTitle(view), title);

    // With threads again the same save goes through.
    setThreadStarter(nullptr);
    prompts.clear();
    saveAs(path);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(storedTypes(path), QList<eShapeType>{SHAPE_RECT});
}

// A folder that turns read-only while the save's EXIF step runs keeps the
// picture written before it did, under a hidden name it cannot be removed
// from: the box names it, after why the save failed.
TEST_F(SaveStepTest, TheBoxOfASaveWhoseFolderTurnedReadOnlyNamesWhatItLeft)
{
    LxImageView* view = page(photo(QSize(300, 200)), {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
    const QString folder = scratch.filePath(QStringLiteral("turning"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/measured.png");
    int error = 0;
    {
        const DecoderPause pause(scratch.filePath(QStringLiteral("hold")));
        // The decoder reaches its pause once it holds the written file and the block.
        auto turner = pause.during([&] { return setReadOnly(folder, true); });
        saveAs(path);
        error = turner.get();
    }
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    setReadOnly(folder, false);
    if (error == 0)
        GTEST_SKIP() << "this folder cannot be made read-only here";
    ASSERT_EQ(left.size(), 1);
    const QString part = QDir::toNativeSeparators(folder + QLatin1Char('/') + left[0]);
    const QString why = QDir::toNativeSeparators(folder) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, formatText(g_ml->value("ids_savefilefailwhy"),
                                          {QDir::toNativeSeparators(path),
                                           formatText(g_ml->value("ids_savewhy_leftbehind"), {why, part})}));
    EXPECT_TRUE(prompts[0].text.contains(part)) << qPrintable(prompts[0].text);
    EXPECT_TRUE(view->isUnsaved());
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
            closeAskedDuringASave = savesRunning();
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

// The user's input while a save waits for its step is swallowed (a click on
// the window does nothing, then or later), but a box opened meanwhile takes
// the user's answer.
TEST_F(SaveStepTest, TheUsersInputDuringTheStepGoesOnlyToABoxOpenedMeanwhile)
{
    page(photo(QSize(300, 200)), {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
    window->show();
    bool dockShown = true;
    unsigned answer = 0;
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            QTest::mouseClick(window->infoButton(), Qt::LeftButton);
            dockShown = !window->resultDock()->isHidden();
            LxMessageBox::setAnswerFunction(nullptr);
            testenv::answerModal<LxMessageBox>(
                [&] { answer = LxMessageBox(window.get(), QStringLiteral("?"), MSG_YES | MSG_NO, MSG_YES).display(); },
                [](LxMessageBox& box) {
                    for (LxMessageButton* button : box.findChildren<LxMessageButton*>())
                        if (button->flag() == MSG_NO)
                            QTest::mouseClick(button, Qt::LeftButton);
                });
            answerBoxes();
        },
        Qt::QueuedConnection);
    saveAs(scratch.filePath(QStringLiteral("clicked.png")));
    EXPECT_FALSE(dockShown);
    EXPECT_EQ(answer, unsigned(MSG_NO));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->resultDock()->isHidden());
    QTest::mouseClick(window->infoButton(), Qt::LeftButton);
    EXPECT_FALSE(window->resultDock()->isHidden()) << "the same click once the save is done";
}

// The user closing a page while it waits for its save's step (its tab's
// close button, a double click on its tab, Close in the tab menu) closes it
// once the save is done, as a close by the program is: the gesture is not
// lost, and the page outlives its save. The rest of the user's input there
// is still swallowed.
TEST_F(SaveStepTest, AClosingGestureDuringTheStepClosesThePageOnceTheSaveIsDone)
{
    window->show();
    const struct {
        const char* gesture;
        std::function<void()> give;
    } rows[] = {
        {"close button", [&] { QTest::mouseClick(closeButton(tabBar()->currentIndex()), Qt::LeftButton); }},
        {"close button through the window", [&] { clickThroughWindow(closeButton(tabBar()->currentIndex()), Qt::LeftButton); }},
        {"double click",
         [&] {
             const QPoint tab = tabBar()->tabRect(tabBar()->currentIndex()).center();
             QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, tabBar()->mapTo(window.get(), tab));
         }},
        {"tab menu", [&] { chooseInTabMenu("nccls"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gesture);
        LxImageView* view = page(photo(QSize(300, 200)), {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
        bool dockShown = true;
        QMetaObject::invokeMethod(
            window.get(),
            [&] {
                row.give();
                clickThroughWindow(window->infoButton(), Qt::LeftButton);
                dockShown = !window->resultDock()->isHidden();
            },
            Qt::QueuedConnection);
        saveAs(scratch.filePath(QLatin1String(row.gesture) + QStringLiteral(".png")));
        EXPECT_FALSE(dockShown) << "a click elsewhere does nothing";
        EXPECT_EQ(window->tabWidget()->indexOf(view), 0) << "the page outlives its save";
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->tabWidget()->count() == 0; }, 10000));
        EXPECT_TRUE(prompts.isEmpty()) << "the saved page closes without a question";
        if (window->tabWidget()->count() > 0)
            window->tabWidget()->closeWidgetAt(0);
    }
}

// Close others in the tab menu of a frame's page that came while another
// page waits for its save's step: the saving page goes once its save is
// done, saved, and the frame's page stays.
TEST_F(SaveStepTest, CloseOthersDuringTheStepClosesTheSavingPageOnceTheSaveIsDone)
{
    window->show();
    window->m_triggerShowMode = TRIGGER_SHOW_NEWTAB;
    page(photo(QSize(300, 200)), {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            window->onMultiTrigger(frame());
            chooseInTabMenu("nccla");
        },
        Qt::QueuedConnection);
    saveAs(scratch.filePath(QStringLiteral("others.png")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("others.png"), QStringLiteral("2*")}))
        << "the close waits for the save";
    EXPECT_TRUE(QTest::qWaitFor([&] { return titles() == QStringList{QStringLiteral("2*")}; }, 10000));
    EXPECT_TRUE(prompts.isEmpty()) << "the saved page closes without a question";
}

// The window's close saves a page it was told to save, and while that save
// waits for its step a still the camera took comes as a page, and a frame of
// a series that opens its frames as pages: the close asks about the still's
// page too before the window goes; the series' frame opens no page while
// the close runs.
TEST_F(SaveStepTest, APageThatComesWhileTheClosesSaveWaitsIsAskedAbout)
{
    page(photo(QSize(300, 200)), {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
    window->m_triggerShowMode = TRIGGER_SHOW_NEWTAB;
    bool cameDuringASave = false;
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            cameDuringASave = savesRunning();
            window->onMultiTrigger(frame());
            still();
        },
        Qt::QueuedConnection);
    const QString path = scratch.filePath(QStringLiteral("closing.png"));
    setSaveFileAnswer([path](const QString&, const QString&) { return path; });
    answers = {MSG_YES, MSG_NO};

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(cameDuringASave);
    ASSERT_EQ(prompts.size(), 2) << "the still's page is asked about";
    EXPECT_EQ(prompts[1].text, formatText(g_ml->value("IDD_PROMTSAVE.name"), {QStringLiteral("2")}));
    EXPECT_EQ(window->tabWidget()->count(), 0);
    EXPECT_EQ(storedTypes(path), QList<eShapeType>{SHAPE_RECT});
}

// An answer for all holds for the pages there were when it was given, and a
// later one does not undo it: Yes to all, stills come while that save waits,
// No to all for them; the page Yes to all covered is still saved.
TEST_F(SaveStepTest, ALaterAnswerForAllDoesNotUndoAnEarlierOne)
{
    page(photo(QSize(300, 200)), {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
    page(photo(QSize(300, 200)), {shapeOf(SHAPE_LINE, {20, 20}, {200, 150})});
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            still();
            still();
        },
        Qt::QueuedConnection);
    QStringList names = {QStringLiteral("b.jpg"), QStringLiteral("a.png")};
    int dialogs = 0;
    setSaveFileAnswer([&](const QString&, const QString&) {
        ++dialogs;
        return names.isEmpty() ? QString() : scratch.filePath(names.takeFirst());
    });
    answers = {MSG_YESTOALL, MSG_NOTOALL};

    EXPECT_TRUE(window->close());
    ASSERT_EQ(prompts.size(), 2) << "each answer for all holds for the pages there were";
    EXPECT_EQ(prompts[1].text, formatText(g_ml->value("IDD_PROMTSAVE.name"), {QStringLiteral("4")}));
    EXPECT_EQ(window->tabWidget()->count(), 0);
    EXPECT_EQ(dialogs, 2) << "a save for each page Yes to all covered, none for the stills";
    EXPECT_EQ(storedTypes(scratch.filePath(QStringLiteral("b.jpg"))), QList<eShapeType>{SHAPE_LINE});
    EXPECT_EQ(storedTypes(scratch.filePath(QStringLiteral("a.png"))), QList<eShapeType>{SHAPE_RECT})
        << "the first page, which Yes to all covered, is saved";
}

// A close that comes again while the window's close asks or saves (the
// window manager's close once more, an impatient click on the title bar's
// close landing as the save begins, the program's own close) is that same
// close: the page answered Yes is saved, the page after it is still asked
// about, and the window stays until the close ends. The close runs in the
// application's event loop, as the program's does, where a window taken
// away ends the program.
TEST_F(SaveStepTest, ACloseThatComesAgainDuringTheWindowsCloseIsTheSameClose)
{
    enum class When { Question, Save };
    const struct {
        const char* route;
        When when;
        std::function<void()> close;
    } rows[] = {
        {"the window system's close during the save", When::Save,
         [&] { EXPECT_FALSE(sendWindowSystemClose(window.get())) << "the window system is told the window stays"; }},
        {"the window system's close while the question is up", When::Question,
         [&] { postWindowSystemClose(window.get()); }},
        {"the program's close during the save", When::Save, [&] { window->close(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.route);
        window.reset();
        build().m_withLayer = true;
        window->show();
        page(photo(QSize(300, 200)), {shapeOf(SHAPE_RECT, {10, 10}, {90, 60})});
        page(photo(QSize(300, 200)), {shapeOf(SHAPE_LINE, {20, 20}, {200, 150})});
        const QString path = scratch.filePath(QLatin1String(row.route) + QStringLiteral(".png"));
        setSaveFileAnswer([path](const QString&, const QString&) { return path; });
        prompts.clear();
        QList<bool> shownAtQuestions;
        LxMessageBox::setAnswerFunction([&](const QString& text, unsigned buttons, unsigned def) {
            prompts.append({text, buttons, def});
            if (!(buttons & MSG_NO))
                return def;
            shownAtQuestions << window->isVisible();
            if (shownAtQuestions.size() == 1 && row.when == When::Question)
                row.close();
            return shownAtQuestions.size() == 1 ? unsigned(MSG_YES) : unsigned(MSG_NO);
        });
        const CloseReached reached(window->windowHandle());
        bool closed = false;
        {
            const DecoderPause pause(scratch.filePath(QStringLiteral("hold")));
            // The save's EXIF step is held until the second close came.
            auto held = pause.during([&] {
                if (row.when == When::Save)
                    QMetaObject::invokeMethod(window.get(), row.close, Qt::BlockingQueuedConnection);
                return row.when == When::Save || reached.wait();
            });
            QTimer::singleShot(0, window.get(), [&] {
                closed = window->close();
                QCoreApplication::exit(0);
            });
            QCoreApplication::exec();
            // A window closed asks the loop to end, which it did already.
            QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
            EXPECT_TRUE(held.get()) << "the second close reached the window";
        }
        answerBoxes();
        EXPECT_TRUE(closed);
        ASSERT_EQ(prompts.size(), 2) << qPrintable(prompts.value(1).text);
        EXPECT_EQ(prompts[1].text, formatText(g_ml->value("IDD_PROMTSAVE.name"), {QStringLiteral("1")}))
            << "the page after the saved one is asked about";
        EXPECT_EQ(shownAtQuestions, (QList<bool>{true, true}));
        EXPECT_EQ(storedTypes(path), QList<eShapeType>{SHAPE_LINE}) << "the page answered Yes is saved";
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->tabWidget()->count(), 0);
    }
}

// A camera's picture opened from its file, measured and saved back to it:
// the save keeps the camera's entries, which a decoder reads from the file
// as it is then.
class CameraEntriesTest : public SaveStepTest {
protected:
    // A picture of the kind of its name whose entries name the camera, with a
    // comment that takes a JPEG's segments past its first 1000 bytes.
    static void cameraFile(const QString& path, const char* make)
    {
        ASSERT_TRUE(photo(QSize(320, 240)).save(path));
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = make;
        exif["Exif.Image.Model"] = "K-1";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.UserComment"] = "charset=Ascii " + std::string(1500, 'c');
        image->setExifData(exif);
        image->writeMetadata();
    }
    static std::string makeOf(const QString& path)
    {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        const auto make = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Make"));
        return make == image->exifData().end() ? std::string() : make->toString();
    }
    // Opens the file in a page of its own and draws a shape on it.
    LxView* opened(const QString& path)
    {
        open(path);
        LxView* view = window->m_curView;
        if (view)
            view->getMManager()->addShape(shapeOf(SHAPE_RECT, {10, 10}, {90, 60}));
        return view;
    }
    QString lost(const char* id, const QString& path, const QString& why = QString()) const
    {
        const QString name = QDir::toNativeSeparators(path);
        return formatText(g_ml->value(id), {name, name, why});
    }
};

// The file gone, cut or replaced between the open and the save: the
// measurements are saved, without the camera's entries (nor the entries of
// what is at the file's place now), and a box says why. A file whose
// segments stand as they were opened keeps them, its pixels cut or not.
TEST_F(CameraEntriesTest, ASaveThatCannotKeepTheCamerasEntriesSaysWhy)
{
    const QString path = scratch.filePath(QStringLiteral("camera.jpg"));
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        const char* told;  // null: nothing
        QString why;
    } rows[] = {
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, "ids_exifsourceunreadable",
         QString::fromLocal8Bit(std::strerror(ENOENT))},
        {"cut to 1000 bytes", [&] { ASSERT_TRUE(QFile::resize(path, 1000)); }, "ids_exifsourcecut", {}},
        {"replaced by another camera's", [&] { cameraFile(path, "Other"); }, "ids_exifsourcechanged", {}},
        {"its pixels cut",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QByteArray bytes = file.readAll();
             const int64_t scans = jpegScanStart(bytes.constData(), bytes.size());
             ASSERT_GT(scans, 1000);
             ASSERT_LT(scans + 200, bytes.size());
             file.close();
             ASSERT_TRUE(QFile::resize(path, scans + 200));
         },
         nullptr,
         {}},
        {"as it was", [] {}, nullptr, {}},
    };
    for (const bool layer : {true, false}) {
        window->m_withLayer = layer;
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (layer ? " in layer mode" : " in burn mode"));
            cameraFile(path, "Kelvin");
            LxView* view = opened(path);
            ASSERT_NE(view, nullptr);
            row.meanwhile();
            prompts.clear();
            window->onSaveImage();
            EXPECT_FALSE(view->saveEnabled()) << "the measurements are saved";
            if (layer) {
                EXPECT_EQ(storedTypes(path), QList<eShapeType>{SHAPE_RECT});
            }
            if (!row.told) {
                EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
                EXPECT_EQ(makeOf(path), "Kelvin");
            } else {
                ASSERT_EQ(prompts.size(), 1);
                EXPECT_EQ(prompts[0].text, lost(row.told, path, row.why));
                EXPECT_EQ(makeOf(path), "");
            }
            window->tabWidget()->closeWidgetAt(window->tabWidget()->indexOf(view));
            QFile::remove(path);
        }
    }
}

// The file a page was saved to is its file from then on: saved again, it
// keeps the entries that save wrote; changed after it, its entries are not
// taken.
TEST_F(CameraEntriesTest, ASavedPagesFileIsTheOneItKeepsEntriesFrom)
{
    for (const char* name : {"camera.jpg", "camera.png", "camera.tif"}) {
        SCOPED_TRACE(name);
        const QString path = scratch.filePath(QLatin1String(name));
        cameraFile(path, "Kelvin");
        LxView* view = opened(path);
        ASSERT_NE(view, nullptr);
        prompts.clear();
        window->onSaveImage();
        view->getMManager()->addShape(shapeOf(SHAPE_LINE, {20, 150}, {280, 40}));
        window->onSaveImage();
        EXPECT_TRUE(prompts.isEmpty()) << qPrintable(prompts.value(0).text);
        EXPECT_EQ(makeOf(path), "Kelvin");
        EXPECT_EQ(storedTypes(path), (QList<eShapeType>{SHAPE_RECT, SHAPE_LINE}));

        cameraFile(path, "Other");
        view->getMManager()->addShape(shapeOf(SHAPE_CIRCLE, {150, 100}, {190, 130}));
        window->onSaveImage();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, lost("ids_exifsourcechanged", path));
        EXPECT_EQ(makeOf(path), "");
        EXPECT_EQ(storedTypes(path).size(), 3);
        window->tabWidget()->closeWidgetAt(window->tabWidget()->indexOf(view));
    }
}

// A picture opened from its file, with three shapes, saved back in burn mode
// while the window is shown: the save keeps the file's EXIF through a step,
// here one whose decoder aborts, and a box then says the EXIF was not kept.
class CloseDuringASaveTest : public SaveStepTest {
protected:
    void SetUp() override
    {
        SaveStepTest::SetUp();
        window->m_withLayer = false;
        window->show();
        photoPath = scratch.filePath(QStringLiteral("photo.png"));
        ASSERT_TRUE(photo(QSize(300, 200)).save(photoPath));
        open(photoPath);
        ASSERT_NE(window->m_curView, nullptr);
        LxMeasureManager* shapes = window->m_curView->getMManager();
        shapes->addShape(shapeOf(SHAPE_RECT, {10, 10}, {90, 60}));
        shapes->addShape(shapeOf(SHAPE_LINE, {20, 150}, {280, 40}));
        shapes->addShape(shapeOf(SHAPE_CIRCLE, {150, 100}, {190, 130}));
        ASSERT_TRUE(window->m_curView->saveEnabled());
    }
    // Each box is noted and runs the window's events, as a box does while
    // the user reads it; then No where it offers No (a question about
    // saving a page), else its default.
    void answerNoAfterEvents()
    {
        LxMessageBox::setAnswerFunction([this](const QString& text, unsigned buttons, unsigned def) {
            prompts.append({text, buttons, def});
            QCoreApplication::processEvents();
            return (buttons & MSG_NO) ? unsigned(MSG_NO) : def;
        });
    }
    QString exifNotKept() const
    {
        const QString name = QDir::toNativeSeparators(photoPath);
        return formatText(g_ml->value("ids_exifnotkept"), {name, name});
    }

    QString photoPath;
};

// A close asked for while the EXIF step runs (a desktop logout) comes once
// the save and its box are done: inside the box, No to its question about
// the page would take the page away before the save finished with it.
TEST_F(CloseDuringASaveTest, ThePageOutlivesItsSaveAndTheBoxAfterIt)
{
    const QImage before = QImage(photoPath).convertToFormat(QImage::Format_RGB888);
    bool askedDuringASave = false;
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            askedDuringASave = savesRunning();
            window->close();
        },
        Qt::QueuedConnection);
    answerNoAfterEvents();
    {
        const DecoderSeam seam("abort");
        window->onSaveImage();
    }
    EXPECT_TRUE(askedDuringASave);
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts[0].text, exifNotKept());
    const QImage after = QImage(photoPath).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the picture was saved with its shapes burned in";

    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 60000));
    EXPECT_EQ(window->tabWidget()->count(), 0);
    EXPECT_EQ(prompts.size(), 1) << "the saved page closes without a question";
}

// A tab's close asked for while its page saves (the close button, the tab
// menu, a double click) closes the page once the save is done.
TEST_F(CloseDuringASaveTest, APageClosedWhileItSavesClosesOnceTheSaveIsDone)
{
    QMetaObject::invokeMethod(
        window.get(), [&] { window->tabWidget()->closeWidgetAt(0); }, Qt::QueuedConnection);
    answerNoAfterEvents();
    {
        const DecoderSeam seam("abort");
        window->onSaveImage();
    }
    EXPECT_EQ(titles(), QStringList{QStringLiteral("photo.png")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->tabWidget()->count() == 0; }, 60000));
    EXPECT_EQ(prompts.size(), 1) << "the saved page closes without a question";
    EXPECT_TRUE(window->isVisible());
}

// The window manager's close during the step reaches the window then, and is
// put off until the save is done: held back with the user's input, it would
// reach the window only once the box after the save blocks it, and be
// dropped there, the window staying open.
TEST_F(CloseDuringASaveTest, TheWindowManagersCloseDuringTheStepIsNotDropped)
{
    // The box the user reads: modal over the window while the window's
    // events go on. Its window is made beforehand: the offscreen platform
    // hands the window system's queued events over as it makes one, which a
    // desktop's does not.
    QDialog box(window.get());
    box.setModal(true);
    box.show();
    box.hide();
    LxMessageBox::setAnswerFunction([&](const QString& text, unsigned buttons, unsigned def) {
        prompts.append({text, buttons, def});
        box.show();
        QCoreApplication::processEvents();
        box.hide();
        return def;
    });
    QMetaObject::invokeMethod(
        window.get(), [&] { postWindowSystemClose(window.get()); }, Qt::QueuedConnection);
    {
        const DecoderSeam seam("abort");
        window->onSaveImage();
    }
    answerBoxes();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, exifNotKept());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(window->tabWidget()->count(), 0);
}

}  // namespace


// Images in tabs: opening each format with its stored shapes, files that open
// nothing, titles and their numbers, saving and renaming, triggered frames,
// errors and warnings.
#include "mainwinfixture.h"
#include "fitskeys.h"
#include "picture/imagefile.h"

#include "base/filedialog.h"
#include "app/lxsavepanel.h"
#include "app/lxtriggeroptiondlg.h"
#include "app/lxstatusbaritem.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "measuretools/lxmeasurebar.h"
#include "measuretools/lxmeasureinfo.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QUndoStack>

namespace {

// A rectangle between two image points.
LxShape* rectangle(QPointF a, QPointF b)
{
    // Builds a rectangle shape from two corner points, a as point 0 and b as point 1; the caller
    // deletes the shape or hands it to a measure manager, as the tests below do.
    LxShape* shape = LxShapeFactory::createShape(SHAPE_RECT);
    shape->setPt(0, a);
    shape->setPt(1, b);
    return shape;
}

TEST_F(MainWindowTest, EachImageFormatOpensInATabNamedByTheFile)
{
    MainWindow& w = build();
    // Each name opens in a new tab beside the earlier ones, so after the six files the tab count
    // is 6, not 1.
    for (const char* name : {"slide.bmp", "slide.png", "slide.jpg", "slide.jpeg", "slide.tif", "slide.tiff"}) {
        const QString path = writeImage(QLatin1String(name), QSize(120, 80));
        open(path);
        EXPECT_EQ(w.tabWidget()->tabText(w.tabWidget()->currentIndex()), QLatin1String(name));
        auto* view = qobject_cast<LxImageView*>(w.m_curView);
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->filePath(), QFileInfo(path).absoluteFilePath());
        // Status item 3 shows the picture size as width x height, so QSize(120, 80) must read "120
        // x 80".
        EXPECT_EQ(w.statusItems().at(3)->text(), QStringLiteral("120 x 80"));
        EXPECT_FALSE(w.mainActions().at(1)->isEnabled()) << "an opened file has nothing to save";
        EXPECT_TRUE(w.measureBar()->isEnabled());
    }
    EXPECT_EQ(w.tabWidget()->count(), 6);
    // After opening, the work folder is the folder of the last file, here the scratch folder
    // itself.
    EXPECT_EQ(w.m_workDir, QFileInfo(scratch.path()).absoluteFilePath());
    // The zoom list has 12 fixed steps, from "10%" as the first entry to "400%" as the last.
    ASSERT_EQ(w.zoomBox()->count(), 12);
    EXPECT_EQ(w.zoomBox()->itemText(0), QStringLiteral("10%"));
    EXPECT_EQ(w.zoomBox()->itemText(11), QStringLiteral("400%"));
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(MainWindowTest, AFileSavedInLayerModeOpensWithItsShapesAndResolution)
{
    // Shapes and resolution are written into the file before the window exists, so everything the
    // view shows afterwards must come from reading the file.
    const QString path = writeImage(QStringLiteral("layered.png"), QSize(200, 150));
    QList<LxShape*> shapes = {rectangle({10, 10}, {60, 40}), rectangle({100, 80}, {150, 120})};
    ASSERT_TRUE(LxExiv2Manager::sharedInstance()->save(path, 25000.0, shapes));
    // The test deletes its own shapes after saving, so the view must build new shapes from what it
    // reads back.
    qDeleteAll(shapes);

    MainWindow& w = build();
    open(path);
    ASSERT_NE(w.m_curView, nullptr);
    LxMeasureManager* manager = w.m_curView->getMManager();
    // Both stored rectangles come back as two shapes in the view's measure manager.
    EXPECT_EQ(manager->getShapeListRef().size(), 2);
    EXPECT_DOUBLE_EQ(manager->resolution(), 25000.0);
    // The window reports the resolution of the current view, so it must match the stored 25000.0
    // as well.
    EXPECT_DOUBLE_EQ(w.getResolution(), 25000.0);
    EXPECT_EQ(w.measureInfo()->itemList().size(), 2) << "the result table lists the stored shapes";
    EXPECT_TRUE(w.measureBar()->exportAction()->isEnabled());
}

// A file that holds no picture the program can take opens no tab and says
// which file it was.
TEST_F(MainWindowTest, FilesThatAreNoReadablePictureOpenNothingAndSaySo)
{
    MainWindow& w = build();
    const QString full = writeImage(QStringLiteral("full.png"), QSize(300, 200));
    QFile source(full);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    struct Case {
        const char* name;
        QByteArray content;
    } cases[] = {{"truncated.png", bytes.left(40)},
                 {"notes.png", QByteArray("just some text, not a picture")},
                 {"empty.jpg", QByteArray()},
                 {"frame.fits", QByteArray("SIMPLE  =                    T").leftJustified(2880, ' ')}};
    for (const Case& c : cases) {
        QFile file(scratch.filePath(QLatin1String(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        // Prompts are cleared for each case, so the count checked below belongs to that file
        // alone.
        prompts.clear();
        open(file.fileName());
        EXPECT_EQ(w.tabWidget()->count(), 0) << c.name;
        ASSERT_EQ(prompts.size(), 1) << c.name;
        // The single prompt must name the failing file, so the user can tell which one was
        // refused.
        EXPECT_TRUE(prompts.first().text.contains(QLatin1String(c.name))) << c.name;
    }
    prompts.clear();
    // An empty path is ignored: no tab opens and no prompt appears.
    open(QString());
    EXPECT_EQ(w.tabWidget()->count(), 0);
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(MainWindowTest, AFitsFileOpensAsAnImageTab)
{
    MainWindow& w = build();
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(QColor(10, 120, 240));
    const QString path = scratch.filePath(QStringLiteral("sky.fits"));
    FitsKeys keys;
    keys.dateObs = "2026-12-13T21:30:05";
    keys.exposureSeconds = 0.5;
    keys.instrument = "Scope 1";
    // The FITS file carries a date, an exposure and an instrument key, which the save below must
    // carry over.
    ASSERT_TRUE(writeFitsImage(picture, path, keys));
    open(path);
    ASSERT_EQ(w.tabWidget()->count(), 1);
    EXPECT_TRUE(prompts.isEmpty());

    // Saved again, the picture keeps the keys it had.
    auto* page = qobject_cast<LxImageView*>(w.tabWidget()->widget(0));
    ASSERT_NE(page, nullptr);
    const QString again = scratch.filePath(QStringLiteral("again.fits"));
    ASSERT_TRUE(page->saveWithFilePath(again, false));
    // The header of the saved copy is read back, and its status must be 0 before the keys are
    // compared.
    const FitsHeaderKeys back = fitsHeaderKeys(again);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.dateObs, keys.dateObs);
    EXPECT_EQ(back.exposure, keys.exposureSeconds);
    EXPECT_EQ(back.instrument, keys.instrument);
}

TEST_F(MainWindowTest, TheOpenDialogStartsInAnExistingWorkFolder)
{
    MainWindow& w = build();
    const QString path = writeImage(QStringLiteral("chosen.png"));
    QString start, filter;
    // The open dialog is replaced by a lambda that records the start folder and filter it was
    // given and answers with the prepared file.
    setOpenFileAnswer([&](const QString& s, const QString& f) {
        start = s;
        filter = f;
        return path;
    });
    // The work folder points to a folder that does not exist, so the dialog must start in the home
    // folder instead.
    w.m_workDir = scratch.filePath(QStringLiteral("gone"));
    // Opening runs through PictureOpener and finishes when it emits opened, so the test waits on
    // that signal rather than checking right after onOpenImage.
    QSignalSpy told(w.pictureOpener(), &PictureOpener::opened);
    w.onOpenImage();
    // The answer is reset at once, so a later dialog in the same fixture does not reuse it.
    setOpenFileAnswer(nullptr);
    ASSERT_TRUE(told.wait(120000));
    EXPECT_EQ(start, QDir::homePath());
    // Named types, every readable image first.
    const auto named = [](const char* id, const char* patterns) {
        EXPECT_FALSE(g_ml->value(id).isEmpty()) << id;
        return g_ml->value(id) + QStringLiteral(" (") + QLatin1String(patterns) + QLatin1Char(')');
    };
    // Filter entries are joined with ";;" in the usual Qt style; the all-images entry lists every
    // pattern and comes before the single types.
    EXPECT_EQ(filter.split(QStringLiteral(";;")),
              QStringList({named("ids_allimages", "*.png *.jpg *.jpeg *.tif *.tiff *.fits *.fit *.fts *.bmp"),
                           named("ids_pngimage", "*.png"), named("ids_jpegimage", "*.jpg *.jpeg"),
                           named("ids_tiffimage", "*.tif *.tiff"), named("ids_fitsimage", "*.fits *.fit *.fts"),
                           named("ids_bmpimage", "*.bmp")}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("chosen.png")});
}

TEST_F(MainWindowTest, ASecondFileOfTheSameNameSelectsTheFirstTab)
{
    MainWindow& w = build();
    // A second folder holds a file with the same name but a different size.
    QDir(scratch.path()).mkdir(QStringLiteral("other"));
    open(writeImage(QStringLiteral("same.png"), QSize(50, 50)));
    open(writeImage(QStringLiteral("next.png")));
    open(writeImage(QStringLiteral("other/same.png"), QSize(90, 90)));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("same.png"), QStringLiteral("next.png")}));
    EXPECT_EQ(w.tabWidget()->currentIndex(), 0);
    // The 90 x 90 file is not read; the first tab stays selected with its 50 x 50 picture.
    EXPECT_EQ(w.statusItems().at(3)->text(), QStringLiteral("50 x 50")) << "the file was not read again";
}

TEST_F(MainWindowTest, UntitledTabsAreNumberedOnceAndNeverAgain)
{
    MainWindow& w = build();
    auto addFrame = [&](const QString& title) {
        LxImageView* view = w.createImageView(true);
        w.addViewTab(view, title, 32, 24, 0, true);
    };
    addFrame(QString());
    addFrame(QString());
    // Answering MSG_NO to the close prompt discards the unsaved first tab "1*" without saving it.
    answers = {MSG_NO};  // closing the unsaved first tab asks; it goes unsaved
    w.tabWidget()->closeWidgetAt(0);
    EXPECT_EQ(prompts.size(), 1);
    // The next untitled tab gets "3*", not "1*": a number is used once and is not handed out again
    // after its tab closes.
    addFrame(QString());
    // Titles taken from ids_edf and ids_stitch have their own counters, so the sequence EDF,
    // Stitch, EDF yields "EDF1*", "Stitch1*" and "EDF2*".
    addFrame(g_ml->value("ids_edf"));
    addFrame(g_ml->value("ids_stitch"));
    addFrame(g_ml->value("ids_edf"));
    addFrame(QStringLiteral("named"));
    const int before = w.tabWidget()->count();
    // The tab added as "named" is titled "named*", and adding "named*" selects that tab instead of
    // opening another.
    addFrame(QStringLiteral("named*"));
    EXPECT_EQ(w.tabWidget()->count(), before) << "an existing title only selects its tab";
    EXPECT_EQ(titles().mid(titles().size() - 5),
              (QStringList{QStringLiteral("3*"), QStringLiteral("EDF1*"), QStringLiteral("Stitch1*"),
                           QStringLiteral("EDF2*"), QStringLiteral("named*")}));
    // Closing "1*" leaves the other untitled tab "2*" with its number.
    EXPECT_TRUE(titles().contains(QStringLiteral("2*")));
    EXPECT_EQ(w.tabWidget()->currentIndex(), titles().indexOf(QStringLiteral("named*")));
}

TEST_F(MainWindowTest, SavingAPictureRenamesItsTabAndDisablesSave)
{
    MainWindow& w = build();
    LxImageView* view = w.createImageView(true);
    w.addViewTab(view, QString(), 40, 30, 0, true);
    QImage frame(40, 30, QImage::Format_RGB888);
    frame.fill(Qt::darkGreen);
    // Presenting a frame makes the picture unsaved, which turns the save action (main action 1)
    // on.
    view->present(frame);
    ASSERT_TRUE(w.mainActions().at(1)->isEnabled());

    const QString target = scratch.filePath(QStringLiteral("saved.png"));
    // The save dialog is answered with a fixed path in the scratch folder.
    setSaveFileAnswer([&](const QString&, const QString&) { return target; });
    w.onSaveImage();
    setSaveFileAnswer(nullptr);
    EXPECT_TRUE(QFileInfo::exists(target));
    // After saving, the tab takes the file name and drops the "*" mark.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("saved.png")});
    EXPECT_FALSE(w.mainActions().at(1)->isEnabled());

    // Edits of the saved picture mark it again; undoing them unmarks it.
    LxMeasureManager* manager = view->getMManager();
    // Adding a shape goes onto the manager's undo stack, which marks the tab with "*" again and
    // turns save back on.
    manager->addShape(rectangle({2, 2}, {20, 20}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("saved.png*")});
    EXPECT_TRUE(w.mainActions().at(1)->isEnabled());
    // Undoing the only edit returns the stack to the saved state, which clears the mark and turns
    // save off.
    manager->undoStack()->undo();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("saved.png")});
    EXPECT_FALSE(w.mainActions().at(1)->isEnabled());
}

TEST_F(MainWindowTest, WithoutATabNothingCanBeSavedOrMeasured)
{
    MainWindow& w = build();
    open(writeImage(QStringLiteral("one.png")));
    ASSERT_TRUE(w.zoomBox()->isEnabled());
    // Closing the last tab leaves no current view, so the zoom box, actions 1 and 2 and the
    // measure bar are all turned off.
    w.tabWidget()->closeWidgetAt(0);
    EXPECT_EQ(w.m_curView, nullptr);
    EXPECT_FALSE(w.zoomBox()->isEnabled());
    EXPECT_FALSE(w.mainActions().at(1)->isEnabled());
    EXPECT_FALSE(w.mainActions().at(2)->isEnabled());
    EXPECT_FALSE(w.measureBar()->isEnabled());
    // Every status item is emptied when no tab is left.
    for (LxStatusBarItem* item : w.statusItems())
        EXPECT_TRUE(item->text().isEmpty());
    EXPECT_EQ(w.videoView(), nullptr);
}

TEST_F(MainWindowTest, TriggeredFramesGoWhereTheShowModeSays)
{
    MainWindow& w = build();
    QImage frame(16, 12, QImage::Format_RGB888);
    frame.fill(Qt::red);

    // In new-tab mode each triggered frame opens an untitled tab, numbered 1 and 2 here.
    w.m_triggerShowMode = TRIGGER_SHOW_NEWTAB;
    w.onMultiTrigger(frame);
    w.onMultiTrigger(frame);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("1*"), QStringLiteral("2*")}));

    w.m_triggerShowMode = TRIGGER_SHOW_LIVE;
    // Live mode with no video tab drops the frame and opens no tab.
    w.onMultiTrigger(frame);
    EXPECT_EQ(w.tabWidget()->count(), 2) << "without a live tab the frame goes nowhere";
    LxVideoView* live = w.createVideoView();
    w.addViewTab(live, QStringLiteral("live"), 16, 12, 0, true);
    w.onMultiTrigger(frame);
    // With a live tab, the frame is drawn onto its canvas, so any pixel, here (3, 3), is red.
    EXPECT_EQ(live->canvas()->image().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(w.videoView(), live);

    w.m_triggerShowMode = TRIGGER_SHOW_SAVE;
    // The test copies the window's save settings and changes only the folder, sub-folder, prefix,
    // naming and type before passing them to the trigger dialog.
    SSParam rules = w.m_saveParam;
    rules.imagePath = scratch.filePath(QStringLiteral("frames"));
    rules.imageSubPath = 0;
    rules.imagePrefix = QStringLiteral("t");
    rules.imageRules = 4;
    rules.imageType = 1;
    w.triggerDlg()->setParams(rules);
    w.onMultiTrigger(frame);
    w.onMultiTrigger(frame);
    // The two frames are written as two separate files in the frames folder.
    QStringList written = QDir(rules.imagePath).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(written.size(), 2) << written.join(',').toStdString();
    EXPECT_TRUE(prompts.isEmpty());
    // As FITS, without a camera, a frame carries the time it came.
    rules.imageType = 3;
    w.triggerDlg()->setParams(rules);
    w.onMultiTrigger(frame);
    written = QDir(rules.imagePath).entryList({QStringLiteral("*.fits")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    const FitsHeaderKeys keys = fitsHeaderKeys(rules.imagePath + '/' + written.first());
    EXPECT_EQ(keys.status, 0);
    // With no camera to supply a time, DATE-OBS holds the arrival time of the frame, with
    // milliseconds.
    EXPECT_TRUE(isFitsDateWithMilliseconds(keys.dateObs)) << keys.dateObs;

    // A folder that cannot be made: a warning per frame, nothing written.
    const QString blocker = scratch.filePath(QStringLiteral("blocker"));
    // A plain file named blocker means that the folder blocker/sub cannot be made.
    QFile(blocker).open(QIODevice::WriteOnly);
    rules.imagePath = blocker + QStringLiteral("/sub");
    w.triggerDlg()->setParams(rules);
    w.onMultiTrigger(frame);
    w.onMultiTrigger(frame);
    // Each failing frame gives its own warning, so two frames give two prompts.
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts.at(0).text, QStringLiteral("Failed to make path"));
}

TEST_F(MainWindowTest, ErrorsShowTheirTextsAndUnknownCodesNothing)
{
    MainWindow& w = build();
    const struct {
        int code;
        const char* id;
    } rows[] = {{0, "ids_previewfail"},     {1, "ids_previewfail"},  {2, "ids_surpriseremoval"},
                {3, "ids_previewfail"},     {4, "ids_captureerror"}, {5, "ids_recordfail1"},
                {6, "ids_recordfail1"},     {7, "ids_previewbandwidth"}};
    // Each known error code shows exactly one prompt with its text from the language table and
    // only an OK button; several codes share the same text.
    for (const auto& row : rows) {
        prompts.clear();
        w.handleError(static_cast<eErrors>(row.code));
        ASSERT_EQ(prompts.size(), 1) << row.code;
        EXPECT_EQ(prompts.first().text, g_ml->value(row.id));
        EXPECT_EQ(prompts.first().buttons, unsigned(MSG_OK));
    }
    prompts.clear();
    // Codes outside 0 to 7, here 8 and -1, show nothing.
    w.handleError(static_cast<eErrors>(8));
    w.handleError(static_cast<eErrors>(-1));
    EXPECT_TRUE(prompts.isEmpty());
}

TEST(TriggerRangeText, MinimumFillsTheFirstPlaceholderAndMaximumTheRest)
{
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"Enter a time from %s to %s.", "Enter a time from 1ms to 5s."},
        {"<b>%s</b> ... <b>%s</b>", "<b>1ms</b> ... <b>5s</b>"},
        {"from %s<br>to %s", "from 1ms<br>to 5s"},
        {"no placeholder", "no placeholder"},
        {"%s only", "1ms only"},
        {"%s, %s, %s", "1ms, 5s, 5s"},
    };
    // The first %s takes the minimum and every later %s the maximum, so "%s, %s, %s" becomes "1ms,
    // 5s, 5s"; a format without %s comes back unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(triggerRangeText(QLatin1String(c.format), QStringLiteral("1ms"), QStringLiteral("5s")),
                  QLatin1String(c.expected))
            << c.format;
}

}  // namespace

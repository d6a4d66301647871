// The measurement side of the window: every tool sets its measure mode, keys
// move and delete on the current tab, calibrations reach the lists and the
// getters, the result rows follow the shapes, and the CSV export.
#include "mainwinfixture.h"

#include "base/filedialog.h"
#include "base/textformat.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "measuretools/lxmeasurebar.h"
#include "measuretools/lxmeasureinfo.h"
#include "measure/multikeys.h"
#include "views/lximageview.h"
#include "views/lxvideoview.h"

#include "testenv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QUndoStack>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Adds helpers that open a picture carrying rectangle shapes and that send key events straight to
// the window.
class MeasureWindowTest : public MainWindowTest {
protected:
    // An opened picture with one selected rectangle per pair of corners.
    LxMeasureManager* pictureWith(const QList<QPair<QPointF, QPointF>>& rects)
    {
        // An already built window is reused, so a test may call build() first and then this; the
        // 400x300 picture is opened and the current view's manager is taken as the new picture's.
        MainWindow& w = window ? *window : build();
        open(writeImage(QStringLiteral("measured.png"), QSize(400, 300)));
        LxMeasureManager* manager = w.m_curView->getMManager();
        for (const auto& corners : rects) {
            // Points 0 and 1 are the rectangle's two corners; the shape is handed to the manager,
            // and the tests set its selection separately.
            LxShape* shape = LxShapeFactory::createShape(SHAPE_RECT);
            shape->setPt(0, corners.first);
            shape->setPt(1, corners.second);
            manager->addShape(shape);
        }
        return manager;
    }
    // The event goes to the window directly rather than through focus, and the return value says
    // whether the window left it accepted.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }
    void release(int key)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }
};

TEST_F(MeasureWindowTest, EveryToolAndAlternativeSetsItsMeasureMode)
{
    // Maps each action type to the mode it must set; a type missing from the map would be compared
    // against a default-constructed mode and fail.
    LxMeasureManager* manager = pictureWith({});
    const QMap<eActType, eMMode> modes = {
        {ACT_SELECT, MODE_SELECT},        {ACT_POINT, MODE_POINT},         {ACT_ANGLE, MODE_ANGLE},
        {ACT_ANGLE4PT, MODE_ANGLE4PT},    {ACT_ARROW, MODE_ARROW},         {ACT_LINE, MODE_LINE},
        {ACT_HLINE, MODE_HLINE},          {ACT_VLINE, MODE_VLINE},         {ACT_PARALLEL, MODE_PARALLEL},
        {ACT_TWOPARALLELS, MODE_TWOPARALLELS}, {ACT_VERTICAL, MODE_VERTICAL}, {ACT_VERTICAL4PT, MODE_VERTICAL4PT},
        {ACT_ARC, MODE_ARC},              {ACT_CURVE, MODE_CURVE},         {ACT_RECT, MODE_RECT},
        {ACT_ELLIPSE, MODE_ELLIPSE},      {ACT_CIRCLE, MODE_CIRCLE},       {ACT_CIRCLE2PT, MODE_CIRCLE2PT},
        {ACT_CIRCLE3PT, MODE_CIRCLE3PT},  {ACT_TWOCIRCLES, MODE_TWOCIRCLES}, {ACT_TWOCIRCLES3PT, MODE_TWOCIRCLES3PT},
        {ACT_ANNULUS, MODE_ANNULUS},      {ACT_POLYGON, MODE_POLYGON},     {ACT_TEXT, MODE_TEXT}};
    QSet<eActType> reached;
    for (QAction* tool : window->measureBar()->toolActions()) {
        // A tool with a drop-down menu is checked through every alternative in it, a plain tool
        // through itself.
        QList<QAction*> choices = tool->menu() ? tool->menu()->actions() : QList<QAction*>{tool};
        for (QAction* choice : choices) {
            // Every choice on the bar is taken to be an LxAction carrying its type.
            const eActType type = static_cast<LxAction*>(choice)->type();
            // Resetting to MODE_INACTIVE1 before each trigger keeps a mode left by the previous
            // choice from passing the check.
            manager->setMeasureMode(MODE_INACTIVE1);
            choice->trigger();
            EXPECT_EQ(manager->measureMode(), modes.value(type)) << "tool " << type;
            reached.insert(type);
        }
    }
    EXPECT_EQ(reached.size(), modes.size()) << "every tool can be picked from the bar";

    manager->setMeasureMode(MODE_RECT);
    // These values, passed as action types, must leave the current mode untouched.
    for (int nothing : {24, 27, 33})
        window->onShapeClicked(static_cast<eActType>(nothing));
    EXPECT_EQ(manager->measureMode(), MODE_RECT);
}

TEST_F(MeasureWindowTest, ArrowKeysMoveTheSelectedShapesByOnePixel)
{
    LxMeasureManager* manager = pictureWith({{{10, 10}, {50, 40}}});
    LxShape* shape = manager->getShapeListRef().first();
    // Setting m_focused marks the shape as selected, which is what the arrow keys act on.
    shape->m_focused = true;
    const QPointF start = shape->getPt(0);
    const struct {
        int key;
        QPointF step;
    } rows[] = {{Qt::Key_Left, {-1, 0}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Down, {0, 1}}};
    // Left, right, up and down sum to zero, so after the four presses point 0 must be back at its
    // start, each single step having been exactly one pixel.
    for (const auto& row : rows) {
        const QPointF before = shape->getPt(0);
        EXPECT_TRUE(press(row.key));
        EXPECT_EQ(shape->getPt(0), before + row.step) << row.key;
    }
    EXPECT_EQ(shape->getPt(0), start);
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(MeasureWindowTest, WithoutATabTheKeysAreStillTaken)
{
    build();
    // With no tab the keys must still be accepted, and Backspace has nothing to delete, so no
    // prompt appears.
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Backspace})
        EXPECT_TRUE(press(key)) << key;
    EXPECT_TRUE(prompts.isEmpty()) << "nothing to delete, nothing asked";
}

TEST_F(MeasureWindowTest, BackspaceDeletesTheSelectionAfterTheOkPrompt)
{
    LxMeasureManager* manager = pictureWith({{{10, 10}, {50, 40}}, {{60, 60}, {90, 90}}, {{100, 100}, {120, 120}}});
    QList<LxShape*> shapes = manager->getShapeListRef();
    // The first two shapes are selected and the third is not.
    for (LxShape* shape : shapes)
        shape->m_focused = shape != shapes.at(2);

    // Cancel on the OK/Cancel prompt, whose default is OK, must delete nothing: all three shapes
    // stay.
    answers = {MSG_CANCEL};
    press(Qt::Key_Backspace);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().text, g_ml->value("ids_deleteitem"));
    EXPECT_EQ(prompts.first().buttons, unsigned(MSG_OK | MSG_CANCEL));
    EXPECT_EQ(prompts.first().defaultButton, unsigned(MSG_OK));
    EXPECT_EQ(manager->getShapeListRef().size(), 3);

    const int steps = manager->undoStack()->count();
    answers = {MSG_OK};
    // After OK only the unselected shape remains, both deletions form a single undo step, and the
    // result table is left with one row.
    press(Qt::Key_Backspace);
    EXPECT_EQ(manager->getShapeListRef(), QList<LxShape*>{shapes.at(2)});
    EXPECT_EQ(manager->undoStack()->count(), steps + 1) << "one undo step";
    EXPECT_EQ(window->measureInfo()->itemList().size(), 1) << "the rows follow";
}

TEST_F(MeasureWindowTest, OtherKeysKeepControlAndShiftForMultipleChoice)
{
    build();
    // g_iMulti is a global, so it is zeroed before the test instead of trusting earlier tests.
    g_iMulti = 0;
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_Shift, Qt::ShiftModifier);
    // Control and Shift set separate bits, and each release clears only its own bit.
    EXPECT_EQ(g_iMulti, MULTI_CONTROL | MULTI_SHIFT);
    release(Qt::Key_Control);
    EXPECT_EQ(g_iMulti, MULTI_SHIFT);
    release(Qt::Key_Shift);
    EXPECT_EQ(g_iMulti, 0);
}

TEST_F(MeasureWindowTest, ACompletedCalibrationIsAddedChosenAndGivesItsUnit)
{
    MainWindow& w = build();
    // Each calibration is name, resolution, unit; the magnify list gains an entry at index 0 ahead
    // of the two, and the last one added becomes current.
    w.addCalibration({QStringLiteral("10X"), 4000, 2});
    w.addCalibration({QStringLiteral("20X"), 8000, 3});
    QComboBox* magnify = w.measureBar()->magnifyBox();
    ASSERT_EQ(magnify->count(), 3);
    EXPECT_EQ(magnify->currentIndex(), 2);
    EXPECT_EQ(magnify->currentText(), QStringLiteral("20X"));
    // The unit list index equals the calibration's unit value, here 3.
    EXPECT_EQ(w.measureBar()->unitBox()->currentIndex(), 3) << "mm";
    EXPECT_EQ(w.getCurCalibration().name, QStringLiteral("20X"));
    EXPECT_DOUBLE_EQ(w.getResolution(), 8000);
    EXPECT_EQ(w.getUnit(), 3);

    // While a calibration is chosen, the unit list, not the calibration, decides the unit.
    w.measureBar()->unitBox()->setCurrentIndex(4);
    EXPECT_EQ(w.getUnit(), 4) << "the unit list decides while calibrated";
    w.measureBar()->setMagnifyIndex(1);
    EXPECT_EQ(w.measureBar()->unitBox()->currentIndex(), 2) << "choosing a calibration shows its unit";
    // Index 0 clears the calibration: its name is empty and resolution and unit are 0, while the
    // unit list keeps its last index.
    w.measureBar()->setMagnifyIndex(0);
    EXPECT_EQ(w.measureBar()->unitBox()->currentIndex(), 2) << "NA leaves the unit list alone";
    EXPECT_EQ(w.getCurCalibration().name, QString());
    EXPECT_EQ(w.getResolution(), 0);
    EXPECT_EQ(w.getUnit(), 0);
}

TEST_F(MeasureWindowTest, UnitAndMagnificationChangesRelabelTheShapes)
{
    // The rectangle is 100 pixels wide (10 to 110), so at 1000 pixels per metre it spans 0.1 m.
    LxMeasureManager* manager = pictureWith({{{10, 10}, {110, 60}}});
    manager->setResolution(1000);  // pixels per metre: 100 pixels are 10 cm
    // 0.1 m reads 10 at unit index 4 and 100 at index 3, which matches centimetres and
    // millimetres.
    window->measureBar()->setUnitIndex(4);
    EXPECT_NEAR(window->measureInfo()->getShapeItem(0).length, 10.0, 1e-9) << "the row shows centimetres";
    window->measureBar()->setUnitIndex(3);
    EXPECT_NEAR(window->measureInfo()->getShapeItem(0).length, 100.0, 1e-9);
}

TEST_F(MeasureWindowTest, StoredCalibrationsLayerModeAndIndexReachTheToolBar)
{
    {
        // The store sits in its own scope so it is destroyed, and its values written, before the
        // window reads them.
        SettingsStore store;
        store.beginWriteArray(QStringLiteral("Calibration"));
        const Calibration stored[] = {{"4X", 1000, 2}, {"10X", 2500, 3}};
        for (int i = 0; i < 2; ++i) {
            store.setArrayIndex(i);
            store.setValue(QStringLiteral("Magnification"), stored[i].name);
            store.setValue(QStringLiteral("Resolution"), stored[i].resolution);
            store.setValue(QStringLiteral("Unit"), stored[i].unit);
        }
        store.endArray();
        store.setValue(QStringLiteral("CalibrationIndex"), 2);
        store.setValue(QStringLiteral("MeasureWithLayer"), false);
    }
    MainWindow& w = build();
    // Two stored calibrations give three entries; the stored index 2 selects 10X, whose unit 3 the
    // unit list shows.
    EXPECT_EQ(w.measureBar()->magnifyBox()->count(), 3);
    EXPECT_EQ(w.measureBar()->magnifyBox()->currentIndex(), 2);
    EXPECT_EQ(w.measureBar()->unitBox()->currentIndex(), 3);
    EXPECT_FALSE(w.measureBar()->withLayer());
    EXPECT_EQ(w.measureBar()->layerAction()->toolTip(), QStringLiteral("Burn Mode"));

    // Triggering the layer action flips m_withLayer to true, and choosing index 1 selects 4X; the
    // close must store both.
    w.measureBar()->layerAction()->trigger();
    EXPECT_TRUE(w.m_withLayer);
    w.measureBar()->setMagnifyIndex(1);
    ASSERT_TRUE(w.close());

    MapLoader again;
    // A second window reads the values the first stored: index 1, 4X's unit 2, and layer mode on.
    MainWindow restarted;
    EXPECT_EQ(restarted.measureBar()->magnifyBox()->currentIndex(), 1);
    EXPECT_EQ(restarted.measureBar()->unitBox()->currentIndex(), 2);
    EXPECT_TRUE(restarted.measureBar()->withLayer());
    // The restarted window is never closed, so the network library is finished here by hand.
    g_lib->Vexanam_Fini();
}

TEST_F(MeasureWindowTest, ResultRowsAndTheirActionsFollowTheShapes)
{
    MainWindow& w = build();
    // pictureWith reuses the window built just above; with no shapes yet, export starts disabled.
    LxMeasureManager* manager = pictureWith({});
    EXPECT_FALSE(w.measureBar()->exportAction()->isEnabled());
    LxShape* shape = LxShapeFactory::createShape(SHAPE_RECT);
    shape->setPt(0, {5, 5});
    shape->setPt(1, {25, 15});
    // Adding a shape adds a result row and enables export and layer mode; undoing it removes the
    // row and disables both again.
    manager->addShape(shape);
    EXPECT_EQ(w.measureInfo()->itemList().size(), 1);
    EXPECT_TRUE(w.measureBar()->exportAction()->isEnabled());
    EXPECT_TRUE(w.measureBar()->layerAction()->isEnabled());
    manager->undoStack()->undo();
    EXPECT_TRUE(w.measureInfo()->itemList().isEmpty());
    EXPECT_FALSE(w.measureBar()->exportAction()->isEnabled());
    EXPECT_FALSE(w.measureBar()->layerAction()->isEnabled());

    // A FITS picture is shown without measuring: no rows, no tools.
    manager->undoStack()->redo();
    ASSERT_EQ(w.measureInfo()->itemList().size(), 1);
    // The FITS view is made with false and added as a tab; once it is shown, the rows empty and
    // the measurement bar disables.
    LxImageView* fits = w.createImageView(false);
    fits->setFilePath(scratch.filePath(QStringLiteral("frame.fits")));
    w.addViewTab(fits, QStringLiteral("frame.fits"), 20, 20, 0, true);
    EXPECT_TRUE(w.measureInfo()->itemList().isEmpty());
    EXPECT_FALSE(w.measureBar()->isEnabled());
    // Going back to the first tab restores its row and re-enables the bar.
    w.tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(w.measureInfo()->itemList().size(), 1) << "the rows come back with their tab";
    EXPECT_TRUE(w.measureBar()->isEnabled());
}

TEST_F(MeasureWindowTest, ExportWritesTheVisibleRowsOverAnyOldContent)
{
    LxMeasureManager* manager = pictureWith({{{10, 10}, {50, 40}}, {{60, 60}, {90, 90}}, {{100, 100}, {120, 120}}});
    // The second rectangle is hidden, and resetMeasureStatus refills the rows so they reflect
    // that.
    manager->setVisible(manager->getShapeListRef().at(1), false);
    window->resetMeasureStatus();  // the rows are refilled, as on a change of tab
    const QString target = scratch.filePath(QStringLiteral("results.csv"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The 10000-byte old file is far longer than the export, so any leftover bytes would show
        // the file was not truncated.
        old.write(QByteArray(10000, 'x'));
    }
    QString start, filter;
    // The stubbed dialog records the start folder and filter it was given and answers with the
    // target path.
    setSaveFileAnswer([&](const QString& s, const QString& f) {
        start = s;
        filter = f;
        return target;
    });
    window->m_workDir = scratch.filePath(QStringLiteral("start"));
    window->onExportClicked();
    EXPECT_EQ(start, scratch.filePath(QStringLiteral("start")));
    EXPECT_FALSE(g_ml->value("ids_csvfile").isEmpty());
    EXPECT_EQ(filter, g_ml->value("ids_csvfile") + QStringLiteral(" (*.csv)")) << "a named type";
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'));
    // The hidden R2 is left out: header, R1, R3, then the empty piece after the final newline.
    ASSERT_EQ(lines.size(), 4) << "header, two rows, and the final line end";
    EXPECT_TRUE(lines.at(0).startsWith(g_ml->value("ids_type") + QLatin1Char(',')));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("R1")));
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral("R3")));
    EXPECT_TRUE(lines.at(3).isEmpty());
    // A successful export moves the work folder to the target's folder.
    EXPECT_EQ(window->m_workDir, QFileInfo(target).absolutePath());

    // A cancelled dialog writes nothing and keeps the work folder.
    QFile::remove(target);
    // An empty answer means a cancelled dialog: no file appears and the work folder stays where
    // the last export put it.
    setSaveFileAnswer([](const QString&, const QString&) { return QString(); });
    window->onExportClicked();
    setSaveFileAnswer(nullptr);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(window->m_workDir, QFileInfo(target).absolutePath());
}

// An export that cannot be written leaves the previous one whole, leaves no
// scrap beside it, and tells why in a box: a size limit cuts the write short
// (as a full disk does), a folder that cannot exist stops it at the start.
TEST_F(MeasureWindowTest, AFailedExportKeepsThePreviousOneAndSaysWhy)
{
    pictureWith({{{10, 10}, {50, 40}}, {{60, 60}, {90, 90}}});
    window->resetMeasureStatus();
    // The previous export is 24 bytes, so the limit below is 40 bytes, which the new export with
    // its header and two rows must overrun.
    const QByteArray previous = "Type,Name\nRectangle,R1\n";
    const struct {
        const char* target;  // in the scratch folder
        bool limited;
        int reason;
    } cases[] = {
        {"results.csv", true, EFBIG},
        {"blocker/results.csv", false, ENOTDIR},
    };
    // A plain file named blocker makes blocker/results.csv impossible, so that case fails with
    // ENOTDIR at the start.
    QFile(scratch.filePath(QStringLiteral("blocker"))).open(QIODevice::WriteOnly);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const QString target = scratch.filePath(QString::fromLatin1(c.target));
        if (c.limited) {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(previous);
        }
        // The scratch listing, hidden files included, is taken before the export so a temporary
        // file left behind would show up as a difference.
        const QStringList before = QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden);
        prompts.clear();
        setSaveFileAnswer([&](const QString&, const QString&) { return target; });
        // The size limit is held only around the export and dropped before the checks, so the
        // test's own reads and writes run without it.
        std::unique_ptr<testenv::FileSizeLimit> limit;
        if (c.limited) {
            limit = std::make_unique<testenv::FileSizeLimit>(static_cast<rlim_t>(previous.size() + 16));
            ASSERT_TRUE(limit->isSet());
        }
        window->onExportClicked();
        limit.reset();
        setSaveFileAnswer(nullptr);

        if (c.limited) {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            // In the limited case the old file must still hold exactly its previous bytes.
            EXPECT_EQ(old.readAll(), previous);
        }
        EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), before);
        ASSERT_EQ(prompts.size(), 1);
        // The message must name the target in native separators and give the system text for the
        // expected error number, with a single OK button.
        EXPECT_EQ(prompts[0].text, formatText(g_ml->value("ids_savefilefailwhy"),
                                              {QDir::toNativeSeparators(target),
                                               QString::fromLocal8Bit(std::strerror(c.reason))}));
        EXPECT_EQ(prompts[0].buttons, MSG_OK);
    }
}

// The calibration in use, as the measures and the cameras read it.
TEST_F(MainWindowTest, AnswersForTheCalibrationInUse)
{
    MainWindow* w = &build();
    // The calibrations are set on the window and given to the bar directly, without going through
    // addCalibration.
    w->m_calibrations = {{"10X", 1000, 2}, {"20X", 2000, 3}};
    w->measureBar()->addCalibrations(w->m_calibrations);
    struct Case {
        int index;
        const char* name;
        double resolution;
    };
    // Index 0 and -1 give no calibration, while index 5, past the end, is expected to give the
    // last one, 20X.
    const Case cases[] = {{0, "", 0}, {1, "10X", 1000}, {2, "20X", 2000}, {5, "20X", 2000}, {-1, "", 0}};
    for (const Case& c : cases) {
        w->measureBar()->setMagnifyIndex(c.index);
        EXPECT_EQ(w->getCurCalibration().name, c.name) << c.index;
        EXPECT_EQ(w->getResolution(), c.resolution) << "no view, " << c.index;
        // The unit is the calibration's only when there is a resolution, and 0 otherwise.
        EXPECT_EQ(w->getUnit(), c.resolution > 0 ? w->getCurCalibration().unit : 0) << c.index;
    }

    // A still image measures with its own resolution, the live picture with the calibration's.
    w->measureBar()->setMagnifyIndex(1);
    LxImageView image(false);
    LxVideoView live;
    image.getMManager()->setResolution(777);
    live.getMManager()->setResolution(555);
    // A still image answers with its manager's own 777, while the live view answers with
    // calibration index 1's 1000 instead of its 555.
    w->m_curView = &image;
    EXPECT_EQ(w->getResolution(), 777);
    w->m_curView = &live;
    EXPECT_EQ(w->getResolution(), 1000);
    // m_curView is cleared before the local views go out of scope, so the window holds no pointer
    // to them when the fixture destroys it.
    w->m_curView = nullptr;
}

}  // namespace

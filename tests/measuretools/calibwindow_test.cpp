// The main window's scale bar, calibration, resolution and options handlers
// on a real window with an opened picture: modal dialogs are answered from a
// zero-time timer, message boxes by the scripted answers.
#include "modaldialogs.h"

#include "tests/mainwin/mainwinfixture.h"

#include "app/lxsetdlg.h"
#include "app/lxstatusbaritem.h"
#include "camera/lxcamera.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measuretools/lxcalibmanagerpanel.h"
#include "measuretools/lxcalibrationdlg.h"
#include "measuretools/lxmeasurebar.h"
#include "measuretools/lxmeasureinfo.h"
#include "measuretools/lxoptionpanel.h"
#include "measuretools/lxreadcalibdlg.h"
#include "measuretools/lxscalebardlg.h"
#include "panels/lxctrlpanel.h"
#include "views/lxview.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>


namespace {

// A camera whose preview runs below its largest listed resolution.
class SmallPreviewCamera : public LxCamera {
public:
    // The largest resolution, 2592 x 1944, sits in the middle of the list, so the expected notice
    // shows it is found by size, not by position.
    explicit SmallPreviewCamera(QObject* parent)
        : LxCamera(parent)
    {
        m_resList = {QSize(1280, 720), QSize(2592, 1944), QSize(640, 480)};
        // The header holds the running preview size, the first pair the notice reports.
        m_header.width = 640;
        m_header.height = 480;
    }
};

class CalibWindowTest : public MainWindowTest {
protected:
    // Builds the window, adds the two texts the calibration prompt and dialog use, opens a 400 x
    // 300 picture and returns its measure manager; the zoom is set to 100 so no zoom prompt comes
    // unless a test changes it.
    LxMeasureManager* picture()
    {
        build();
        // With %.0f a zoom of 50 becomes "zoom 50%?", the text the zoom test expects.
        texts.insert("ids_videozoomfloat", "zoom %.0f%%?", false);
        texts.insert("ids_apply", "Apply", false);
        open(writeImage(QStringLiteral("calibrated.png"), QSize(400, 300)));
        window->m_curView->updateScale(100);
        return window->m_curView->getMManager();
    }
    // The manager paints its calibration line only while one runs, and
    // reports its length when it does.
    static bool showsCalibrationLine(LxMeasureManager* manager)
    {
        // The spy is connected before painting, so a length emitted from paint is caught.
        QSignalSpy lengths(manager, &LxMeasureManager::calibrationLengthChanged);
        QImage image(400, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        manager->paint(painter);
        return !lengths.isEmpty();
    }
    // The dialog's own fields and lists, in the order they stand.
    static QLineEdit* field(QWidget& dialog, int i)
    {
        // An editable combo box owns a line edit of its own; skipping those leaves only the
        // dialog's fields, indexed in findChildren order.
        QList<QLineEdit*> own;
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
            if (!qobject_cast<QComboBox*>(edit->parent()))
                own << edit;
        return own.at(i);
    }
    static QComboBox* box(QWidget& dialog, int i) { return dialog.findChildren<QComboBox*>().at(i); }
    // The first tool, Select, stands in for all measuring tools.
    bool toolsEnabled() const { return window->measureBar()->toolActions().first()->isEnabled(); }
};

TEST_F(CalibWindowTest, ScaleBarLengthAndUnitReachTheManager)
{
    LxMeasureManager* manager = picture();
    // A measuring mode is set first so the test can see that placing a scale bar switches back to
    // Select.
    manager->setMeasureMode(MODE_RECT);
    bool calibrated = true;
    testenv::answerModal<LxScaleBarDlg>([this] { window->onScaleBarClicked(); }, [&](LxScaleBarDlg& d) {
        // With no unit list in the dialog the bar is placed in pixels.
        calibrated = d.findChild<QComboBox*>() != nullptr;
        field(d, 0)->setText("25");
        d.onAccept();
    });
    EXPECT_FALSE(calibrated) << "a picture without resolution measures in pixels";
    EXPECT_EQ(manager->measureMode(), MODE_SELECT);
    ASSERT_EQ(manager->getShapeListRef().size(), 1);

    // Calibrated: the unit list starts on the chosen calibration's unit.
    window->addCalibration({"10X", 4000, 3});
    // The resolution equals that of the 10X calibration, so the dialog starts on its unit 3.
    manager->setResolution(4000);
    int startUnit = -1;
    testenv::answerModal<LxScaleBarDlg>([this] { window->onScaleBarClicked(); }, [&](LxScaleBarDlg& d) {
        startUnit = d.getUnit();
        field(d, 0)->setText("2");
        d.onAccept();
    });
    EXPECT_EQ(startUnit, 3);
    EXPECT_EQ(manager->getShapeListRef().size(), 2);

    // Cancel, or a refused length, places nothing.
    testenv::answerModal<LxScaleBarDlg>([this] { window->onScaleBarClicked(); }, [](LxScaleBarDlg& d) { d.reject(); });
    testenv::answerModal<LxScaleBarDlg>([this] { window->onScaleBarClicked(); }, [](LxScaleBarDlg& d) {
        // A zero length is refused like a cancel: the shape count stays at two.
        field(d, 0)->setText("0");
        d.onAccept();
    });
    EXPECT_EQ(manager->getShapeListRef().size(), 2);
}

TEST_F(CalibWindowTest, ZoomedViewAsksFirstAndNoEndsThere)
{
    LxMeasureManager* manager = picture();
    window->m_curView->updateScale(50);
    // The scripted answers are given before the call that asks.
    answers = {MSG_NO};
    window->onCalibrationClicked();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().text, "zoom 50%?");
    EXPECT_EQ(prompts.first().buttons, unsigned(MSG_YES | MSG_NO));
    // No ends the calibration before anything starts: no dialog, no line drawn, and the tools stay
    // enabled.
    EXPECT_EQ(window->calibrationDlg(), nullptr);
    EXPECT_FALSE(showsCalibrationLine(manager));
    EXPECT_TRUE(toolsEnabled());

    answers = {MSG_YES};
    window->onCalibrationClicked();
    EXPECT_NE(window->calibrationDlg(), nullptr);
    // The calibration dialog is not modal, so the test closes it itself.
    window->calibrationDlg()->reject();
}

TEST_F(CalibWindowTest, APreviewBelowFullSizeGetsANoticeWhoseButtonEndsIt)
{
    LxMeasureManager* manager = picture();
    // The text holds a backslash-r-backslash-n sequence, which the expected prompt shows as a real
    // line break.
    texts.insert("ids_videocalibratemax1", "at %d x %d, not %d x %d.\\r\\nSwitch first.", false);
    SmallPreviewCamera camera(nullptr);
    // The window holds a plain pointer to a camera on the stack, reset below before the camera is
    // destroyed.
    window->ctrlPanel()->m_camera = &camera;
    // Yes is the notice's only button and ends the calibration.
    answers = {MSG_YES};
    window->onCalibrationClicked();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().text, "at 640 x 480, not 2592 x 1944.\nSwitch first.");
    EXPECT_EQ(prompts.first().buttons, unsigned(MSG_YES));
    EXPECT_EQ(window->calibrationDlg(), nullptr);
    EXPECT_FALSE(showsCalibrationLine(manager));

    // Closing the notice another way goes on.
    answers = {MSG_CANCEL};
    window->onCalibrationClicked();
    window->ctrlPanel()->m_camera = nullptr;
    ASSERT_NE(window->calibrationDlg(), nullptr);
    window->calibrationDlg()->reject();
}

TEST_F(CalibWindowTest, ACompletedCalibrationIsAddedAndTheToolsComeBack)
{
    LxMeasureManager* manager = picture();
    manager->setMeasureMode(MODE_LINE);
    window->onCalibrationClicked();
    EXPECT_TRUE(prompts.isEmpty()) << "at 100 % nothing is asked";
    // QPointer turns null once the dialog is deleted, which the checks after accept rely on.
    QPointer<LxCalibrationDlg> dialog = window->calibrationDlg();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    // The dialog is not modal, so the user can draw the calibration line on the picture while it
    // is open.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(manager->measureMode(), MODE_SELECT);
    EXPECT_FALSE(toolsEnabled());
    // The calibrate action is disabled while a calibration runs, so a second one cannot start.
    EXPECT_FALSE(window->measureBar()->calibrateAction()->isEnabled());
    EXPECT_TRUE(showsCalibrationLine(manager)) << "and its length reached the dialog";

    emit manager->calibrationLengthChanged(100);
    box(*dialog, 0)->setEditText("20X");
    box(*dialog, 1)->setCurrentIndex(2);  // mm
    field(*dialog, 0)->setText("1");
    // 100 pixels over 1 mm give 100000.00; the Apply test below gives 10000 for 254 pixels over 1
    // inch, both pixels per metre.
    EXPECT_EQ(field(*dialog, 2)->text(), "100000.00");
    dialog->accept();
    // The dialog is deleted through a deferred delete; delivering those events lets the QPointer
    // and the window's pointer be checked afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(window->calibrationDlg(), nullptr);
    EXPECT_TRUE(toolsEnabled());
    EXPECT_FALSE(showsCalibrationLine(manager));
    QComboBox* magnify = window->measureBar()->magnifyBox();
    // The new calibration is appended at the end of the magnification list and becomes the current
    // one.
    EXPECT_EQ(magnify->currentText(), "20X");
    EXPECT_EQ(magnify->currentIndex(), magnify->count() - 1);
    // mm stands at index 2 in the dialog but at 3 in the bar, whose unit list starts with pixels.
    EXPECT_EQ(window->measureBar()->unitBox()->currentIndex(), 3);
    EXPECT_EQ(window->getCurCalibration().resolution, 100000.0);

    // A cancelled calibration adds nothing but still gives the tools back.
    window->onCalibrationClicked();
    window->calibrationDlg()->reject();
    EXPECT_TRUE(toolsEnabled());
    // Two entries: NA and the 20X added above.
    EXPECT_EQ(magnify->count(), 2);
}

TEST_F(CalibWindowTest, ApplyChangesOnlyTheCalibratedPicture)
{
    LxMeasureManager* manager = picture();
    window->onCalibrationClicked();
    LxCalibrationDlg* dialog = window->calibrationDlg();
    ASSERT_NE(dialog, nullptr);
    QPushButton* apply = nullptr;
    // The button is found by the text picture() inserted for ids_apply.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == g_ml->value("ids_apply"))
            apply = b;
    ASSERT_NE(apply, nullptr) << "a still image offers Apply";

    emit manager->calibrationLengthChanged(254);
    box(*dialog, 1)->setCurrentIndex(5);  // inch
    field(*dialog, 0)->setText("1");
    apply->click();
    // 254 pixels over 1 inch give 10000, written to the picture at once.
    EXPECT_DOUBLE_EQ(manager->resolution(), 10000);
    // The status bar's last item shows the new resolution.
    EXPECT_EQ(window->statusItems().last()->text(), window->m_curView->getCanvResInfo());
    // Apply changes the picture only; the list still holds just NA.
    EXPECT_EQ(window->measureBar()->magnifyBox()->count(), 1) << "the calibration list is unchanged";

    dialog->reject();
    // Rejecting after Apply keeps the applied resolution.
    EXPECT_DOUBLE_EQ(manager->resolution(), 10000);
}

TEST_F(CalibWindowTest, ResolutionDialogSetsThePictureResolution)
{
    LxMeasureManager* manager = picture();
    window->addCalibration({"10X", 4000, 3});
    window->addCalibration({"20X", 8000, 3});
    // 123 matches neither calibration, so the dialog shows the picture's own value.
    manager->setResolution(123);
    double shown = 0;
    // Double-clicking the status bar's last item opens the resolution dialog.
    testenv::answerModal<LxReadCalibDlg>([this] { emit window->statusItems().last()->itemDoubleClicked(); },
                              [&](LxReadCalibDlg& d) {
                                  shown = field(d, 0)->text().toDouble();
                                  // Index 2 leads to 8000, the 20X calibration's resolution.
                                  box(d, 0)->setCurrentIndex(2);
                                  d.onAccept();
                              });
    EXPECT_EQ(shown, 123.0);
    EXPECT_DOUBLE_EQ(manager->resolution(), 8000);
    EXPECT_EQ(window->statusItems().last()->text(), window->m_curView->getCanvResInfo());

    // The handler can also be called directly; a typed value is dropped on reject.
    testenv::answerModal<LxReadCalibDlg>([this] { window->onResLabelDoubleClicked(); }, [](LxReadCalibDlg& d) {
        field(d, 0)->setText("55");
        d.reject();
    });
    EXPECT_DOUBLE_EQ(manager->resolution(), 8000) << "a cancelled dialog changes nothing";
}

TEST_F(CalibWindowTest, AcceptedOptionsRefillColumnsAndCalibrations)
{
    build();
    window->addCalibration({"10X", 4000, 3});
    // The same edits run in both dialogs, so only reject or accept differs.
    const auto edit = [](LxSetDlg& d) {
        d.calibPanel()->setCalibrations({{"4X", 1000, 2}, {"40X", 16000, 3}, {"100X", 40000, 3}});
        QList<bool> states = d.optionPanel()->getStates();
        // Turning off state 5 hides measurement column 5 once the dialog is accepted.
        states[5] = false;
        d.optionPanel()->setStates(states);
    };
    testenv::answerModal<LxSetDlg>([this] { window->onSetting(); }, [&](LxSetDlg& d) {
        edit(d);
        d.reject();
    });
    EXPECT_EQ(window->measureBar()->magnifyBox()->count(), 2) << "cancelled: nothing changes";

    testenv::answerModal<LxSetDlg>([this] { window->onSetting(); }, [&](LxSetDlg& d) {
        edit(d);
        d.accept();
    });
    QComboBox* magnify = window->measureBar()->magnifyBox();
    ASSERT_EQ(magnify->count(), 4);
    EXPECT_EQ(magnify->itemText(3), "100X");
    // addCalibration made 10X current at index 1; the index stays 1, which in the new list is 4X.
    EXPECT_EQ(window->getCurCalibration().name, "4X") << "the index stays within the new list";
    auto* table = window->measureInfo()->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    // Only the turned-off column is hidden; column 4 stays shown.
    EXPECT_TRUE(table->isColumnHidden(5));
    EXPECT_FALSE(table->isColumnHidden(4));
}

}  // namespace

// The host with a simulated camera opened from its list: snapshots opened as
// image tabs, time-lapse frames written under the save rules, recording state,
// trigger commands checked against the trigger-time range, resolution changes,
// exposure times snapped to the light frequency, flips and camera errors.
#include "hostfixture.h"

#include "fitskeys.h"
#include "modaldialogs.h"
#include "testenv.h"

#include "app/lxtabwidget.h"
#include "picture/imagefile.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "panels/exptimetext.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxexptimeeditdialog.h"
#include "panels/lxtimerdialog.h"
#include "panels/lxtriggerpanel.h"
#include "views/lximageview.h"
#include "views/lxvideoview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <opencv2/videoio.hpp>

#include <cstdlib>
#include <functional>

namespace {

class HostCapture : public HostTest {
protected:
    void frames(unsigned n)
    {
        step(*static_cast<LxUCamera*>(host()->m_camera), n);
    }
    LxVideoView* live() const { return qobject_cast<LxVideoView*>(app.livePage()); }
    // Clicks the snapshot button; the still's tab (the second one) once the frame came.
    LxImageView* snapshot()
    {
        host()->capturePanel()->snapButton()->click();
        frames(2);
        EXPECT_EQ(app.tabs()->count(), 2);
        return qobject_cast<LxImageView*>(app.tabs()->widget(1));
    }
    // The one shape drawn on the live page.
    void drawLine()
    {
        LxShape* line = LxShapeFactory::createShape(SHAPE_LINE);
        line->setPt(0, QPointF(10, 10));
        line->setPt(1, QPointF(500, 10));
        live()->getMManager()->addExifShapes({line});
    }
    // Pictures of the image type, quick saves and a time-lapse of count
    // pictures alike, go into a fresh folder, whose path this gives.
    QString saveInto(int imageType, int count)
    {
        const QString folder = setSaveRules(imageType, 0);
        chooseTimeLapse(0, count);
        app.setTimeLapseRules(app.saveRules());
        return folder;
    }
    // After two pictures written into the folder, the snapshot's tab saved
    // there as FITS: the names of the folder's files, three when all went well.
    QStringList withSavedSnapshot(const QString& folder)
    {
        EXPECT_EQ(filesIn(folder).size(), 2) << filesIn(folder).join(' ').toStdString();
        LxImageView* page = snapshot();
        if (!page || !page->saveWithFilePath(folder + QStringLiteral("/snapshot.fits"), false))
            ADD_FAILURE() << "the snapshot was not saved";
        const QStringList files = filesIn(folder);
        EXPECT_EQ(files.size(), 3) << files.join(' ').toStdString();
        return files;
    }
    // A trigger camera with a manual exposure of 6.2 ms, in trigger mode
    // from the source of that index; null when it did not open.
    LxTriggerPanel* openInTriggerMode(LxUCamera*& camera, int source, const char* model = "SC2100TR")
    {
        camera = openModel(model);
        if (!camera)
            return nullptr;
        camera->onAutoExpStateChanged(Qt::Unchecked);
        camera->onExpTimeValueChanged(6200);
        auto* panel = qobject_cast<LxTriggerPanel*>(host()->capturePanel());
        if (!panel)
            return nullptr;
        panel->triggerModeButton()->click();
        panel->setTriggerSourceValue(source, true);
        return panel;
    }
    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(HostCapture, ASnapshotOpensAnUnsavedTabWithCopiesOfTheLiveShapes)
{
    app.calibration = 1000.0;
    ASSERT_NE(openModel("SC1080C"), nullptr);
    drawLine();
    frames(1);
    LxImageView* still = snapshot();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(app.currentPage(), live()) << "the live tab stays selected";
    EXPECT_TRUE(still->isUnsaved());
    EXPECT_EQ(still->getCurImage().size(), QSize(1920, 1080));
    const QList<LxShape*> copies = still->getMManager()->getShapeListRef();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_NE(copies[0], live()->getMManager()->getShapeListRef().value(0)) << "copies, not the live shapes";
    EXPECT_EQ(copies[0]->m_pts, live()->getMManager()->getShapeListRef().value(0)->m_pts);
    EXPECT_DOUBLE_EQ(still->getMManager()->resolution(), 1000.0);
}

TEST_F(HostCapture, ASnapshotAtAnotherStillResolutionHasNoShapesAndItsOwnResolution)
{
    app.calibration = 1000.0;
    ASSERT_NE(openModel("SC1080C"), nullptr);
    drawLine();
    host()->capturePanel()->snapBox()->setCurrentIndex(1);
    frames(1);
    LxImageView* still = snapshot();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getCurImage().size(), QSize(1280, 720));
    EXPECT_TRUE(still->getMManager()->getShapeListRef().isEmpty());
    EXPECT_NEAR(still->getMManager()->resolution(), 1000.0 * 1280 / 1920, 1e-9)
        << "fewer pixels over the same field";
}

TEST_F(HostCapture, ATimeLapseWritesItsNumberedFilesAndStopsByItself)
{
    const QString folder = saveInto(1, 3);
    LxUCamera* camera = openModel("SC1080C");
    ASSERT_NE(camera, nullptr);
    QSignalSpy finished(host(), &LxCtrlPanel::autoCaptureFinished);
    camera->enableAutoCapture(true);
    frames(5);

    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(camera->isAutoCapture()) << "the application ended the series";
    const QStringList files = filesIn(folder);
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
    for (const QString& file : files)
        EXPECT_EQ(QImage(folder + '/' + file).size(), QSize(1920, 1080)) << file.toStdString();
}

// FITS files of every route a camera's stills take (time-lapse, quick save,
// a snapshot saved from its tab) carry the same keys: the capture time in UTC
// with milliseconds, the exposure in seconds and the camera's model.
TEST_F(HostCapture, FitsFromEveryCameraRouteCarryTheCaptureKeys)
{
    const QString folder = saveInto(3, 1);
    LxUCamera* camera = openModel("SC1080C");
    ASSERT_NE(camera, nullptr);
    camera->onAutoExpStateChanged(Qt::Unchecked);  // the exposure stays as it is
    frames(1);
    const double exposure = camera->m_curParam[PARAM_EXPTIME].value / 1e6;
    camera->enableAutoCapture(true);
    frames(3);
    camera->enableQuickSave(true);
    frames(2);
    const QStringList files = withSavedSnapshot(folder);
    ASSERT_EQ(files.size(), 3);
    for (const QString& file : files) {
        const FitsHeaderKeys keys = fitsHeaderKeys(folder + '/' + file);
        EXPECT_EQ(keys.status, 0) << file.toStdString();
        EXPECT_TRUE(isFitsDateWithMilliseconds(keys.dateObs)) << file.toStdString() << ": " << keys.dateObs;
        EXPECT_DOUBLE_EQ(keys.exposure, exposure) << file.toStdString();
        EXPECT_EQ(keys.instrument, "SC1080C") << file.toStdString();
    }
}

// In trigger mode the frames are exposed for the trigger time, not for the
// video mode's exposure: the FITS files of every route carry it, and so do the
// keys the frames of a software series are saved with.
TEST_F(HostCapture, FitsInTriggerModeCarryTheTriggerExposure)
{
    const QString folder = saveInto(3, 1);
    LxUCamera* camera = nullptr;
    LxTriggerPanel* panel = openInTriggerMode(camera, 5);  // software
    ASSERT_NE(panel, nullptr);
    camera->onTriggerTimeChanged(5000);
    ASSERT_EQ(camera->m_curParam[PARAM_TRIGTIME].value, 5000);
    ASSERT_EQ(camera->m_curParam[PARAM_EXPTIME].value, 6200);

    // The series' frames also feed the time-lapse and the quick save.
    camera->enableAutoCapture(true);
    camera->enableQuickSave(true);
    panel->numberBox()->setValue(3);
    panel->sequenceButton()->click();
    frames(3);
    ASSERT_EQ(app.triggered.size(), 3);
    EXPECT_DOUBLE_EQ(camera->captureKeys().exposureSeconds, 0.005) << "the keys of the series' frames";
    const QStringList files = withSavedSnapshot(folder);
    ASSERT_EQ(files.size(), 3);
    for (const QString& file : files)
        EXPECT_DOUBLE_EQ(fitsHeaderKeys(folder + '/' + file).exposure, 0.005) << file.toStdString();

    // Back in video mode the video exposure is the frames' again.
    panel->videoModeButton()->click();
    EXPECT_DOUBLE_EQ(camera->captureKeys().exposureSeconds, 0.0062);
}

// A trigger camera exposes for as long as its panel offers, 5 s: the end of
// the exposure slider reaches the camera and its label.
TEST_F(HostCapture, TriggerCamerasTakeTheLongestTimeTheirPanelOffers)
{
    for (const char* model : {"SC2100TR", "SC1300T"}) {
        SCOPED_TRACE(model);
        LxUCamera* camera = openModel(model);
        ASSERT_NE(camera, nullptr);
        auto* panel = qobject_cast<LxTriggerPanel*>(host()->capturePanel());
        ASSERT_NE(panel, nullptr);
        panel->setAutoExp(false);
        app.statusTexts.clear();
        QTest::keyClick(panel->expTimeSlider(), Qt::Key_End);
        deliver();
        unsigned device = 0;
        ASSERT_EQ(g_lib->Vexacam_get_ExpoTime(camera->handle(), &device), VX_S_OK);
        EXPECT_EQ(device, 5000000u);
        EXPECT_EQ(camera->m_curParam[PARAM_EXPTIME].value, 5000000);
        EXPECT_EQ(panel->expTimeButton()->text(), QLatin1String("5000.00ms"));
        EXPECT_TRUE(app.statusTexts.isEmpty()) << app.statusTexts.join('|').toStdString();
        host()->closeDevice();
    }
}

// A trigger time the camera refuses, from an input line as soon as it is
// chosen or from software when the trigger fires, leaves the time boxes and
// the frames' keys at the camera's own time, and the status bar says so.
TEST_F(HostCapture, ARefusedTriggerTimeLeavesTheBoxesAndFramesAtTheCamerasOwn)
{
    const struct {
        const char* source;
        int index;
    } rows[] = {{"input line", 0}, {"software", 5}};
    for (const auto& row : rows) {
        LxUCamera* camera = nullptr;
        LxTriggerPanel* panel = openInTriggerMode(camera, row.index);
        ASSERT_NE(panel, nullptr);
        deliver();
        unsigned own = 0;
        ASSERT_EQ(g_lib->Vexacam_get_ExpoTime(camera->handle(), &own), VX_S_OK);
        app.statusTexts.clear();

        sim.usbRefuse("put_ExpoTime");
        panel->unitBox(3)->setValue((panel->unitBox(3)->value() + 7) % 1000);  // a few milliseconds more or less
        if (row.index == 5) {
            panel->numberBox()->setValue(1);
            panel->sequenceButton()->click();
        }
        deliver();
        sim.usbRefuse(nullptr);
        EXPECT_EQ(camera->m_curParam[PARAM_TRIGTIME].value, own) << row.source;
        EXPECT_EQ(panel->getTriggerTimeValue(), static_cast<long long>(own)) << row.source;
        EXPECT_DOUBLE_EQ(camera->captureKeys().exposureSeconds, own / 1e6) << row.source;
        ASSERT_FALSE(app.statusTexts.isEmpty()) << row.source;
        EXPECT_EQ(app.statusTexts.last(), formatText(g_ml->value("ids_choicerefused"), {panel->title()})) << row.source;
        host()->closeDevice();
    }
}

// A trigger time out of the camera's range goes no further than the panel,
// on a camera with input lines as it is typed, on one with a software trigger
// alone when the trigger fires: the boxes go back to the time the camera
// uses, read back from it, with no total sent on the way, and the files carry
// that time.
TEST_F(HostCapture, AnOutOfRangeTriggerTimeLeavesTheBoxesAtTheCamerasOwn)
{
    const struct {
        const char* model;
        bool typed;  // refused as it is typed, else when the trigger fires
    } rows[] = {{"SC2100TR", true}, {"SC1300T", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        LxUCamera* camera = nullptr;
        LxTriggerPanel* panel = openInTriggerMode(camera, 0, row.model);
        ASSERT_NE(panel, nullptr);
        // 1 s 5 ms, from the smallest unit up so that each total is in range.
        panel->unitBox(4)->setValue(0);
        panel->unitBox(3)->setValue(5);
        panel->unitBox(2)->setValue(1);
        deliver();
        ASSERT_EQ(camera->m_curParam[PARAM_TRIGTIME].value, 1005000);
        unsigned own = 0;
        ASSERT_EQ(g_lib->Vexacam_get_ExpoTime(camera->handle(), &own), VX_S_OK);
        if (row.typed) {
            ASSERT_EQ(own, 1005000u) << "an input line's time reaches the camera as it is chosen";
        }
        QSignalSpy warnings(host(), &LxCtrlPanel::warnOccured);
        QSignalSpy sent(panel, &LxCapturePanel::triggerTimeChange);
        clearCalls();

        QSpinBox* seconds = panel->unitBox(2);
        seconds->selectAll();
        QTest::keyClicks(seconds, QStringLiteral("5"));  // 5.005 s, above the 5 s the camera takes
        if (!row.typed) {
            ASSERT_EQ(warnings.count(), 0);
            panel->singleButton()->click();
        }
        deliver();
        ASSERT_EQ(warnings.count(), 1);
        EXPECT_EQ(warnings.first().first().toInt(), int(WARN_TRIGGER_TIME_RANGE));
        ASSERT_EQ(sent.count(), 1) << "the typed total only";
        EXPECT_EQ(sent.first().first().toULongLong(), 5005000u);
        EXPECT_EQ(panel->getTriggerTimeValue(), static_cast<long long>(own));
        EXPECT_EQ(camera->m_curParam[PARAM_TRIGTIME].value, own);
        EXPECT_TRUE(calls().filter(QStringLiteral("put_ExpoTime")).isEmpty()) << calls().join(", ").toStdString();
        EXPECT_FALSE(panel->isRunning());
        EXPECT_DOUBLE_EQ(camera->captureKeys().exposureSeconds, own / 1e6);
        host()->closeDevice();
    }
}

// A time the camera refuses, however it was chosen, leaves the slider, its
// label and every file written afterwards at the camera's own time, and the
// status bar says that the camera kept it.
TEST_F(HostCapture, ARefusedExposureTimeLeavesPanelAndFilesAtTheCamerasOwn)
{
    const QString folder = saveInto(3, 1);
    LxUCamera* camera = openModel("SC2100TR");
    ASSERT_NE(camera, nullptr);
    auto* panel = qobject_cast<LxTriggerPanel*>(host()->capturePanel());
    ASSERT_NE(panel, nullptr);
    panel->setAutoExp(false);
    // Under DC light a time is not snapped: the camera's own stays as it is.
    host()->onExpTimeStepChanged(0.001f);
    camera->onExpTimeValueChanged(6200);
    const int64_t own = 6200;
    QSlider* slider = panel->expTimeSlider();
    const QString refusal = formatText(g_ml->value("ids_choicerefused"), {panel->title()});
    const auto press = [slider](Qt::Key key) { return [slider, key] { QTest::keyClick(slider, key); }; };
    const struct {
        const char* how;
        std::function<void()> choose;
    } choices[] = {
        {"drag to the end",
         [slider] {
             slider->setSliderDown(true);
             slider->setSliderPosition(slider->maximum() - 1);
             slider->setSliderPosition(slider->maximum());
             slider->setSliderDown(false);
         }},
        {"end key", press(Qt::Key_End)},
        {"page key", press(Qt::Key_PageUp)},
        {"exact time",
         [this] {
             testenv::answerModal<LxExpTimeEditDialog>([this] { host()->onValueExpTimeEdit(); },
                                                       [](LxExpTimeEditDialog& dialog) {
                                                           dialog.findChild<QDoubleSpinBox*>()->setValue(44.0);
                                                           dialog.onAccepted();
                                                       });
         }},
    };
    sim.usbRefuse("put_ExpoTime");
    for (const auto& c : choices) {
        app.statusTexts.clear();
        c.choose();
        deliver();
        unsigned device = 0;
        ASSERT_EQ(g_lib->Vexacam_get_ExpoTime(camera->handle(), &device), VX_S_OK);
        EXPECT_EQ(device, own) << c.how;
        EXPECT_EQ(camera->m_curParam[PARAM_EXPTIME].value, own) << c.how;
        EXPECT_LE(std::abs(slider->value() - camera->real2Slider(own)), 1) << c.how;
        EXPECT_EQ(panel->expTimeButton()->text(), expTimeText(own)) << c.how;
        ASSERT_FALSE(app.statusTexts.isEmpty()) << c.how;
        EXPECT_EQ(app.statusTexts.last(), refusal) << c.how;
    }
    sim.usbRefuse(nullptr);

    camera->enableAutoCapture(true);
    frames(3);
    camera->enableQuickSave(true);
    frames(2);
    for (const QString& file : withSavedSnapshot(folder))
        EXPECT_DOUBLE_EQ(fitsHeaderKeys(folder + '/' + file).exposure, own / 1e6) << file.toStdString();
}

// The refusal stays in the status bar until the camera takes another
// choice, of any panel, or closes; the camera's own time put back is no new
// choice, and a text shown since the refusal stays.
TEST_F(HostCapture, TheRefusalTextGoesWithTheNextChoiceTakenAndWithTheCamera)
{
    ASSERT_NE(openModel("SC1080C"), nullptr);
    LxExpPanel* panel = host()->expPanel();
    panel->autoExpBox()->setChecked(false);
    host()->onExpTimeStepChanged(0.001f);
    QSlider* slider = panel->expTimeSlider();
    const QString refusal = formatText(g_ml->value("ids_choicerefused"), {panel->title()});
    const auto refuseStep = [&] {
        sim.usbRefuse("put_ExpoTime");
        QTest::keyClick(slider, Qt::Key_PageUp);
        sim.usbRefuse(nullptr);
        deliver();
        ASSERT_FALSE(app.statusTexts.isEmpty());
        ASSERT_EQ(app.statusTexts.last(), refusal);
    };

    refuseStep();
    host()->onSliderExpTimeReleased();
    EXPECT_EQ(app.statusTexts.last(), refusal) << "the camera's own time again";
    QTest::keyClick(slider, Qt::Key_PageDown);
    deliver();
    EXPECT_TRUE(app.statusTexts.last().isEmpty()) << "a time the camera took";

    refuseStep();
    host()->m_camera->onSubsampleClicked(1 - static_cast<int>(host()->m_camera->m_curParam[PARAM_BINSKIP].value), true);
    deliver();
    EXPECT_TRUE(app.statusTexts.last().isEmpty()) << "a choice of another panel";

    refuseStep();
    host()->closeDevice();
    EXPECT_TRUE(app.statusTexts.last().isEmpty()) << "the camera closed";

    ASSERT_NE(openModel("SC1080C"), nullptr);
    host()->onExpTimeStepChanged(0.001f);
    refuseStep();
    app.showStatus(QStringLiteral("saved"));
    QTest::keyClick(slider, Qt::Key_PageDown);
    host()->closeDevice();
    EXPECT_EQ(app.statusTexts.last(), QLatin1String("saved"));
}

// The live page's watermark goes into a time-lapse frame only while the live
// tab is current.
TEST_F(HostCapture, ATimeLapseFrameCarriesTheWatermarkOnlyWithTheLiveTabCurrent)
{
    ASSERT_NE(openModel("SC1080C"), nullptr);
    live()->setWatermark(QStringLiteral("SAMPLE 42"));
    QImage plain(320, 240, QImage::Format_RGB888);
    plain.fill(QColor(20, 40, 60));
    for (const bool liveCurrent : {true, false}) {
        const QString folder = setSaveRules(1, 0);
        app.setTimeLapseRules(app.saveRules());
        if (!liveCurrent)
            app.addPage(new LxImageView(false, app.tabs()), QString(), 64, 48, 0, true);
        host()->onImageAutoCaptured(plain);
        const QStringList files = filesIn(folder);
        ASSERT_EQ(files.size(), 1);
        const QImage written = QImage(folder + '/' + files[0]).convertToFormat(QImage::Format_RGB888);
        EXPECT_EQ(written == plain, !liveCurrent) << "live tab current: " << liveCurrent;
    }
}

TEST_F(HostCapture, ATimeLapseFrameThatCannotBeWrittenIsReportedAndTheSeriesGoesOn)
{
    const QString folder = setSaveRules(1, 0);
    chooseTimeLapse(0, 0);
    // No file can be made in /proc, not even by root.
    SSParam unwritable = app.saveRules();
    unwritable.imagePath = QStringLiteral("/proc");
    app.setTimeLapseRules(unwritable);
    LxUCamera* camera = openModel("SC1080C");
    ASSERT_NE(camera, nullptr);
    QSignalSpy finished(host(), &LxCtrlPanel::autoCaptureFinished);
    camera->enableAutoCapture(true);
    frames(1);
    ASSERT_FALSE(app.statusTexts.isEmpty());
    EXPECT_TRUE(app.statusTexts.last().contains(QLatin1String("/proc/"))) << app.statusTexts.last().toStdString();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(camera->isAutoCapture());

    app.setTimeLapseRules(app.saveRules());
    frames(1);
    EXPECT_EQ(filesIn(folder).size(), 1) << "the next frame is written";
    camera->enableAutoCapture(false);
}

// A quick save names its file and folder. While a composition runs (the live
// frames feed its engine), it takes the composed picture, or says that there
// is none yet.
TEST_F(HostCapture, AQuickSaveTakesTheLiveFrameOrTheComposedPictureAndSaysWhere)
{
    const QString folder = setSaveRules(1, 0);
    ASSERT_NE(openModel("SC1080C"), nullptr);
    frames(1);
    host()->onQuickSaveImage();
    frames(1);
    QStringList files = filesIn(folder);
    ASSERT_EQ(files.size(), 1);
    ASSERT_FALSE(app.statusTexts.isEmpty());
    EXPECT_EQ(app.statusTexts.last(), quickSaveText(folder + '/' + files[0]));

    host()->onProcess(ADV_EDF);
    LxView* page = app.processingPage();
    ASSERT_NE(page, nullptr);
    app.tabs()->setCurrentWidget(live());  // the quick save acts from the live tab
    host()->onQuickSaveImage();
    EXPECT_EQ(app.statusTexts.last(), g_ml->value("ids_quicksavenothing"));
    EXPECT_EQ(filesIn(folder).size(), 1);

    std::vector<unsigned char> fused(static_cast<size_t>(LxCamera::frameBytes(1920, 1080)), 200);
    app.tabs()->setCurrentWidget(page);
    app.presentEdfResult(fused.data(), 1920, 1080);
    app.tabs()->setCurrentWidget(live());
    host()->onQuickSaveImage();
    files = filesIn(folder);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QImage(folder + '/' + files[1]).pixelColor(5, 5), QColor(200, 200, 200)) << "the composed picture";
    EXPECT_EQ(app.statusTexts.last(), quickSaveText(folder + '/' + files[1]));
    host()->onProcess(ADV_EDF);  // stops
}

TEST_F(HostCapture, RecordingShowsItsStateAndWritesAVideoThatPlays)
{
    const QString folder = setSaveRules(1, 0);  // MP4 videos
    ASSERT_NE(openModel("SC1080C"), nullptr);
    LxCapturePanel* capture = host()->capturePanel();
    capture->recordButton()->click();
    EXPECT_EQ(capture->recordButton()->text(), g_ml->value("ids_stop"));
    EXPECT_FALSE(capture->previewBox()->isEnabled());
    frames(5);
    QSignalSpy stopped(host()->m_camera, &LxCamera::stopedRecVideo);
    capture->recordButton()->click();
    ASSERT_TRUE(testenv::waitForSignals(stopped)) << "told once the file is complete";
    EXPECT_EQ(capture->recordButton()->text(), g_ml->value("ids_reco"));
    EXPECT_TRUE(capture->previewBox()->isEnabled());

    const QStringList files = filesIn(folder);
    ASSERT_EQ(files.size(), 1);
    ASSERT_FALSE(app.statusTexts.isEmpty());
    EXPECT_TRUE(app.statusTexts.last().contains(files[0]));
    cv::VideoCapture video((folder + '/' + files[0]).toStdString());
    ASSERT_TRUE(video.isOpened());
    EXPECT_GT(video.get(cv::CAP_PROP_FRAME_COUNT), 0);
    EXPECT_EQ(video.get(cv::CAP_PROP_FRAME_WIDTH), 1920);
}

// Closing the camera stops its recording, whose file is completed after the
// camera's panels have let it go: the stop is still told, once, with what the
// file holds.
TEST_F(HostCapture, ARecordingStoppedByClosingTheCameraIsTold)
{
    const QString folder = setSaveRules(1, 1);  // SER
    ASSERT_NE(openModel("SC1080C"), nullptr);
    LxCapturePanel* capture = host()->capturePanel();
    capture->recordButton()->click();
    frames(3);
    host()->closeDevice();
    EXPECT_EQ(capture->recordButton()->text(), g_ml->value("ids_reco"));
    // The file is completed on a thread of its own: its stamps wait beside it until then.
    const QString told = folder + '/';
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.statusTexts.filter(told).isEmpty(); }, 60000));
    const QStringList files = filesIn(folder);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    const QString saved = told + files[0] + QStringLiteral(": ");
    EXPECT_EQ(app.statusTexts.filter(saved).size(), 1) << app.statusTexts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(app.statusTexts.filter(told).size(), 1);
}

TEST_F(HostCapture, APreviewChangeKeepsStreamingAtTheNewSizeWithTheShapesCleared)
{
    struct Row {
        const char* model;
        bool stillFollows;  // the still index follows the preview index
    };
    for (const Row& row : {Row {"SC1080C", false}, Row {"SC5100S", true}}) {
        ASSERT_NE(openModel(row.model), nullptr) << row.model;
        frames(1);
        drawLine();
        LxCapturePanel* capture = host()->capturePanel();
        const QSize second = host()->m_camera->resolutionList().value(1);
        capture->previewBox()->setCurrentIndex(1);
        frames(2);
        EXPECT_EQ(live()->getFrameSize(), second) << row.model;
        EXPECT_TRUE(live()->getMManager()->getShapeListRef().isEmpty()) << row.model;
        EXPECT_EQ(capture->snapBox()->currentIndex(), row.stillFollows ? 1 : 0) << row.model;
        host()->closeDevice();
        app.tabs()->closeAll(-1);
    }
}

TEST_F(HostCapture, TriggerCommandsAreCheckedAgainstTheTriggerTimeRange)
{
    struct Row {
        eTriggerType command;
        int64_t time;
        bool warned;
        bool forwarded;
    };
    // The range is 100..1000 microseconds.
    const Row rows[] = {
        {TRIGGER_SINGLE, 50, true, false},     {TRIGGER_MULTIPLE, 2000, true, false},
        {TRIGGER_STOP, 50, false, true},       {TRIGGER_CONTINUOUS, 500, false, true},
        {TRIGGER_SINGLE, 100, false, true},    {TRIGGER_SINGLE, 0, false, false},
    };
    ASSERT_NE(openModel("SC2100TR"), nullptr);
    for (const Row& row : rows) {
        stParam& entry = host()->m_camera->m_curParam[PARAM_TRIGTIME];
        entry.minimum = 100;
        entry.maximum = 1000;
        entry.value = row.time;
        QSignalSpy warnings(host(), &LxCtrlPanel::warnOccured);
        QSignalSpy triggers(host(), &LxCtrlPanel::eventTrigger);
        host()->onTrigger(row.command);
        EXPECT_EQ(warnings.count(), row.warned ? 1 : 0) << row.command << " at " << row.time;
        if (row.warned) {
            EXPECT_EQ(warnings.first().first().toInt(), int(WARN_TRIGGER_TIME_RANGE));
        }
        // A refused start resets the trigger panel, which sends a stop of its own.
        int sent = 0;
        for (const QList<QVariant>& args : triggers)
            sent += *static_cast<const int*>(args.first().constData()) == row.command;
        EXPECT_EQ(sent, row.forwarded ? 1 : 0) << row.command << " at " << row.time;
        if (row.forwarded && row.command != TRIGGER_STOP) {
            EXPECT_FALSE(host()->capturePanel()->recordButton()->isEnabled()) << "no recording while triggering";
        }
        host()->onTrigger(TRIGGER_STOP);
    }
}

TEST_F(HostCapture, ExposureTimesSnapToTheLightFrequencyStep)
{
    struct Row {
        int64_t in;
        int64_t out;
    };
    // 50 Hz: steps of 10 ms, within 1 ms .. 95 ms.
    const Row rows[] = {{14999, 10000}, {15000, 20000}, {3000, 10000}, {94000, 90000}, {40000, 40000}};
    ASSERT_NE(openModel("SC1080C"), nullptr);
    stParam& entry = host()->m_camera->m_curParam[PARAM_EXPTIME];
    entry.minimum = 1000;
    entry.maximum = 95000;
    host()->onExpTimeStepChanged(10.0f);
    for (const Row& row : rows)
        EXPECT_EQ(host()->formatExpTime(row.in), row.out) << row.in;

    // The step also moved the camera's own time onto a step.
    clearCalls();
    host()->onSliderExpTimeChanged(host()->m_camera->real2Slider(33000));
    EXPECT_TRUE(calls().contains(QStringLiteral("put_ExpoTime 30000"))) << calls().join(", ").toStdString();

    // A step reported as 0 snaps nothing instead of dividing by zero.
    host()->onExpTimeStepChanged(0.0f);
    EXPECT_EQ(host()->formatExpTime(14999), 14999);
}

// The camera asks the user to wait: the host shows the count-down and
// returns once it closed by itself.
TEST_F(HostCapture, AWaitEventCountsDownInADialogThatClosesItself)
{
    QStringList shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
        auto* dialog = qobject_cast<LxTimerDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Seconds pass at once; every count is still shown.
        auto* countDown = dialog->findChild<QTimer*>();
        if (countDown->interval() != 0)
            countDown->setInterval(0);
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            bool number = false;
            label->text().toInt(&number);
            if (number && (shown.isEmpty() || shown.last() != label->text()))
                shown << label->text();
        }
    });
    poll.start(0);
    host()->handleEvent(EVENT_WAIT, 3);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(shown.mid(0, 3), QStringList({"3", "2", "1"}));
}

// A typed exposure time is snapped to the step like a dragged one.
TEST_F(HostCapture, AnExactExposureTimeIsSnappedAndSentToTheCamera)
{
    ASSERT_NE(openModel("SC1080C"), nullptr);
    host()->onExpTimeStepChanged(10.0f);
    clearCalls();
    const int opened = testenv::answerModal<LxExpTimeEditDialog>([this] { host()->onValueExpTimeEdit(); },
                                                                 [](LxExpTimeEditDialog& dialog) {
                                                                     // milliseconds
                                                                     dialog.findChild<QDoubleSpinBox*>()->setValue(44.0);
                                                                     dialog.onAccepted();
                                                                 });
    ASSERT_EQ(opened, 1);
    EXPECT_TRUE(calls().contains(QStringLiteral("put_ExpoTime 40000"))) << calls().join(", ").toStdString();
}

TEST_F(HostCapture, FlipsTurnTheLiveShapesOnlyWhileTheLiveTabIsCurrent)
{
    ASSERT_NE(openModel("SC1080C"), nullptr);
    frames(1);
    drawLine();
    const QList<QPointF> before = live()->getMManager()->getShapeListRef().value(0)->m_pts;
    host()->onHFlipClicked(true);
    const QList<QPointF> flipped = live()->getMManager()->getShapeListRef().value(0)->m_pts;
    EXPECT_NE(flipped, before);
    EXPECT_GT(flipped[0].x(), 1900.0) << "mirrored to the other side";
    EXPECT_EQ(flipped[0].y(), before[0].y());

    app.addPage(new LxImageView(false, app.tabs()), QString(), 64, 48, 0, true);
    host()->onVFlipClicked(true);
    EXPECT_EQ(live()->getMManager()->getShapeListRef().value(0)->m_pts, flipped);
}

TEST_F(HostCapture, AnInjectedCameraErrorClosesTheCameraBeforeItsMessage)
{
    LxUCamera* camera = openModel("SC1080C");
    ASSERT_NE(camera, nullptr);
    bool closedWhenReported = false;
    QObject scope;  // ends the connection with the test: the host outlives it
    QObject::connect(host(), &LxCtrlPanel::errorOccured, &scope,
                     [this, &closedWhenReported] { closedWhenReported = host()->m_camera == nullptr; });
    QSignalSpy errors(host(), &LxCtrlPanel::errorOccured);
    ASSERT_EQ(sim.usbInjectError(camera->handle()), 0);
    frames(1);
    deliver();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(closedWhenReported);
    EXPECT_FALSE(host()->capturePanel()->snapButton()->isEnabled());
}

}  // namespace

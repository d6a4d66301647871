// What the window says about captures: a recording whose folder cannot be
// made warns once, and a quick save names its file and folder; and how long
// the status bar keeps a choice the camera refused.
#include "mainwinfixture.h"
#include "modaldialogs.h"

#include "app/lxautocapturedlg.h"
#include "app/lxsavepanel.h"
#include "app/lxsetdlg.h"
#include "app/lxtriggeroptiondlg.h"
#include "base/filedialog.h"
#include "picture/imagefile.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "panels/lxpowerpanel.h"
#include "views/lximageview.h"
#include "views/lxvideoview.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>

namespace {

using CaptureWindowTest = CameraWindowTest;

// The save settings name recordings and quick saves.
void setOptionsRules(MainWindow& window, const SSParam& rules)
{
    window.m_saveParam = rules;
}

TEST_F(CaptureWindowTest, ARecordingIntoAFolderThatCannotBeMadeWarnsOnce)
{
    rules.videoPath = blocker() + QStringLiteral("/videos");
    rules.videoSubPath = 0;
    setOptionsRules(*window, rules);
    camera->doRecVideo(64, 48);
    EXPECT_FALSE(camera->isRecording());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, QStringLiteral("Failed to make path"));
}

TEST_F(CaptureWindowTest, AQuickSaveNamesItsFileAndFolder)
{
    rules.imagePath = scratch.filePath(QStringLiteral("pictures"));
    setOptionsRules(*window, rules);
    window->addViewTab(window->createVideoView(), QStringLiteral("live"), 32, 24, 0, true);
    camera->quickSaveFrame(frame());
    const QStringList files = QDir(rules.imagePath).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(window->statusBar()->currentMessage(),
              formatText(g_ml->value("ids_quicksaved"), {files[0], QDir::toNativeSeparators(rules.imagePath)}));
}

// The Options dialog's example is the name the next quick save takes: after
// earlier saves, and past a name that another program took meanwhile.
TEST_F(CaptureWindowTest, TheOptionsExampleIsTheNextQuickSavesName)
{
    rules.imagePath = scratch.filePath(QStringLiteral("pictures"));
    rules.imagePrefix.clear();
    rules.imageType = 3;  // FITS
    setOptionsRules(*window, rules);
    window->addViewTab(window->createVideoView(), QStringLiteral("live"), 32, 24, 0, true);
    for (int i = 0; i < 3; ++i)
        camera->quickSaveFrame(frame());
    QFile(rules.imagePath + QStringLiteral("/0004.fits")).open(QIODevice::WriteOnly);

    QString example;
    const int opened = testenv::answerModal<LxSetDlg>([this] { window->onSetting(); }, [&](LxSetDlg& d) {
        if (auto* label = d.savePanel()->findChild<QLabel*>(QStringLiteral("exampleLabel")))
            example = label->text();
        d.reject();
    });
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(example, rules.imagePath + QStringLiteral("/0004(1).fits"));
    camera->quickSaveFrame(frame());
    EXPECT_TRUE(QFile::exists(example)) << QDir(rules.imagePath).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_EQ(QDir(rules.imagePath).entryList(QDir::Files).size(), 5);
}

// What the status bar said of a quick save gives way to the end of each
// capture after it: a time-lapse run, a trigger command, a Save As.
TEST_F(CaptureWindowTest, EachFinishedCaptureReplacesTheQuickSavesStatusText)
{
    rules.imagePath = scratch.filePath(QStringLiteral("pictures"));
    setOptionsRules(*window, rules);
    window->addViewTab(window->createVideoView(), QStringLiteral("live"), 32, 24, 0, true);
    const auto status = [this] { return window->statusBar()->currentMessage(); };
    const auto quickSave = [&] {
        camera->quickSaveFrame(frame());
        ASSERT_TRUE(status().endsWith(QDir::toNativeSeparators(rules.imagePath))) << status().toStdString();
    };

    quickSave();
    window->autoCapDlg()->setParams(rules);
    LxCtrlPanel* panel = window->ctrlPanel();
    panel->startTimeLapse(true);
    panel->onImageAutoCaptured(frame());
    panel->onImageAutoCaptured(frame());
    panel->onImageAutoCaptured(QImage());  // the run's end
    EXPECT_EQ(status(), formatText(g_ml->value("ids_timelapsedone"), {2, 2}));

    // Frames saved or only shown, and a command the user stopped.
    quickSave();
    window->m_triggerShowMode = TRIGGER_SHOW_SAVE;
    window->triggerDlg()->setParams(rules);
    window->onMultiTrigger(frame());
    window->onMultiTrigger(frame());
    emit camera->sendEvent(EVENT_TRIGGER_DONE, 0);
    EXPECT_EQ(status(), formatText(g_ml->value("ids_triggerdone"), {2, 2}));
    quickSave();
    window->m_triggerShowMode = TRIGGER_SHOW_LIVE;
    window->onMultiTrigger(frame());
    emit camera->sendEvent(EVENT_TRIGGER_DONE, 0);
    EXPECT_EQ(status(), formatText(g_ml->value("ids_triggerdone"), {1, 0}));

    // Last, as the picture's tab stays the current one.
    quickSave();
    LxImageView* still = window->createImageView(true);
    window->addViewTab(still, QString(), 32, 24, 0, true);
    still->present(frame());
    const QString target = scratch.filePath(QStringLiteral("saved.png"));
    setSaveFileAnswer([&](const QString&, const QString&) { return target; });
    window->onSaveImage();
    setSaveFileAnswer(nullptr);
    EXPECT_EQ(status(), quickSaveText(target));
    EXPECT_TRUE(prompts.isEmpty());
}

// The refusal goes from the status bar with the next choice the camera takes;
// a text the window showed since stays.
TEST_F(CaptureWindowTest, ARefusalLeavesTheStatusBarWithTheNextChoiceTakenButALaterTextStays)
{
    rules.imagePath = scratch.filePath(QStringLiteral("pictures"));
    setOptionsRules(*window, rules);
    window->addViewTab(window->createVideoView(), QStringLiteral("live"), 32, 24, 0, true);
    const auto status = [this] { return window->statusBar()->currentMessage(); };
    camera->m_curParam[PARAM_LIGHTFREQ] = {1, 0, 2, true};
    const QString refusal = formatText(g_ml->value("ids_choicerefused"), {window->ctrlPanel()->powerPanel()->title()});

    emit camera->sendEvent(EVENT_REFUSED, PARAM_LIGHTFREQ);
    ASSERT_EQ(status(), refusal);
    emit camera->sendEvent(EVENT_TAKEN, PARAM_EXPTIME);
    EXPECT_TRUE(status().isEmpty());

    emit camera->sendEvent(EVENT_REFUSED, PARAM_LIGHTFREQ);
    ASSERT_EQ(status(), refusal);
    camera->quickSaveFrame(frame());
    const QString saved = status();
    ASSERT_NE(saved, refusal);
    emit camera->sendEvent(EVENT_TAKEN, PARAM_EXPTIME);
    EXPECT_EQ(status(), saved);
}

}  // namespace

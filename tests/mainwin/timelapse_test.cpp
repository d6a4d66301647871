// Time-lapse from the main window: the dialog starts a run on the open
// camera, the action then stops it and the counter names start again; the
// pictures a run could not save are counted and told; a run lost with its
// camera leaves the action ready; the customer panel's timed capture takes
// the run's values over.
#include "mainwinfixture.h"

#include "app/lxautocapturedlg.h"
#include "app/lxsavepanel.h"
#include "app/lxstatusbaritem.h"
#include "base/textformat.h"
#include "camera/lxcamera.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxctrlpanel.h"
#include "views/lxvideoview.h"

#include <QAction>
#include <QDir>
#include <QStatusBar>
#include <QTimer>

namespace {

class TimeLapseTest : public CameraWindowTest {
protected:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        rules.imagePrefix = QStringLiteral("lapse");
        window->m_saveParam = rules;
    }
    // Runs the time-lapse action with the dialog answered as given.
    void trigger(bool accept)
    {
        QTimer::singleShot(0, [this, accept] {
            if (accept)
                window->autoCapDlg()->accept();
            else
                window->autoCapDlg()->reject();
        });
        action()->trigger();
    }
    QAction* action() const { return window->mainActions().at(3); }
};

TEST_F(TimeLapseTest, TheDialogStartsARunAndTheActionStopsIt)
{
    trigger(false);
    EXPECT_FALSE(camera->isAutoCapture()) << "a cancelled dialog starts nothing";
    EXPECT_EQ(action()->toolTip(), QStringLiteral("Start Time-Lapse"));

    trigger(true);
    EXPECT_TRUE(camera->isAutoCapture());
    EXPECT_EQ(action()->toolTip(), QStringLiteral("Stop Time-Lapse"));
    EXPECT_EQ(window->m_saveParam.imagePrefix, QStringLiteral("lapse")) << "the dialog's save rules are kept";
    EXPECT_TRUE(window->getCaptureName().endsWith(QStringLiteral("lapse0001.png")));
    EXPECT_TRUE(window->getCaptureName().endsWith(QStringLiteral("lapse0002.png")));
    EXPECT_EQ(window->getCaptureTotalTime(), -1);
    EXPECT_EQ(window->getCaptureCompTime(), -1);

    action()->trigger();  // no dialog while a run is on
    EXPECT_FALSE(camera->isAutoCapture());
    EXPECT_EQ(action()->toolTip(), QStringLiteral("Start Time-Lapse"));
    EXPECT_TRUE(window->getCaptureName().endsWith(QStringLiteral("lapse0001.png"))) << "the counter starts again";
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(TimeLapseTest, CustomerCaptureTakesOverUnlessARunIsOn)
{
    window->setCapOem(true);
    EXPECT_FALSE(action()->isEnabled());
    LxCapturePanel* panel = window->ctrlPanel()->capturePanel();
    EXPECT_EQ(window->getCaptureNum(), panel->getCapNum());
    EXPECT_EQ(window->getCaptureTime(), panel->getCapTime());
    EXPECT_EQ(window->getCaptureTotalTime(), panel->getCapTotalTime());
    EXPECT_EQ(window->getCaptureCompTime(), panel->getLightCompTime());
    window->setCapOem(false);
    EXPECT_TRUE(action()->isEnabled());

    trigger(true);
    window->setCapOem(true);
    EXPECT_TRUE(action()->isEnabled()) << "ignored while the camera's run is on";
    EXPECT_EQ(window->getCaptureTotalTime(), -1);
}

// Pictures that could not be saved (no name, a failed write) are counted in
// the status bar while the run goes on without a box; its end tells the total.
TEST_F(TimeLapseTest, ARunCountsThePicturesItCouldNotSave)
{
    trigger(true);
    ASSERT_TRUE(camera->isAutoCapture());
    LxCtrlPanel* panel = window->ctrlPanel();
    panel->onImageAutoCaptured(frame());
    SSParam blocked = rules;
    blocked.imagePath = blocker() + QStringLiteral("/sub");
    window->autoCapDlg()->setParams(blocked);
    panel->onImageAutoCaptured(frame());
    panel->onImageAutoCaptured(frame());
    const QString count = formatText(g_ml->value("ids_timelapsenotsaved"), {2, 3});
    EXPECT_EQ(window->statusBar()->currentMessage(), count);
    EXPECT_TRUE(prompts.isEmpty()) << "no box interrupts the run";

    panel->onImageAutoCaptured(QImage());  // the run's end
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, count);
    EXPECT_FALSE(camera->isAutoCapture());
    EXPECT_EQ(action()->toolTip(), QStringLiteral("Start Time-Lapse"));
    EXPECT_EQ(QDir(rules.imagePath).entryList({QStringLiteral("lapse*")}, QDir::Files).size(), 1);

    // A run without failures ends without a word.
    trigger(true);
    panel->onImageAutoCaptured(frame());
    panel->onImageAutoCaptured(QImage());
    EXPECT_EQ(prompts.size(), 1);
}

TEST_F(TimeLapseTest, ARunLostWithItsCameraLeavesTheActionReadyToStart)
{
    trigger(true);
    ASSERT_EQ(action()->toolTip(), QStringLiteral("Stop Time-Lapse"));
    window->ctrlPanel()->handleEvent(EVENT_ERROR, CAMERR_DISCONNECTED);
    EXPECT_EQ(window->ctrlPanel()->m_camera, nullptr);
    EXPECT_EQ(action()->toolTip(), QStringLiteral("Start Time-Lapse"));
}

TEST_F(TimeLapseTest, TheLiveTabShowsTheCameraFrameRateAndOtherTabsNone)
{
    window->addViewTab(window->createVideoView(), QStringLiteral("live"), 32, 24, 0, true);
    LxStatusBarItem* fps = window->statusItems().at(1);
    ASSERT_FALSE(camera->fpsInfo().isEmpty());
    EXPECT_EQ(fps->text(), camera->fpsInfo());
    window->statusItems().at(0)->setContent(QStringLiteral("recording"));
    open(writeImage(QStringLiteral("still.png")));
    for (LxStatusBarItem* item : window->statusItems().mid(0, 3))
        EXPECT_TRUE(item->text().isEmpty());
}

}  // namespace

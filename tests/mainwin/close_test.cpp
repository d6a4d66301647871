// Closing the window: every tab from the last, a save prompt for each unsaved
// picture, Cancel keeps the window and writes nothing, and the settings and
// the network library's end come only with a close that goes through.
#include "mainwinfixture.h"

#include "helddisk.h"

#include "base/filedialog.h"
#include "base/settingsfile.h"
#include "base/textformat.h"
#include "views/lximageview.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>

namespace {

class CloseTest : public MainWindowTest {
protected:
    // n unsaved pictures, as snapshots are.
    void unsavedTabs(int n)
    {
        for (int i = 0; i < n; ++i) {
            LxImageView* view = window->createImageView(true);
            window->addViewTab(view, QString(), 30, 20, 0, true);
            QImage frame(30, 20, QImage::Format_RGB888);
            frame.fill(Qt::gray);
            view->present(frame);
        }
    }
    void openUsbCamera()
    {
        build();
        LXCamList usb;
        usb.type = 1;
        usb.index = 0;
        window->ctrlPanel()->onCamClicked(usb);
    }
    bool settingsWritten() const { return SettingsStore().contains(QStringLiteral("PanelWidth")); }
    bool networkFinished() const { return libraryLog(true).contains(QStringLiteral("Fini")); }
};

TEST_F(CloseTest, CancelKeepsTheWindowTheRemainingTabsAndTheOldSettings)
{
    build();
    unsavedTabs(3);
    answers = {MSG_NO, MSG_CANCEL};
    EXPECT_FALSE(window->close());
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts.at(0).buttons, unsigned(MSG_YES | MSG_NO | MSG_YESTOALL | MSG_NOTOALL | MSG_CANCEL));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("1*"), QStringLiteral("2*")})) << "the last tab closed first";
    EXPECT_FALSE(settingsWritten());
    EXPECT_FALSE(networkFinished());

    // The next close goes through: the first tab offers no answer for all.
    prompts.clear();
    answers = {MSG_NOTOALL};
    EXPECT_TRUE(window->close());
    ASSERT_EQ(prompts.size(), 1) << "No to all closes the rest without asking";
    EXPECT_EQ(window->tabWidget()->count(), 0);
    EXPECT_TRUE(settingsWritten());
    EXPECT_TRUE(networkFinished());
}

// Closing the window while a network camera records: the window does not
// wait for the file, and the network library, which completes it, is
// finished only once it is complete, as the window goes.
TEST_F(CloseTest, AWindowClosedWhileANetworkCameraRecordsLeavesItsFileComplete)
{
    build();
    window->m_saveParam.videoPath = scratch.path();
    window->m_saveParam.videoSubPath = 0;
    window->m_saveParam.videoType = 1;  // SER
    window->ctrlPanel()->onEventEnum();
    window->ctrlPanel()->onCamClicked({2, QString(), 0});
    LxCamera* camera = window->ctrlPanel()->m_camera;
    ASSERT_NE(camera, nullptr);
    camera->onRecordVideoClicked(true);
    const QString name = camera->videoName();
    const int frameBytes = camera->frameWidth() * camera->frameHeight() * 3;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(name).size() > 178; }, 60000)) << "a frame is written";
    HeldDisk disk;
    disk.arm();
    EXPECT_TRUE(window->close());
    ASSERT_TRUE(disk.holds());
    EXPECT_FALSE(networkFinished());
    disk.release();
    window.reset();
    EXPECT_TRUE(networkFinished());
    EXPECT_GT(completeSerFrames(name, frameBytes), 0);
}

TEST_F(CloseTest, TheFirstTabIsAskedWithYesNoAndCancelOnly)
{
    build();
    unsavedTabs(1);
    answers = {MSG_NO};
    EXPECT_TRUE(window->close());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().text, formatText(g_ml->value("IDD_PROMTSAVE.name"), {QStringLiteral("1")}))
        << "the prompt names the picture";
    EXPECT_EQ(prompts.first().buttons, unsigned(MSG_YES | MSG_NO | MSG_CANCEL));
    EXPECT_TRUE(settingsWritten());
}

// A file dialog cancelled during a close cancels the close: no picture is
// lost, whether the tab alone or the whole window was closing.
TEST_F(CloseTest, ACancelledSaveDialogKeepsTheTabsAndTheWindow)
{
    build();
    unsavedTabs(3);
    setSaveFileAnswer([](const QString&, const QString&) { return QString(); });
    answers = {MSG_YESTOALL};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("1*"), QStringLiteral("2*"), QStringLiteral("3*")}));
    EXPECT_EQ(window->tabWidget()->currentIndex(), 2) << "the tab asked about comes to the front";
    EXPECT_FALSE(settingsWritten());

    answers = {MSG_YES};
    window->tabWidget()->closeWidgetAt(0);
    EXPECT_EQ(window->tabWidget()->count(), 3);
    EXPECT_EQ(window->tabWidget()->currentIndex(), 0);
    setSaveFileAnswer(nullptr);
}

// A close with a camera open writes the settings file once: the camera's
// values and the panels' states, written as the camera closes with its page,
// go with the window's own keys.
TEST_F(CloseTest, TheSettingsFileIsWrittenOnce)
{
    openUsbCamera();
    ASSERT_NE(window->ctrlPanel()->m_camera, nullptr);
    const int before = settingsFileWrites();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(settingsFileWrites() - before, 1);
    EXPECT_EQ(window->ctrlPanel()->m_camera, nullptr);
    EXPECT_TRUE(settingsWritten());
    const SettingsStore store;
    EXPECT_TRUE(store.contains(QStringLiteral("PanelStatus/PanelExposure")));
    const QStringList groups = store.childGroups();
    EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
                            [&store](const QString& group) { return store.contains(group + QStringLiteral("/Gamma")); }))
        << "the camera's values";
}

// Closing the camera alone, with the window staying: one write too.
TEST_F(CloseTest, ACameraClosedAloneWritesTheSettingsFileOnce)
{
    openUsbCamera();
    ASSERT_NE(window->ctrlPanel()->m_camera, nullptr);
    const int before = settingsFileWrites();
    window->ctrlPanel()->closeDevice();
    EXPECT_EQ(window->ctrlPanel()->m_camera, nullptr);
    EXPECT_EQ(settingsFileWrites() - before, 1);
    EXPECT_TRUE(SettingsStore().contains(QStringLiteral("PanelStatus/PanelExposure")));
}

// A window that goes without its close (the program quits from elsewhere, a
// close broken off) closes its live camera first, while the panels and
// pages the camera reports to are whole, and keeps the camera's values.
TEST_F(CloseTest, AWindowDestroyedWithALiveCameraClosesItFirst)
{
    openUsbCamera();
    ASSERT_NE(window->ctrlPanel()->m_camera, nullptr);
    ASSERT_NE(window->videoView(), nullptr);
    clearLibraryLogs();
    window.reset();
    EXPECT_TRUE(libraryLog(false).contains(QStringLiteral("Close")));
    EXPECT_TRUE(SettingsStore().contains(QStringLiteral("PanelStatus/PanelExposure")));
}

// A camera plugged in or out after the window went reaches no part of it.
TEST_F(CloseTest, AWindowGoneHearsOfNoCameraComingOrGoing)
{
    build();
    window.reset();
    QLibrary* lib = g_lib->m_vexacamLib;
    auto attach = reinterpret_cast<PSimcamUsb_Attach>(lib->resolve("SimcamUsb_Attach"));
    auto detach = reinterpret_cast<PSimcamUsb_Detach>(lib->resolve("SimcamUsb_Detach"));
    ASSERT_TRUE(attach && detach);
    char id[64] = {};
    ASSERT_EQ(attach("SC1080C", id, sizeof id), 0);  // a notice to a window gone would be a use after free
    EXPECT_EQ(detach(id), 0);
    QCoreApplication::processEvents();
}

TEST_F(CloseTest, SavedPicturesCloseWithoutAPrompt)
{
    build();
    open(writeImage(QStringLiteral("a.png")));
    open(writeImage(QStringLiteral("b.png")));
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(settingsWritten());
}

}  // namespace

// What the window says about captures: a recording whose folder cannot be
// made warns once, and a quick save names its file and folder.
#include "mainwinfixture.h"

#include "base/textformat.h"
#include "views/lxvideoview.h"

#include <QDir>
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

}  // namespace

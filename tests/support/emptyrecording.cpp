/*
 * Checks, for any LxCamera, that a recording stopped before its first frame emits exactly one stop
 * signal, with code 1 and the empty-recording message naming the video, and leaves no file behind.
 */
#include "emptyrecording.h"

#include "testenv.h"

#include "base/maploader.h"
#include "base/textformat.h"
#include "camera/lxcamera.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

void expectNoFileFromARecordingWithoutAFrame(LxCamera& camera)
{
    QSignalSpy stopped(&camera, &LxCamera::stopedRecVideo);
    camera.onRecordVideoClicked(true);
    ASSERT_TRUE(camera.isRecording());
    // Read while recording, so that the message and the file checks use this recording's name.
    const QString name = camera.videoName();
    camera.onRecordVideoClicked(true);  // a second click stops
    ASSERT_TRUE(testenv::waitForSignals(stopped));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 1);
    EXPECT_EQ(stopped[0][1].toString(), formatText(g_ml->value("ids_recordempty"), {name}));
    EXPECT_FALSE(QFileInfo::exists(name));
}

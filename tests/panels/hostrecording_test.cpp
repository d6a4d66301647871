// Recordings through the host while the disk holds the video writer: record
// pressed while the network camera completes the last file is refused at
// once, and a closed camera goes only once its file is complete and its
// device closed, a network camera clicked again meanwhile opening then.
#include "hostfixture.h"

#include "helddisk.h"
#include "testenv.h"

#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "camera/lxncamera.h"
#include "camera/netevents.h"
#include "panels/lxcameralistpanel.h"
#include "panels/lxcapturepanel.h"

#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class HostRecording : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The network library's frames reach the streaming camera as in the program.
        m_events.start();
        host()->onEventEnum();
    }
    // Clicks the network camera of the list.
    void clickNet()
    {
        for (const LXCamList& entry : host()->camListPanel()->getCamList()) {
            if (entry.type == 2) {
                host()->onCamClicked(entry);
                return;
            }
        }
        ADD_FAILURE() << "no network camera listed";
    }
    LxNCamera* net() const { return qobject_cast<LxNCamera*>(host()->m_camera); }
    int frameBytes() const { return net()->frameWidth() * net()->frameHeight() * 3; }
    void frames(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            ASSERT_EQ(sim.netStep(net()->handle(), 1), 0);
            deliver();
        }
    }
    QPushButton* recordButton() const { return host()->capturePanel()->recordButton(); }
    // Opens the network camera and records two frames into a SER file of a
    // fresh folder, whose path this gives.
    QString recordTwoFrames()
    {
        const QString folder = setSaveRules(0, 1);
        clickNet();
        if (!net()) {
            ADD_FAILURE() << "the network camera did not open";
            return folder;
        }
        recordButton()->click();
        frames(2);
        return folder;
    }
    // The SER files of the folder, by name.
    static QStringList videos(const QString& folder)
    {
        QStringList names;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.ser")}, QDir::Files, QDir::Name))
            names << QDir(folder).filePath(name);
        return names;
    }

    LxNetEvents m_events;
};

TEST_F(HostRecording, RecordPressedWhileTheLastFileIsCompletedIsRefusedAtOnce)
{
    const QString folder = recordTwoFrames();
    ASSERT_TRUE(net() && net()->isRecording() && !HasFailure());
    QStringList told;
    LxMessageBox::setAnswerFunction([&told](const QString& text, unsigned, unsigned) {
        told << text;
        return MSG_OK;
    });
    QSignalSpy done(net(), &LxCamera::jobsDone);
    {
        HeldDisk disk;
        disk.arm();
        recordButton()->click();
        EXPECT_EQ(recordButton()->text(), g_ml->value("ids_reco")) << "stopped from the press";
        ASSERT_TRUE(disk.holds());
        recordButton()->click();
        EXPECT_EQ(recordButton()->text(), g_ml->value("ids_reco")) << "not recording";
        EXPECT_EQ(told, QStringList {g_ml->value("ids_recordbusy")}) << "told at once";
        EXPECT_FALSE(host()->capturePanel()->previewBox()->isEnabled()) << "until the stop is told";
        disk.release();
        ASSERT_TRUE(testenv::waitForSignals(done));
    }
    LxMessageBox::setAnswerFunction({});
    EXPECT_TRUE(host()->capturePanel()->previewBox()->isEnabled());
    recordButton()->click();
    EXPECT_EQ(recordButton()->text(), g_ml->value("ids_stop")) << "recording once the device is free";
    ASSERT_NO_FATAL_FAILURE(frames(1));
    QSignalSpy stopped(net(), &LxCamera::stopedRecVideo);
    recordButton()->click();
    ASSERT_TRUE(testenv::waitForSignals(stopped));

    const QStringList files = videos(folder);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(completeSerFrames(files[0], frameBytes()), 2);
    EXPECT_EQ(completeSerFrames(files[1], frameBytes()), 1);
}

// Closing the camera while it records: the window goes on while the file is
// completed and the device closed, the camera object stays until then and
// goes after its stop is told; the network camera clicked again meanwhile
// opens once its device is let go.
TEST_F(HostRecording, AClosedCameraGoesOnceItsFileIsCompleteAndOpensAgainThen)
{
    const QString folder = recordTwoFrames();
    ASSERT_TRUE(net() && net()->isRecording() && !HasFailure());
    const QPointer<LxCamera> closed(net());
    {
        HeldDisk disk;
        disk.arm();
        host()->closeDevice();
        ASSERT_TRUE(disk.holds());
        EXPECT_TRUE(handlesPostedEvents()) << "the window handles its events";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(closed.isNull()) << "kept while its file is completed";
        EXPECT_TRUE(host()->camerasAtWork());
        clickNet();
        EXPECT_EQ(host()->m_camera, nullptr) << "its device is still held";
        disk.release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull() && host()->m_camera; }, 60000));
    }
    ASSERT_NE(net(), nullptr);
    EXPECT_TRUE(net()->isOpen());
    EXPECT_FALSE(host()->camerasAtWork());
    ASSERT_NO_FATAL_FAILURE(frames(1));
    const QStringList files = videos(folder);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(completeSerFrames(files[0], frameBytes()), 2);
    EXPECT_EQ(app.statusTexts.filter(files[0]).size(), 1) << "its stop told once";
}

}  // namespace

// UVC cameras in the host: listed between the USB and the network cameras,
// listed anew as they come and go, the open one closed when it leaves (its
// recording kept whole), and the panels chosen by the camera's register access.
#include "hostfixture.h"

#include "base/maploader.h"
#include "base/textformat.h"
#include "camera/lxscameraf.h"
#include "fakekamlo.h"
#include "panels/lxcameralistpanel.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxhistpanel.h"
#include "panels/lxpowerpanel.h"
#include "panels/lxrgbwbpanel.h"
#include "panels/lxwbpanel.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <opencv2/videoio.hpp>

namespace {

const QString k510A = QStringLiteral("UVC Microscope Camera 510A");
const QString kWebcam = QStringLiteral("USB 2.0 Camera");

class UvcHost : public HostTest {
protected:
    // Clicks the UVC line of that name; the camera it opened, or null.
    LxCamera* clickUvc(const QString& name)
    {
        for (const LXCamList& entry : host()->camListPanel()->getCamList()) {
            if (entry.type == 3 && entry.name == name) {
                host()->onCamClicked(entry);
                return host()->m_camera;
            }
        }
        ADD_FAILURE() << "no UVC line " << name.toStdString();
        return nullptr;
    }
};

TEST_F(UvcHost, UvcCamerasAreListedAfterTheUsbCamerasAndBeforeTheNetworkCamera)
{
    fakeUsbNames({"usb"});
    fakeNetNames({"net"});
    plugUvc("UV510A");
    plugUvc("UVWEB");
    host()->onEventHotPlug(QString());
    EXPECT_EQ(listed(), (QStringList {"1:usb", "3:" + k510A, "3:" + kWebcam, "2:net"}));

    // However often the list is made, the enumerator's change reaches the host once.
    const QMetaMethod changed = QMetaMethod::fromSignal(&LXKAMLOCAMERA::kamloHotPlug);
    EXPECT_EQ(receiverCount(uvcEnumerator(), changed), 1);
}

TEST_F(UvcHost, PluggingInAndOutRelistsAndTheOpenCameraClosesOnlyWhenItLeaves)
{
    fakeUsbNames({"usb"});
    fakeNetNames({});
    host()->onEventHotPlug(QString());
    const int microscope = plugUvc("UV510A");
    ASSERT_EQ(listed(), (QStringList {"1:usb", "3:" + k510A}));
    LxCamera* camera = clickUvc(k510A);
    ASSERT_NE(camera, nullptr);
    QSignalSpy errors(host(), &LxCtrlPanel::errorOccured);

    const int webcam = plugUvc("UVWEB");
    EXPECT_EQ(listed(), (QStringList {"1:usb", "3:" + k510A, "3:" + kWebcam}));
    EXPECT_EQ(host()->m_camera, camera);

    unplugUvc(microscope);
    EXPECT_EQ(listed(), (QStringList {"1:usb", "3:" + kWebcam}));
    EXPECT_EQ(host()->m_camera, nullptr);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toInt(), int(ERR_REMOVED));

    unplugUvc(webcam);
    EXPECT_EQ(listed(), QStringList {"1:usb"});
}

TEST_F(UvcHost, AnUnpluggedCameraThatWasRecordingLeavesAPlayableFile)
{
    fakeUsbNames({});
    fakeNetNames({});
    const int microscope = plugUvc("UV510A");
    const QString folder = setSaveRules(0, 0);
    LxCamera* camera = clickUvc(k510A);
    ASSERT_NE(camera, nullptr);
    // The smallest preview keeps the encoder quick.
    host()->capturePanel()->previewBox()->setCurrentIndex(camera->resolutionList().size() - 1);
    const QSize size(camera->frameWidth(), camera->frameHeight());
    ASSERT_EQ(size, camera->resolutionList().last());

    camera->onRecordVideoClicked(true);
    ASSERT_TRUE(camera->isRecording());
    const unsigned char* shown = camera->frameData();
    // The capture thread records each frame before it is shown. A frame made
    // while every buffer is still queued is lost, so frames are made until
    // one is shown.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            uvcHub.camera(microscope)->step(1);
            deliver();
            return camera->frameData() != shown;
        },
        60000))
        << "a frame is recorded";
    unplugUvc(microscope);
    ASSERT_EQ(host()->m_camera, nullptr);
    // The file is completed on a thread of its own: its stop is told then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.statusTexts.filter(folder + '/').isEmpty(); }, 60000));

    const QStringList videos = QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    ASSERT_EQ(videos.size(), 1);
    cv::VideoCapture video(QDir(folder).filePath(videos.first()).toStdString());
    ASSERT_TRUE(video.isOpened());
    int frames = 0;
    cv::Mat frame;
    while (video.read(frame)) {
        ++frames;
        EXPECT_EQ(QSize(frame.cols, frame.rows), size);
    }
    EXPECT_GT(frames, 0);
}

// A listed device behind a driver of the test's own kind.
class OneFakeDevice : public FakeKamloMaker {
public:
    QVector<tagLXKAMLODev> enumKAMLODevice() override { return {{"0a47510a", "fake", "/fake/video0"}}; }
};

TEST_F(UvcHost, TheDeviceTypeAndRegisterAccessChooseThePanels)
{
    struct Case {
        int type;
        bool xu;
        const char* exposure;  // class of the exposure panel
        bool ms;
        const char* whiteBalance;  // class of the white-balance panel
        bool wbModes;
    };
    const Case cases[] = {
        {3, true, "LxNExpPanel", false, "LxRGBWBPanel", false},
        {3, false, "LxLLExpPanel", false, "LxAWBPanel", false},
        {4, false, "LxNExpPanel", true, "LxRGBWBPanel", true},
        {5, false, "LxNExpPanel", true, "LxRGBWBPanel", true},
        {6, false, "LxNExpPanel", true, "LxROIWBPanel", false},
    };
    fakeNetNames({});
    OneFakeDevice maker;
    LxSCameraF::setEnumerator(&maker);
    // The host lists from the fixture's enumerator again, however the test ends.
    const std::shared_ptr<void> restore(nullptr, [this](void*) { LxSCameraF::setEnumerator(uvcEnumerator()); });
    host()->onEventHotPlug(QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.xu ? " with" : " without") << " registers");
        maker.kind.type = c.type;
        maker.kind.xu = c.xu;
        LxCamera* camera = clickUvc(QStringLiteral("fake"));
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->camType(), c.type);

        EXPECT_STREQ(host()->expPanel()->metaObject()->className(), c.exposure);
        EXPECT_EQ(host()->expPanel()->isMsUnit(), c.ms);
        EXPECT_STREQ(host()->wbPanel()->metaObject()->className(), c.whiteBalance);
        if (auto* rgb = qobject_cast<LxRGBWBPanel*>(host()->wbPanel())) {
            EXPECT_EQ(rgb->withModes(), c.wbModes);
        }
        EXPECT_TRUE(host()->m_visiblePanels.contains(host()->expPanel()));
        EXPECT_TRUE(host()->m_visiblePanels.contains(host()->wbPanel()));
        EXPECT_FALSE(host()->m_visiblePanels.contains(host()->histPanel()));
        host()->closeDevice();
    }

    // A USB camera after them shows its own white-balance panel and no other.
    ASSERT_NE(openModel("SC1080C"), nullptr);
    EXPECT_STREQ(host()->wbPanel()->metaObject()->className(), "LxTWBPanel");
    EXPECT_FALSE(host()->expPanel()->isMsUnit());
    for (LxPanel* panel : host()->m_visiblePanels) {
        if (qobject_cast<LxWBPanel*>(panel)) {
            EXPECT_EQ(panel, host()->wbPanel());
        }
    }
}

// The one-push button is off for a camera whose one push cannot pass, and on
// again for one whose can.
TEST_F(UvcHost, TheOnePushButtonFollowsWhatTheCameraTakes)
{
    fakeUsbNames({});
    fakeNetNames({});
    plugUvc("UV510A");
    ASSERT_NE(clickUvc(k510A), nullptr);
    auto* rgb = qobject_cast<LxRGBWBPanel*>(host()->wbPanel());
    ASSERT_NE(rgb, nullptr);
    EXPECT_FALSE(rgb->pushButton()->isEnabled());
    host()->closeDevice();

    OneFakeDevice maker;
    maker.kind.xu = true;
    LxSCameraF::setEnumerator(&maker);
    const std::shared_ptr<void> restore(nullptr, [this](void*) { LxSCameraF::setEnumerator(uvcEnumerator()); });
    host()->onEventHotPlug(QString());
    ASSERT_NE(clickUvc(QStringLiteral("fake")), nullptr);
    ASSERT_EQ(host()->wbPanel(), rgb);
    EXPECT_TRUE(rgb->pushButton()->isEnabled());
    host()->closeDevice();
}

// A light-source frequency the camera's menu lacks (this microscope has no
// "off", the program's DC) is refused: the panel goes back to what the camera
// kept, and the status bar says so in the user's language.
TEST_F(UvcHost, ARefusedLightFrequencyReturnsToTheCamerasOwn)
{
    fakeUsbNames({});
    fakeNetNames({});
    plugUvc("UVMANUAL");
    LxCamera* camera = clickUvc(QStringLiteral("USB Microscope"));
    ASSERT_NE(camera, nullptr);
    LxPowerPanel* power = host()->powerPanel();
    ASSERT_TRUE(power->isVisibleTo(host()));
    const int kept = power->GetCheckedIndex();
    ASSERT_EQ(kept, 1) << "the camera starts at 50 Hz";
    QRadioButton* dc = nullptr;
    for (QRadioButton* button : power->findChildren<QRadioButton*>()) {
        if (button->text() == g_ml->value("IDD_CAMERALS.dc"))
            dc = button;
    }
    ASSERT_NE(dc, nullptr);
    QSignalSpy steps(power, &LxPowerPanel::expTimeStepChanged);
    app.statusTexts.clear();
    dc->click();
    deliver();
    EXPECT_EQ(power->GetCheckedIndex(), kept);
    EXPECT_FALSE(dc->isChecked());
    EXPECT_EQ(camera->m_curParam[PARAM_LIGHTFREQ].value, kept);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_FLOAT_EQ(steps.last().first().toFloat(), 10.0f) << "the exposure steps follow 50 Hz again";
    ASSERT_FALSE(app.statusTexts.isEmpty());
    EXPECT_EQ(app.statusTexts.last(), formatText(g_ml->value("ids_choicerefused"), {power->title()}));

    // A frequency the camera has holds, and the refusal goes from the status bar.
    const int told = app.statusTexts.size();
    for (QRadioButton* button : power->findChildren<QRadioButton*>()) {
        if (button->text() == g_ml->value("IDD_CAMERALS.ac60"))
            button->click();
    }
    deliver();
    EXPECT_EQ(power->GetCheckedIndex(), 0);
    EXPECT_EQ(camera->m_curParam[PARAM_LIGHTFREQ].value, 0);
    EXPECT_EQ(app.statusTexts.mid(told), QStringList {QString()});
    host()->closeDevice();
}

}  // namespace

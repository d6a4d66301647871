// Every simulated camera model gets the white-balance panel its library
// answers to: opening it and using every mode and control of the panel shown
// makes no call the library refuses, and every slider moved changes the
// picture.
#include "hostfixture.h"
#include "logcapture.h"

#include "camera/lxncamera.h"
#include "camera/netevents.h"
#include "camera/lxscamera.h"
#include "camera/lxucamera.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxwbpanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QThread>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The host lists the first network camera the library enumerates: this one
// enumerates the cameras of the model asked for first.
decltype(LXLibLoader::Vexanam_Enum) g_libraryEnum = nullptr;
std::string g_firstModel;

int modelFirstEnum(VexanamDevice devices[], int capacity)
{
    const int count = g_libraryEnum(devices, capacity);
    std::stable_partition(devices, devices + std::clamp(count, 0, capacity),
                          [](const VexanamDevice& d) { return g_firstModel == d.model; });
    return count;
}

class WBModes : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The network library's frames reach the streaming camera as in the program.
        m_events.start();
    }

    void TearDown() override
    {
        HostTest::TearDown();
        for (const std::string& id : attachedUsb)
            sim.usbDetach(id.c_str());
        for (const std::string& id : attached)
            sim.netDetach(id.c_str());
    }

    // Opens the listed camera of that type and model through the host.
    bool openListed(int type, const QString& model)
    {
        if (type == 2) {
            if (g_lib->Vexanam_Enum != &modelFirstEnum) {
                g_libraryEnum = g_lib->Vexanam_Enum;  // the fixture puts it back
                g_lib->Vexanam_Enum = &modelFirstEnum;
            }
            g_firstModel = model.toStdString();
        }
        host()->onEventHotPlug(QString());
        host()->onEventEnum();
        for (const LXCamList& entry : host()->camListPanel()->getCamList()) {
            const bool named = type == 2 ? entry.name == model || entry.name.startsWith(model + QStringLiteral(" ("))
                                         : entry.name.contains(model);
            if (entry.type == type && named) {
                host()->onCamClicked(entry);
                return host()->m_camera != nullptr;
            }
        }
        ADD_FAILURE() << "no listed camera " << model.toStdString() << " in " << listed().join(',').toStdString();
        return false;
    }

    // The open camera's next frame, shown; false when none comes.
    bool nextFrame()
    {
        LxCamera* camera = host()->m_camera;
        const unsigned char* shown = camera->frameData();
        if (auto* usb = qobject_cast<LxUCamera*>(camera))
            sim.usbStep(usb->handle(), 1);
        else if (auto* net = qobject_cast<LxNCamera*>(camera))
            sim.netStep(net->handle(), 1);
        else
            uvcHub.camera(uvcNumber)->step(1);
        QElapsedTimer clock;
        clock.start();
        // The UVC capture thread decodes the frame before it is shown.
        while (camera->frameData() == shown && clock.elapsed() < 10000) {
            deliver();
            QThread::msleep(1);
        }
        return camera->frameData() != shown;
    }

    // The mean colour of the newest frame, once the frames in flight (those
    // the UVC capture thread still decodes) are shown.
    cv::Scalar settledPicture()
    {
        const int frames = qobject_cast<LxSCamera*>(host()->m_camera) ? 2 : 1;
        for (int i = 0; i < frames; ++i)
            EXPECT_TRUE(nextFrame()) << "a frame comes";
        const LxCamera* camera = host()->m_camera;
        const cv::Mat frame(camera->frameHeight(), camera->frameWidth(), CV_8UC3,
                            const_cast<unsigned char*>(camera->frameData()),
                            static_cast<size_t>(LxCamera::frameBytes(camera->frameWidth(), 1)));
        return cv::mean(frame);
    }

    // Moves every shown, enabled slider, each of which changes the picture,
    // and presses every shown, enabled push button.
    void useControls(LxWBPanel* panel)
    {
        cv::Scalar before = settledPicture();
        for (QSlider* s : panel->findChildren<QSlider*>()) {
            if (!s->isVisibleTo(panel) || !s->isEnabled())
                continue;
            const int from = s->value();
            s->setValue(from == s->maximum() ? s->minimum() : s->maximum());
            deliver();
            const cv::Scalar after = settledPicture();
            const double change = std::abs(after[0] - before[0]) + std::abs(after[1] - before[1])
                                  + std::abs(after[2] - before[2]);
            EXPECT_GT(change, 1.0) << host()->m_camera->modelName().toStdString() << ": the slider from " << from
                                   << " to " << s->value() << " leaves the picture as it was";
            before = after;
        }
        deliver();
        for (QPushButton* b : panel->findChildren<QPushButton*>()) {
            if (b->isVisibleTo(panel) && b->isEnabled())
                b->click();
        }
        deliver();
    }

    // The smallest preview keeps the frames quick (a network camera would
    // have to open again: it keeps its size).
    void smallestPreview()
    {
        if (qobject_cast<LxNCamera*>(host()->m_camera))
            return;
        QComboBox* box = host()->capturePanel()->previewBox();
        box->setCurrentIndex(box->count() - 1);
        deliver();
    }

    // Each mode the panel shows, each used with the controls it enables.
    QStringList useEveryMode(LxWBPanel* panel)
    {
        QStringList modes;
        useControls(panel);
        for (QAbstractButton* mode : panel->findChildren<QAbstractButton*>()) {
            if (!qobject_cast<QRadioButton*>(mode) && !qobject_cast<QCheckBox*>(mode))
                continue;
            if (!mode->isVisibleTo(panel) || !mode->isEnabled())
                continue;
            modes << mode->text();
            for (int press = 0; press < (qobject_cast<QCheckBox*>(mode) ? 2 : 1); ++press) {
                mode->click();
                deliver();
                useControls(panel);
            }
        }
        return modes;
    }

    std::vector<std::string> attached;
    std::vector<std::string> attachedUsb;
    int uvcNumber = 0;  // the simulated UVC camera plugged in

private:
    LxNetEvents m_events;
};

TEST_F(WBModes, EveryModelsPanelWorksInEveryModeItOffers)
{
    // The configured cameras, and the other models attached here.
    for (const char* model : {"NC480A", "NC1080R"}) {
        char id[64] = {};
        ASSERT_EQ(sim.netAttach(model, id, sizeof id), 0) << model;
        attached.emplace_back(id);
    }
    const char* const moreUsb[] = {"SC2000CG", "SC4000HDR"};
    for (const char* model : moreUsb) {
        char id[64] = {};
        ASSERT_EQ(sim.usbAttach(model, id, sizeof id), 0) << model;
        attachedUsb.emplace_back(id);
    }
    struct Case {
        int type;
        const char* model;
        bool balanced;  // a panel is shown; a monochrome camera has none
    };
    std::vector<Case> cases;
    for (int i = 0; i < kUsbCameraCount; ++i)
        cases.push_back({1, kUsbModels[i], std::string(kUsbModels[i]) != "SC1080M"});
    for (const char* model : moreUsb)
        cases.push_back({1, model, true});
    for (const char* model : {"NC1080", "NC720G", "NC480A", "NC1080R"})
        cases.push_back({2, model, true});


    for (const Case& c : cases) {
        LogCapture log("kelvrix.camera");
        ASSERT_TRUE(openListed(c.type, QString::fromLatin1(c.model))) << c.model;
        deliver();
        smallestPreview();
        LxWBPanel* panel = host()->wbPanel();
        EXPECT_EQ(panel->isVisibleTo(host()), c.balanced) << c.model;
        if (panel->isCollapse())
            panel->changePanelStatus();
        const QStringList modes = c.balanced ? useEveryMode(panel) : QStringList();
        EXPECT_TRUE(log.lines().isEmpty()) << c.model << " (" << panel->metaObject()->className() << ", modes "
                                           << modes.join('/').toStdString() << "):\n"
                                           << log.lines().join('\n').toStdString();
        host()->closeDevice();
        deliver();
    }
}

// The simulated UVC cameras, one plugged in at a time.
TEST_F(WBModes, EveryUvcModelsPanelWorksInEveryModeItOffers)
{
    for (const char* model : {"UV510A", "UV510B", "UVWEB", "UVYUYV", "UV210A", "UV210C", "UV830A", "UV12AA", "UVCMD4",
                              "UVCMD5", "UVCMD6"}) {
        const int number = uvcNumber = plugUvc(model);
        LogCapture log("kelvrix.camera");
        host()->onEventHotPlug(QString());
        LXCamList uvc;
        for (const LXCamList& entry : host()->camListPanel()->getCamList()) {
            if (entry.type == 3)
                uvc = entry;
        }
        ASSERT_EQ(uvc.type, 3) << model;
        host()->onCamClicked(uvc);
        ASSERT_NE(host()->m_camera, nullptr) << model;
        deliver();
        smallestPreview();
        LxWBPanel* panel = host()->wbPanel();
        if (panel->isCollapse())
            panel->changePanelStatus();
        const QStringList modes = panel->isVisibleTo(host()) ? useEveryMode(panel) : QStringList();
        // Nothing may be refused: a request the camera cannot take (the vendor
        // cameras' one-push balance) is not offered.
        const QStringList refused;
        EXPECT_EQ(log.lines(), refused) << model << " (" << panel->metaObject()->className() << ", shown "
                                        << panel->isVisibleTo(host()) << ", modes " << modes.join('/').toStdString()
                                        << "):\n"
                                        << log.lines().join('\n').toStdString();
        host()->closeDevice();
        deliver();
        unplugUvc(number);
    }
}

}  // namespace

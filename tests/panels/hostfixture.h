// A control-panel host of its own for each test, on the test application,
// with seams for its camera lists: the library enumerations can be replaced by
// prepared records, the UVC enumerator sees only the simulated UVC cameras the
// test attaches, and a stand-in camera records what the host does to it.
#ifndef KELVRIX_TESTS_HOSTFIXTURE_H
#define KELVRIX_TESTS_HOSTFIXTURE_H

#include "camerafixture.h"

#include "camera/lxcamera.h"
#include "camera/uvc/lxkamlocamera.h"
#include "panels/lxctrlpanel.h"
#include "simcam/uvc/uvchub.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A camera that opens without a device and counts its closes.
class StandInCamera : public LxCamera {
    Q_OBJECT
public:
    int camType() const override { return 1; }
    int openDevice() override { return 0; }
    void closeDevice() override { ++closes; }
    int closes = 0;

signals:
    void poked();

public slots:
    // Runs whatever the test hung on poked(), then reads its own state again
    // as a slot does after the host returns.
    void onPoke();

public:
    int pokesSeen = 0;
};

// How many connections the signal of that object has.
int receiverCount(const QObject* object, const QMetaMethod& signal);

class HostTest : public CameraTest {
protected:
    void SetUp() override;
    void TearDown() override;

    LxCtrlPanel* host() const;
    // Opens the listed USB camera of that model through the host (fails the
    // test and returns null without one).
    LxUCamera* openModel(const char* model);
    // Clicks the camera in the list once every closed camera has let its
    // device go (a camera clicked before opens only then).
    void clickCamera(const LXCamList& entry);
    // The same for the first listed camera of that type (1 USB, 2 network,
    // 3 UVC) whose name holds the text, after the lists are made anew.
    LxCamera* openListed(int type, const QString& name);
    // The USB and network enumerations report these names from now on; a
    // count larger than the names claims records the arrays cannot hold.
    static void fakeUsbNames(const std::vector<std::string>& names, unsigned count = 0);
    static void fakeNetNames(const std::vector<std::string>& names, int count = 0, bool fillField = false);
    // The names listed by the host's camera list, with their types.
    QStringList listed() const;
    // Attaches or detaches a simulated UVC camera and waits until the UVC
    // enumerator has announced the change (fails the test when it does not).
    int plugUvc(const char* model);
    void unplugUvc(int number);

    simuvc::UvcHub& uvcHub = simuvc::UvcHub::instance();
    // The enumerator the host lists UVC cameras from.
    LXKAMLOCAMERA* uvcEnumerator() const;

private:
    void waitForUvcList(const std::function<void()>& change);

    // Made before the host, so that the host lists what it sees.
    std::unique_ptr<LXKAMLOCAMERALINUX> m_uvcEnumerator;
    std::unique_ptr<LxCtrlPanel> m_host;
    decltype(LXLibLoader::Vexacam_EnumV2) m_usbEnum = nullptr;
    decltype(LXLibLoader::Vexanam_Enum) m_netEnum = nullptr;
};

#endif

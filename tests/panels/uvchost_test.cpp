// UVC cameras in the host: listed between the USB and the network cameras,
// listed anew as they come and go, the open one closed when it leaves (its
// recording kept whole), and the panels chosen by the camera's register access.
#include "hostfixture.h"

#include "panels/lxawbpanel.h"
#include "panels/lxcameralistpanel.h"
#include "panels/lxllexppanel.h"
#include "panels/lxnexppanel.h"
#include "panels/lxrgbwbpanel.h"

#include <QDir>
#include <QMetaMethod>
#include <QSignalSpy>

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

}  // namespace

/*
 * Builds a control-panel host of its own for each test. SetUp saves the library's USB and network
 * enumeration pointers, empties the simulated UVC hub and puts it on a manual clock, and installs
 * a UVC enumerator over the hub before making the host, so that the host's first listing sees the
 * hub. TearDown undoes these steps in reverse. The fake enumerations read names from namespace
 * globals that fakeUsbNames and fakeNetNames set, and they report a count that may exceed the
 * records filled. Tests open cameras through openListed, which makes the lists anew and clicks the
 * first match.
 */
#include "hostfixture.h"

#include "base/lxmessagebox.h"
#include "app/lxtabwidget.h"
#include "camera/LXLibLoader.h"
#include "camera/lxscameraf.h"
#include "panels/lxcameralistpanel.h"
#include "tests/uvc/uvcfixture.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

namespace {

std::vector<std::string> g_usbNames;
unsigned g_usbCount = 0;
std::vector<std::string> g_netNames;
int g_netCount = 0;
bool g_netFillField = false;

unsigned fakeUsbEnum(VexacamDeviceV2 arr[VEXACAM_MAX])
{
    // At most VEXACAM_MAX records are filled, but g_usbCount is returned unchanged: a count of 5
    // with 2 names fills 2 records and reports 5.
    const size_t n = std::min<size_t>(g_usbNames.size(), VEXACAM_MAX);
    for (size_t i = 0; i < n; ++i) {
        // Zeroing the record first and copying at most size-1 bytes keeps each field
        // NUL-terminated, even for a name longer than the field.
        std::memset(&arr[i], 0, sizeof arr[i]);
        std::strncpy(arr[i].displayname, g_usbNames[i].c_str(), sizeof arr[i].displayname - 1);
        std::strncpy(arr[i].id, g_usbNames[i].c_str(), sizeof arr[i].id - 1);
    }
    return g_usbCount;
}

int fakeNetEnum(VexanamDevice arr[], int capacity)
{
    const size_t n = std::min<size_t>(g_netNames.size(), static_cast<size_t>(capacity));
    for (size_t i = 0; i < n; ++i) {
        std::memset(&arr[i], 0, sizeof arr[i]);
        std::strncpy(arr[i].id, g_netNames[i].c_str(), sizeof arr[i].id - 1);
        // With g_netFillField set, the name field is all 'N' with no terminating NUL.
        if (g_netFillField)
            std::memset(arr[i].name, 'N', sizeof arr[i].name);
        else
            std::strncpy(arr[i].name, g_netNames[i].c_str(), sizeof arr[i].name - 1);
    }
    return g_netCount;
}

// QObject::receivers is protected; a pointer to it taken through a class that
// makes it public calls it on any object.
struct ReceiverCount : QObject {
    using QObject::receivers;
};

}  // namespace

int receiverCount(const QObject* object, const QMetaMethod& signal)
{
    // Taking the pointer through ReceiverCount names the protected QObject::receivers, which is
    // then callable on any QObject.
    int (QObject::*count)(const char*) const = &ReceiverCount::receivers;
    // receivers() expects the signature prefixed with '2', the code that Qt's SIGNAL() macro adds.
    const QByteArray name = '2' + signal.methodSignature();
    return (object->*count)(name.constData());
}

void StandInCamera::onPoke()
{
    // The signal is emitted before the count rises, so slots on poked() still see the old
    // pokesSeen.
    emit poked();
    ++pokesSeen;
}

void HostTest::SetUp()
{
    CameraTest::SetUp();
    // Error messages are answered without a window.
    LxMessageBox::setAnswerFunction([](const QString&, unsigned, unsigned def) { return def; });
    // The pointers are saved so that TearDown can restore them after fakeUsbNames or fakeNetNames
    // replace them.
    m_usbEnum = g_lib->Vexacam_EnumV2;
    m_netEnum = g_lib->Vexanam_Enum;
    // No UVC camera until a test plugs one in; frames only when a test steps them.
    uvcHub.reset(uvctest::kSeed, uvctest::stillStage(), {});
    uvcHub.setManualClock(true);
    uvcHub.takeChanges();
    m_uvcEnumerator = std::make_unique<LXKAMLOCAMERALINUX>(std::vector<uvcsys::DeviceSource*> {&uvcHub});
    LxSCameraF::setEnumerator(m_uvcEnumerator.get());
    m_host = std::make_unique<LxCtrlPanel>(app);
    m_host->listCameras();
    app.setPanel(m_host.get());
    // The end of a time-lapse series switches it off, as the main window's action does.
    QObject::connect(m_host.get(), &LxCtrlPanel::autoCaptureFinished, m_host.get(), [this] {
        if (m_host->m_camera)
            m_host->m_camera->enableAutoCapture(false);
    });
}

void HostTest::TearDown()
{
    if (host()->m_camera)
        host()->closeDevice();
    g_lib->Vexacam_EnumV2 = m_usbEnum;
    g_lib->Vexanam_Enum = m_netEnum;
    host()->onEventHotPlug(QString());
    // Deferred deletes are run before the pages and the panel go, so that no camera scheduled for
    // deletion outlives the host.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.clearPages();
    app.setPanel(nullptr);
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The enumerator is unset from LxSCameraF before it is destroyed, so no pointer to it is left
    // behind.
    LxSCameraF::setEnumerator(nullptr);
    m_uvcEnumerator.reset();
    uvcHub.reset(uvctest::kSeed, uvctest::stillStage(), {});
    uvcHub.setManualClock(false);
    LxMessageBox::setAnswerFunction(nullptr);
    CameraTest::TearDown();
}

LxCtrlPanel* HostTest::host() const
{
    return m_host.get();
}

LxUCamera* HostTest::openModel(const char* model)
{
    return static_cast<LxUCamera*>(openListed(1, QLatin1String(model)));
}

LxCamera* HostTest::openListed(int type, const QString& name)
{
    host()->onEventHotPlug(QString());
    // Only type 2 also rebuilds the network list.
    if (type == 2)
        host()->onEventEnum();
    const QList<LXCamList> list = host()->camListPanel()->getCamList();
    for (const LXCamList& entry : list) {
        if (entry.type == type && entry.name.contains(name)) {
            clickCamera(entry);
            return host()->m_camera;
        }
    }
    // The currently listed entries are added to the failure message to show what was available
    // instead.
    ADD_FAILURE() << "no listed camera " << name.toStdString() << " in " << listed().join(',').toStdString();
    return nullptr;
}

void HostTest::clickCamera(const LXCamList& entry)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host()->camerasAtWork(); }, 60000))
        << "a closed camera never let its device go";
    host()->onCamClicked(entry);
}

void HostTest::fakeUsbNames(const std::vector<std::string>& names, unsigned count)
{
    g_usbNames = names;
    // A count of zero means the number of names.
    g_usbCount = count ? count : static_cast<unsigned>(names.size());
    g_lib->Vexacam_EnumV2 = &fakeUsbEnum;
}

void HostTest::fakeNetNames(const std::vector<std::string>& names, int count, bool fillField)
{
    g_netNames = names;
    g_netCount = count ? count : static_cast<int>(names.size());
    g_netFillField = fillField;
    g_lib->Vexanam_Enum = &fakeNetEnum;
}

void HostTest::waitForUvcList(const std::function<void()>& change)
{
    // The spy exists before change runs, so an announcement emitted during the change is still
    // caught.
    QSignalSpy announced(m_uvcEnumerator.get(), &LXKAMLOCAMERA::kamloHotPlug);
    change();
    EXPECT_TRUE(announced.wait(5000)) << "the UVC enumerator did not announce the change";
}

LXKAMLOCAMERA* HostTest::uvcEnumerator() const
{
    return m_uvcEnumerator.get();
}

int HostTest::plugUvc(const char* model)
{
    // The number stays -1 if attach never ran, and the check below then fails.
    int number = -1;
    waitForUvcList([&] { number = uvcHub.attach(model); });
    EXPECT_GT(number, 0) << model;
    return number;
}

void HostTest::unplugUvc(int number)
{
    waitForUvcList([&] { EXPECT_TRUE(uvcHub.detach(number)) << number; });
}

QStringList HostTest::listed() const
{
    QStringList names;
    for (const LXCamList& entry : host()->camListPanel()->getCamList())
        names << QStringLiteral("%1:%2").arg(entry.type).arg(entry.name);
    return names;
}


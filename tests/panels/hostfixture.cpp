#include "hostfixture.h"

#include "base/lxmessagebox.h"
#include "app/lxtabwidget.h"
#include "camera/LXLibLoader.h"
#include "panels/lxcameralistpanel.h"

#include <QCoreApplication>

#include <cstring>

namespace {

std::vector<std::string> g_usbNames;
unsigned g_usbCount = 0;
std::vector<std::string> g_netNames;
int g_netCount = 0;
bool g_netFillField = false;

unsigned fakeUsbEnum(VexacamDeviceV2 arr[VEXACAM_MAX])
{
    const size_t n = std::min<size_t>(g_usbNames.size(), VEXACAM_MAX);
    for (size_t i = 0; i < n; ++i) {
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
        if (g_netFillField)
            std::memset(arr[i].name, 'N', sizeof arr[i].name);
        else
            std::strncpy(arr[i].name, g_netNames[i].c_str(), sizeof arr[i].name - 1);
    }
    return g_netCount;
}

}  // namespace

void StandInCamera::onPoke()
{
    emit poked();
    ++pokesSeen;
}

void HostTest::SetUp()
{
    CameraTest::SetUp();
    // Error messages are answered without a window.
    LxMessageBox::setAnswerFunction([](const QString&, unsigned, unsigned def) { return def; });
    m_usbEnum = g_lib->Vexacam_EnumV2;
    m_netEnum = g_lib->Vexanam_Enum;
    m_host = std::make_unique<LxCtrlPanel>(app);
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.clearPages();
    app.setPanel(nullptr);
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LxMessageBox::setAnswerFunction(nullptr);
    CameraTest::TearDown();
}

LxCtrlPanel* HostTest::host() const
{
    return m_host.get();
}

LxUCamera* HostTest::openModel(const char* model)
{
    host()->onEventHotPlug(QString());
    const QList<LXCamList> list = host()->camListPanel()->getCamList();
    for (const LXCamList& entry : list) {
        if (entry.type == 1 && entry.name.contains(QLatin1String(model))) {
            host()->onCamClicked(entry);
            return static_cast<LxUCamera*>(host()->m_camera);
        }
    }
    ADD_FAILURE() << "no listed camera " << model;
    return nullptr;
}

void HostTest::fakeUsbNames(const std::vector<std::string>& names, unsigned count)
{
    g_usbNames = names;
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

QStringList HostTest::listed() const
{
    QStringList names;
    for (const LXCamList& entry : host()->camListPanel()->getCamList())
        names << QStringLiteral("%1:%2").arg(entry.type).arg(entry.name);
    return names;
}


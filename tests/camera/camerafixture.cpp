#include "camerafixture.h"

#include "testenv.h"

#include "app/lxsetdlg.h"
#include "app/mainwindow.h"
#include "app/maploader.h"
#include "app/settings.h"
#include "camera/LXLibLoader.h"

#include <QCoreApplication>
#include <QDir>

#include <string>
#include <vector>

namespace {

MainWindow* sharedWindow()
{
    static MapLoader texts;
    static MainWindow* window = [] {
        SimLibs::get();
        return new MainWindow;
    }();
    return window;
}

}  // namespace

void CameraTest::SetUp()
{
    window = sharedWindow();
    SettingsStore store;
    for (const QString& group : store.childGroups())
        store.remove(group);
    clearCalls();
}

void CameraTest::TearDown()
{
    deliver();
}

VexacamDeviceV2 CameraTest::device(const char* model)
{
    VexacamDeviceV2 devices[VEXACAM_MAX];
    const unsigned n = g_lib->Vexacam_EnumV2(devices);
    for (unsigned i = 0; i < n; ++i) {
        if (std::string(devices[i].model->name) == model)
            return devices[i];
    }
    ADD_FAILURE() << "no camera of model " << model;
    return devices[0];
}

std::unique_ptr<LxUCamera> CameraTest::open(const char* model)
{
    auto camera = std::make_unique<LxUCamera>(device(model));
    EXPECT_EQ(camera->openDevice(), 0) << model;
    return camera;
}

void CameraTest::step(LxUCamera& camera, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        ASSERT_EQ(sim.usbStep(camera.handle(), 1), 0);
        deliver();
    }
}

void CameraTest::deliver()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QStringList CameraTest::calls() const
{
    const int length = sim.usbReadLog(nullptr, 0);
    std::vector<char> text(static_cast<size_t>(length) + 1);
    sim.usbReadLog(text.data(), length + 1);
    return QString::fromLatin1(text.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void CameraTest::clearCalls() const
{
    sim.usbClearLog();
}

QString CameraTest::setSaveRules(int imageType, int videoType)
{
    static int folders = 0;
    const QString folder = testenv::scratchDir() + QStringLiteral("/saved%1").arg(++folders);
    QDir().mkpath(folder);
    SSParam& p = window->m_saveParam;
    p.imagePath = p.videoPath = folder;
    p.imageSubPath = p.videoSubPath = 0;
    p.imagePrefix = p.videoPrefix = QStringLiteral("t");
    p.imageRules = p.videoRules = 4;
    p.imageType = imageType;
    p.videoType = videoType;
    window->findChild<LxSetDlg*>()->loadPages(*window);
    return folder;
}

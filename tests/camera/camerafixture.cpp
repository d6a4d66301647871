/*
 * Implements the camera test fixture. SetUp installs the test host, removes every stored settings
 * group, clears both simulated libraries' call logs and discards leftover overlaps; TearDown lifts
 * any refusal, handles posted events, fails on overlaps, then drops pages and uninstalls the host.
 * Tests open a camera by model through the library's enumeration and drive it with step. Each step
 * advances the simulated USB library one period and handles what it posted. Call logs and overlaps
 * come back as newline-separated text.
 */
#include "camerafixture.h"

#include "testenv.h"

#include "app/lxtabwidget.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "camera/LXLibLoader.h"
#include "views/lxvideoview.h"

#include <QCoreApplication>
#include <QDir>

#include <string>
#include <vector>

CameraTexts::CameraTexts()
{
    static MapLoader texts;
    // The function-local static and comma expression run init once per process, so every later
    // fixture reuses the loaded texts.
    static const bool loaded = (texts.init(QStringLiteral("en")), true);
    (void)loaded;
}

void CameraTest::SetUp()
{
    LxCaptureHost::install(&app);
    SettingsStore store;
    for (const QString& group : store.childGroups())
        store.remove(group);
    clearCalls();
    // Drops overlaps from earlier tests so TearDown judges only this test's calls.
    takeNetOverlaps();
}

void CameraTest::TearDown()
{
    // A test that failed half-way leaves no refusal to the next.
    sim.usbRefuse(nullptr);
    sim.netRefuse(nullptr);
    // Handles whatever is still posted before overlaps are taken, so calls it triggers are checked
    // too.
    deliver();
    const QStringList overlaps = takeNetOverlaps();
    EXPECT_TRUE(overlaps.isEmpty()) << "a network camera's handle called from two threads at once: "
                                    << overlaps.join(QStringLiteral(", ")).toStdString();
    app.clearPages();
    LxCaptureHost::install(nullptr);
}

LxVideoView* CameraTest::addLiveTab(int width, int height)
{
    auto* view = new LxVideoView(app.tabs());
    app.addPage(view, QStringLiteral("live"), width, height, 0, true);
    return view;
}

VexacamDeviceV2 CameraTest::device(const char* model)
{
    VexacamDeviceV2 devices[VEXACAM_MAX];
    // Only the first n records are valid.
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
        // A failed step returns from step at once, so no later frame is stepped or delivered.
        ASSERT_EQ(sim.usbStep(camera.handle(), 1), 0);
        deliver();
    }
}

void CameraTest::deliver()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

namespace {
template <typename ReadLog>
QStringList readLog(ReadLog read)
{
    // Sizing call: a null buffer returns the text length; a 10-character log gets an 11-byte
    // buffer, the extra byte for the terminating null.
    const int length = read(nullptr, 0);
    std::vector<char> text(static_cast<size_t>(length) + 1);
    read(text.data(), length + 1);
    return QString::fromLatin1(text.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}  // namespace

QStringList CameraTest::calls() const
{
    return readLog(sim.usbReadLog);
}

QStringList CameraTest::netCalls() const
{
    return readLog(sim.netReadLog);
}

void CameraTest::clearCalls() const
{
    sim.usbClearLog();
    sim.netClearLog();
}

QStringList CameraTest::takeNetOverlaps() const
{
    // Taking forgets them: one look, with room for far more than a test makes.
    std::vector<char> text(1 << 16);
    // One 64 KiB buffer; anything not taken here is forgotten anyway.
    sim.netTakeOverlaps(text.data(), static_cast<int>(text.size()));
    return QString::fromLatin1(text.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString CameraTest::setSaveRules(int imageType, int videoType)
{
    static int folders = 0;
    // The static counter gives saved1, saved2, … so each call within one run gets its own empty
    // folder.
    const QString folder = testenv::scratchDir() + QStringLiteral("/saved%1").arg(++folders);
    QDir().mkpath(folder);
    SSParam p = app.saveRules();
    p.imagePath = p.videoPath = folder;
    p.imageSubPath = p.videoSubPath = 0;
    p.imagePrefix = p.videoPrefix = QStringLiteral("t");
    p.imageRules = p.videoRules = 4;
    p.imageType = imageType;
    p.videoType = videoType;
    app.setSaveRules(p);
    return folder;
}

void CameraTest::chooseTimeLapse(int interval, int count)
{
    // Resets the whole plan so choices from an earlier call do not carry over.
    app.plan = TimeLapsePlan();
    app.plan.interval = interval;
    app.plan.count = count;
}

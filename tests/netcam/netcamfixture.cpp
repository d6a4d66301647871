/*
 * Wraps the simulator `sim` and the loaded library `g_lib` for network camera tests. attach adds a
 * simulated camera and finds it in the library's enumeration. open wraps that device in an
 * LxNCamera whose sendEvent signal appends to sent, and step and waitUntil push frames or events
 * through, calling deliver so they are handled on this thread. Every attached id is kept in
 * m_attached and detached in TearDown.
 */
#include "netcamfixture.h"

#include "camera/LXLibLoader.h"
#include "camera/netevents.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstring>

void NetCameraTest::SetUp()
{
    CameraTest::SetUp();
    // The library's events reach the streaming camera as in the program.
    static LxNetEvents* events = [] {
        auto* started = new LxNetEvents;
        started->start();
        return started;
    }();
    (void)events;
}

void NetCameraTest::TearDown()
{
    // The detach result is ignored here, so an id the test already detached through detach does
    // not fail the teardown.
    for (const std::string& id : m_attached)
        sim.netDetach(id.c_str());
    CameraTest::TearDown();
}

VexanamDevice NetCameraTest::attach(const char* model)
{
    // The simulator writes the new id into this zero-filled buffer; the id is remembered even when
    // attaching failed, so TearDown still tries to detach it.
    char id[128] = {};
    EXPECT_EQ(sim.netAttach(model, id, sizeof id), 0) << model;
    m_attached.emplace_back(id);
    std::vector<VexanamDevice> devices(VEXANAM_MAX);
    // Enumeration fills at most VEXANAM_MAX entries and returns how many it filled. The device is
    // matched by id, not by position, because cameras attached earlier may also be listed.
    const int n = g_lib->Vexanam_Enum(devices.data(), VEXANAM_MAX);
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(devices[static_cast<size_t>(i)].id, id) == 0)
            return devices[static_cast<size_t>(i)];
    }
    // No match records a failure and returns an empty device instead of aborting the test.
    ADD_FAILURE() << "the attached " << model << " is not listed";
    return VexanamDevice {};
}

std::unique_ptr<LxNCamera> NetCameraTest::open(const VexanamDevice& device)
{
    auto camera = std::make_unique<LxNCamera>(device);
    LxNCamera* cam = camera.get();
    // The camera is the connection's context, so the connection goes when the camera is destroyed;
    // each (event, value) is appended to sent in emission order.
    QObject::connect(cam, &LxCamera::sendEvent, cam, [this](eEvent event, int value) { sent.emplace_back(event, value); });
    EXPECT_EQ(camera->openDevice(), 0) << device.name;
    return camera;
}

void NetCameraTest::detach(const VexanamDevice& device)
{
    ASSERT_EQ(sim.netDetach(device.id), 0);
    deliver();
}

void NetCameraTest::step(LxNCamera& camera, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        // One period per call, with deliver after each, so events raised by one frame are handled
        // before the next frame is simulated.
        ASSERT_EQ(sim.netStep(camera.handle(), 1), 0);
        deliver();
    }
}

bool NetCameraTest::waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Gives up after 10000 ms; deliver runs between checks so queued events can make the
        // condition true.
        if (clock.elapsed() > 10000)
            return false;
        deliver();
        QThread::msleep(1);
    }
    return true;
}

int NetCameraTest::para(const LxNCamera& camera, unsigned id)
{
    // A marker left in place when the library call fails, so the result is visibly wrong next to
    // the failed expectation.
    int value = -12345;
    EXPECT_EQ(g_lib->Vexanam_get_Para(camera.handle(), id, &value), VX_S_OK) << "id " << id;
    return value;
}

int NetCameraTest::otherThanDefault(const LxNCamera& camera, unsigned id)
{
    // Parameter ids start at 1 while the range table starts at 0. With range 0..100, a default of
    // 100 gives 0 and a default of 50 gives 100.
    const VexanamRange& r = camera.device().range[id - 1];
    return r.idef == r.imax ? r.imin : r.imax;
}

void NetCameraTest::expectDeviceColours(const LxNCamera& camera)
{
    const int w = camera.frameWidth(), h = camera.frameHeight();
    // One row's byte size, frameBytes for height 1, is used as the stride of both the library's
    // copy and the camera's buffer.
    const size_t stride = static_cast<size_t>(LxCamera::frameBytes(w, 1));
    std::vector<unsigned char> bgr(stride * static_cast<size_t>(h));
    int pw = 0, ph = 0;
    ASSERT_EQ(g_lib->Vexanam_PullImage(camera.handle(), bgr.data(), 24, &pw, &ph), VX_S_OK);
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    const unsigned char* rgb = camera.frameData();
    ASSERT_NE(rgb, nullptr);
    size_t wrong = 0, tinted = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* a = rgb + y * stride;
        const unsigned char* b = bgr.data() + y * stride;
        for (int x = 0; x < w; ++x, a += 3, b += 3) {
            // A pixel counts as wrong unless the camera's bytes equal the library's with the first
            // and third exchanged.
            wrong += a[0] != b[2] || a[1] != b[1] || a[2] != b[0];
            // A pixel counts as tinted when its first and third bytes differ; at least one is
            // needed, because an exchange cannot be seen in a grey frame.
            tinted += a[0] != a[2];
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels in another order than the device's, swapped";
    EXPECT_GT(tinted, 0u) << "a grey frame shows no swap";
}

bool NetCameraTest::wasSent(int event, int value) const
{
    return std::find(sent.begin(), sent.end(), std::make_pair(event, value)) != sent.end();
}

bool NetCameraTest::wasSent(int event) const
{
    return std::any_of(sent.begin(), sent.end(), [event](const auto& e) { return e.first == event; });
}

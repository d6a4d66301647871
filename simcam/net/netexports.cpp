// The C interface of libzivozed: the network camera operations under fixed
// names, each forwarding to the open device of its handle (a handle that is
// not open answers VX_E_INVALIDARG), and the video writer that every
// recording of the program goes through, on an encoder thread of its own.
// Every call on a handle is one of the program's calls on it (HandleCalls):
// two that meet are recorded.
#include "netlibrary.h"
#include "videorecorder.h"

#include "camera/sdk/sdkops.h"
#include "simcam/common/export.h"
#include "simcam/scene/picture.h"

#include <cerrno>
#include <exception>
#include <type_traits>

using simcam::NetDevice;
using simcam::NetLibrary;

// What Vexanam_OpenVideo hands out.
struct VexanamVideoWriter {
    std::unique_ptr<simcam::VideoRecorder> recorder;
};

namespace {
NetLibrary& lib()
{
    return NetLibrary::instance();
}
template <typename F>
VXRESULT onDevice(HVexanam h, const char* call, F&& f)
{
    const simcam::HandleCalls::Scope scope(lib().calls(), h, call);
    return simcam::onDeviceOf<NetLibrary>(h, f);
}
}  // namespace

#define LOG(...) lib().log().add(__VA_ARGS__)

SIMCAM_EXPORT int Vexanam_Enum(VexanamDevice arr[], int capacity)
{
    LOG("Enum", capacity);
    return lib().enumerate(arr, capacity);
}

SIMCAM_EXPORT VXRESULT Vexanam_Init(PVEXANAM_EVENT_CALLBACK cb, void* ctx)
{
    LOG("Init");
    return lib().init(cb, ctx);
}

SIMCAM_EXPORT void Vexanam_Fini(void)
{
    LOG("Fini");
    lib().fini();
}

SIMCAM_EXPORT void Vexanam_PriFlag(unsigned flag, unsigned mask)
{
    LOG("PriFlag", flag, mask);
    lib().setPrivateFlags(flag, mask);
}

SIMCAM_EXPORT HVexanam Vexanam_Open(const char* id)
{
    LOG("Open");
    return lib().open(id);
}

SIMCAM_EXPORT void Vexanam_Close(HVexanam h)
{
    LOG("Close");
    const simcam::HandleCalls::Scope scope(lib().calls(), h, "Close");
    lib().close(h);
}

// Events go to the callback given to Vexanam_Init, with its context; the context passed here is not used.
SIMCAM_EXPORT VXRESULT Vexanam_StartPullModeWithCallback(HVexanam h, void* ctx)
{
    LOG("StartPullModeWithCallback");
    return onDevice(h, "StartPullModeWithCallback", [](NetDevice& d) { return d.start(); });
}

SIMCAM_EXPORT VXRESULT Vexanam_Stop(HVexanam h)
{
    LOG("Stop");
    return onDevice(h, "Stop", [](NetDevice& d) { return d.stop(); });
}

SIMCAM_EXPORT VXRESULT Vexanam_get_Para(HVexanam h, unsigned id, int* value)
{
    LOG("get_Para", id);
    return onDevice(h, "get_Para", [&](NetDevice& d) { return d.getPara(id, value); });
}

SIMCAM_EXPORT VXRESULT Vexanam_put_Para(HVexanam h, unsigned id, int value)
{
    SIMCAM_PUT(lib(), "put_Para", id, value);
    return onDevice(h, "put_Para", [&](NetDevice& d) { return d.putPara(id, value); });
}

SIMCAM_EXPORT VXRESULT Vexanam_get_Device(HVexanam h, VexanamDevice* dev)
{
    LOG("get_Device");
    const simcam::HandleCalls::Scope scope(lib().calls(), h, "get_Device");
    return lib().describe(h, dev);
}

// Tests may refuse it, as from a device that cannot tell its size; the
// outputs are then left alone.
SIMCAM_EXPORT VXRESULT Vexanam_get_Size(HVexanam h, int* w, int* hgt)
{
    if (lib().logRefused("get_Size"))
        return VX_E_FAIL;
    return onDevice(h, "get_Size", [&](NetDevice& d) { return d.size(w, hgt); });
}

SIMCAM_EXPORT int Vexanam_get_Resolution(const char* id, VexanamResolution* res)
{
    LOG("get_Resolution");
    return lib().resolutions(id, res);
}

SIMCAM_EXPORT VXRESULT Vexanam_PullImage(HVexanam h, void* buf, int bits, int* w, int* hgt)
{
    LOG("PullImage", bits);
    return onDevice(h, "PullImage", [&](NetDevice& d) { return d.pullImage(buf, bits, w, hgt); });
}

SIMCAM_EXPORT VXRESULT Vexanam_Record(HVexanam h, const char* utf8Path)
{
    LOG("Record", utf8Path ? 1 : 0);
    return onDevice(h, "Record", [&](NetDevice& d) { return d.record(utf8Path); });
}

// The bit rate and quality are the encoder's own business here.
SIMCAM_EXPORT HVexanamVideo Vexanam_OpenVideo(int width, int height, int fps, int bitrate, int quality,
                                              const char* utf8Path, int flags)
{
    LOG("OpenVideo", width, height, fps, bitrate, quality, flags);
    if (!utf8Path) {
        errno = EINVAL;
        return nullptr;
    }
    try {
        auto recorder = simcam::VideoRecorder::open(utf8Path, cv::Size(width, height), fps, simcam::PixelOrder::RGB);
        return recorder ? new VexanamVideoWriter {std::move(recorder)} : nullptr;
    } catch (const std::exception&) {
        errno = ENOMEM;  // no thread or memory for the encoder
        return nullptr;
    }
}

// The frame is copied and queued; VX_E_FAIL once a write has failed.
SIMCAM_EXPORT VXRESULT Vexanam_WriteVideo(HVexanamVideo w, const void* frame, unsigned ms)
{
    LOG("WriteVideo", ms);
    if (!w || !frame)
        return VX_E_INVALIDARG;
    return w->recorder->push(static_cast<const uint8_t*>(frame), ms) ? VX_S_OK : VX_E_FAIL;
}

namespace {
// A failure leaves the reason in errno, as the system's calls do.
VXRESULT report(const simcam::VideoRecorder::Counts& counts, unsigned* written, unsigned* dropped)
{
    *written = counts.written;
    *dropped = counts.dropped;
    if (!counts.failed)
        return VX_S_OK;
    errno = counts.error;
    return VX_E_FAIL;
}
}  // namespace

// Waits for the frames queued so far.
SIMCAM_EXPORT VXRESULT Vexanam_VideoStats(HVexanamVideo w, unsigned* written, unsigned* dropped)
{
    LOG("VideoStats");
    if (!w || !written || !dropped)
        return VX_E_INVALIDARG;
    return report(w->recorder->settle(), written, dropped);
}

SIMCAM_EXPORT VXRESULT Vexanam_FinishVideo(HVexanamVideo w, unsigned* written, unsigned* dropped)
{
    LOG("FinishVideo");
    if (!w || !written || !dropped)
        return VX_E_INVALIDARG;
    return report(w->recorder->finish(), written, dropped);
}

SIMCAM_EXPORT void Vexanam_CloseVideo(HVexanamVideo w)
{
    LOG("CloseVideo");
    if (!w)
        return;
    w->recorder->finish();
    delete w;
}

#define SIMCAM_CHECK(name, fail) \
    static_assert(std::is_same<decltype(&Vexanam_##name), PVexanam_##name>::value, "Vexanam_" #name);
VEXANAM_OPERATIONS(SIMCAM_CHECK)
SIMCAM_CHECK(VideoStats, FAIL)
SIMCAM_CHECK(FinishVideo, FAIL)
#undef SIMCAM_CHECK

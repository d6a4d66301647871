// The C interface of libdazavaz: "DllPrefix" names the prefix ("Vexacam") of
// every operation the program binds; each forwards to the open device of its
// handle. A handle that is not open answers VX_E_INVALIDARG.
#include "usblibrary.h"

#include "camera/sdk/sdkops.h"
#include "simcam/common/export.h"

#include <type_traits>

using simcam::Region;
using simcam::UsbDevice;
using simcam::UsbLibrary;
using simcam::UsbSetting;

namespace {

// Every export reaches the one UsbLibrary instance through this helper, whether it opens, closes,
// enumerates, logs or registers hot plug.
UsbLibrary& lib()
{
    return UsbLibrary::instance();
}

// Forwards the handle and a callable to onDeviceOf for UsbLibrary. The callable takes the open
// UsbDevice, and its VXRESULT becomes the export's answer. Because the parameter is auto&&, each
// export can pass its own lambda without naming a type.
const auto onDevice = [](HVexacam h, auto&& f) { return simcam::onDeviceOf<UsbLibrary>(h, f); };

// The size of what a pull delivered, for the operations that report width and height alone.
VXRESULT sizeOf(VXRESULT pulled, const VexacamFrameInfo& info, unsigned* w, unsigned* hgt)
{
    // Width and height are written only when the pull answered VX_S_OK, and each pointer is
    // checked on its own, so either may be null. On failure the caller's variables keep their old
    // values, and the pull's result passes through unchanged.
    if (pulled == VX_S_OK && w)
        *w = info.width;
    if (pulled == VX_S_OK && hgt)
        *hgt = info.height;
    return pulled;
}

// The device always writes into a local int, so a null out pointer never reaches get. The call
// still runs and its result is returned. On success the int is cast to T: for Gain as unsigned
// short, 100 stays 100, while a value outside T's range would be narrowed by the cast.
template <typename T>
VXRESULT getAs(UsbDevice& d, UsbSetting s, T* out)
{
    int v = 0;
    const VXRESULT r = d.get(s, &v);
    if (r == VX_S_OK && out)
        *out = static_cast<T>(v);
    return r;
}

}  // namespace

// Adds the operation's name and any arguments to the library's log. Every export below logs before
// it touches the device, so the call is recorded even when the handle is not open.
#define LOG(...) lib().log().add(__VA_ARGS__)

// A setting with a plain put and get: the value's C type and the setting it is.
#define SIMCAM_SETTING(name, type, setting)                                                     \
    SIMCAM_EXPORT VXRESULT Vexacam_put_##name(HVexacam h, type v)                               \
    {                                                                                           \
        SIMCAM_PUT(lib(), "put_" #name, v);                                                     \
        return onDevice(h, [&](UsbDevice& d) { return d.put(UsbSetting::setting, static_cast<int>(v)); }); \
    }                                                                                           \
    SIMCAM_EXPORT VXRESULT Vexacam_get_##name(HVexacam h, type* v)                              \
    {                                                                                           \
        LOG("get_" #name);                                                                      \
        return onDevice(h, [&](UsbDevice& d) { return getAs(d, UsbSetting::setting, v); });     \
    }

// Each line defines a put and a get export. The put hands its name and value to SIMCAM_PUT and
// then passes the value to the device as int: Speed 3 as unsigned short becomes put(Speed, 3). The
// get reads back through getAs into the export's own C type.
SIMCAM_SETTING(AutoExpoEnable, int, AutoExpo)
SIMCAM_SETTING(AutoExpoTarget, unsigned short, AeTarget)
SIMCAM_SETTING(ExpoTime, unsigned, ExpoTime)
SIMCAM_SETTING(ExpoAGain, unsigned short, Gain)
SIMCAM_SETTING(Hue, int, Hue)
SIMCAM_SETTING(Saturation, int, Saturation)
SIMCAM_SETTING(Brightness, int, Brightness)
SIMCAM_SETTING(Contrast, int, Contrast)
SIMCAM_SETTING(Gamma, int, Gamma)
SIMCAM_SETTING(Chrome, int, Chrome)
SIMCAM_SETTING(VFlip, int, VFlip)
SIMCAM_SETTING(HFlip, int, HFlip)
SIMCAM_SETTING(Speed, unsigned short, Speed)
SIMCAM_SETTING(HZ, int, LightFrequency)
SIMCAM_SETTING(Mode, int, BinSkip)

SIMCAM_EXPORT const char* DllPrefix(void)
{
    // The static_assert at the end of the file checks this function's type against PDllPrefix.
    return "Vexacam";
}

SIMCAM_EXPORT void DllputPrivateFlag(unsigned flag, unsigned mask)
{
    // Only logs; neither flag nor mask changes anything in the library or its devices.
    LOG("DllputPrivateFlag", flag, mask);
}

SIMCAM_EXPORT HVexacam Vexacam_Open(const char* id)
{
    LOG("Open");
    // The library resolves the id and returns the handle that all the handle-taking exports look
    // up.
    return lib().open(id);
}

SIMCAM_EXPORT void Vexacam_Close(HVexacam h)
{
    LOG("Close");
    // Closing goes to the library, not the device, so the handle itself is released and later
    // calls with it answer as not open.
    lib().close(h);
}

SIMCAM_EXPORT unsigned Vexacam_EnumV2(VexacamDeviceV2 arr[VEXACAM_MAX])
{
    LOG("EnumV2");
    // The parameter is a plain pointer despite the array bound, so nothing checks the caller's
    // array size. The count returned is whatever enumerate reports.
    return lib().enumerate(arr);
}

SIMCAM_EXPORT VXRESULT Vexacam_StartPullModeWithCallback(HVexacam h, PVEXACAM_EVENT_CALLBACK cb, void* ctx)
{
    LOG("StartPullModeWithCallback");
    // The callback and its context are stored in the device, which calls them from its library
    // thread, not from the caller's thread.
    return onDevice(h, [&](UsbDevice& d) { return d.startPull(cb, ctx); });
}

SIMCAM_EXPORT VXRESULT Vexacam_PullImageV2(HVexacam h, void* buf, int bits, VexacamFrameInfo* info)
{
    LOG("PullImageV2", bits);
    // The caller's info pointer goes straight to the device, unlike PullImage, which pulls into a
    // local.
    return onDevice(h, [&](UsbDevice& d) { return d.pullImage(buf, bits, info); });
}

SIMCAM_EXPORT VXRESULT Vexacam_PullImage(HVexacam h, void* buf, int bits, unsigned* w, unsigned* hgt)
{
    LOG("PullImage", bits);
    // The older call shares the V2 path through this local. sizeOf copies width and height out of
    // it only when the pull succeeded.
    VexacamFrameInfo info {};
    return sizeOf(onDevice(h, [&](UsbDevice& d) { return d.pullImage(buf, bits, &info); }), info, w, hgt);
}

SIMCAM_EXPORT VXRESULT Vexacam_PullStillImageV2(HVexacam h, void* buf, int bits, VexacamFrameInfo* info)
{
    LOG("PullStillImageV2", bits);
    // Delivers the image captured after Snap; without a pending still the device decides the
    // answer.
    return onDevice(h, [&](UsbDevice& d) { return d.pullStill(buf, bits, info); });
}

SIMCAM_EXPORT VXRESULT Vexacam_PullStillImage(HVexacam h, void* buf, int bits, unsigned* w, unsigned* hgt)
{
    LOG("PullStillImage", bits);
    VexacamFrameInfo info {};
    return sizeOf(onDevice(h, [&](UsbDevice& d) { return d.pullStill(buf, bits, &info); }), info, w, hgt);
}

SIMCAM_EXPORT VXRESULT Vexacam_Stop(HVexacam h)
{
    LOG("Stop");
    return onDevice(h, [&](UsbDevice& d) { return d.stop(); });
}

SIMCAM_EXPORT VXRESULT Vexacam_Snap(HVexacam h, unsigned resIndex)
{
    LOG("Snap", resIndex);
    // The index picks the still resolution; the captured image is fetched later with
    // PullStillImage or PullStillImageV2.
    return onDevice(h, [&](UsbDevice& d) { return d.snap(resIndex); });
}

SIMCAM_EXPORT VXRESULT Vexacam_put_Size(HVexacam h, int w, int hgt)
{
    LOG("put_Size", w, hgt);
    return onDevice(h, [&](UsbDevice& d) { return d.putSize(w, hgt); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_Size(HVexacam h, int* w, int* hgt)
{
    LOG("get_Size");
    return onDevice(h, [&](UsbDevice& d) { return d.size(w, hgt); });
}

SIMCAM_EXPORT VXRESULT Vexacam_put_eSize(HVexacam h, unsigned resIndex)
{
    LOG("put_eSize", resIndex);
    // Per UsbDevice, the resolution changes only while the camera is not streaming, so calling
    // this while pulling can fail.
    return onDevice(h, [&](UsbDevice& d) { return d.putResolution(resIndex); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_eSize(HVexacam h, unsigned* resIndex)
{
    LOG("get_eSize");
    return onDevice(h, [&](UsbDevice& d) { return d.resolution(resIndex); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_ResolutionRatio(HVexacam h, unsigned resIndex, int* num, int* den)
{
    LOG("get_ResolutionRatio", resIndex);
    return onDevice(h, [&](UsbDevice& d) { return d.resolutionRatio(resIndex, num, den); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_ExpTimeRange(HVexacam h, unsigned* minUs, unsigned* maxUs, unsigned* defUs)
{
    LOG("get_ExpTimeRange");
    return onDevice(h, [&](UsbDevice& d) { return d.exposureRange(minUs, maxUs, defUs); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_ExpoAGainRange(HVexacam h, unsigned short* minGain, unsigned short* maxGain,
                                                  unsigned short* defGain)
{
    LOG("get_ExpoAGainRange");
    return onDevice(h, [&](UsbDevice& d) { return d.gainRange(minGain, maxGain, defGain); });
}

SIMCAM_EXPORT VXRESULT Vexacam_AwbOnce(HVexacam h, PVEXACAM_TEMPTINT_CALLBACK cb, void* ctx)
{
    LOG("AwbOnce");
    return onDevice(h, [&](UsbDevice& d) { return d.whiteBalanceOnce(cb, ctx); });
}

SIMCAM_EXPORT VXRESULT Vexacam_put_TempTint(HVexacam h, int temp, int tint)
{
    LOG("put_TempTint", temp, tint);
    return onDevice(h, [&](UsbDevice& d) { return d.putTempTint(temp, tint); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_TempTint(HVexacam h, int* temp, int* tint)
{
    LOG("get_TempTint");
    return onDevice(h, [&](UsbDevice& d) { return d.tempTint(temp, tint); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_FanMaxSpeed(HVexacam h)
{
    LOG("get_FanMaxSpeed");
    return onDevice(h, [&](UsbDevice& d) {
        // The fan speed comes back as the return value itself, not through a pointer. A model with
        // maxfanspeed 3 returns 3, and a model without VEXACAM_FLAG_FAN returns VX_E_NOTIMPL.
        return d.model().has(VEXACAM_FLAG_FAN) ? static_cast<VXRESULT>(d.model().model.maxfanspeed) : VX_E_NOTIMPL;
    });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_MaxSpeed(HVexacam h)
{
    LOG("get_MaxSpeed");
    // Like the fan speed, this limit is the return value, cast straight from the model's field.
    return onDevice(h, [&](UsbDevice& d) { return static_cast<VXRESULT>(d.model().model.maxspeed); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_MaxBitDepth(HVexacam h)
{
    LOG("get_MaxBitDepth");
    return onDevice(h, [&](UsbDevice& d) { return static_cast<VXRESULT>(d.model().maxBitDepth); });
}

SIMCAM_EXPORT VXRESULT Vexacam_put_AWBAuxRect(HVexacam h, const VexacamRect* r)
{
    LOG("put_AWBAuxRect");
    // Both rectangle exports share putRegion and region; only the Region value chooses which
    // rectangle is read or written.
    return onDevice(h, [&](UsbDevice& d) { return d.putRegion(Region::WhiteBalance, r); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_AWBAuxRect(HVexacam h, VexacamRect* r)
{
    LOG("get_AWBAuxRect");
    return onDevice(h, [&](UsbDevice& d) { return d.region(Region::WhiteBalance, r); });
}

SIMCAM_EXPORT VXRESULT Vexacam_put_AEAuxRect(HVexacam h, const VexacamRect* r)
{
    LOG("put_AEAuxRect");
    return onDevice(h, [&](UsbDevice& d) { return d.putRegion(Region::Exposure, r); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_AEAuxRect(HVexacam h, VexacamRect* r)
{
    LOG("get_AEAuxRect");
    return onDevice(h, [&](UsbDevice& d) { return d.region(Region::Exposure, r); });
}

SIMCAM_EXPORT VXRESULT Vexacam_put_Temperature(HVexacam h, short tenths)
{
    LOG("put_Temperature", tenths);
    // The target goes through the generic put as CoolingTarget, in tenths: -100 asks for -10.0.
    return onDevice(h, [&](UsbDevice& d) { return d.put(UsbSetting::CoolingTarget, tenths); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_Temperature(HVexacam h, short* tenths)
{
    LOG("get_Temperature");
    // Reads through temperature(), not get(CoolingTarget), so the value may differ from the target
    // just put.
    return onDevice(h, [&](UsbDevice& d) { return d.temperature(tenths); });
}

SIMCAM_EXPORT VXRESULT Vexacam_put_LevelRange(HVexacam h, const unsigned short low[4], const unsigned short high[4])
{
    LOG("put_LevelRange");
    return onDevice(h, [&](UsbDevice& d) { return d.putLevels(low, high); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_LevelRange(HVexacam h, unsigned short low[4], unsigned short high[4])
{
    LOG("get_LevelRange");
    return onDevice(h, [&](UsbDevice& d) { return d.levels(low, high); });
}

SIMCAM_EXPORT VXRESULT Vexacam_LevelRangeAuto(HVexacam h)
{
    LOG("LevelRangeAuto");
    return onDevice(h, [&](UsbDevice& d) { return d.autoLevels(); });
}

SIMCAM_EXPORT VXRESULT Vexacam_GetHistogram(HVexacam h, PVEXACAM_HISTOGRAM_CALLBACK cb, void* ctx)
{
    LOG("GetHistogram");
    // No histogram comes back from this call. It only stores the callback, and the device later
    // invokes it with the bins its frames produce.
    return onDevice(h, [&](UsbDevice& d) { return d.setHistogramCallback(cb, ctx); });
}

SIMCAM_EXPORT VXRESULT Vexacam_put_Option(HVexacam h, unsigned option, int value)
{
    // Like the plain settings, option writes go through SIMCAM_PUT before reaching the device.
    SIMCAM_PUT(lib(), "put_Option", option, value);
    return onDevice(h, [&](UsbDevice& d) { return d.putOption(option, value); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_Option(HVexacam h, unsigned option, int* value)
{
    LOG("get_Option", option);
    return onDevice(h, [&](UsbDevice& d) { return d.getOption(option, value); });
}

// No simulated model reads out a region of interest.
SIMCAM_EXPORT VXRESULT Vexacam_put_Roi(HVexacam h, unsigned x, unsigned y, unsigned w, unsigned hgt)
{
    LOG("put_Roi", x, y, w, hgt);
    // The device is still looked up, so a handle that is not open answers VX_E_INVALIDARG, while
    // an open one answers VX_E_NOTIMPL. Nothing is forwarded, so the lambda captures nothing.
    return onDevice(h, [](UsbDevice&) { return VX_E_NOTIMPL; });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_Roi(HVexacam h, unsigned* x, unsigned* y, unsigned* w, unsigned* hgt)
{
    LOG("get_Roi");
    return onDevice(h, [](UsbDevice&) { return VX_E_NOTIMPL; });
}

SIMCAM_EXPORT VXRESULT Vexacam_Trigger(HVexacam h, unsigned short count)
{
    LOG("Trigger", count);
    // How count is handled is left to the device's trigger, which works alongside its trigger
    // interval and pending-pulse state.
    return onDevice(h, [&](UsbDevice& d) { return d.trigger(count); });
}

SIMCAM_EXPORT VXRESULT Vexacam_IoControl(HVexacam h, unsigned line, unsigned code, int value, int* out)
{
    LOG("IoControl", line, code, value);
    return onDevice(h, [&](UsbDevice& d) { return d.ioControl(line, code, value, out); });
}

SIMCAM_EXPORT void Vexacam_HotPlug(PVEXACAM_HOTPLUG cb, void* ctx)
{
    LOG("HotPlug");
    // This call takes no handle: the callback and context are held by the library itself, not by
    // any device.
    lib().setHotPlug(cb, ctx);
}

SIMCAM_EXPORT VXRESULT Vexacam_get_FrameRate(HVexacam h, unsigned* frames, unsigned* ms, unsigned* total)
{
    LOG("get_FrameRate");
    return onDevice(h, [&](UsbDevice& d) { return d.frameRate(frames, ms, total); });
}

SIMCAM_EXPORT VXRESULT Vexacam_get_AfParam(HVexacam h, VexacamAfParam* p)
{
    LOG("get_AfParam");
    return onDevice(h, [&](UsbDevice& d) { return d.afParam(p); });
}

// Every operation the program binds exists, with exactly the type it binds.
#define SIMCAM_CHECK(name, fail) \
    static_assert(std::is_same<decltype(&Vexacam_##name), PVexacam_##name>::value, "Vexacam_" #name);
// VEXACAM_OPERATIONS applies SIMCAM_CHECK to each operation in its list; the fail argument is
// unused here. If an export's signature drifts from its pointer type, the build stops with that
// operation's name.
VEXACAM_OPERATIONS(SIMCAM_CHECK)
#undef SIMCAM_CHECK
static_assert(std::is_same<decltype(&DllPrefix), PDllPrefix>::value, "DllPrefix");
// These two exports are checked on their own, each against its own pointer type.
static_assert(std::is_same<decltype(&DllputPrivateFlag), PDllputPrivateFlag>::value, "DllputPrivateFlag");

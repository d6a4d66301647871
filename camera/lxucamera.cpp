/*
 * Drives one camera through the loaded library's handle API: openDevice builds a settings record
 * from the device model, its capability flags and the camera's own readings, merges the stored
 * values, applies them, allocates live frames for the reported size and starts pull mode with
 * vexaCamCallback. Library events arrive on the library's thread; vexaCamCallback takes
 * software-series frames there and re-emits each event as eventOccurred, which openDevice connects
 * to onEventCome on this object's thread. There live frames are pulled into the live back buffer,
 * corrected and published, stills and series frames are served, and panel slots turn into library
 * puts recorded in m_curParam. In trigger mode the camera is driven by software commands, input
 * lines or a timer. closeDevice reads the camera's values back, saves them and posts the library
 * close as a job, after which every slot sees a null m_handle and returns.
 */
#include "lxucamera.h"

#include "base/maploader.h"
#include "base/settings.h"
#include "camera/LXLibLoader.h"
#include "camera/camlog.h"
#include "camera/capturehost.h"
#include "camera/lxdfc.h"

#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

const VXRESULT kOk = VX_S_OK;
// Device-independent white-balance defaults: the default temperature and tint of the settings
// record, and the pair onTempTintChanged reports when the camera's own cannot be read.
const int kDefaultTemp = 6503;
const int kDefaultTint = 1000;

// Fills one entry in aggregate order: value, minimum, maximum, supported. loadParamsCfg calls it
// once per entry before any reading from the camera, so an entry whose reading fails keeps these
// values.
void set(stParam& p, int64_t value, int64_t minimum, int64_t maximum, bool supported)
{
    p = {value, minimum, maximum, supported};
}

}  // namespace

// Only keeps a copy of the device description; nothing is opened until openDevice, and m_handle
// stays null until then.
LxUCamera::LxUCamera(const VexacamDeviceV2& device, QObject* parent)
    : LxCamera(parent)
    , m_device(device)
{
}

LxUCamera::~LxUCamera()
{
    // closeDevice must run while the handle is still set: it stops the recording, saves the
    // settings and hands the close to a job.
    closeDevice();
    // The library's callbacks name this camera until its close is done.
    finishJobs();
}

QByteArray LxUCamera::deviceId() const
{
    // The device's id field, passed to Vexacam_Open.
    return fieldText(m_device.id);
}

QByteArray LxUCamera::section() const
{
    // The display name is the settings section, so two cameras with the same display name read and
    // write the same stored values and regions.
    return fieldText(m_device.displayname);
}

QString LxUCamera::modelName() const
{
    return QString::fromLatin1(section());
}

bool LxUCamera::isWBSupp() const
{
    // False while closed, and for monochrome devices, which loadParamsCfg marks PARAM_MONO
    // unsupported.
    return m_handle && m_curParam[PARAM_MONO].supported;
}

bool LxUCamera::sameIndices() const
{
    // True when a still would use the preview's index. When preview and still counts differ,
    // loadParamsCfg and onCurPreviewResIndexChanged make the snap index follow the preview, so
    // this holds there; capture and quick save then ask for no still through Vexacam_Snap.
    return m_curParam[PARAM_PREVIEW_RES].value == m_curParam[PARAM_SNAP_RES].value;
}

bool LxUCamera::softwareSource() const
{
    // The source value meaning software: 5 on cameras with IO lines and 0 on the rest, the same
    // values loadParamsCfg gives a camera fixed to software triggering.
    return m_curParam[PARAM_TRIGSOURCE].value == (ioLines() ? 5 : 0);
}

bool LxUCamera::externalTrigger() const
{
    // Without IO lines any non-zero source is external. With lines the camera's trigger option is
    // read: mode 2, the one onCaptureModeChanged puts for an external trigger, means external, and
    // a failed read counts as not external.
    if (!ioLines())
        return m_curParam[PARAM_TRIGSOURCE].value != 0;
    int mode = 0;
    return g_lib->Vexacam_get_Option(m_handle, VEXACAM_OPTION_TRIGGER, &mode) == kOk && mode == 2;
}

// A frame-rate cap by pixel count. For example 5472 x 3648 is 19,961,856 pixels and gets 15; 1920
// x 1080 is 2,073,600, below 4,920,320, and gets 50; 2592 x 1944 is 5,038,848 and gets 35.
int LxUCamera::frameRateLimit(int64_t pixels)
{
    if (pixels > 15199999)
        return 15;
    if (pixels > 11999999)
        return 25;
    if (pixels < 4920320)
        return 50;
    return 35;
}

void LxUCamera::putFrameRateLimit()
{
    // In trigger mode the option gets 0 instead of the size-based cap. The size comes from
    // m_header, so both openDevice and onCurPreviewResIndexChanged put it after allocLiveFrames
    // for the new size.
    const int limit = m_triggerMode ? 0 : frameRateLimit(static_cast<int64_t>(m_header.width) * m_header.height);
    LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_FRAMERATE, limit);
}

// ---- opening, settings, closing ----

int LxUCamera::openDevice()
{
    // Reopening an open camera first saves and closes its present handle.
    closeDevice();
    // The library opens a device once: this camera's last close is done
    // first (the host opens a camera whose closed one still closes it once
    // that is done).
    finishJobs();
    // A device that does not open leaves m_handle null and returns 1.
    m_handle = g_lib->Vexacam_Open(deviceId().constData());
    if (!m_handle)
        return 1;
    // The library-thread pulls of a software series use this copy; closeDevice clears only
    // m_handle, which the GUI thread tests.
    m_streamHandle = m_handle;
    // The record is built and applied before the size is read, since it puts the stored preview
    // index and so can change the size; setParams frees it.
    setParams(loadParamsCfg());

    int width = 0, height = 0;
    // A size that cannot be read or buffered closes the handle straight away without saving and
    // returns 1.
    if (g_lib->Vexacam_get_Size(m_handle, &width, &height) != kOk || !allocLiveFrames(width, height)) {
        g_lib->Vexacam_Close(m_handle);
        m_handle = nullptr;
        return 1;
    }
    putFrameRateLimit();
    // The library's result is returned as it is, so callers get kOk on success. The event
    // connection is made only for a started stream; UniqueConnection keeps a second open from
    // connecting onEventCome twice, which would handle each event twice.
    const VXRESULT started = g_lib->Vexacam_StartPullModeWithCallback(m_handle, &LxUCamera::vexaCamCallback, this);
    if (started == kOk)
        connect(this, &LxCamera::eventOccurred, this, &LxUCamera::onEventCome, Qt::UniqueConnection);
    // Resolution list and regions are read only after the stream runs, with loadAuxRect sizing its
    // defaults from the camera's present size.
    initResList();
    loadAuxRect();
    startFrameClock();
    return started;
}

pCameraParam LxUCamera::loadParamsCfg()
{
    // Closed, there is nothing to read: null, which setParams takes as nothing to do. Otherwise
    // the caller owns the returned record.
    if (!m_handle)
        return nullptr;
    const UsbCameraModel& model = *m_device.model;
    const uint64_t f = flags();
    // The monochrome flag switches off colour entries below; model.ioctrol marks cameras with IO
    // lines, which changes the trigger source values.
    const bool mono = f & VEXACAM_FLAG_MONO;
    const bool lines = model.ioctrol != 0;
    auto* rec = new CameraParam {};
    CameraParam& p = *rec;
    HVexacam h = m_handle;

    // A count of 0 resolutions still leaves index 0 as the only choice.
    set(p[PARAM_PREVIEW_RES], 0, 0, qMax<int64_t>(0, static_cast<int64_t>(model.preview) - 1), true);
    unsigned index = 0;
    // The camera's present size index, or 0 when it cannot be read.
    if (g_lib->Vexacam_get_eSize(h, &index) == kOk)
        p[PARAM_PREVIEW_RES].value = index;
    set(p[PARAM_SNAP_RES], 0, 0, qMax<int64_t>(0, static_cast<int64_t>(model.still) - 1), false);
    set(p[PARAM_AUTOEXP], 1, 0, 1, true);
    set(p[PARAM_AETARGET], 120, 16, 220, true);
    set(p[PARAM_EXPCOMP], 0, 0, INT_MAX, false);
    set(p[PARAM_EXPTIME], 0, 0, 0, true);
    unsigned expMin = 0, expMax = 0, expDef = 0;
    // The camera's default time becomes the value; with a failed read the entry stays supported
    // with 0 as value and both limits.
    if (g_lib->Vexacam_get_ExpTimeRange(h, &expMin, &expMax, &expDef) == kOk)
        set(p[PARAM_EXPTIME], expDef, expMin, expMax, true);
    set(p[PARAM_EXPEXACT], 0, 0, 0, true);
    set(p[PARAM_GAIN], 0, 0, 0, true);
    unsigned short gainMin = 0, gainMax = 0, gainDef = 0;
    if (g_lib->Vexacam_get_ExpoAGainRange(h, &gainMin, &gainMax, &gainDef) == kOk)
        set(p[PARAM_GAIN], gainDef, gainMin, gainMax, true);
    set(p[PARAM_WBTEMP], kDefaultTemp, 2000, 15000, !mono);
    set(p[PARAM_WBTINT], kDefaultTint, 200, 2500, !mono);
    set(p[PARAM_AUTOWB], 0, 0, 1, false);
    for (int i : {PARAM_WBR, PARAM_WBG, PARAM_WBB})
        set(p[i], 0, -127, 127, false);
    set(p[PARAM_SHARPNESS], 0, 0, INT_MAX, false);
    set(p[PARAM_DENOISE], 0, 0, INT_MAX, false);
    set(p[PARAM_SATURATION], 128, 0, 255, !mono);
    set(p[PARAM_GAMMA], 100, 20, 180, true);
    set(p[PARAM_CONTRAST], 0, -100, 100, true);
    set(p[PARAM_HUE], 0, -180, 180, !mono);
    set(p[PARAM_BRIGHTNESS], 0, -64, 64, !mono);
    set(p[PARAM_LIGHTFREQ], 2, 0, 2, true);
    set(p[PARAM_BITDEPTH], 0, 0, 1, false);
    int value = 0;
    // Bit depth counts as supported unless the read reports VX_E_NOTIMPL; its maximum comes from
    // Vexacam_get_MaxBitDepth.
    if (g_lib->Vexacam_get_Option(h, VEXACAM_OPTION_BITDEPTH, &value) != VX_E_NOTIMPL)
        set(p[PARAM_BITDEPTH], value, 0, g_lib->Vexacam_get_MaxBitDepth(h), true);
    set(p[PARAM_SPEED], model.maxspeed, 0, model.maxspeed, true);
    set(p[PARAM_HFLIP], 0, 0, 1, true);
    set(p[PARAM_VFLIP], 0, 0, 1, true);
    set(p[PARAM_MONO], 0, 0, 1, !mono);
    // value is reused for every read below, and each read copies it only on kOk.
    if (g_lib->Vexacam_get_Chrome(h, &value) == kOk)
        p[PARAM_MONO].value = value;
    set(p[PARAM_BINSKIP], 0, 0, 1, false);
    if (f & VEXACAM_FLAG_BINSKIP) {
        p[PARAM_BINSKIP].supported = true;
        if (g_lib->Vexacam_get_Mode(h, &value) == kOk)
            p[PARAM_BINSKIP].value = value;
    }
    set(p[PARAM_TEC], 0, 0, 1, false);
    // Cooling on and off needs both the TEC and the TEC on/off flags, while the target below needs
    // only the TEC flag.
    if ((f & VEXACAM_FLAG_TEC) && (f & VEXACAM_FLAG_TEC_ONOFF)) {
        p[PARAM_TEC].supported = true;
        if (g_lib->Vexacam_get_Option(h, VEXACAM_OPTION_TEC, &value) == kOk)
            p[PARAM_TEC].value = value;
    }
    set(p[PARAM_TECTARGET], 0, -300, 300, false);
    if (f & VEXACAM_FLAG_TEC) {
        p[PARAM_TECTARGET].supported = true;
        if (g_lib->Vexacam_get_Option(h, VEXACAM_OPTION_TECTARGET, &value) == kOk)
            p[PARAM_TECTARGET].value = value;
    }
    set(p[PARAM_FAN], 0, 0, 1, false);
    if (f & VEXACAM_FLAG_FAN) {
        p[PARAM_FAN].supported = true;
        if (g_lib->Vexacam_get_Option(h, VEXACAM_OPTION_FAN, &value) == kOk)
            p[PARAM_FAN].value = value;
        // The fan maximum comes back in a result code; a negative one keeps the maximum of 1.
        const VXRESULT fanMax = g_lib->Vexacam_get_FanMaxSpeed(h);
        if (fanMax >= 0)
            p[PARAM_FAN].maximum = fanMax;
    }
    // Bits 19 and 20 of the flags give the trigger kind: 0 none, 1 software only, 2 external only,
    // 3 both. For example flags with only bit 20 set give 2. Any kind gives the trigger time the
    // exposure time's value and range.
    const unsigned trigger = static_cast<unsigned>((f >> 19) & 3);
    set(p[PARAM_TRIGTIME], 0, 0, 0, false);
    if (trigger) {
        const stParam& e = p[PARAM_EXPTIME];
        set(p[PARAM_TRIGTIME], e.value, e.minimum, e.maximum, true);
    }
    set(p[PARAM_TRIGSOURCE], 0, 0, lines ? 5 : 1, false);
    // Only a camera with both kinds lets the user choose the source, read from the camera when it
    // has IO lines; one kind fixes the source at that kind's value (external is 0 with lines and 1
    // without, software 5 with lines and 0 without).
    if (trigger == 3) {
        p[PARAM_TRIGSOURCE].supported = true;
        if (lines && g_lib->Vexacam_IoControl(h, 0, VEXACAM_IOCONTROL_GET_TRIGGERSOURCE, 0, &value) == kOk)
            p[PARAM_TRIGSOURCE].value = value;
    } else if (trigger == 2) {
        p[PARAM_TRIGSOURCE].value = lines ? 0 : 1;
    } else if (trigger == 1) {
        p[PARAM_TRIGSOURCE].value = lines ? 5 : 0;
    }
    set(p[PARAM_TRIGNUMBER], 1, 1, 65534, !(f & VEXACAM_FLAG_NO_TRIGGER_COUNT));
    set(p[PARAM_CAPS], 0, 0, 0, lines);
    set(p[PARAM_CONVGAIN], 0, 0, 0, false);
    // The CG flag gives a 0 to 1 choice with 1 as default; failing that, the CGHDR flag gives 0 to
    // 2 with 0 as default.
    if (f & VEXACAM_FLAG_CG)
        set(p[PARAM_CONVGAIN], 1, 0, 1, true);
    else if (f & VEXACAM_FLAG_CGHDR)
        set(p[PARAM_CONVGAIN], 0, 0, 2, true);
    set(p[PARAM_FOCUS], 0, 0, 0, false);
    VexacamAfParam af {};
    // The focus range comes from the autofocus parameters when either focus flag is set; the
    // lens's present position replaces the value only after the stored values are merged (see
    // below).
    if ((f & (VEXACAM_FLAG_FOCUS | VEXACAM_FLAG_FOCUS_MODE)) && g_lib->Vexacam_get_AfParam(h, &af) == kOk)
        set(p[PARAM_FOCUS], af.idef, af.imin, af.imax, true);
    set(p[PARAM_FOCUSMODE], 0, 0, 0, false);
    if (f & VEXACAM_FLAG_FOCUS_MODE)
        set(p[PARAM_FOCUSMODE], 0, 0, 3, true);
    set(p[PARAM_LIGHT], 0, 0, 0, false);
    if (f & VEXACAM_FLAG_LIGHT) {
        p[PARAM_LIGHT].supported = true;
        if (g_lib->Vexacam_get_Option(h, VEXACAM_OPTION_LIGHT_RANGE, &value) == kOk)
            p[PARAM_LIGHT].maximum = value;
        if (g_lib->Vexacam_get_Option(h, VEXACAM_OPTION_LIGHT, &value) == kOk)
            p[PARAM_LIGHT].value = value;
    }

    // The defaults are copied before loadParams merges the stored values into the same record, so
    // the default buttons restore the camera's defaults, not the stored ones; m_curParam is copied
    // after the merge because p refers to *rec.
    m_dftParam = p;
    loadParams(section().constData(), rec);
    m_curParam = p;
    // The raw capability flags live only in m_curParam; the returned record keeps 0 there.
    m_curParam[PARAM_CAPS].value = static_cast<int64_t>(f);
    if (m_curParam[PARAM_FOCUS].supported && g_lib->Vexacam_get_Option(h, VEXACAM_OPTION_FOCUSPOS, &value) == kOk)
        m_curParam[PARAM_FOCUS].value = value;
    // With differing preview and still counts the snap index is tied to the preview index, which
    // makes sameIndices true.
    m_sameRes = model.preview == model.still;
    if (!m_sameRes)
        m_curParam[PARAM_SNAP_RES].value = m_curParam[PARAM_PREVIEW_RES].value;
    return rec;
}

// Puts every supported entry in a fixed order, size first and auto exposure before time and gain,
// then deletes the record: the caller must not touch it afterwards. A null record does nothing and
// frees nothing.
void LxUCamera::setParams(CameraParam* params)
{
    if (!params)
        return;
    const CameraParam& p = *params;
    HVexacam h = m_handle;
    auto v = [&](int i) { return static_cast<int>(p[i].value); };
    auto on = [&](int i) { return p[i].supported; };
    if (on(PARAM_PREVIEW_RES))
        LIBCALL(Vexacam_put_eSize, h, static_cast<unsigned>(v(PARAM_PREVIEW_RES)));
    if (on(PARAM_AUTOEXP))
        LIBCALL(Vexacam_put_AutoExpoEnable, h, v(PARAM_AUTOEXP));
    if (on(PARAM_AETARGET))
        LIBCALL(Vexacam_put_AutoExpoTarget, h, static_cast<unsigned short>(v(PARAM_AETARGET)));
    if (on(PARAM_EXPTIME))
        LIBCALL(Vexacam_put_ExpoTime, h, static_cast<unsigned>(v(PARAM_EXPTIME)));
    if (on(PARAM_GAIN))
        LIBCALL(Vexacam_put_ExpoAGain, h, static_cast<unsigned short>(v(PARAM_GAIN)));
    if (on(PARAM_HUE))
        LIBCALL(Vexacam_put_Hue, h, v(PARAM_HUE));
    if (on(PARAM_SATURATION))
        LIBCALL(Vexacam_put_Saturation, h, v(PARAM_SATURATION));
    if (on(PARAM_BRIGHTNESS))
        LIBCALL(Vexacam_put_Brightness, h, v(PARAM_BRIGHTNESS));
    if (on(PARAM_CONTRAST))
        LIBCALL(Vexacam_put_Contrast, h, v(PARAM_CONTRAST));
    if (on(PARAM_GAMMA))
        LIBCALL(Vexacam_put_Gamma, h, v(PARAM_GAMMA));
    if (on(PARAM_SPEED))
        LIBCALL(Vexacam_put_Speed, h, static_cast<unsigned short>(v(PARAM_SPEED)));
    if (on(PARAM_HFLIP))
        LIBCALL(Vexacam_put_HFlip, h, v(PARAM_HFLIP));
    if (on(PARAM_VFLIP))
        LIBCALL(Vexacam_put_VFlip, h, v(PARAM_VFLIP));
    if (on(PARAM_LIGHTFREQ))
        LIBCALL(Vexacam_put_HZ, h, v(PARAM_LIGHTFREQ));
    if (on(PARAM_BINSKIP))
        LIBCALL(Vexacam_put_Mode, h, v(PARAM_BINSKIP));
    if (on(PARAM_MONO))
        LIBCALL(Vexacam_put_Chrome, h, v(PARAM_MONO));
    // Entries set through the generic option call, each paired with its option code.
    const std::pair<int, unsigned> options[] = {{PARAM_BITDEPTH, VEXACAM_OPTION_BITDEPTH},
                                                {PARAM_TEC, VEXACAM_OPTION_TEC},
                                                {PARAM_TECTARGET, VEXACAM_OPTION_TECTARGET},
                                                {PARAM_FAN, VEXACAM_OPTION_FAN},
                                                {PARAM_CONVGAIN, VEXACAM_OPTION_CG}};
    for (const auto& [entry, option] : options) {
        if (on(entry))
            LIBCALL(Vexacam_put_Option, h, option, v(entry));
    }
    // Temperature and tint go in one call, and only when both are supported, so monochrome devices
    // skip it.
    if (on(PARAM_WBTEMP) && on(PARAM_WBTINT))
        LIBCALL(Vexacam_put_TempTint, h, v(PARAM_WBTEMP), v(PARAM_WBTINT));
    delete params;
}

void LxUCamera::closeDevice()
{
    // Closing a closed camera does nothing, so the destructor and openDevice can call it freely.
    if (!m_handle)
        return;
    // Recording, processing and any series stop while the handle is still valid; saveParamsCfg
    // reads values back through it, so it must come before m_handle is cleared.
    stopRec();
    stopProcess();
    endSeries();
    saveParamsCfg();
    // Nothing here calls the library for the handle from now on; its
    // callbacks may still come until the close is done, and only hand news on.
    const HVexacam handle = std::exchange(m_handle, nullptr);
    // The close runs later as a job, holding its own copy of the handle since m_handle is already
    // null; finishJobs in openDevice and the destructor waits for it.
    postJob([handle] { g_lib->Vexacam_Close(handle); });
    freeFrame();
    // The frame counters restart, so the next open counts its rate from its own first frame.
    m_frameCount = 0;
    m_framesSinceStart = 0;
}

void LxUCamera::saveParamsCfg()
{
    // Nothing can be read back from a closed camera, so the values from the last close stay
    // stored.
    if (!m_handle)
        return;
    // Every value in one write of the settings file, whoever closes the camera.
    const SettingsBatch settings;
    HVexacam h = m_handle;
    CameraParam& p = m_curParam;
    // Each value read back replaces the stored one; a failed read keeps it.
    auto keepInt = [&](int entry, VXRESULT (*get)(HVexacam, int*)) {
        int v = 0;
        if (get(h, &v) == kOk)
            p[entry].value = v;
    };
    auto keepShort = [&](int entry, VXRESULT (*get)(HVexacam, unsigned short*)) {
        unsigned short v = 0;
        if (get(h, &v) == kOk)
            p[entry].value = v;
    };
    keepInt(PARAM_AUTOEXP, g_lib->Vexacam_get_AutoExpoEnable);
    keepShort(PARAM_AETARGET, g_lib->Vexacam_get_AutoExpoTarget);
    keepShort(PARAM_GAIN, g_lib->Vexacam_get_ExpoAGain);
    int temperature = 0, tint = 0;
    if (g_lib->Vexacam_get_TempTint(h, &temperature, &tint) == kOk) {
        p[PARAM_WBTEMP].value = temperature;
        p[PARAM_WBTINT].value = tint;
    }
    keepInt(PARAM_HUE, g_lib->Vexacam_get_Hue);
    keepInt(PARAM_SATURATION, g_lib->Vexacam_get_Saturation);
    keepInt(PARAM_BRIGHTNESS, g_lib->Vexacam_get_Brightness);
    keepInt(PARAM_CONTRAST, g_lib->Vexacam_get_Contrast);
    keepInt(PARAM_GAMMA, g_lib->Vexacam_get_Gamma);
    keepShort(PARAM_SPEED, g_lib->Vexacam_get_Speed);
    keepInt(PARAM_LIGHTFREQ, g_lib->Vexacam_get_HZ);
    keepInt(PARAM_VFLIP, g_lib->Vexacam_get_VFlip);
    keepInt(PARAM_HFLIP, g_lib->Vexacam_get_HFlip);
    keepInt(PARAM_MONO, g_lib->Vexacam_get_Chrome);
    keepInt(PARAM_BINSKIP, g_lib->Vexacam_get_Mode);
    saveParams(section().constData());

    // The regions are read back from the camera into frame coordinates first, and saved only when
    // the camera reports a non-empty size.
    reCalAuxRect();
    int width = 0, height = 0;
    if (g_lib->Vexacam_get_Size(h, &width, &height) == kOk && width > 0 && height > 0) {
        saveAuxRect("WB", m_wbRect);
        saveAuxRect("Exp", m_expRect);
    }
}

void LxUCamera::initResList()
{
    m_resList.clear();
    const UsbCameraModel& model = *m_device.model;
    // One size per preview resolution of the model, capped at VEXACAM_RES_MAX entries.
    for (unsigned i = 0; i < model.preview && i < VEXACAM_RES_MAX; ++i)
        m_resList.append(QSize(static_cast<int>(model.res[i].width), static_cast<int>(model.res[i].height)));
}

double LxUCamera::getResolutionRatio(unsigned index)
{
    int num = 0, den = 0;
    // The ratio is den / num; a closed camera, a failed read or num of 0 gives 1.0. For example
    // num 1 and den 2 give 2.0, so a 1024 x 768 preview stands for a 2048 x 1536 still.
    if (!m_handle || g_lib->Vexacam_get_ResolutionRatio(m_handle, index, &num, &den) != kOk || num == 0)
        return 1.0;
    return static_cast<double>(den) / num;
}

// A still is at most the sensor's full picture: a preview size times its
// reduction from the full picture.
QSize LxUCamera::maxStillSize()
{
    // With equal counts each still size is itself a preview size.
    if (m_sameRes)
        return getMaxRes();
    QSize most(0, 0);
    for (int i = 0; i < m_resList.size(); ++i) {
        const double ratio = getResolutionRatio(static_cast<unsigned>(i));
        // Width and height grow independently, so the bound can exceed every single still: 2048 x
        // 1536 and 1600 x 1600 give 2048 x 1600.
        most = most.expandedTo(QSize(static_cast<int>(std::ceil(m_resList[i].width() * ratio)),
                                     static_cast<int>(std::ceil(m_resList[i].height() * ratio))));
    }
    return most;
}

float LxUCamera::getTemp() const
{
    short tenths = 0;
    // The camera reports tenths of a degree, 253 giving 25.3; -999 marks a closed camera or a
    // failed read.
    if (!m_handle || g_lib->Vexacam_get_Temperature(m_handle, &tenths) != kOk)
        return -999.0f;
    return tenths / 10.0f;
}

QString LxUCamera::fpsInfo() const
{
    QString text = LxCamera::fpsInfo();
    // During a software multiple series the count is put two characters after the first colon, or
    // at the start without one: a text such as "FPS: 12.0" becomes "FPS: 3 / 10, 12.0".
    if (m_triggerMode == 1 && m_triggerCmd == TRIGGER_MULTIPLE && softwareSource()) {
        const int colon = text.indexOf(QLatin1Char(':'));
        const int at = colon < 0 ? 0 : qMin(colon + 2, text.size());
        text.insert(at, QStringLiteral("%1 / %2, ").arg(m_triggeredFrames).arg(m_curParam[PARAM_TRIGNUMBER].value));
    }
    return text;
}

// In trigger mode every frame is exposed for the trigger time: a software
// trigger puts it with each command, an external trigger on entering the mode
// and at each change.
const stParam& LxUCamera::frameExposure() const
{
    if (m_triggerMode == 1 && m_curParam[PARAM_TRIGTIME].supported)
        return m_curParam[PARAM_TRIGTIME];
    return LxCamera::frameExposure();
}

// ---- events from the library ----

void LxUCamera::vexaCamCallback(unsigned event, void* context)
{
    auto* self = static_cast<LxUCamera*>(context);
    // Library thread: series frames are taken before the event is re-emitted, and the emit crosses
    // to the object's thread through the connection openDevice made.
    if (event == VEXACAM_EVENT_IMAGE && self->m_seriesLeft.load() > 0)
        self->takeSeriesFrame();
    emit self->eventOccurred(event, 0);
}

void LxUCamera::whiteBalanceCallback(const int temperature, const int tint, void* context)
{
    auto* self = static_cast<LxUCamera*>(context);
    // The one-push result reaches the object's thread by a queued call; onWhiteBalanced drops it
    // if the camera was closed meanwhile.
    QMetaObject::invokeMethod(
        self, [self, temperature, tint] { self->onWhiteBalanced(temperature, tint); }, Qt::QueuedConnection);
}

void LxUCamera::onWhiteBalanced(int temperature, int tint)
{
    if (!m_handle)
        return;  // news from before the close was done
    // The panels are told tint then temperature, and the same pair is kept so saving carries it.
    emit sendEvent(EVENT_WBTINT, tint);
    emit sendEvent(EVENT_WBTEMP, temperature);
    m_curParam[PARAM_WBTINT].value = tint;
    m_curParam[PARAM_WBTEMP].value = temperature;
}

void LxUCamera::onEventCome(unsigned int event, unsigned int)
{
    // The library's news from before its close was done is news of nothing.
    if (!m_handle)
        return;
    switch (event) {
    case VEXACAM_EVENT_EXPOSURE: onExposureChanged(); break;
    case VEXACAM_EVENT_TEMPTINT: onTempTintChanged(); break;
    case VEXACAM_EVENT_IMAGE: onImageReady(); break;
    case VEXACAM_EVENT_STILLIMAGE: onStillImageReady(); break;
    // A device error reaches the panels as CAMERR_DEVICE; any other event code is ignored.
    case VEXACAM_EVENT_ERROR: emit sendEvent(EVENT_ERROR, CAMERR_DEVICE); break;
    default: break;
    }
}

void LxUCamera::onExposureChanged()
{
    // Readings are reported only in video mode with auto exposure on; otherwise the time the user
    // chose stands.
    if (!m_handle || m_triggerMode != 0 || !m_curParam[PARAM_AUTOEXP].value)
        return;
    unsigned short gain = 0;
    if (g_lib->Vexacam_get_ExpoAGain(m_handle, &gain) == kOk)
        emit sendEvent(EVENT_GAIN_READ, gain);
    unsigned time = 0;
    if (g_lib->Vexacam_get_ExpoTime(m_handle, &time) == kOk) {
        // The automatic time is kept, so it is the one saved and restored when trigger mode ends.
        m_curParam[PARAM_EXPTIME].value = time;
        emit sendEvent(EVENT_EXPTIME_READ, static_cast<int>(time));
    }
}

void LxUCamera::onTempTintChanged()
{
    int temperature = kDefaultTemp, tint = kDefaultTint;
    // The pair is reset after a failed read because the call may have written into it; the panels
    // get the defaults then.
    if (!m_handle || g_lib->Vexacam_get_TempTint(m_handle, &temperature, &tint) != kOk) {
        temperature = kDefaultTemp;
        tint = kDefaultTint;
    }
    emit sendEvent(EVENT_WBTINT, tint);
    emit sendEvent(EVENT_WBTEMP, temperature);
}

// The road of a live frame: pulled into a buffer of its own, corrected,
// then the current frame (see LxCameraFrames).
void LxUCamera::onImageReady()
{
    // Waiting series frames take this event, and the live pull is skipped for it.
    if (passSeriesFrames())
        return;
    // A pull takes the library's newest frame away. While a software series
    // runs, the library's thread takes each frame: one pulled here between its
    // arrival and that thread's pull would be lost to the series, which would
    // then wait for a frame the camera never sends.
    if (m_seriesLeft.load() > 0)
        return;
    // No live buffer, or a closed camera, drops the event.
    unsigned char* back = m_handle ? liveBack() : nullptr;
    if (!back)
        return;
    unsigned w = 0, h = 0;
    if (g_lib->Vexacam_PullImage(m_handle, back, 24, &w, &h) != kOk)
        return;
    // A frame of another size than m_header, as right after a resolution change, is dropped.
    if (static_cast<int64_t>(w) != m_header.width || static_cast<int64_t>(h) != m_header.height)
        return;
    passPulledFrame(back);
    // A frame that fed a composition counts for the trigger like any other: a
    // single command ends on it.
    if (m_triggerMode != 1)
        return;
    // Single and loop frames stay on the live road: the host counts them by this.
    if (m_triggerCmd == TRIGGER_SINGLE || m_triggerCmd == TRIGGER_CONTINUOUS)
        emit sendEvent(EVENT_TRIGGER_FRAME, 0);
    if (m_triggerCmd == TRIGGER_CONTINUOUS)
        return;
    // A single command is done with its frame.
    if (m_triggerCmd != TRIGGER_MULTIPLE) {
        emit sendEvent(EVENT_TRIGGER_DONE, 0);
    } else if (!softwareSource()) {
        // Each frame an input line triggers belongs to the series; a
        // software series takes its frames as they come (see below).
        ++m_triggeredFrames;
        emit multiTriggerd(createImage(m_data, m_header.width, m_header.height, QImage::Format_RGB888));
    }
}

void LxUCamera::passPulledFrame(unsigned char* back)
{
    // The library's total frame count is kept, while the average rate uses the count since the
    // stream started.
    unsigned frames = 0, ms = 0, total = 0;
    if (g_lib->Vexacam_get_FrameRate(m_handle, &frames, &ms, &total) == kOk)
        m_frameCount = total;
    ++m_framesSinceStart;
    updateAverageFps(m_framesSinceStart);
    // Correction comes before publishing, so pages and files see the corrected frame.
    correctFrame(back);
    publishLiveFrame();
    passLiveFrame(sameIndices());
}

void LxUCamera::correctFrame(unsigned char* frame)
{
    // m_dfc's dfc is applied only when its dfcRender accepts the frame.
    if (m_dfc && m_dfc->dfcRender(frame))
        m_dfc->dfc(frame);
}

// The library keeps only its newest frame: a software series at the camera's
// full rate outpaces this thread whenever it saves a frame, so the series'
// frames are taken on the library's thread as they come. Library thread.
void LxUCamera::takeSeriesFrame()
{
    unsigned w = 0, h = 0;
    // The first call passes no buffer and only its reported size is used; a zero size or a failure
    // drops the frame.
    if (g_lib->Vexacam_PullImage(m_streamHandle, nullptr, 24, &w, &h) != kOk || w == 0 || h == 0)
        return;
    QImage frame(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB888);  // rows padded to 4 bytes
    if (frame.isNull() || g_lib->Vexacam_PullImage(m_streamHandle, frame.bits(), 24, &w, &h) != kOk
        || QSize(static_cast<int>(w), static_cast<int>(h)) != frame.size())
        return;
    // Decrements only while the count is positive. For example with 3 left it becomes 2 and the
    // frame is kept; if endSeries set 0 meanwhile, the loop reloads 0 and the frame is dropped.
    int left = m_seriesLeft.load();
    while (left > 0 && !m_seriesLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left <= 0)
        return;  // the series was stopped meanwhile
    // The GUI thread swaps this list out under the same lock in passSeriesFrames.
    QMutexLocker lock(&m_seriesLock);
    m_seriesFrames.append(frame);
}

bool LxUCamera::passSeriesFrames()
{
    QList<QImage> frames;
    {
        QMutexLocker lock(&m_seriesLock);
        // Swapped under the lock and handled outside it, so the library thread can keep appending
        // meanwhile.
        frames.swap(m_seriesFrames);
    }
    if (frames.isEmpty())
        return false;
    // Every frame taken belongs to the series and counts, also one that
    // cannot go down the live road (no live buffer, or another size after a
    // change of resolution): the series was told one frame less to take.
    for (QImage& frame : frames) {
        const bool liveSize = frame.size() == QSize(m_header.width, m_header.height);
        unsigned char* back = m_handle && liveSize ? liveBack() : nullptr;
        if (back) {
            // Copied into the live buffer and sent down the live road; the series then gets the
            // corrected live image instead of the raw one.
            std::memcpy(back, frame.constBits(), static_cast<size_t>(frame.sizeInBytes()));
            passPulledFrame(back);
            frame = createImage(m_data, m_header.width, m_header.height, QImage::Format_RGB888);
        } else if (liveSize) {
            // Without a live buffer a frame of live size is corrected in place; one of another
            // size goes out uncorrected.
            correctFrame(frame.bits());
        }
        ++m_triggeredFrames;
        emit multiTriggerd(frame);
    }
    // A software series ends on its count: state and timer are cleared and the done event sent.
    if (m_triggerCmd == TRIGGER_MULTIPLE && m_triggeredFrames >= m_curParam[PARAM_TRIGNUMBER].value) {
        endSeries();
        emit sendEvent(EVENT_TRIGGER_DONE, 0);
    }
    return true;
}

void LxUCamera::endSeries()
{
    // The count is zeroed first so the library thread stops taking frames, then the timer is
    // stopped and any frames not yet handed on are dropped.
    m_seriesLeft = 0;
    killTriggerTimer();
    QMutexLocker lock(&m_seriesLock);
    m_seriesFrames.clear();
}

void LxUCamera::onStillImageReady()
{
    if (!m_handle)
        return;
    unsigned w = 0, h = 0;
    // A first pull with no buffer reports the still's size.
    if (g_lib->Vexacam_PullStillImage(m_handle, nullptr, 24, &w, &h) != kOk)
        return;
    // Refused before allocating: a size no still of this sensor can have.
    const QSize most = maxStillSize();
    // For example with a bound of 2048 x 1536, a reported 4096 x 3072 still is dropped.
    if (w == 0 || h == 0 || static_cast<int64_t>(w) > most.width() || static_cast<int64_t>(h) > most.height())
        return;
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    auto* still = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(frameBytes(width, height))));
    if (!still)
        return;
    // The still goes to quick save and snapshot only when the indices differ; it is freed right
    // after, so neither may keep the pointer.
    if (g_lib->Vexacam_PullStillImage(m_handle, still, 24, &w, &h) == kOk && !sameIndices()) {
        doQuickSave(still, width, height);
        doImageSnap(still, width, height);
    }
    std::free(still);
}

// ---- capture ----

void LxUCamera::onCaptureImageClicked(bool)
{
    if (!m_handle)
        return;
    // In trigger mode the capture is the current frame, without asking the camera for a still.
    if (m_triggerMode == 1) {
        emit imageCaptured(createImage(m_data, m_header.width, m_header.height, QImage::Format_RGB888));
        return;
    }
    // A still is asked for only when the indices differ; a refused snap clears the pending flag
    // and reports CAMERR_SNAP.
    m_snapPending = true;
    if (!sameIndices() &&
        g_lib->Vexacam_Snap(m_handle, static_cast<unsigned>(m_curParam[PARAM_SNAP_RES].value)) != kOk) {
        emit sendEvent(EVENT_ERROR, CAMERR_SNAP);
        m_snapPending = false;
    }
}

void LxUCamera::enableQuickSave(bool)
{
    if (!m_handle)
        return;
    if (m_triggerMode == 1) {
        // Same choice as onCaptureImageClicked: the current frame in trigger mode, otherwise a
        // pending flag and, with differing indices, a snap.
        quickSaveFrame(createImage(m_data, m_header.width, m_header.height, QImage::Format_RGB888));
        return;
    }
    m_quickSavePending = true;
    if (!sameIndices() &&
        g_lib->Vexacam_Snap(m_handle, static_cast<unsigned>(m_curParam[PARAM_SNAP_RES].value)) != kOk) {
        emit sendEvent(EVENT_ERROR, CAMERR_SNAP);
        m_quickSavePending = false;
    }
}

void LxUCamera::onRecordVideoClicked(bool)
{
    if (!m_handle)
        return;
    // Starts from m_header so a failed size read still leaves a size for the recording.
    int width = m_header.width, height = m_header.height;
    LIBCALL(Vexacam_get_Size, m_handle, &width, &height);
    doRecVideo(width, height);
    emit sendEvent(EVENT_REPAINT, 0);
}

void LxUCamera::onCurSnapResIndexChanged(int index)
{
    // The snap index is the user's only when preview and still counts are equal; otherwise it
    // follows the preview.
    if (index >= 0 && m_handle && m_sameRes)
        takeChoice(PARAM_SNAP_RES, index);
}

void LxUCamera::onCurPreviewResIndexChanged(int index)
{
    // A negative index, a closed camera or the present index does nothing.
    if (index < 0 || !m_handle || index == m_curParam[PARAM_PREVIEW_RES].value)
        return;
    // A size the camera cannot start closes it with an error.
    takeChoice(PARAM_PREVIEW_RES, index);
    if (!m_sameRes)
        m_curParam[PARAM_SNAP_RES].value = index;

    auto fail = [this] { emit sendEvent(EVENT_ERROR, CAMERR_RESOLUTION); };
    // Each failing step reports CAMERR_RESOLUTION and returns with the stream stopped.
    if (g_lib->Vexacam_Stop(m_handle) != kOk)
        return fail();
    m_frameCount = 0;
    m_framesSinceStart = 0;
    int width = 0, height = 0;
    if (g_lib->Vexacam_put_eSize(m_handle, static_cast<unsigned>(index)) != kOk ||
        g_lib->Vexacam_get_Size(m_handle, &width, &height) != kOk)
        return fail();
    // m_dfc is deleted on every size change and EVENT_DFC_DROPPED announced.
    if (m_dfc) {
        emit sendEvent(EVENT_DFC_DROPPED, 0);
        delete m_dfc;
        m_dfc = nullptr;
    }
    if (!allocLiveFrames(width, height))
        return fail();
    putFrameRateLimit();
    if (g_lib->Vexacam_StartPullModeWithCallback(m_handle, &LxUCamera::vexaCamCallback, this) != kOk)
        return fail();
    // Regions are read back in the new size's coordinates before EVENT_PREVIEW_RES goes out.
    reCalAuxRect();
    emit sendEvent(EVENT_PREVIEW_RES, 0);
    // Restarting the stream needs the trigger setup again: source, burst count and trigger time
    // for an external trigger on IO-line cameras.
    if (m_triggerMode == 1) {
        showBlackFrame();
        if (ioLines() && (flags() & VEXACAM_FLAG_TRIGGER_EXTERNAL)) {
            m_triggerCmd = TRIGGER_MULTIPLE;
            LIBCALL(Vexacam_IoControl, m_handle, 0, VEXACAM_IOCONTROL_SET_TRIGGERSOURCE,
                    static_cast<int>(m_curParam[PARAM_TRIGSOURCE].value), nullptr);
            LIBCALL(Vexacam_IoControl, m_handle, 0, VEXACAM_IOCONTROL_BURSTCOUNTER,
                    static_cast<int>(m_curParam[PARAM_TRIGNUMBER].value), nullptr);
            LIBCALL(Vexacam_put_ExpoTime, m_handle, static_cast<unsigned>(m_curParam[PARAM_TRIGTIME].value));
        }
    }
    startFrameClock();
}

// ---- exposure, white balance, colour ----

void LxUCamera::onAutoExpStateChanged(int state)
{
    if (!m_handle)
        return;
    const bool on = state == 2;  // a ticked check box
    keepChoice(PARAM_AUTOEXP, on, LIBCALL(Vexacam_put_AutoExpoEnable, m_handle, on));
    // The exposure region is shown on the live page only while auto exposure is on.
    showExposureRect(on);
}

void LxUCamera::onExpTgtValueChanged(int value)
{
    if (!m_handle)
        return;
    // The panels hear the value before it is put, whether or not the camera accepts it.
    emit sendEvent(EVENT_AETARGET, value);
    keepChoice(PARAM_AETARGET, value,
               LIBCALL(Vexacam_put_AutoExpoTarget, m_handle, static_cast<unsigned short>(value)));
}

// A time the camera refuses leaves it at its own, which the panels and the
// files then carry.
void LxUCamera::onExpTimeValueChanged(int value)
{
    if (!m_handle)
        return;
    if (putExpoTime(PARAM_EXPTIME, static_cast<unsigned>(value)))
        emit sendEvent(EVENT_EXPTIME, value);
}

bool LxUCamera::putExpoTime(int entry, unsigned time)
{
    // settleChoice gets the put's result and a reader of the camera's own time; the reading is
    // capped at INT_MAX, so 3,000,000,000 becomes 2,147,483,647. Its result decides whether
    // onExpTimeValueChanged reports the value.
    const VXRESULT put = LIBCALL(Vexacam_put_ExpoTime, m_handle, time);
    const auto readBack = [this](int* kept) {
        unsigned own = 0;
        const VXRESULT r = LIBCALL(Vexacam_get_ExpoTime, m_handle, &own);
        *kept = static_cast<int>(std::min<unsigned>(own, INT_MAX));
        return r;
    };
    return settleChoice(entry, time, put, readBack);
}

void LxUCamera::onExpGainValueChanged(int value)
{
    if (!m_handle)
        return;
    emit sendEvent(EVENT_GAIN, value);
    keepChoice(PARAM_GAIN, value, LIBCALL(Vexacam_put_ExpoAGain, m_handle, static_cast<unsigned short>(value)));
}

void LxUCamera::onPanelHideStatusChanged(int status)
{
    // Only statuses 1 and 2 reread the regions.
    if ((status == 1 || status == 2) && m_handle)
        reCalAuxRect();
}

void LxUCamera::onWBClicked(bool)
{
    // One-push balance; the result arrives through whiteBalanceCallback.
    if (m_handle)
        LIBCALL(Vexacam_AwbOnce, m_handle, &LxUCamera::whiteBalanceCallback, this);
}

void LxUCamera::onWBDftClicked(bool)
{
    if (!m_handle)
        return;
    // m_dftParam holds the camera's defaults from before the stored values were merged;
    // EVENT_REPAINT with 2 follows.
    const int temperature = static_cast<int>(m_dftParam[PARAM_WBTEMP].value);
    const int tint = static_cast<int>(m_dftParam[PARAM_WBTINT].value);
    LIBCALL(Vexacam_put_TempTint, m_handle, temperature, tint);
    emit sendEvent(EVENT_WBTINT, tint);
    emit sendEvent(EVENT_WBTEMP, temperature);
    emit sendEvent(EVENT_REPAINT, 2);
}

void LxUCamera::onWBTempValueChanged(int value)
{
    if (!m_handle)
        return;
    // The camera's present pair replaces the kept one, so the tint sent with the new temperature
    // is the camera's own.
    int temperature = static_cast<int>(m_curParam[PARAM_WBTEMP].value);
    int tint = static_cast<int>(m_curParam[PARAM_WBTINT].value);
    LIBCALL(Vexacam_get_TempTint, m_handle, &temperature, &tint);
    keepChoice(PARAM_WBTEMP, value, LIBCALL(Vexacam_put_TempTint, m_handle, value, tint));
    emit sendEvent(EVENT_WBTEMP, value);
}

void LxUCamera::onWBTintValueChanged(int value)
{
    if (!m_handle)
        return;
    // Same as the temperature slot with the halves swapped: the camera's present temperature goes
    // with the new tint.
    int temperature = static_cast<int>(m_curParam[PARAM_WBTEMP].value);
    int tint = static_cast<int>(m_curParam[PARAM_WBTINT].value);
    LIBCALL(Vexacam_get_TempTint, m_handle, &temperature, &tint);
    keepChoice(PARAM_WBTINT, value, LIBCALL(Vexacam_put_TempTint, m_handle, temperature, value));
    emit sendEvent(EVENT_WBTINT, value);
}

void LxUCamera::onColorDftClicked(bool)
{
    if (!m_handle)
        return;
    auto dft = [this](int entry) { return static_cast<int>(m_dftParam[entry].value); };
    // These calls pass no entry to putColour; EVENT_REPAINT with 3 follows the five.
    putColour(LIBOP(Vexacam_put_Hue), EVENT_HUE, dft(PARAM_HUE));
    putColour(LIBOP(Vexacam_put_Saturation), EVENT_SATURATION, dft(PARAM_SATURATION));
    putColour(LIBOP(Vexacam_put_Brightness), EVENT_BRIGHTNESS, dft(PARAM_BRIGHTNESS));
    putColour(LIBOP(Vexacam_put_Contrast), EVENT_CONTRAST, dft(PARAM_CONTRAST));
    putColour(LIBOP(Vexacam_put_Gamma), EVENT_GAMMA, dft(PARAM_GAMMA));
    emit sendEvent(EVENT_REPAINT, 3);
}

void LxUCamera::putColour(const char* call, VXRESULT (*put)(HVexacam, int), eEvent event, int value, int entry)
{
    if (!m_handle)
        return;
    // The event goes out whatever the result; a choice is kept only for a non-negative entry.
    const VXRESULT result = checkLibResult(call, put(m_handle, value));
    if (entry >= 0)
        keepChoice(entry, value, result);
    emit sendEvent(event, value);
}

void LxUCamera::onHueValueChanged(int value)
{
    putColour(LIBOP(Vexacam_put_Hue), EVENT_HUE, value, PARAM_HUE);
}

void LxUCamera::onSatValueChanged(int value)
{
    putColour(LIBOP(Vexacam_put_Saturation), EVENT_SATURATION, value, PARAM_SATURATION);
}

void LxUCamera::onBriValueChanged(int value)
{
    putColour(LIBOP(Vexacam_put_Brightness), EVENT_BRIGHTNESS, value, PARAM_BRIGHTNESS);
}

void LxUCamera::onContrastValueChanged(int value)
{
    putColour(LIBOP(Vexacam_put_Contrast), EVENT_CONTRAST, value, PARAM_CONTRAST);
}

void LxUCamera::onGammaValueChanged(int value)
{
    putColour(LIBOP(Vexacam_put_Gamma), EVENT_GAMMA, value, PARAM_GAMMA);
}

void LxUCamera::onLightFrequencyClicked(int id, bool)
{
    // An id of -1 does nothing; otherwise settleChoice gets the put's result and a reader of the
    // camera's value.
    if (id == -1 || !m_handle)
        return;
    settleChoice(PARAM_LIGHTFREQ, id, LIBCALL(Vexacam_put_HZ, m_handle, id),
                 [this](int* kept) { return LIBCALL(Vexacam_get_HZ, m_handle, kept); });
}

void LxUCamera::onSubsampleClicked(int id, bool)
{
    if (id == -1 || !m_handle)
        return;
    settleChoice(PARAM_BINSKIP, id, LIBCALL(Vexacam_put_Mode, m_handle, id),
                 [this](int* kept) { return LIBCALL(Vexacam_get_Mode, m_handle, kept); });
}

void LxUCamera::onBitdepthClicked(int id, bool)
{
    if (id == -1 || !m_handle)
        return;
    settleChoice(PARAM_BITDEPTH, id, LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_BITDEPTH, id),
                 [this](int* kept) { return LIBCALL(Vexacam_get_Option, m_handle, VEXACAM_OPTION_BITDEPTH, kept); });
}

void LxUCamera::onGainClicked(int id, bool)
{
    if (id == -1 || !m_handle)
        return;
    settleChoice(PARAM_CONVGAIN, id, LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_CG, id),
                 [this](int* kept) { return LIBCALL(Vexacam_get_Option, m_handle, VEXACAM_OPTION_CG, kept); });
}

void LxUCamera::onFrameSpeedLevelChanged(int level)
{
    if (!m_handle)
        return;
    keepChoice(PARAM_SPEED, level, LIBCALL(Vexacam_put_Speed, m_handle, static_cast<unsigned short>(level)));
}

void LxUCamera::onColorModeClicked(int, bool checked)
{
    if (!m_handle)
        return;
    // A checked box means colour, put as 0; unchecked puts 1, and EVENT_MONO carries the same
    // value.
    const int mono = checked ? 0 : 1;
    keepChoice(PARAM_MONO, mono, LIBCALL(Vexacam_put_Chrome, m_handle, mono));
    emit sendEvent(EVENT_MONO, mono);
}

void LxUCamera::onVFlipClicked(bool on)
{
    if (!m_handle)
        return;
    keepChoice(PARAM_VFLIP, on, LIBCALL(Vexacam_put_VFlip, m_handle, on));
    // A flip changes the device coordinates, so the regions are read back in frame coordinates.
    reCalAuxRect();
}

void LxUCamera::onHFlipClicked(bool on)
{
    if (!m_handle)
        return;
    keepChoice(PARAM_HFLIP, on, LIBCALL(Vexacam_put_HFlip, m_handle, on));
    reCalAuxRect();
}

// ---- histogram ----

void LxUCamera::installHistCb(PVEXACAM_HISTOGRAM_CALLBACK callback, void* context)
{
    if (!m_handle)
        return;
    // A null callback switches the histogram option off, any other switches it on; the callback is
    // then handed to the library.
    LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_HISTOGRAM, callback ? 1 : 0);
    LIBCALL(Vexacam_GetHistogram, m_handle, callback, context);
}

void LxUCamera::onLevelChanged(unsigned short* low, unsigned short* high)
{
    if (m_handle)
        LIBCALL(Vexacam_put_LevelRange, m_handle, low, high);
}

void LxUCamera::onCurHistChanneltIndexChanged(int index)
{
    if (index < 0 || !m_handle)
        return;
    int mono = 0;
    LIBCALL(Vexacam_get_Chrome, m_handle, &mono);
    // A monochrome camera reports channel 4 whatever index was chosen.
    emit sendEvent(EVENT_HISTCHANNEL, mono ? 4 : index);
}

void LxUCamera::onHistDftClicked(bool)
{
    if (!m_handle)
        return;
    // Four channels reset to 0 and 255; the panels are told before the camera gets them.
    unsigned short low[4] = {0, 0, 0, 0}, high[4] = {255, 255, 255, 255};
    emit histLevelChanged(low, high);
    LIBCALL(Vexacam_put_LevelRange, m_handle, low, high);
}

void LxUCamera::onHistAutoClicked(bool)
{
    if (!m_handle)
        return;
    unsigned short low[4] = {0, 0, 0, 0}, high[4] = {255, 255, 255, 255};
    // The camera picks its levels, which are read back for the panels.
    LIBCALL(Vexacam_LevelRangeAuto, m_handle);
    LIBCALL(Vexacam_get_LevelRange, m_handle, low, high);
    emit histLevelChanged(low, high);
}

// ---- cooling, fan, focus, light ----

void LxUCamera::onTecStatusChanged(bool on, int target)
{
    if (!m_handle || !m_curParam[PARAM_TEC].supported)
        return;
    // The target is put only when cooling is switched on, in tenths: 25 becomes 250.
    keepChoice(PARAM_TEC, on, LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_TEC, on ? 1 : 0));
    if (on)
        keepChoice(PARAM_TECTARGET, target * 10,
                   LIBCALL(Vexacam_put_Temperature, m_handle, static_cast<short>(target * 10)));
}

void LxUCamera::onTecTempChanged(int target)
{
    if (!m_handle || !m_curParam[PARAM_TECTARGET].supported)
        return;
    keepChoice(PARAM_TECTARGET, target * 10,
               LIBCALL(Vexacam_put_Temperature, m_handle, static_cast<short>(target * 10)));
}

void LxUCamera::onFanSpeedLevelChanged(int level)
{
    if (!m_handle || !m_curParam[PARAM_FAN].supported)
        return;
    keepChoice(PARAM_FAN, level, LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_FAN, level));
}

void LxUCamera::onFocusValueChanged(int value)
{
    const stParam& p = m_curParam[PARAM_FOCUS];
    // A value outside the kept range, for example 1200 with a maximum of 1000, is ignored.
    if (!m_handle || value < p.minimum || value > p.maximum)
        return;
    keepChoice(PARAM_FOCUS, value, LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_FOCUSPOS, value));
}

void LxUCamera::onLightValueChanged(int value)
{
    const stParam& p = m_curParam[PARAM_LIGHT];
    if (!m_handle || value < p.minimum || value > p.maximum)
        return;
    keepChoice(PARAM_LIGHT, value, LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_LIGHT, value));
}

void LxUCamera::setLightStatus(const bool& on)
{
    // Off puts 0; on puts the kept level, not a fresh reading.
    if (m_handle)
        LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_LIGHT, on ? static_cast<int>(m_curParam[PARAM_LIGHT].value) : 0);
}

// ---- trigger ----

void LxUCamera::onCaptureModeChanged(bool video)
{
    // Switching is done only on cameras with a trigger time.
    if (!m_handle || !m_curParam[PARAM_TRIGTIME].supported)
        return;
    HVexacam h = m_handle;
    if (video) {
        // Back to video: series ended, cap restored, trigger off, then the kept exposure time and
        // auto exposure put again, since entering trigger mode switched auto exposure off.
        endSeries();
        m_triggerMode = 0;
        putFrameRateLimit();
        LIBCALL(Vexacam_put_Option, h, VEXACAM_OPTION_TRIGGER, 0);
        LIBCALL(Vexacam_put_ExpoTime, h, static_cast<unsigned>(m_curParam[PARAM_EXPTIME].value));
        LIBCALL(Vexacam_put_AutoExpoEnable, h, static_cast<int>(m_curParam[PARAM_AUTOEXP].value));
        return;
    }
    m_triggerMode = 1;
    putFrameRateLimit();
    LIBCALL(Vexacam_put_AutoExpoEnable, h, 0);
    int mode = 1;
    // With IO lines the external flag decides the mode; without, a non-zero source does. Mode 2 is
    // external, 1 software.
    if (ioLines())
        mode = (flags() & VEXACAM_FLAG_TRIGGER_EXTERNAL) ? 2 : 1;
    else
        mode = m_curParam[PARAM_TRIGSOURCE].value != 0 ? 2 : 1;
    LIBCALL(Vexacam_put_Option, h, VEXACAM_OPTION_TRIGGER, mode);
    // The host's IO settings are applied on every entry to trigger mode; only an external mode
    // goes on to the source, count and time.
    setIOControl(LxCaptureHost::current().ioParams());
    if (mode != 2)
        return;
    if (ioLines()) {
        m_triggerCmd = TRIGGER_MULTIPLE;
        LIBCALL(Vexacam_IoControl, h, 0, VEXACAM_IOCONTROL_SET_TRIGGERSOURCE,
                static_cast<int>(m_curParam[PARAM_TRIGSOURCE].value), nullptr);
        LIBCALL(Vexacam_IoControl, h, 0, VEXACAM_IOCONTROL_BURSTCOUNTER,
                static_cast<int>(m_curParam[PARAM_TRIGNUMBER].value), nullptr);
    }
    // Pulses on the input expose for the trigger time from the first one.
    putExpoTime(PARAM_TRIGTIME, static_cast<unsigned>(m_curParam[PARAM_TRIGTIME].value));
}

void LxUCamera::onEventTrigger(eTriggerType type)
{
    const stParam& time = m_curParam[PARAM_TRIGTIME];
    // Commands need trigger mode and a non-zero trigger time.
    if (!m_handle || !time.supported || time.value == 0 || m_triggerMode != 1)
        return;
    HVexacam h = m_handle;
    // The command is recorded for onImageReady, and any earlier series is dropped.
    m_triggerCmd = type;
    endSeries();
    if (type == TRIGGER_STOP) {
        LIBCALL(Vexacam_Trigger, h, 0);
        return;
    }
    // Refused, the camera exposes for its own time, which the frames then carry.
    putExpoTime(PARAM_TRIGTIME, static_cast<unsigned>(time.value));
    if (type == TRIGGER_SINGLE) {
        LIBCALL(Vexacam_Trigger, h, 1);
        return;
    }
    if (type == TRIGGER_MULTIPLE) {
        m_triggeredFrames = 0;
        // Only a software series is counted on the library thread; input-line frames are counted
        // in onImageReady.
        if (softwareSource())
            m_seriesLeft = static_cast<int>(m_curParam[PARAM_TRIGNUMBER].value);
    }
    if (m_curParam[PARAM_TRIGNUMBER].supported) {
        // A multiple command asks for the chosen count, a continuous one for 0xffff frames.
        const int count = type == TRIGGER_MULTIPLE ? static_cast<int>(m_curParam[PARAM_TRIGNUMBER].value) : 0xffff;
        LIBCALL(Vexacam_Trigger, h, static_cast<unsigned short>(count));
        return;
    }
    // The camera cannot count frames: trigger one at a time until the series is done.
    m_triggerTimer = startTimer(static_cast<int>(time.value / 1000 + 500), Qt::CoarseTimer);
    LIBCALL(Vexacam_Trigger, h, 1);
}

void LxUCamera::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_triggerTimer) {
        LxCamera::timerEvent(event);
        return;
    }
    // Only multiple and continuous commands fire again; a refused trigger stops the timer and
    // reports the command done.
    if ((m_triggerCmd == TRIGGER_MULTIPLE || m_triggerCmd == TRIGGER_CONTINUOUS) &&
        g_lib->Vexacam_Trigger(m_handle, 1) != kOk) {
        killTriggerTimer();
        emit sendEvent(EVENT_TRIGGER_DONE, 0);
    }
}

void LxUCamera::killTriggerTimer()
{
    // A timer id of 0 means no timer runs.
    if (m_triggerTimer) {
        killTimer(m_triggerTimer);
        m_triggerTimer = 0;
    }
}

void LxUCamera::onTriggerTimeChanged(unsigned long long time)
{
    stParam& p = m_curParam[PARAM_TRIGTIME];
    if (!m_handle || !p.supported || m_triggerMode != 1)
        return;
    // Negative limits count as 0; outside the range an external trigger is refused with
    // EVENT_WARNING.
    const bool outside = time < static_cast<unsigned long long>(qMax<int64_t>(0, p.minimum)) ||
                         time > static_cast<unsigned long long>(qMax<int64_t>(0, p.maximum));
    if (outside && externalTrigger()) {
        emit sendEvent(EVENT_WARNING, 0);
        return;
    }
    // A software trigger puts its time when it fires.
    if (softwareSource())
        takeChoice(PARAM_TRIGTIME, static_cast<int64_t>(time));
    else
        putExpoTime(PARAM_TRIGTIME, static_cast<unsigned>(time));
}

// In trigger mode the camera's exposure time is the trigger's: the one it
// reads back is the one its next frame takes, as a software trigger puts the
// entry again when it fires.
void LxUCamera::keepOwnTriggerTime()
{
    stParam& p = m_curParam[PARAM_TRIGTIME];
    if (!m_handle || !p.supported)
        return;
    int64_t time = p.value;
    unsigned own = 0;
    // In trigger mode the camera's own time replaces the kept one; it is then bounded by the
    // range, so a range of 100 to 1,000,000 turns a reading of 50 into 100.
    if (m_triggerMode == 1 && LIBCALL(Vexacam_get_ExpoTime, m_handle, &own) == kOk)
        time = own;
    p.value = qBound(p.minimum, time, p.maximum);
}

void LxUCamera::onTriggerSourceChanged(int source)
{
    if (!m_handle || !m_curParam[PARAM_TRIGSOURCE].supported || m_triggerMode != 1)
        return;
    // A source change drops any running series.
    endSeries();
    takeChoice(PARAM_TRIGSOURCE, source);
    if (!ioLines()) {
        // Without IO lines the source sets the trigger mode: 2 for a non-zero source, 1 for 0, and
        // the trigger time is put again for the external one.
        LIBCALL(Vexacam_put_Option, m_handle, VEXACAM_OPTION_TRIGGER, source ? 2 : 1);
        if (source)
            putExpoTime(PARAM_TRIGTIME, static_cast<unsigned>(m_curParam[PARAM_TRIGTIME].value));
        return;
    }
    int mode = 0;
    // With IO lines the source reaches the camera only while it is in external mode, which also
    // makes the command multiple.
    if (g_lib->Vexacam_get_Option(m_handle, VEXACAM_OPTION_TRIGGER, &mode) == kOk && mode == 2) {
        m_triggerCmd = TRIGGER_MULTIPLE;
        LIBCALL(Vexacam_IoControl, m_handle, 0, VEXACAM_IOCONTROL_SET_TRIGGERSOURCE, source, nullptr);
    }
}

void LxUCamera::onTriggerNumberChanged(int number)
{
    if (!m_handle || m_triggerMode != 1)
        return;
    const stParam& p = m_curParam[PARAM_TRIGNUMBER];
    // The count is bounded to the entry's range, 1 to 65534; p refers into m_curParam, so the
    // burst counter gets whatever takeChoice left there, and only for sources other than software.
    takeChoice(PARAM_TRIGNUMBER, qBound<int64_t>(p.minimum, number, p.maximum));
    if (!softwareSource())
        LIBCALL(Vexacam_IoControl, m_handle, 0, VEXACAM_IOCONTROL_BURSTCOUNTER, static_cast<int>(p.value), nullptr);
}

void LxUCamera::setIOControl(const IOParam& io)
{
    if (!m_handle || !ioLines())
        return;
    const unsigned line = static_cast<unsigned>(io.lineSelect);
    const struct {
        unsigned line;
        unsigned code;
        int value;
    } controls[] = {
        {line, VEXACAM_IOCONTROL_GPIODIR, io.gpioMode != 0 ? 1 : 0},
        {line, VEXACAM_IOCONTROL_OUTPUTINVERTER, io.outputInverter},
        {line, VEXACAM_IOCONTROL_INPUTACTIVATION, io.inputActivation},
        {0, VEXACAM_IOCONTROL_STROBEDURATION, io.strobeDuration},
        {line, VEXACAM_IOCONTROL_DEBOUNCERTIME, io.lineSelect == 2 ? io.debouncerGpio0 : io.debouncerIso},
        {0, VEXACAM_IOCONTROL_COUNTERSOURCE, io.counterSource},
        {0, VEXACAM_IOCONTROL_COUNTERVALUE, io.counterValue},
        {line, VEXACAM_IOCONTROL_OUTPUTMODE, io.outputMode},
        {0, VEXACAM_IOCONTROL_USERVALUE, io.userValue},
        {0, VEXACAM_IOCONTROL_STROBEDELAYMODE, io.strobeDelayMode},
        {0, VEXACAM_IOCONTROL_STROBEDELAYTIME, io.strobeDelayTime},
        {0, VEXACAM_IOCONTROL_TRIGGERDELAY, io.triggerDelay},
        {line, VEXACAM_IOCONTROL_PWMSOURCE, io.pulseSource},
    };
    for (const auto& c : controls)
        LIBCALL(Vexacam_IoControl, m_handle, c.line, c.code, c.value, nullptr);
}

void LxUCamera::resetCounter()
{
    if (m_handle)
        LIBCALL(Vexacam_IoControl, m_handle, 0, VEXACAM_IOCONTROL_RESETCOUNTER, 0, nullptr);
}

// ---- regions ----

VexacamRect LxUCamera::toDevice(const QRect& rect) const
{
    const int w = m_header.width, h = m_header.height;
    // Right and bottom are exclusive. Mirroring: with width 1920, a rect from 100 of width 200
    // covers 100 to 300 and becomes 1620 to 1820; a vertical flip does the same with the height.
    VexacamRect r {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    if (m_curParam[PARAM_HFLIP].value)
        r = {w - r.right, r.top, w - r.left, r.bottom};
    if (m_curParam[PARAM_VFLIP].value)
        r = {r.left, h - r.bottom, r.right, h - r.top};
    return r;
}

QRect LxUCamera::fromDevice(const VexacamRect& rect) const
{
    // The exclusive device edges become an inclusive rect and are mirrored by toDevice, which is
    // its own inverse: 1620 to 1820 gives 100 to 300, returned as a rect spanning 100 to 299.
    const VexacamRect r = toDevice(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void LxUCamera::loadAuxRect()
{
    int w = 0, h = 0;
    LIBCALL(Vexacam_get_Size, m_handle, &w, &h);
    // Default regions are 320 x 240 and centred: at 1920 x 1080 they run from (800, 420) to (1120,
    // 660).
    const int left = (w - 320) / 2, top = (h - 240) / 2;
    const QByteArray group = section();
    auto load = [&](const char* prefix) {
        auto key = [prefix](const char* edge) { return QByteArray(prefix) + "Rect" + edge + "P"; };
        // Each stored edge is read with the centred value as fallback and 0 and the frame width or
        // height as the other arguments.
        const int l = static_cast<int>(cfgRead(group.constData(), key("Left").constData(), left, 0, w));
        const int t = static_cast<int>(cfgRead(group.constData(), key("Top").constData(), top, 0, h));
        const int r = static_cast<int>(cfgRead(group.constData(), key("Right").constData(), left + 320, 0, w));
        const int b = static_cast<int>(cfgRead(group.constData(), key("Bottom").constData(), top + 240, 0, h));
        // The stored right and bottom are exclusive, hence the minus one.
        return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    };
    const QRect wb = load("WB");
    const QRect exp = load("Exp");
    // onAuxRectChanged keeps each region and sends it to the camera mirrored.
    onAuxRectChanged(wb, AUXRECT_WB);
    onAuxRectChanged(exp, AUXRECT_EXP);
}

void LxUCamera::onAuxRectChanged(const QRect& rect, eAuxRectType type)
{
    if (!m_handle)
        return;
    // Kept in frame coordinates, sent in device ones.
    const VexacamRect r = toDevice(rect);
    if (type == AUXRECT_WB) {
        m_wbRect = rect;
        LIBCALL(Vexacam_put_AWBAuxRect, m_handle, &r);
    } else if (type == AUXRECT_EXP) {
        m_expRect = rect;
        LIBCALL(Vexacam_put_AEAuxRect, m_handle, &r);
    }
}

void LxUCamera::reCalAuxRect()
{
    VexacamRect exp {}, wb {};
    // A failed reading keeps the region held; auxRectChanged is emitted either way.
    if (g_lib->Vexacam_get_AEAuxRect(m_handle, &exp) == kOk)
        m_expRect = fromDevice(exp);
    if (g_lib->Vexacam_get_AWBAuxRect(m_handle, &wb) == kOk)
        m_wbRect = fromDevice(wb);
    emit auxRectChanged();
}

void LxUCamera::getRects(QRect& expRect, QRect& wbRect)
{
    expRect = m_expRect;
    wbRect = m_wbRect;
}

// The right and bottom edges are stored exclusive, as they are read back.
void LxUCamera::saveAuxRect(const char* prefix, const QRect& rect)
{
    // A region of zero width and height is not saved, so the stored one stays.
    if (rect.width() == 0 && rect.height() == 0)
        return;
    const QByteArray group = section();
    auto key = [prefix](const char* edge) { return QByteArray(prefix) + "Rect" + edge + "P"; };
    cfgWrite(group.constData(), key("Left").constData(), rect.left());
    cfgWrite(group.constData(), key("Top").constData(), rect.top());
    cfgWrite(group.constData(), key("Right").constData(), rect.left() + rect.width());
    cfgWrite(group.constData(), key("Bottom").constData(), rect.top() + rect.height());
}

// ---- the live tab ----

void LxUCamera::showBlackFrame()
{
    // Shows an image made from m_data at the present header size on the live page;
    // onCurPreviewResIndexChanged uses it after a size change in trigger mode.
    LxCaptureHost::current().showOnLivePage(createImage(m_data, m_header.width, m_header.height, QImage::Format_RGB888));
}

void LxUCamera::showExposureRect(bool show)
{
    // Shows or hides the exposure region on the live page; onAutoExpStateChanged passes whether
    // auto exposure is on.
    LxCaptureHost::current().showLiveRegion(AUXRECT_EXP, show);
}

#include "lxncamera.h"

#include "base/settings.h"
#include "camera/LXLibLoader.h"
#include "camera/camlog.h"
#include "camera/netevents.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const VXRESULT kOk = VX_S_OK;
const int kReopenWaitMs = 5000;
const int kNoEvent = -1;
// A one-push balance ends once its values held still this many frames (the
// device looks again every few frames), and after this many frames at most.
const int kOnePushQuietFrames = 12;
const int kOnePushMaxFrames = 150;

// A parameter of the device, the entry it fills and the event that passes on
// a change the device reports.
struct ParaLink {
    unsigned id;
    int entry;
    int event;
};

const ParaLink kParas[] = {
    {VEXANAM_PARA_AEXPO, PARAM_AUTOEXP, EVENT_AUTOEXP},
    {VEXANAM_PARA_AEXPOTARGET, PARAM_AETARGET, EVENT_AETARGET},
    {VEXANAM_PARA_EXPOTIME, PARAM_EXPTIME, EVENT_EXPTIME_READ},
    {VEXANAM_PARA_AGAIN, PARAM_GAIN, EVENT_GAIN_READ},
    {VEXANAM_PARA_TEMP, PARAM_WBTEMP, EVENT_WBTEMP},
    {VEXANAM_PARA_TINT, PARAM_WBTINT, EVENT_WBTINT},
    {VEXANAM_PARA_WBREDGAIN, PARAM_WBR, EVENT_WBR},
    {VEXANAM_PARA_WBGREENGAIN, PARAM_WBG, EVENT_WBG},
    {VEXANAM_PARA_WBBLUEGAIN, PARAM_WBB, EVENT_WBB},
    {VEXANAM_PARA_HUE, PARAM_HUE, EVENT_HUE},
    {VEXANAM_PARA_SATURATION, PARAM_SATURATION, EVENT_SATURATION},
    {VEXANAM_PARA_BRIGHTNESS, PARAM_BRIGHTNESS, EVENT_BRIGHTNESS},
    {VEXANAM_PARA_CONTRAST, PARAM_CONTRAST, EVENT_CONTRAST},
    {VEXANAM_PARA_GAMMA, PARAM_GAMMA, EVENT_GAMMA},
    {VEXANAM_PARA_LOWLIGHTCOMPENSATION, PARAM_EXPCOMP, EVENT_EXPCOMP},
    {VEXANAM_PARA_SHARPNESS, PARAM_SHARPNESS, EVENT_SHARPNESS},
    {VEXANAM_PARA_DENOISE, PARAM_DENOISE, EVENT_DENOISE},
    {VEXANAM_PARA_AWB, PARAM_AUTOWB, EVENT_AUTOWB},
    {VEXANAM_PARA_HZ, PARAM_LIGHTFREQ, EVENT_LIGHTFREQ},
    {VEXANAM_PARA_CHROME, PARAM_MONO, kNoEvent},
    {VEXANAM_PARA_BINSKIP, PARAM_BINSKIP, EVENT_BINSKIP},
};

const ParaLink* linkOf(unsigned id)
{
    for (const ParaLink& l : kParas) {
        if (l.id == id)
            return &l;
    }
    return nullptr;
}

}  // namespace

LxNCamera::LxNCamera(const VexanamDevice& device, QObject* parent)
    : LxCamera(parent)
    , m_device(device)
{
    m_reopenTimer.setSingleShot(true);
    m_reopenTimer.setInterval(kReopenWaitMs);
    connect(&m_reopenTimer, &QTimer::timeout, this, &LxNCamera::reopen);
}

LxNCamera::~LxNCamera()
{
    // The stop and the close under way end while the camera is still whole.
    closeDevice();
    finishJobs();
}

QByteArray LxNCamera::id() const
{
    return fieldText(m_device.id);
}

QByteArray LxNCamera::name() const
{
    return fieldText(m_device.name);
}

QString LxNCamera::modelName() const
{
    return QString::fromLatin1(name());
}

bool LxNCamera::available(unsigned id) const
{
    return id >= 1 && id <= VEXANAM_PARA_MAX && m_device.range[id - 1].unavailable == 0;
}

unsigned LxNCamera::vflipId() const
{
    return available(VEXANAM_PARA_VFLIP) ? VEXANAM_PARA_VFLIP : VEXANAM_PARA_VFLIP_ALT;
}

unsigned LxNCamera::hflipId() const
{
    return available(VEXANAM_PARA_HFLIP) ? VEXANAM_PARA_HFLIP : VEXANAM_PARA_HFLIP_ALT;
}

// A device balanced by a region, or automatically alone, has automatic
// balance as a mode of its own; the others use it for one push only.
bool LxNCamera::hasAutoBalanceMode() const
{
    const uint32_t f = m_device.flag;
    return (f & VEXANAM_FLAG_WBROI) || ((f & VEXANAM_FLAG_WBAUTO) && !(f & VEXANAM_FLAG_WBRGB));
}

bool LxNCamera::isWBOnePushSupp() const
{
    return m_handle && available(VEXANAM_PARA_AWB) && !hasAutoBalanceMode();
}

bool LxNCamera::isWBSupp() const
{
    return m_handle && m_curParam[PARAM_MONO].supported;
}

// ---- opening and closing ----

int LxNCamera::openDevice()
{
    // The device opens once its last close is done. The host opens each
    // camera object once, so only a camera opened again waits here.
    closeDevice();
    finishJobs();
    m_handle = g_lib->Vexanam_Open(id().constData());
    if (!m_handle)
        return 1;
    delete loadParamsCfg();
    // Where automatic balance is only the one-push tool, a device found in
    // it goes back to manual.
    if (!hasAutoBalanceMode() && m_curParam[PARAM_AUTOWB].value != 0)
        putEntry(VEXANAM_PARA_AWB, PARAM_AUTOWB, 0);
    const int started = startStream();
    if (started != kOk) {
        emit sendEvent(EVENT_ERROR, CAMERR_STREAM);
        return started;
    }
    connect(this, &LxCamera::eventOccurred, this, &LxNCamera::onEventCome, Qt::UniqueConnection);
    initResList();
    loadAuxRect();
    startFrameClock();
    return 0;
}

int LxNCamera::startStream()
{
    int width = 0, height = 0;
    const VXRESULT sized = g_lib->Vexanam_get_Size(m_handle, &width, &height);
    if (sized != kOk)
        return sized;
    if (!allocLiveFrames(width, height))
        return VX_E_FAIL;
    m_pulled.clear();
    const VXRESULT started = g_lib->Vexanam_StartPullModeWithCallback(m_handle, this);
    if (started == kOk)
        LxNetEvents::attach(this);
    return started;
}

void LxNCamera::closeDevice()
{
    // A resolution change that waits to reopen is called off, with the
    // presses it kept, and so are the calls that wait for the jobs: they
    // were for this handle.
    m_reopenTimer.stop();
    m_reopening.reset();
    m_waiting.clear();
    // No event of the library reaches the camera from now on.
    LxNetEvents::detach(this);
    if (!m_handle)
        return;
    stopRec();
    stopProcess();
    // The close waits for the library's thread to end the stream; after a
    // stop, it comes once the file is complete.
    postJob([handle = m_handle] { g_lib->Vexanam_Close(handle); });
    freeFrame();
    m_pulled = {};
    m_handle = nullptr;
    m_frameCount = 0;
    m_onePushFrames = -1;
}

pCameraParam LxNCamera::loadParamsCfg()
{
    if (!m_handle)
        return nullptr;
    auto* rec = new CameraParam {};
    CameraParam& p = *rec;
    for (const ParaLink& l : kParas) {
        if (l.id > VEXANAM_PARA_MAX)
            continue;
        const VexanamRange& r = m_device.range[l.id - 1];
        p[l.entry] = {r.idef, r.imin, r.imax, r.unavailable == 0};
    }
    p[PARAM_EXPEXACT] = {0, 0, 0, true};
    p[PARAM_HFLIP] = {0, 0, 1, true};
    p[PARAM_VFLIP] = {0, 0, 1, true};
    bool wb = false;
    if (m_device.flag & VEXANAM_FLAG_WBRGB)
        wb = available(VEXANAM_PARA_WBREDGAIN) || available(VEXANAM_PARA_WBGREENGAIN) || available(VEXANAM_PARA_WBBLUEGAIN);
    else if (m_device.flag & VEXANAM_FLAG_WBAUTO)
        wb = available(VEXANAM_PARA_AWB);
    else
        wb = available(VEXANAM_PARA_TEMP) || available(VEXANAM_PARA_TINT);
    p[PARAM_MONO] = {0, 0, 1, wb};
    p[PARAM_TEC] = {0, 0, 1, false};
    p[PARAM_FAN] = {0, 0, 1, false};
    p[PARAM_TRIGSOURCE] = {0, 0, 1, false};
    p[PARAM_TRIGNUMBER] = {1, 1, 65534, false};
    if (p[PARAM_AUTOEXP].supported)
        p[PARAM_AUTOEXP].value = 1;
    m_dftParam = p;
    readPresent(p);
    m_curParam = p;
    return rec;
}

void LxNCamera::readPresent(CameraParam& p) const
{
    int value = 0;
    if (g_lib->Vexanam_get_Para(m_handle, VEXANAM_PARA_RESOLUTION, &value) == kOk)
        p[PARAM_PREVIEW_RES].value = p[PARAM_SNAP_RES].value = value;
    for (const ParaLink& l : kParas) {
        if (g_lib->Vexanam_get_Para(m_handle, l.id, &value) == kOk)
            p[l.entry].value = value;
    }
    if (g_lib->Vexanam_get_Para(m_handle, vflipId(), &value) == kOk)
        p[PARAM_VFLIP].value = value;
    if (g_lib->Vexanam_get_Para(m_handle, hflipId(), &value) == kOk)
        p[PARAM_HFLIP].value = value;
}

// Nothing calls it: the values live in the device and are read at opening.
void LxNCamera::saveParamsCfg()
{
    if (!ready([this] { saveParamsCfg(); }))
        return;
    readPresent(m_curParam);
    saveParams(name().constData());
}

void LxNCamera::initResList()
{
    m_resList.clear();
    VexanamResolution res {};
    const int n = qMin(g_lib->Vexanam_get_Resolution(id().constData(), &res), VEXANAM_RES_MAX);
    for (int i = 0; i < n; ++i)
        m_resList.append(QSize(res.width[i], res.height[i]));
}

// ---- events ----

void LxNCamera::onEventCome(unsigned int event, unsigned int value)
{
    switch (event) {
    case VEXANAM_EVENT_ERROR: onDeviceError(); break;
    case VEXANAM_EVENT_IMAGE: onImageReady(); break;
    case VEXANAM_EVENT_PARACHANGED: onParameterChanged(value); break;
    case VEXANAM_EVENT_RECORDFAIL: onRecordingFailed(value); break;
    default: break;
    }
}

// An unplugged camera reports an error and leaves the library's list, in
// either order: a camera that is no longer listed went away.
void LxNCamera::onDeviceError()
{
    std::vector<VexanamDevice> devices(VEXANAM_MAX);
    const int listed = qBound(0, g_lib->Vexanam_Enum(devices.data(), VEXANAM_MAX), VEXANAM_MAX);
    const bool present = std::any_of(devices.begin(), devices.begin() + listed,
                                     [this](const VexanamDevice& d) { return fieldText(d.id) == id(); });
    emit sendEvent(EVENT_ERROR, present ? CAMERR_DEVICE : CAMERR_DISCONNECTED);
}

// The road of a live frame: the library gives B,G,R, the program's frames
// are R,G,B; the pixels are reordered on their way from the pulled frame into
// a buffer of their own, which becomes the current frame (see LxCameraFrames).
void LxNCamera::onImageReady()
{
    // While a job holds the device the frame is skipped; the next one shows.
    unsigned char* back = m_handle && !hasJobs() ? liveBack() : nullptr;
    if (!back)
        return;
    const size_t bytes = m_header.sizeImage;
    if (m_pulled.size() != bytes)
        m_pulled.assign(bytes, 0);
    int width = 0, height = 0;
    if (g_lib->Vexanam_PullImage(m_handle, m_pulled.data(), 24, &width, &height) != kOk
        || width != m_header.width || height != m_header.height)
        return;
    const size_t stride = static_cast<size_t>(frameBytes(width, 1));
    cv::cvtColor(cv::Mat(height, width, CV_8UC3, m_pulled.data(), stride), cv::Mat(height, width, CV_8UC3, back, stride),
                 cv::COLOR_BGR2RGB);
    publishLiveFrame();
    ++m_frameCount;
    updateAverageFps(m_frameCount);
    passLiveFrame(true);
    if (balancing())
        onePushFrame();
}

void LxNCamera::onParameterChanged(unsigned id)
{
    if (!ready([this, id] { onParameterChanged(id); }))
        return;
    const std::vector<unsigned>& balance = balanceIds();
    if (balancing() && std::find(balance.begin(), balance.end(), id) != balance.end())
        m_onePushQuiet = 0;
    if (m_sliderPressed)
        return;
    const ParaLink* link = linkOf(id);
    int value = 0;
    if (!link || link->event == kNoEvent || g_lib->Vexanam_get_Para(m_handle, id, &value) != kOk)
        return;
    if (id == VEXANAM_PARA_EXPOTIME)
        m_curParam[PARAM_EXPTIME].value = value;
    emit sendEvent(static_cast<eEvent>(link->event), value);
}

// ---- recording and capture ----

// Each recording takes a new name from the save rules.
void LxNCamera::doRecVideo(int, int)
{
    if (isRecording()) {
        stopRec();
        return;
    }
    if (!m_handle)
        return;
    if (hasJobs()) {
        qCInfo(lcCamera, "no recording while the last one's file is completed");
        emit startedRecVideo(RECORD_BUSY);
        emit recordStateChanged(false);
        return;
    }
    const QString name = nextVideoName();
    if (name.isEmpty()) {
        emit recordStateChanged(false);
        return;
    }
    if (g_lib->Vexanam_Record(m_handle, name.toUtf8().constData()) != kOk) {
        const int error = errno;
        qCWarning(lcCamera, "cannot record %s: %s", qUtf8Printable(name),
                  error ? std::strerror(error) : "the camera refused it");
        emit startedRecVideo(RECORD_FAILED);
        emit recordStateChanged(false);
        return;
    }
    beginDeviceRecording(name);
    emit startedRecVideo(RECORD_STARTED);
    emit recordStateChanged(true);
}

// The library's stop completes the file, which waits for the disk: it is
// made on the job thread, and until it is done the window calls nothing of
// the device. No event of the library tells of the stop: its recording
// fails (event 129) only while it runs, and the camera no longer takes that
// as its own.
void LxNCamera::stopRec()
{
    if (!m_recording)
        return;
    m_recording = false;
    finishRecording([handle = m_handle] {
        // A file that could not be completed gets the general message; the
        // camera counts the frames of its file only when there are none
        // (VX_S_FALSE).
        const VXRESULT ended = LIBCALL(Vexanam_Record, handle, nullptr);
        RecordingEnd end;
        end.failed = ended != kOk && ended != VX_S_FALSE;
        end.counted = ended == VX_S_FALSE;
        return end;
    });
    emit recordStateChanged(false);
}

bool LxNCamera::ready(std::function<void()> call)
{
    return m_handle && !later(std::move(call));
}

bool LxNCamera::later(std::function<void()> call)
{
    if (!hasJobs())
        return false;
    m_waiting.push_back(std::move(call));
    return true;
}

void LxNCamera::onJobsDone()
{
    // A call may post a job again: the rest wait for that one too.
    while (!m_waiting.empty() && !hasJobs()) {
        const std::function<void()> call = std::move(m_waiting.front());
        m_waiting.pop_front();
        call();
    }
}

// The camera ended its recording itself (a write failed) and completed the
// file: the stop says what the file holds.
void LxNCamera::onRecordingFailed(unsigned frames)
{
    if (!m_recording)
        return;
    m_recording = false;
    RecordingEnd end;
    end.failed = true;
    end.counted = true;
    end.written = frames;
    emit recordStateChanged(false);
    emitRecordingStopped(end);
}

// The press asks the device for its frame size and hands it to the
// recording, which the device makes at the size it streams. A size that
// cannot be had is logged and the recording goes on with the stream's size:
// the device itself refuses a recording it cannot start. While a job holds
// the device the window calls nothing of it: the size is not asked, and the
// recording is refused as busy.
void LxNCamera::onRecordVideoClicked(bool)
{
    if (m_reopening) {
        m_reopening->record = true;
        return;
    }
    if (!m_handle)
        return;
    int width = m_header.width, height = m_header.height;
    if (!hasJobs() && LIBCALL(Vexanam_get_Size, m_handle, &width, &height) < 0) {
        width = m_header.width;
        height = m_header.height;
    }
    doRecVideo(width, height);
    emit sendEvent(EVENT_REPAINT, 0);
}

void LxNCamera::onCaptureImageClicked(bool)
{
    if (m_reopening)
        m_reopening->snap = true;
    else if (m_handle)
        m_snapPending = true;
}

// ---- resolution ----

void LxNCamera::onCurPreviewResIndexChanged(int index)
{
    if (index < 0 || !ready([this, index] { onCurPreviewResIndexChanged(index); })
        || index == m_curParam[PARAM_PREVIEW_RES].value)
        return;
    takeChoice(PARAM_PREVIEW_RES, index);
    m_curParam[PARAM_SNAP_RES].value = index;
    LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_RESOLUTION, index);
    // The device takes a new resolution only when it is opened again, and it
    // needs a moment before it answers; the GUI keeps running meanwhile.
    closeDevice();
    m_reopening.emplace();
    m_reopenTimer.start();
}

// After the close is done: the device opens once it is let go.
void LxNCamera::reopen()
{
    if (later([this] { reopen(); }))
        return;
    const KeptPresses kept = m_reopening.value_or(KeptPresses {});
    m_reopening.reset();
    m_handle = g_lib->Vexanam_Open(id().constData());
    if (!m_handle) {
        emit sendEvent(EVENT_ERROR, CAMERR_RESOLUTION);
        return;
    }
    if (startStream() != kOk) {
        closeDevice();
        emit sendEvent(EVENT_ERROR, CAMERR_RESOLUTION);
        return;
    }
    m_frameCount = 0;
    reCalAuxRect();
    LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_CHROME, static_cast<int>(m_curParam[PARAM_MONO].value));
    emit sendEvent(EVENT_PREVIEW_RES, 0);
    startFrameClock();
    // The recording is made at the new size, the still from its first frame.
    if (kept.record)
        onRecordVideoClicked(true);
    if (kept.snap)
        onCaptureImageClicked(true);
}

// ---- settings ----

void LxNCamera::putEntry(unsigned id, int entry, int value)
{
    keepChoice(entry, value, LIBCALL(Vexanam_put_Para, m_handle, id, value));
}

bool LxNCamera::putChoice(unsigned id, int entry, int value)
{
    return settleChoice(entry, value, LIBCALL(Vexanam_put_Para, m_handle, id, value),
                        [this, id](int* kept) { return LIBCALL(Vexanam_get_Para, m_handle, id, kept); });
}

void LxNCamera::sendSetting(unsigned id, int value)
{
    if (!ready([=] { sendSetting(id, value); }))
        return;
    const ParaLink& l = *linkOf(id);
    putEntry(id, l.entry, value);
    emit sendEvent(static_cast<eEvent>(l.event), value);
}

void LxNCamera::sendDefault(unsigned id)
{
    const ParaLink& l = *linkOf(id);
    const int value = static_cast<int>(m_dftParam[l.entry].value);
    LIBCALL(Vexanam_put_Para, m_handle, id, value);
    emit sendEvent(static_cast<eEvent>(l.event), value);
}

void LxNCamera::onAutoExpStateChanged(int state)
{
    if (ready([=] { onAutoExpStateChanged(state); }))
        putEntry(VEXANAM_PARA_AEXPO, PARAM_AUTOEXP, state == Qt::Checked);
}

void LxNCamera::onLowLightCompStateChanged(int state)
{
    if (ready([=] { onLowLightCompStateChanged(state); }))
        putEntry(VEXANAM_PARA_LOWLIGHTCOMPENSATION, PARAM_EXPCOMP, state == Qt::Checked);
}

void LxNCamera::onExpDftClicked(bool on)
{
    if (!ready([=] { onExpDftClicked(on); }))
        return;
    if (m_curParam[PARAM_AUTOEXP].value) {
        sendDefault(VEXANAM_PARA_AEXPOTARGET);
    } else {
        sendDefault(VEXANAM_PARA_EXPOTIME);
        sendDefault(VEXANAM_PARA_AGAIN);
        m_curParam[PARAM_EXPTIME].value = m_dftParam[PARAM_EXPTIME].value;
    }
    emit sendEvent(EVENT_REPAINT, 1);
}

void LxNCamera::onExpTgtValueChanged(int value)
{
    sendSetting(VEXANAM_PARA_AEXPOTARGET, value);
}

// The panel's own time: event 6, not the read-back 10 of the table. A time
// the device refuses leaves it at its own, which the panels and the files
// then carry.
void LxNCamera::onExpTimeValueChanged(int value)
{
    if (ready([=] { onExpTimeValueChanged(value); }) && putChoice(VEXANAM_PARA_EXPOTIME, PARAM_EXPTIME, value))
        emit sendEvent(EVENT_EXPTIME, value);
}

void LxNCamera::onExpGainValueChanged(int value)
{
    if (!ready([=] { onExpGainValueChanged(value); }))
        return;
    putEntry(VEXANAM_PARA_AGAIN, PARAM_GAIN, value);
    emit sendEvent(EVENT_GAIN, value);
}

void LxNCamera::onPanelHideStatusChanged(int status)
{
    if (status == 2 && ready([=] { onPanelHideStatusChanged(status); }))
        reCalAuxRect();
}

void LxNCamera::onAWBStateChanged(int state)
{
    if (!ready([=] { onAWBStateChanged(state); }) || state == m_curParam[PARAM_AUTOWB].value)
        return;
    m_onePushFrames = -1;
    sendSetting(VEXANAM_PARA_AWB, state);
    emit auxRectChanged();
}

const std::vector<unsigned>& LxNCamera::balanceIds() const
{
    static const std::vector<unsigned> gains = {VEXANAM_PARA_WBREDGAIN, VEXANAM_PARA_WBGREENGAIN,
                                                VEXANAM_PARA_WBBLUEGAIN};
    static const std::vector<unsigned> tempTint = {VEXANAM_PARA_TEMP, VEXANAM_PARA_TINT};
    return (m_device.flag & VEXANAM_FLAG_WBRGB) ? gains : tempTint;
}

// The device balances on its own frames; the result is taken once it settled.
void LxNCamera::onWBClicked(bool on)
{
    if (!ready([=] { onWBClicked(on); }) || m_curParam[PARAM_AUTOWB].value != 0)
        return;
    if (LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_AWB, 1) != kOk)
        return;
    m_onePushFrames = 0;
    m_onePushQuiet = 0;
}

void LxNCamera::onePushFrame()
{
    ++m_onePushFrames;
    ++m_onePushQuiet;
    if (m_onePushQuiet > kOnePushQuietFrames || m_onePushFrames > kOnePushMaxFrames)
        endOnePush();
}

// Back to manual, and the values found reach the panel.
void LxNCamera::endOnePush()
{
    m_onePushFrames = -1;
    LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_AWB, 0);
    m_curParam[PARAM_AUTOWB].value = 0;
    for (const unsigned id : balanceIds()) {
        const ParaLink& l = *linkOf(id);
        int value = 0;
        if (!m_curParam[l.entry].supported || LIBCALL(Vexanam_get_Para, m_handle, id, &value) != kOk)
            continue;
        m_curParam[l.entry].value = value;
        emit sendEvent(static_cast<eEvent>(l.event), value);
    }
    emit sendEvent(EVENT_REPAINT, 2);
}

// The defaults are manual ones: automatic balance, and a one push under
// way, end first.
void LxNCamera::onWBDftClicked(bool on)
{
    if (!ready([=] { onWBDftClicked(on); }))
        return;
    m_onePushFrames = -1;
    int autoWB = 0;
    if (available(VEXANAM_PARA_AWB) && g_lib->Vexanam_get_Para(m_handle, VEXANAM_PARA_AWB, &autoWB) == kOk
        && (autoWB != 0 || m_curParam[PARAM_AUTOWB].value != 0)) {
        sendSetting(VEXANAM_PARA_AWB, 0);
        emit auxRectChanged();
    }
    for (const unsigned id : {VEXANAM_PARA_TEMP, VEXANAM_PARA_TINT, VEXANAM_PARA_WBREDGAIN, VEXANAM_PARA_WBGREENGAIN,
                              VEXANAM_PARA_WBBLUEGAIN}) {
        if (m_dftParam[linkOf(id)->entry].supported)
            sendDefault(id);
    }
    emit sendEvent(EVENT_REPAINT, 2);
}

// Under automatic white balance, one push included, the device keeps its
// own balance: the panel's values are only kept.
void LxNCamera::sendBalance(unsigned id, int value)
{
    if (!ready([=] { sendBalance(id, value); }))
        return;
    const ParaLink& l = *linkOf(id);
    if (!m_curParam[PARAM_AUTOWB].value && !balancing())
        putEntry(id, l.entry, value);
    else
        m_curParam[l.entry].value = value;
    emit sendEvent(static_cast<eEvent>(l.event), value);
}

void LxNCamera::onWBTempValueChanged(int value)
{
    sendBalance(VEXANAM_PARA_TEMP, value);
}

void LxNCamera::onWBTintValueChanged(int value)
{
    sendBalance(VEXANAM_PARA_TINT, value);
}

void LxNCamera::onWBRValueChanged(int value)
{
    sendBalance(VEXANAM_PARA_WBREDGAIN, value);
}

void LxNCamera::onWBGValueChanged(int value)
{
    sendBalance(VEXANAM_PARA_WBGREENGAIN, value);
}

void LxNCamera::onWBBValueChanged(int value)
{
    sendBalance(VEXANAM_PARA_WBBLUEGAIN, value);
}

void LxNCamera::onColorDftClicked(bool on)
{
    if (!ready([=] { onColorDftClicked(on); }))
        return;
    for (const unsigned id : {VEXANAM_PARA_HUE, VEXANAM_PARA_SATURATION, VEXANAM_PARA_BRIGHTNESS,
                              VEXANAM_PARA_CONTRAST, VEXANAM_PARA_GAMMA})
        sendDefault(id);
    emit sendEvent(EVENT_REPAINT, 3);
}

void LxNCamera::onHueValueChanged(int value)
{
    sendSetting(VEXANAM_PARA_HUE, value);
}

void LxNCamera::onSatValueChanged(int value)
{
    sendSetting(VEXANAM_PARA_SATURATION, value);
}

void LxNCamera::onBriValueChanged(int value)
{
    sendSetting(VEXANAM_PARA_BRIGHTNESS, value);
}

void LxNCamera::onContrastValueChanged(int value)
{
    sendSetting(VEXANAM_PARA_CONTRAST, value);
}

void LxNCamera::onGammaValueChanged(int value)
{
    sendSetting(VEXANAM_PARA_GAMMA, value);
}

// Under mains light the exposure has to follow the flicker, so automatic
// exposure goes on; under DC light it stays as it is.
void LxNCamera::onLightFrequencyClicked(int id, bool checked)
{
    if (id == -1 || !ready([=] { onLightFrequencyClicked(id, checked); }))
        return;
    if (putChoice(VEXANAM_PARA_HZ, PARAM_LIGHTFREQ, id) && id != 2)
        LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_AEXPO, 1);
}

// The flag says whether the colour button is checked.
void LxNCamera::onColorModeClicked(int id, bool checked)
{
    if (ready([=] { onColorModeClicked(id, checked); }))
        putEntry(VEXANAM_PARA_CHROME, PARAM_MONO, !checked);
}

void LxNCamera::onVFlipClicked(bool on)
{
    if (!ready([=] { onVFlipClicked(on); }))
        return;
    putEntry(vflipId(), PARAM_VFLIP, on);
    reCalAuxRect();
}

void LxNCamera::onHFlipClicked(bool on)
{
    if (!ready([=] { onHFlipClicked(on); }))
        return;
    putEntry(hflipId(), PARAM_HFLIP, on);
    reCalAuxRect();
}

void LxNCamera::onSharpnessValueChanged(int value)
{
    sendUnkept(VEXANAM_PARA_SHARPNESS, value);
}

void LxNCamera::onDenoiseValueChanged(int value)
{
    sendUnkept(VEXANAM_PARA_DENOISE, value);
}

// Sharpness and denoise are sent but not kept: a put that held is told as
// taken whatever the entry holds.
void LxNCamera::sendUnkept(unsigned id, int value)
{
    const ParaLink& l = *linkOf(id);
    if (!m_curParam[l.entry].supported || !ready([=] { sendUnkept(id, value); }))
        return;
    if (LIBCALL(Vexanam_put_Para, m_handle, id, value) >= 0)
        emit sendEvent(EVENT_TAKEN, l.entry);
    emit sendEvent(static_cast<eEvent>(l.event), value);
}

void LxNCamera::onMiscDftClicked()
{
    if (!ready([this] { onMiscDftClicked(); }))
        return;
    if (m_curParam[PARAM_DENOISE].supported)
        sendDefault(VEXANAM_PARA_DENOISE);
    if (m_curParam[PARAM_SHARPNESS].supported)
        sendDefault(VEXANAM_PARA_SHARPNESS);
    emit sendEvent(EVENT_REPAINT, 4);
}

// ---- the white-balance region ----

QRect LxNCamera::mirrored(const QRect& rect) const
{
    QRect r = rect;
    if (m_curParam[PARAM_HFLIP].value)
        r.moveLeft(m_header.width - rect.left() - rect.width());
    if (m_curParam[PARAM_VFLIP].value)
        r.moveTop(m_header.height - rect.top() - rect.height());
    return r;
}

// The stored right and bottom edges are exclusive. The region is not sent:
// the device keeps its own.
void LxNCamera::loadAuxRect()
{
    const int w = m_header.width, h = m_header.height;
    const int left = (w - 320) / 2, top = (h - 240) / 2;
    const QByteArray group = name();
    const auto l = cfgRead(group.constData(), "WBRectLeftP", left, 0, w);
    const auto t = cfgRead(group.constData(), "WBRectTopP", top, 0, h);
    const auto r = cfgRead(group.constData(), "WBRectRightP", left + 320, 0, w);
    const auto b = cfgRead(group.constData(), "WBRectBottomP", top + 240, 0, h);
    m_wbRect = QRect(QPoint(static_cast<int>(l), static_cast<int>(t)), QPoint(static_cast<int>(r) - 1, static_cast<int>(b) - 1));
}

// Width and height go to the device as full sizes, as they are read back, so
// a region keeps its size through any number of sends and reads.
void LxNCamera::onAuxRectChanged(const QRect& rect, eAuxRectType type)
{
    if (type != AUXRECT_WB || !ready([=] { onAuxRectChanged(rect, type); }))
        return;
    m_wbRect = rect;
    const QRect r = mirrored(rect);
    LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_WBROILEFT, r.left());
    LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_WBROITOP, r.top());
    LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_WBROIWIDTH, r.width());
    LIBCALL(Vexanam_put_Para, m_handle, VEXANAM_PARA_WBROIHEIGHT, r.height());
}

void LxNCamera::reCalAuxRect()
{
    int x = 0, y = 0, w = 0, h = 0;
    if (g_lib->Vexanam_get_Para(m_handle, VEXANAM_PARA_WBROILEFT, &x) == kOk &&
        g_lib->Vexanam_get_Para(m_handle, VEXANAM_PARA_WBROITOP, &y) == kOk &&
        g_lib->Vexanam_get_Para(m_handle, VEXANAM_PARA_WBROIWIDTH, &w) == kOk &&
        g_lib->Vexanam_get_Para(m_handle, VEXANAM_PARA_WBROIHEIGHT, &h) == kOk)
        m_wbRect = mirrored(QRect(x, y, w, h));
    emit auxRectChanged();
}

void LxNCamera::getRects(QRect&, QRect& wbRect)
{
    wbRect = m_wbRect;
}

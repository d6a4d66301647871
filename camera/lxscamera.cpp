#include "lxscamera.h"

#include "base/maploader.h"
#include "base/settings.h"
#include "base/timeconv.h"
#include "camera/capturehost.h"
#include "camera/lxscameraf.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>

#include <opencv2/core.hpp>

#include <cstring>

namespace {

// While an automatic mode runs, its values are read this often; a camera that
// reports their changes is read at once as well.
const int kMonitorMs = 1000;
const long kMax = 2147483647;

// The settings that a device may take only through a command tunnel the
// platform cannot carry, and the entry of each.
const std::pair<eKamloSetting, int> kTunnelled[] = {
    {KS_TARGET, PARAM_AETARGET},       {KS_SATURATION, PARAM_SATURATION}, {KS_BRIGHTNESS, PARAM_BRIGHTNESS},
    {KS_CONTRAST, PARAM_CONTRAST},     {KS_GAMMA, PARAM_GAMMA},           {KS_POWER_FREQUENCY, PARAM_LIGHTFREQ},
    {KS_COLOR_MODE, PARAM_MONO},       {KS_SHARPNESS, PARAM_SHARPNESS},   {KS_DENOISE, PARAM_DENOISE},
    {KS_WB_MODE, PARAM_AUTOWB},
};

// The panel numbers the light-source frequency 0 AC 60 Hz, 1 AC 50 Hz, 2 DC;
// the driver 0 AC 50 Hz, 1 AC 60 Hz, 2 DC. Entry 21 keeps the panel's code,
// so that a stored value and the device's state mean the same. The mapping
// swaps 0 and 1 and is its own inverse.
int swapAc(int code)
{
    return code == 0 ? 1 : code == 1 ? 0 : code;
}

ePower powerOf(int code)
{
    return static_cast<ePower>(swapAc(code));
}

int codeOf(ePower power)
{
    return swapAc(static_cast<int>(power));
}

using RangeOp = void (LxKAMLO::*)(long*, long*, long*);

// An entry and the driver's operation that sets it.
struct Setter {
    int entry;
    void (LxKAMLO::*set)(long);
};

// The driver's minimum, maximum and default as an entry (the default as its value).
stParam rangeOf(LxKAMLO& driver, RangeOp op, bool supported)
{
    long minimum = 0, maximum = 0, def = 0;
    (driver.*op)(&minimum, &maximum, &def);
    return {def, minimum, maximum, supported};
}

// One frame into a buffer of its size (the same buffer or another), flipped
// on the way where asked. The fill bytes at the row ends are not copied.
void copyFlipped(const void* from, unsigned char* to, int width, int height, bool rows, bool columns)
{
    const size_t stride = static_cast<size_t>(LxCamera::frameBytes(width, 1));
    if (!rows && !columns) {
        if (from != to)
            std::memcpy(to, from, stride * static_cast<size_t>(height));
        return;
    }
    // The flip swaps pixels in pairs, so it also works in place.
    const cv::Mat source(height, width, CV_8UC3, const_cast<void*>(from), stride);
    cv::Mat target(height, width, CV_8UC3, to, stride);
    cv::flip(source, target, rows && columns ? -1 : rows ? 0 : 1);
}

struct RegionKeys {
    const char* left;
    const char* top;
    const char* right;
    const char* bottom;
};
const RegionKeys kWbKeys = {"WBRectLeftP", "WBRectTopP", "WBRectRightP", "WBRectBottomP"};
const RegionKeys kExpKeys = {"ExpRectLeftP", "ExpRectTopP", "ExpRectRightP", "ExpRectBottomP"};

// A region stored in per mille of the frame, in pixels of a width x height frame.
QRect loadRegion(const char* section, const RegionKeys& keys, int64_t width, int64_t height)
{
    const int64_t l = cfgRead(section, keys.left, 400, 0, 1000);
    const int64_t t = cfgRead(section, keys.top, 400, 0, 1000);
    const int64_t r = cfgRead(section, keys.right, 600, 0, 1000);
    const int64_t b = cfgRead(section, keys.bottom, 600, 0, 1000);
    return QRect(QPoint(static_cast<int>(l * width / 1000), static_cast<int>(t * height / 1000)),
                 QPoint(static_cast<int>(width * r / 1000), static_cast<int>(height * b / 1000)));
}

void saveRegion(const char* section, const RegionKeys& keys, const QRect& rect, int64_t width, int64_t height)
{
    cfgWrite(section, keys.left, rect.left() * int64_t(1000) / width);
    cfgWrite(section, keys.top, rect.top() * int64_t(1000) / height);
    cfgWrite(section, keys.right, rect.right() * int64_t(1000) / width);
    cfgWrite(section, keys.bottom, rect.bottom() * int64_t(1000) / height);
}

}  // namespace

LxSCamera::LxSCamera(const tagLXKAMLODev& device, QObject* parent)
    : LxCamera(parent)
    , m_id(device.id)
    , m_name(device.name)
    , m_node(device.node)
{
}

LxSCamera::~LxSCamera()
{
    closeDevice();
}

int LxSCamera::camType() const
{
    return m_driver ? m_driver->deviceType() : 3;
}

QString LxSCamera::modelName() const
{
    return m_name;
}

QByteArray LxSCamera::section() const
{
    return m_name.toUtf8();
}

bool LxSCamera::xuCtrl() const
{
    return m_driver && m_driver->hasXuModel();
}

bool LxSCamera::isWBSupp() const
{
    return m_driver && m_driver->isWBSupp();
}

bool LxSCamera::isWBROISupp() const
{
    return camType() == 6 && m_driver->isReachable(KS_WB_ROI);
}

bool LxSCamera::hasAutoBalanceMode() const
{
    return !(camType() == 3 && xuCtrl());
}

bool LxSCamera::isWBOnePushSupp() const
{
    return m_driver && m_driver->isAWBOnePushSupport();
}

void LxSCamera::enableQuickSave(bool on)
{
    if (m_driver)
        m_quickSavePending = on;
}

void LxSCamera::onCaptureImageClicked(bool)
{
    if (m_driver)
        m_snapPending = true;
}

void LxSCamera::onRecordVideoClicked(bool)
{
    if (!m_driver)
        return;
    const QSize size = m_driver->getResolution();
    doRecVideo(size.width(), size.height());
    emit sendEvent(EVENT_REPAINT, 0);
}

void LxSCamera::initResList()
{
    m_resList = m_driver ? m_driver->getSupportResolution() : QList<QSize>();
}

void LxSCamera::getRects(QRect& expRect, QRect& wbRect)
{
    expRect = m_expRect;
    wbRect = m_wbRect;
}

// ---- opening and closing ----

int LxSCamera::openDevice()
{
    closeDevice();
    LXKAMLOCAMERA* enumerator = LxSCameraF::enumerator();
    m_driver.reset(enumerator ? enumerator->createKAMLOCamera(m_id, m_node) : nullptr);
    if (!m_driver)
        return 1;
    // The stored settings, the size among them, reach the device before its
    // stream starts, which then starts once.
    setParams(loadParamsCfg());
    connect(m_driver.get(), &LxKAMLO::autoValuesChanged, this, &LxSCamera::onMonitor, Qt::QueuedConnection);
    connect(m_driver.get(), &LxKAMLO::streamSteppedDown, this, &LxSCamera::onStreamSteppedDown, Qt::QueuedConnection);
    connect(m_driver.get(), &LxKAMLO::streamFailed, this, &LxSCamera::onStreamFailed, Qt::QueuedConnection);
    // A driver that does not start stays until closeDevice, which keeps the
    // stored settings as they were.
    if (!m_driver->startKAMLOCamera()) {
        m_paramsLoaded = false;
        return 1;
    }
    if (!allocFrames())
        return 1;
    m_driver->setFrameTarget(this);
    connect(m_driver.get(), &LxKAMLO::imageCome, this, &LxSCamera::onImageCome, Qt::DirectConnection);
    initResList();
    loadAuxRect();
    m_monitor = new QTimer(this);
    m_monitor->setInterval(kMonitorMs);
    connect(m_monitor, &QTimer::timeout, this, &LxSCamera::onMonitor);
    m_monitor->start();
    return 0;
}

bool LxSCamera::allocFrames()
{
    const QSize size = m_driver->getResolution();
    QMutexLocker lock(&m_captureLock);
    m_received = 0;
    startFrameClock();
    // The capture thread may be running: it keeps its back image, and takes
    // a new one for a frame of the new size.
    m_handOver.reset();
    if (!allocLiveFrames(size.width(), size.height())) {
        freeFrame();
        m_header.width = m_header.height = 0;  // no frame is taken
        return false;
    }
    return true;
}

void LxSCamera::closeDevice()
{
    if (!m_driver)
        return;
    stopRec();
    stopProcess();
    saveParamsCfg();
    // No frame arrives after the driver stopped.
    m_driver->stopKAMLOCamera();
    m_driver.reset();
    {
        QMutexLocker lock(&m_captureLock);
        m_handOver.release();
        freeFrame();
        m_received = 0;
    }
    delete m_monitor;
    m_monitor = nullptr;
    m_frameCount = 0;
    m_paramsLoaded = false;
    m_composing = false;
}

// ---- settings ----

pCameraParam LxSCamera::loadParamsCfg()
{
    if (!m_driver)
        return nullptr;
    LxKAMLO& d = *m_driver;
    const int type = d.deviceType();
    auto* rec = new CameraParam {};
    CameraParam& p = *rec;
    for (stParam& e : p)
        e = {0, 0, kMax, false};
    const int resolutions = d.getSupportResolution().size();
    p[PARAM_PREVIEW_RES] = {0, 0, qMax(0, resolutions - 1), true};
    p[PARAM_SNAP_RES] = {0, 0, qMax(0, resolutions - 1), false};
    p[PARAM_AUTOEXP] = {1, 0, 1, d.isAutoExposureSupport()};
    p[PARAM_AETARGET].supported = true;
    p[PARAM_EXPCOMP].supported = d.isBacklightCompensationSupport();
    p[PARAM_EXPTIME] = rangeOf(d, &LxKAMLO::getDefaultExposureTime, true);
    p[PARAM_EXPEXACT] = {0, 0, 0, type == 6};
    p[PARAM_GAIN] = rangeOf(d, &LxKAMLO::getDefaultGain, d.isGainSupported());
    p[PARAM_WBTEMP] = d.isTemptureSupported() ? rangeOf(d, &LxKAMLO::getDefaultColorTempture, true)
                                              : stParam {0, 0, 100, false};
    p[PARAM_AUTOWB] = {0, 0, 1, d.isAutoWhiteBalanceSupport()};
    for (int e : {PARAM_SATURATION, PARAM_GAMMA, PARAM_CONTRAST, PARAM_HUE, PARAM_BRIGHTNESS})
        p[e].supported = true;
    p[PARAM_LIGHTFREQ] = {d.isReachable(KS_POWER_FREQUENCY) ? codeOf(d.getPowerFrequency()) : 0, 0, 2, true};
    p[PARAM_BITDEPTH] = {0, 0, 1, false};
    for (int e : {PARAM_HFLIP, PARAM_VFLIP, PARAM_MONO})
        p[e] = {0, 0, 1, true};
    for (int e : {PARAM_BINSKIP, PARAM_TEC, PARAM_FAN, PARAM_TRIGSOURCE})
        p[e] = {0, 0, 1, false};
    for (int e : {PARAM_TECTARGET, PARAM_TRIGTIME, PARAM_CAPS, PARAM_CONVGAIN, PARAM_FOCUS, PARAM_FOCUSMODE, PARAM_LIGHT})
        p[e] = {0, 0, 0, false};
    p[PARAM_TRIGNUMBER] = {1, 1, 65534, false};

    m_swVFlip = !d.isSupportFlip(FLIP_VERTICAL);
    m_swHFlip = !d.isSupportFlip(FLIP_HORIZONTAL);

    const bool vendor = type >= 4 && type <= 6;
    if (d.hasXuModel() || vendor) {
        if (vendor) {
            p[PARAM_SHARPNESS] = rangeOf(d, &LxKAMLO::getDefaultSharpness, true);
            p[PARAM_DENOISE] = rangeOf(d, &LxKAMLO::getDefaultDenoise, true);
        }
        p[PARAM_AUTOWB] = {1, 0, 2, true};
        p[PARAM_WBR] = rangeOf(d, &LxKAMLO::getDefaultWBRed, true);
        p[PARAM_WBG] = rangeOf(d, &LxKAMLO::getDefaultWBGreen, !vendor || type == 6);
        p[PARAM_WBB] = rangeOf(d, &LxKAMLO::getDefaultWBBlue, true);
        p[PARAM_AETARGET] = rangeOf(d, &LxKAMLO::getDefaultTarget, true);
        p[PARAM_EXPTIME] = rangeOf(d, &LxKAMLO::getDefaultExposureTime, true);
        p[PARAM_GAIN] = rangeOf(d, &LxKAMLO::getDefaultGain, true);
        if (!d.hasXuModel()) {
            p[PARAM_HUE].supported = false;
            p[PARAM_BRIGHTNESS].supported = type == 6;
        }
    }
    // What the device cannot be reached for here is not offered. Automatic
    // white balance that cannot be switched stays off, so the gains apply.
    for (const auto& [setting, entry] : kTunnelled) {
        if (!d.isReachable(setting))
            p[entry].supported = false;
    }
    if (!d.isReachable(KS_WB_MODE))
        p[PARAM_AUTOWB] = {0, 0, 0, false};

    const std::pair<int, RangeOp> colour[] = {{PARAM_HUE, &LxKAMLO::getDefaultHue},
                                               {PARAM_SATURATION, &LxKAMLO::getDefaultSaturation},
                                               {PARAM_BRIGHTNESS, &LxKAMLO::getDefaultBrightness},
                                               {PARAM_CONTRAST, &LxKAMLO::getDefaultContrast},
                                               {PARAM_GAMMA, &LxKAMLO::getDefaultGamma}};
    for (const auto& [entry, op] : colour) {
        if (p[entry].supported)
            p[entry] = rangeOf(d, op, true);
    }

    // A board whose gains are its only balance control starts in manual, and
    // stays there whatever was stored, so that the gains act.
    if (!hasAutoBalanceMode())
        p[PARAM_AUTOWB].value = 0;
    m_dftParam = p;
    loadParams(section().constData(), rec);
    if (!hasAutoBalanceMode())
        p[PARAM_AUTOWB].value = 0;
    m_curParam = p;
    m_paramsLoaded = true;
    updateSoftwareFlips();
    return rec;
}

void LxSCamera::setParams(CameraParam* params)
{
    if (!params || !m_driver) {
        delete params;
        return;
    }
    const CameraParam& p = *params;
    LxKAMLO& d = *m_driver;
    auto on = [&](int entry) { return p[entry].supported; };
    auto v = [&](int entry) { return static_cast<long>(p[entry].value); };
    auto apply = [&](std::initializer_list<Setter> setters) {
        for (const Setter& s : setters) {
            if (on(s.entry))
                (d.*s.set)(v(s.entry));
        }
    };

    d.setPreviewResolution(static_cast<int>(v(PARAM_PREVIEW_RES)));
    if (on(PARAM_AUTOEXP))
        d.setAutoExposure(v(PARAM_AUTOEXP) != 0);
    apply({{PARAM_AETARGET, &LxKAMLO::setTarget}, {PARAM_EXPTIME, &LxKAMLO::setExposureTime},
           {PARAM_GAIN, &LxKAMLO::setGain}});
    if (on(PARAM_AUTOWB))
        d.setAutoWhiteBalance(static_cast<int>(v(PARAM_AUTOWB)));
    if (!on(PARAM_AUTOWB) || v(PARAM_AUTOWB) == 0)
        apply({{PARAM_WBR, &LxKAMLO::setWBRed}, {PARAM_WBG, &LxKAMLO::setWBGreen}, {PARAM_WBB, &LxKAMLO::setWBBlue},
               {PARAM_WBTEMP, &LxKAMLO::setColorTempture}});
    apply({{PARAM_HUE, &LxKAMLO::setHue}, {PARAM_SATURATION, &LxKAMLO::setSaturation},
           {PARAM_BRIGHTNESS, &LxKAMLO::setBrightness}, {PARAM_CONTRAST, &LxKAMLO::setContrast},
           {PARAM_GAMMA, &LxKAMLO::setGamma}});
    if (on(PARAM_LIGHTFREQ))
        d.setPowerFrequency(powerOf(static_cast<int>(v(PARAM_LIGHTFREQ))));
    if (on(PARAM_MONO))
        d.setColorMode(static_cast<eColor>(v(PARAM_MONO)));
    if (on(PARAM_HFLIP) && !m_swHFlip)
        d.setFlipMode(FLIP_HORIZONTAL, static_cast<int>(v(PARAM_HFLIP)));
    if (on(PARAM_VFLIP) && !m_swVFlip)
        d.setFlipMode(FLIP_VERTICAL, static_cast<int>(v(PARAM_VFLIP)));
    apply({{PARAM_SHARPNESS, &LxKAMLO::setSharpness}, {PARAM_DENOISE, &LxKAMLO::setDenoise}});
    delete params;
}

void LxSCamera::updateSoftwareFlips()
{
    m_flipRows = m_swVFlip && m_curParam[PARAM_VFLIP].value != 0;
    m_flipColumns = m_swHFlip && m_curParam[PARAM_HFLIP].value != 0;
}

// An entry whose switch the device does not offer counts as off.
bool LxSCamera::autoExposureOn() const
{
    return m_curParam[PARAM_AUTOEXP].supported && m_curParam[PARAM_AUTOEXP].value != 0;
}

bool LxSCamera::autoWhiteBalanceOn() const
{
    return m_curParam[PARAM_AUTOWB].supported && m_curParam[PARAM_AUTOWB].value != 0;
}

// A device that did not start has read no settings: the stored ones stay.
void LxSCamera::saveParamsCfg()
{
    if (!m_driver || !m_paramsLoaded)
        return;
    // Every value in one write of the settings file, whoever closes the camera.
    const SettingsBatch settings;
    const QSize size = m_driver->getResolution();
    if (size.width() > 0 && size.height() > 0) {
        if (!m_wbRect.isNull())
            saveRegion(section().constData(), kWbKeys, m_wbRect, size.width(), size.height());
        if (!m_expRect.isNull())
            saveRegion(section().constData(), kExpKeys, m_expRect, size.width(), size.height());
    }
    saveParams(section().constData());
}

// ---- frames ----

unsigned char* LxSCamera::frameBuffer(int width, int height)
{
    QMutexLocker lock(&m_captureLock);
    // During a resolution change frames of the old size still come: they are
    // dropped, so they get no image.
    m_filling = width == m_header.width && height == m_header.height ? m_handOver.back(QSize(width, height)) : nullptr;
    return m_filling;
}

void LxSCamera::onImageCome(void* data, int width, int height)
{
    bool call = false;
    {
        QMutexLocker lock(&m_captureLock);
        const bool decodedHere = data && data == m_filling;
        m_filling = nullptr;
        if (!data || width != m_header.width || height != m_header.height)
            return;
        // A frame decoded into the back image stays there; any other is copied in.
        unsigned char* back = decodedHere ? static_cast<unsigned char*>(data) : m_handOver.back(QSize(width, height));
        if (!back)
            return;
        copyFlipped(data, back, width, height, m_flipRows, m_flipColumns);
        if (!m_composing)
            recordFrame(back, width, height);
        call = m_handOver.publish(++m_received);
    }
    if (call)
        QMetaObject::invokeMethod(this, [this] { onFrameReady(); }, Qt::QueuedConnection);
}

void LxSCamera::onFrameReady()
{
    uint32_t number = 0;
    if (!m_driver || !takeLiveFrame(m_handOver, &number))
        return;
    m_frameCount = number;
    updateAverageFps(number);
    // The capture thread reads this to leave composed frames out of the recording.
    m_composing = isProcessing();
    passLiveFrame(true, false);
}

void LxSCamera::onCurPreviewResIndexChanged(int index)
{
    if (index < 0 || !m_driver || index == m_curParam[PARAM_PREVIEW_RES].value)
        return;
    takeChoice(PARAM_PREVIEW_RES, index);
    m_curParam[PARAM_SNAP_RES].value = index;
    // The driver restarts its capture; the buffers follow under the capture lock.
    m_driver->setPreviewResolution(index);
    allocFrames();
    m_frameCount = 0;
    loadAuxRect();
    emit sendEvent(EVENT_PREVIEW_RES, 0);
}

void LxSCamera::onStreamSteppedDown()
{
    if (!m_driver)
        return;
    // The frames may have been sized while the walk tried another size.
    const QSize size = m_driver->getResolution();
    const int index = static_cast<int>(m_driver->getSupportResolution().indexOf(size));
    if (index < 0 || (index == m_curParam[PARAM_PREVIEW_RES].value && size == QSize(frameWidth(), frameHeight())))
        return;
    m_curParam[PARAM_PREVIEW_RES].value = m_curParam[PARAM_SNAP_RES].value = index;
    allocFrames();
    m_frameCount = 0;
    loadAuxRect();
    emit sendEvent(EVENT_PREVIEW_RES, 0);
}

// The panel shows an EVENT_ERROR's value as the error of that number.
static_assert(int(CAMERR_BANDWIDTH) == int(ERR_BANDWIDTH), "the bandwidth error keeps its number");

void LxSCamera::onStreamFailed(bool noBandwidth)
{
    if (m_driver)
        emit sendEvent(EVENT_ERROR, noBandwidth ? CAMERR_BANDWIDTH : CAMERR_STREAM);
}

// ---- the automatic values ----

void LxSCamera::onMonitor()
{
    if (!m_driver)
        return;
    // A camera that marks the values auto-update answers with what its
    // automatic mode chose; the kernel answers for any other with the last
    // value written, which the panel shows already.
    LxKAMLO& d = *m_driver;
    auto follow = [this, &d](int entry, long (LxKAMLO::*get)(), eEvent event) {
        if (!m_curParam[entry].supported)
            return;
        const long value = (d.*get)();
        if (value == m_curParam[entry].value)
            return;
        m_curParam[entry].value = value;
        emit sendEvent(event, static_cast<int>(value));
    };
    if (autoExposureOn()) {
        follow(PARAM_EXPTIME, &LxKAMLO::getExposureTime, EVENT_EXPTIME_READ);
        follow(PARAM_GAIN, &LxKAMLO::getGain, EVENT_GAIN_READ);
    }
    if (autoWhiteBalanceOn()) {
        follow(PARAM_WBTEMP, &LxKAMLO::getColorTempture, EVENT_WBTEMP);
        follow(PARAM_WBR, &LxKAMLO::getWBRed, EVENT_WBR);
        follow(PARAM_WBG, &LxKAMLO::getWBGreen, EVENT_WBG);
        follow(PARAM_WBB, &LxKAMLO::getWBBlue, EVENT_WBB);
    }
}

// ---- regions ----

void LxSCamera::loadAuxRect()
{
    if (!m_driver)
        return;
    const QSize size = m_driver->getResolution();
    const QRect wb = loadRegion(section().constData(), kWbKeys, size.width(), size.height());
    const QRect exp = loadRegion(section().constData(), kExpKeys, size.width(), size.height());
    onAuxRectChanged(wb, AUXRECT_WB);
    onAuxRectChanged(exp, AUXRECT_EXP);
}

QRect LxSCamera::mirrored(const QRect& rect) const
{
    const QSize size = m_driver->getResolution();
    QRect r = rect;
    if (m_curParam[PARAM_HFLIP].value) {
        r.setLeft(size.width() - rect.right());
        r.setRight(size.width() - rect.left());
    }
    if (m_curParam[PARAM_VFLIP].value) {
        r.setTop(size.height() - rect.bottom());
        r.setBottom(size.height() - rect.top());
    }
    return r;
}

void LxSCamera::onAuxRectChanged(const QRect& rect, eAuxRectType type)
{
    if (!m_driver || (type != AUXRECT_EXP && type != AUXRECT_WB))
        return;
    const QRect device = mirrored(rect);
    if (type == AUXRECT_EXP) {
        m_expRect = rect;
        // A turned-over rectangle (right left of left) is no region.
        if (device.right() >= device.left() && device.bottom() >= device.top())
            m_driver->setExpROI(device);
        return;
    }
    m_wbRect = rect;
    if (device.right() < device.left() || device.bottom() < device.top())
        return;
    m_wbDeviceRect = device;
    m_driver->setROI(QRectF(device.left(), device.top(), device.right() - device.left() + 1,
                            device.bottom() - device.top() + 1));
}

// After a flip the device keeps its regions where they were on the sensor:
// in the frame they now stand mirrored.
void LxSCamera::reCalAuxRect()
{
    if (!m_driver)
        return;
    if (xuCtrl())
        m_expRect = mirrored(m_driver->getExpROI());
    if (!m_wbDeviceRect.isNull())
        m_wbRect = mirrored(m_wbDeviceRect);
    emit auxRectChanged();
}

void LxSCamera::onPanelHideStatusChanged(int status)
{
    if (status == 1 || status == 2)
        reCalAuxRect();
}

// ---- exposure ----

void LxSCamera::onAutoExpStateChanged(int state)
{
    if (!m_driver)
        return;
    m_driver->setAutoExposure(state != 0);
    takeChoice(PARAM_AUTOEXP, state != 0);
    // The device refused exposure times while its automatic exposure ran:
    // the one the panel shows reaches it now.
    if (state == 0 && m_curParam[PARAM_EXPTIME].supported)
        m_driver->setExposureTime(static_cast<long>(m_curParam[PARAM_EXPTIME].value));
    if (isEXPROISupp())
        LxCaptureHost::current().showLiveRegion(AUXRECT_EXP, state != 0);
}

void LxSCamera::onExpTgtValueChanged(int value)
{
    setValue({PARAM_AETARGET, &LxKAMLO::setTarget, EVENT_AETARGET}, value);
}

void LxSCamera::onExpTimeValueChanged(int value)
{
    if (!m_driver || !m_curParam[PARAM_EXPTIME].supported)
        return;
    takeChoice(PARAM_EXPTIME, value);
    if (!autoExposureOn())
        m_driver->setExposureTime(value);
    emit sendEvent(EVENT_EXPTIME, value);
}

void LxSCamera::onExpGainValueChanged(int value)
{
    if (!m_driver || !m_curParam[PARAM_GAIN].supported)
        return;
    takeChoice(PARAM_GAIN, value);
    if (!autoExposureOn())
        m_driver->setGain(value);
    emit sendEvent(EVENT_GAIN, value);
}

void LxSCamera::onExpDftClicked(bool)
{
    if (!m_driver)
        return;
    const CameraParam& d = m_dftParam;
    auto report = [this, &d](int entry, eEvent event) {
        if (d[entry].supported)
            emit sendEvent(event, static_cast<int>(d[entry].value));
    };
    report(PARAM_AUTOEXP, EVENT_AUTOEXP);
    if (!d[PARAM_AUTOEXP].supported || d[PARAM_AUTOEXP].value == 0) {
        report(PARAM_EXPTIME, EVENT_EXPTIME_READ);
        report(PARAM_GAIN, EVENT_GAIN_READ);
    } else {
        report(PARAM_AETARGET, EVENT_AETARGET);
    }
    emit sendEvent(EVENT_REPAINT, 1);
}

// Generic devices count exposure times in log2 steps; the vendor kinds in
// milliseconds; boards with extension units use the shared cube-root scale.
bool LxSCamera::logScale() const
{
    return camType() == 3;
}

void LxSCamera::_expSliderRange(long minimum, long maximum, int* sliderMin, int* sliderMax)
{
    if (xuCtrl()) {
        LxCamera::_expSliderRange(minimum, maximum, sliderMin, sliderMax);
        return;
    }
    int64_t lo = minimum, hi = maximum;
    if (logScale()) {
        logExpTime(lo);
        logExpTime(hi);
    }
    m_expMin = minimum;
    m_expMax = maximum;
    m_sliderLo = lo;
    m_sliderMin = 1;
    m_sliderMax = static_cast<int>(hi - lo + 1);
    if (sliderMin)
        *sliderMin = m_sliderMin;
    if (sliderMax)
        *sliderMax = m_sliderMax;
}

int LxSCamera::_real2ExpSlider(long time)
{
    if (xuCtrl())
        return LxCamera::_real2ExpSlider(time);
    int64_t t = time;
    if (logScale())
        logExpTime(t);
    return static_cast<int>(t + 1 - m_sliderLo);
}

long LxSCamera::_expSlider2Real(int position)
{
    if (xuCtrl())
        return LxCamera::_expSlider2Real(position);
    int64_t r = m_sliderLo + position - 1;
    if (logScale()) {
        powExpTime(r);
        // The first step may lie below the device's least time, which it
        // would take instead: the panel shows what the device gets.
        r = qBound(m_expMin, r, qMax(m_expMin, m_expMax));
    }
    return static_cast<long>(r);
}

// ---- white balance ----

void LxSCamera::onAWBStateChanged(int state)
{
    if (!m_driver)
        return;
    m_driver->setAutoWhiteBalance(state);
    takeChoice(PARAM_AUTOWB, state);
    emit auxRectChanged();
    emit sendEvent(EVENT_AUTOWB, state);
}

void LxSCamera::onWBClicked(bool)
{
    if (!m_driver || !m_driver->isAWBOnePushSupport())
        return;
    m_driver->setAWBOnePush();
    emit sendEvent(EVENT_WBR, static_cast<int>(m_dftParam[PARAM_WBR].value));
    emit sendEvent(EVENT_WBG, static_cast<int>(m_dftParam[PARAM_WBG].value));
    emit sendEvent(EVENT_WBB, static_cast<int>(m_dftParam[PARAM_WBB].value));
    emit sendEvent(EVENT_REPAINT, 2);
}

void LxSCamera::onWBDftClicked(bool)
{
    if (!m_driver)
        return;
    sendDefaults({{PARAM_WBB, &LxKAMLO::setWBBlue, EVENT_WBB},
                  {PARAM_WBG, &LxKAMLO::setWBGreen, EVENT_WBG},
                  {PARAM_WBR, &LxKAMLO::setWBRed, EVENT_WBR}});
    if (m_dftParam[PARAM_WBTEMP].supported) {
        emit sendEvent(EVENT_WBTEMP, static_cast<int>(m_dftParam[PARAM_WBTEMP].value));
        emit sendEvent(EVENT_AUTOWB, m_driver->isAutoWhiteBalanceSupport() ? 1 : 0);
    }
    emit sendEvent(EVENT_REPAINT, 2);
}

void LxSCamera::onWBMode(int mode)
{
    if (!m_driver)
        return;
    m_driver->setWBMode(mode);
    if (mode == 0) {
        m_driver->setWBBlue(static_cast<long>(m_curParam[PARAM_WBB].value));
        m_driver->setWBGreen(static_cast<long>(m_curParam[PARAM_WBG].value));
        m_driver->setWBRed(static_cast<long>(m_curParam[PARAM_WBR].value));
    }
    emit sendEvent(EVENT_WBMODE, mode);
}

// ---- one value from a panel: the entry, the driver, the event ----

void LxSCamera::setValue(const Link& link, int value)
{
    if (!m_driver || !m_curParam[link.entry].supported)
        return;
    takeChoice(link.entry, value);
    (m_driver.get()->*link.set)(value);
    emit sendEvent(link.event, value);
}

void LxSCamera::sendDefaults(std::initializer_list<Link> links)
{
    for (const Link& link : links) {
        const stParam& def = m_dftParam[link.entry];
        if (!def.supported)
            continue;
        (m_driver.get()->*link.set)(static_cast<long>(def.value));
        emit sendEvent(link.event, static_cast<int>(def.value));
    }
}

void LxSCamera::onWBTempValueChanged(int value)
{
    setValue({PARAM_WBTEMP, &LxKAMLO::setColorTempture, EVENT_WBTEMP}, value);
}

void LxSCamera::onWBRValueChanged(int value)
{
    setValue({PARAM_WBR, &LxKAMLO::setWBRed, EVENT_WBR}, value);
}

void LxSCamera::onWBGValueChanged(int value)
{
    setValue({PARAM_WBG, &LxKAMLO::setWBGreen, EVENT_WBG}, value);
}

void LxSCamera::onWBBValueChanged(int value)
{
    setValue({PARAM_WBB, &LxKAMLO::setWBBlue, EVENT_WBB}, value);
}

void LxSCamera::onHueValueChanged(int value)
{
    setValue({PARAM_HUE, &LxKAMLO::setHue, EVENT_HUE}, value);
}

void LxSCamera::onSatValueChanged(int value)
{
    setValue({PARAM_SATURATION, &LxKAMLO::setSaturation, EVENT_SATURATION}, value);
}

void LxSCamera::onBriValueChanged(int value)
{
    setValue({PARAM_BRIGHTNESS, &LxKAMLO::setBrightness, EVENT_BRIGHTNESS}, value);
}

void LxSCamera::onContrastValueChanged(int value)
{
    setValue({PARAM_CONTRAST, &LxKAMLO::setContrast, EVENT_CONTRAST}, value);
}

void LxSCamera::onGammaValueChanged(int value)
{
    setValue({PARAM_GAMMA, &LxKAMLO::setGamma, EVENT_GAMMA}, value);
}

void LxSCamera::onSharpnessValueChanged(int value)
{
    setValue({PARAM_SHARPNESS, &LxKAMLO::setSharpness, EVENT_SHARPNESS}, value);
}

void LxSCamera::onDenoiseValueChanged(int value)
{
    setValue({PARAM_DENOISE, &LxKAMLO::setDenoise, EVENT_DENOISE}, value);
}

// ---- colour ----

void LxSCamera::onColorDftClicked(bool)
{
    if (!m_driver)
        return;
    sendDefaults({{PARAM_HUE, &LxKAMLO::setHue, EVENT_HUE},
                  {PARAM_BRIGHTNESS, &LxKAMLO::setBrightness, EVENT_BRIGHTNESS},
                  {PARAM_SATURATION, &LxKAMLO::setSaturation, EVENT_SATURATION},
                  {PARAM_CONTRAST, &LxKAMLO::setContrast, EVENT_CONTRAST},
                  {PARAM_GAMMA, &LxKAMLO::setGamma, EVENT_GAMMA}});
    emit sendEvent(EVENT_REPAINT, 3);
}

void LxSCamera::onLightFrequencyClicked(int id, bool)
{
    if (!m_driver)
        return;
    if (m_curParam[PARAM_LIGHTFREQ].supported && id >= 0 && id <= 2) {
        m_driver->setPowerFrequency(powerOf(id));
        // A frequency missing from the camera's menu is not sent: the
        // camera keeps the one it has, and the panel shows that one.
        const int kept = codeOf(m_driver->getPowerFrequency());
        if (kept == id)
            takeChoice(PARAM_LIGHTFREQ, id);
        else
            refuseChoice(PARAM_LIGHTFREQ, kept);
    }
    // The light frequency bounds the exposure time; the device may have changed it.
    if (m_curParam[PARAM_EXPTIME].supported) {
        const long time = m_driver->getExposureTime();
        m_curParam[PARAM_EXPTIME].value = time;
        emit sendEvent(EVENT_EXPTIME, static_cast<int>(time));
    }
}

void LxSCamera::onColorModeClicked(int id, bool)
{
    if (!m_driver || !m_curParam[PARAM_MONO].supported)
        return;
    takeChoice(PARAM_MONO, id);
    m_driver->setColorMode(id);
}

// ---- flips ----

void LxSCamera::onVFlipClicked(bool on)
{
    if (!m_driver || !m_curParam[PARAM_VFLIP].supported)
        return;
    takeChoice(PARAM_VFLIP, on);
    if (!m_swVFlip)
        m_driver->setFlipMode(FLIP_VERTICAL, on);
    updateSoftwareFlips();
    reCalAuxRect();
}

void LxSCamera::onHFlipClicked(bool on)
{
    if (!m_driver || !m_curParam[PARAM_HFLIP].supported)
        return;
    takeChoice(PARAM_HFLIP, on);
    if (!m_swHFlip)
        m_driver->setFlipMode(FLIP_HORIZONTAL, on);
    updateSoftwareFlips();
    reCalAuxRect();
}

void LxSCamera::onMiscDftClicked()
{
    if (!m_driver)
        return;
    if (m_dftParam[PARAM_DENOISE].supported)
        emit sendEvent(EVENT_DENOISE, static_cast<int>(m_dftParam[PARAM_DENOISE].value));
    if (m_dftParam[PARAM_SHARPNESS].supported)
        emit sendEvent(EVENT_SHARPNESS, static_cast<int>(m_dftParam[PARAM_SHARPNESS].value));
    emit sendEvent(EVENT_REPAINT, 4);
}

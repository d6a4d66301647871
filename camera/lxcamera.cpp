/*
 * Holds the frame buffer, the choice bookkeeping, the status-bar texts and the exposure slider
 * scale that every camera kind shares. The frame buffer is either one heap block from allocFrame
 * or the current image of the live frames, from allocLiveFrames and takeLiveFrame, and freeFrame
 * tells the two apart by whether the live frames hold a current image. Panel choices end in
 * takeChoice or refuseChoice, which keep m_curParam in step with the camera and tell the host
 * through sendEvent. The frame clock feeds both the average since the first frame and the meter of
 * the last seconds.
 */
#include "lxcamera.h"

#include "base/clock.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "base/textformat.h"
#include "base/timeconv.h"
#include "camera/lxdfc.h"
#include "imagepro/engine/framefmt.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The settings key of each parameter entry; null for entries that are not stored.
const char* const kParamKeys[PARAM_COUNT] = {
    "PreviewResolution", "SnapResolution", "AutoExposureEnable", "AutoExposureTarget", "ExposureComp",
    "ExposureTime", nullptr, "ExposureAGain", "WhiteBalanceTemp", "WhiteBalanceTint", "AutoWhiteBalance",
    "WhiteBalanceR", "WhiteBalanceG", "WhiteBalanceB", "Sharpnesss", "Denoise", "Saturation", "Gamma",
    "Contrast", "Hue", "Brightness", "PowerFrequency", "BitDepth", "FrameSpeed", "HFlip", "VFlip",
    "MonochromeEnable", "BinSkip", "TecSwitch", "TargetTempture", "FanSpeedValue", "TriggerSwitch",
    "TriggerSource", "TriggerNumber", nullptr, "ConversionGain", nullptr, nullptr, nullptr};

}  // namespace

LxCamera::LxCamera(QObject* parent)
    : QObject(parent)
{
    // Registered so that eEvent values can travel through queued signal connections.
    qRegisterMetaType<eEvent>("eEvent");
    // The engine callbacks emit these signals on engine threads; connected to this object's own
    // slots, the work runs on its thread.
    connect(this, &LxCamera::showStitchImage, this, &LxCamera::onShowStitchImage);
    connect(this, &LxCamera::doStitchEvent, this, &LxCamera::onDoStitchEvent);
    connect(this, &LxCamera::showEdfImage, this, &LxCamera::onShowEdfImage);
    connect(this, &LxCamera::doEdfEvent, this, &LxCamera::onDoEdfEvent);
}

LxCamera::~LxCamera()
{
    // The owner closes the device first; whatever is left is released here.
    // The jobs under way are waited for, and recordings' stops said, before
    // the camera goes.
    stopRec();
    // stopRec comes first so that the job completing its file is among the jobs finishJobs waits
    // for.
    finishJobs();
    releaseEngines();
    delete m_dfc;
    freeFrame();
}

int64_t LxCamera::frameBytes(int width, int height)
{
    // For width 101, a 303-byte row pads to 304, so a frame 10 rows high takes 3040 bytes.
    return static_cast<int64_t>(paddedStride(width, 24)) * height;
}

QImage LxCamera::createImage(const void* data, int width, int height, QImage::Format format)
{
    // copy() detaches the image from data, so it outlives the raw buffer.
    return QImage(static_cast<const uchar*>(data), width, height, paddedStride(width, 24), format).copy();
}

bool LxCamera::allocFrame(int width, int height, bool zero)
{
    freeFrame();
    // The header takes the size even when it is refused, while sizeImage stays 0.
    m_header.width = width;
    m_header.height = height;
    if (width <= 0 || height <= 0) {
        m_header.sizeImage = 0;
        return false;
    }
    const int64_t bytes = frameBytes(width, height);
    m_header.sizeImage = static_cast<uint32_t>(bytes);
    // calloc gives a black frame when zero is asked for.
    m_data = static_cast<unsigned char*>(zero ? std::calloc(static_cast<size_t>(bytes), 1)
                                              : std::malloc(static_cast<size_t>(bytes)));
    return m_data != nullptr;
}

bool LxCamera::allocLiveFrames(int width, int height)
{
    freeFrame();
    m_header.width = width;
    m_header.height = height;
    m_header.sizeImage = width > 0 && height > 0 ? static_cast<uint32_t>(frameBytes(width, height)) : 0;
    // The buffer belongs to the live frames here; freeFrame must not free it.
    m_data = m_liveFrames.reset(width, height);
    return m_data != nullptr;
}

void LxCamera::publishLiveFrame()
{
    // Without new pixels, m_data keeps the previous frame.
    if (unsigned char* pixels = m_liveFrames.publish())
        m_data = pixels;
}

bool LxCamera::takeLiveFrame(FrameHandOver& handOver, uint32_t* number)
{
    // The handle to the current frame is swapped into the hand-over in exchange for the waiting
    // one, which then becomes current.
    QImage frame = m_liveFrames.current();
    if (frame.isNull() || !handOver.take(&frame, number))
        return false;
    unsigned char* pixels = m_liveFrames.exchange(frame);
    if (!pixels)
        return false;
    m_data = pixels;
    return true;
}

void LxCamera::freeFrame()
{
    // A plain buffer exists only while no live frame is current.
    if (m_liveFrames.current().isNull())
        std::free(m_data);
    else
        m_liveFrames.clear();  // their buffer, which a page may still hold
    m_data = nullptr;
}

void LxCamera::refuseChoice(int entry, int64_t cameraValue)
{
    // The entry takes the camera's value before the event, so a host reading the entry on the
    // event sees it.
    m_curParam[entry].value = cameraValue;
    emit sendEvent(EVENT_REFUSED, entry);
}

// A choice that only repeats the camera's value (the host putting back what
// the camera kept) is no new choice.
void LxCamera::takeChoice(int entry, int64_t value)
{
    const bool changed = m_curParam[entry].value != value;
    m_curParam[entry].value = value;
    if (changed)
        emit sendEvent(EVENT_TAKEN, entry);
}

bool LxCamera::settleChoice(int entry, int64_t chosen, VXRESULT put, const std::function<VXRESULT(int*)>& readBack)
{
    // Any non-negative result counts as a put that held.
    if (put >= 0) {
        takeChoice(entry, chosen);
        return true;
    }
    int kept = 0;
    // When readBack fails, the entry's own value is sent back, so the panel returns to what it
    // showed before the choice.
    refuseChoice(entry, readBack(&kept) == VX_S_OK ? kept : m_curParam[entry].value);
    return false;
}

void LxCamera::keepChoice(int entry, int64_t chosen, VXRESULT put)
{
    if (put >= 0)
        takeChoice(entry, chosen);
    else
        m_curParam[entry].value = chosen;
}

void LxCamera::startFrameClock()
{
    m_frameClock.start();
    // -1 makes the next frame the anchor of a new average.
    m_avgFirstMs = -1;
    m_rate.reset();
}

void LxCamera::updateAverageFps(uint32_t framesSinceStart)
{
    if (!m_frameClock.isValid())
        return;
    const qint64 ms = m_frameClock.elapsed();
    m_rate.addFrame(ms);
    // A restarted count begins a new average too.
    if (m_avgFirstMs < 0 || framesSinceStart <= m_avgFirstFrame) {
        m_avgFirstMs = ms;
        m_avgFirstFrame = framesSinceStart;
        return;
    }
    // At the anchor's own millisecond, division by zero is skipped and the last average stays.
    if (ms > m_avgFirstMs)
        m_avgFps = static_cast<float>((framesSinceStart - m_avgFirstFrame) * 1000.0 / static_cast<double>(ms - m_avgFirstMs));
}

void LxCamera::setParams(CameraParam* params)
{
    // The base kind has nothing to apply, so it only frees the record.
    delete params;
}

QString LxCamera::displayName() const
{
    const QString model = modelName();
    return model.isEmpty() ? QString() : g_ml->value("ids_video") + QStringLiteral("[") + model + QStringLiteral("]");
}

QString LxCamera::fpsInfo() const
{
    // Before the frame clock starts, the rate reads 0.
    const double fps = m_frameClock.isValid() ? m_rate.perSecond(m_frameClock.elapsed()) : 0.0;
    QString text = QStringLiteral("%1: %2, %3: %4")
                       .arg(g_ml->value("ids_framerate"), QString::number(fps, 'f', 1), g_ml->value("ids_frame"),
                            QString::number(m_frameCount));
    // The dropped-frame part appears only once a frame was dropped.
    if (const unsigned damaged = damagedFramesDropped())
        text += QStringLiteral(", ") + formatText(g_ml->value("ids_framesdropped"), {static_cast<int>(damaged)});
    return text;
}

QString LxCamera::recordInfo() const
{
    if (!m_recording)
        return QString();
    uint32_t hours = 0, minutes = 0, seconds = 0, millis = 0, micros = 0;
    // A clock that went back gives 0, not a negative time.
    const qint64 elapsedMs = qMax<qint64>(0, m_recordStart.msecsTo(currentDateTime()));
    // The milliseconds are passed on as microseconds.
    formatTime(static_cast<uint64_t>(elapsedMs) * 1000, hours, minutes, seconds, millis, micros);
    auto two = [](uint32_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1: %2:%3:%4").arg(g_ml->value("ids_record"), two(hours), two(minutes), two(seconds));
}

QString LxCamera::tempInfo(bool withLabel) const
{
    const float temp = getTemp();
    // -999 is getTemp's value for a camera without a sensor.
    if (temp == -999.0f)
        return QString();
    const QString label = withLabel ? g_ml->value("ids_stemp") + QStringLiteral(": ") : QString();
    return QStringLiteral("%1%2%3").arg(label, QString::number(temp, 'f', 2), g_ml->value("ids_ucelsius"));
}

QSize LxCamera::getMaxRes() const
{
    QSize best(0, 0);
    for (const QSize& s : m_resList) {
        // Strict comparison keeps the first of equal widths.
        if (s.width() > best.width())
            best = s;
    }
    return best;
}

void LxCamera::getExpSliderRange(long minimum, long maximum, int* sliderMin, int* sliderMax)
{
    _expSliderRange(minimum, maximum, sliderMin, sliderMax);
}

int LxCamera::real2Slider(long time)
{
    return _real2ExpSlider(time);
}

long LxCamera::slider2Real(int position)
{
    return _expSlider2Real(position);
}

// Cube-root scale: fine steps for short exposures, positions in milliseconds at the top.
void LxCamera::_expSliderRange(long minimum, long maximum, int* sliderMin, int* sliderMax)
{
    m_expMin = minimum;
    m_expMax = maximum;
    const double lo = static_cast<double>(minimum), hi = static_cast<double>(maximum);
    // 100 µs to 1,000,000 µs gives cbrt(1e14) / 1000 + 1 ≈ 47.4, so positions run from 47 to 1000.
    m_sliderMin = static_cast<int>(std::cbrt(lo * hi * hi) / 1000.0 + 1.0);
    m_sliderMax = static_cast<int>(hi / 1000.0);
    if (sliderMin)
        *sliderMin = m_sliderMin;
    if (sliderMax)
        *sliderMax = m_sliderMax;
}

int LxCamera::_real2ExpSlider(long time)
{
    // Before a range is set, every time maps to the minimum.
    if (m_sliderMax <= 0)
        return m_sliderMin;
    const double top = m_sliderMax;
    // With a top of 1000, 1000 µs maps to 1000 * cbrt(0.001) = 100; times below the range clamp to
    // m_sliderMin.
    const int p = static_cast<int>(top * std::cbrt(static_cast<double>(time) / (1000.0 * top)));
    return qBound(m_sliderMin, p, m_sliderMax);
}

long LxCamera::_expSlider2Real(int position)
{
    // The ends give the exact limits, not a cube rounded off.
    if (position == m_sliderMin)
        return static_cast<long>(m_expMin);
    if (position == m_sliderMax || m_sliderMax <= 0)
        return static_cast<long>(m_expMax);
    const double x = static_cast<double>(position) / m_sliderMax;
    // Position 100 of 1000 gives 0.1³ * 1000 * 1000 = 1000 µs, clamped into the range.
    const int64_t t = static_cast<int64_t>(x * x * x * m_sliderMax * 1000.0);
    return static_cast<long>(qBound(m_expMin, t, m_expMax));
}

void LxCamera::saveParams(const char* section)
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // Entries without a key are neither saved nor loaded.
        if (kParamKeys[i])
            cfgWrite(section, kParamKeys[i], m_curParam[i].value);
    }
}

void LxCamera::loadParams(const char* section, CameraParam* params)
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (kParamKeys[i])
            (*params)[i].value = cfgRead(section, kParamKeys[i], (*params)[i]);
    }
}

bool LxCamera::initDfc(int frames)
{
    // The corrector is made once and reused by later collections.
    if (!m_dfc)
        m_dfc = new LxDfc;
    // It takes the current frame size, so a frame must be allocated first.
    return m_dfc->initDfc(m_header.width, m_header.height, frames, &LxCamera::dfcCallback, this);
}

// The corrector keeps the dark frame it made; the camera only reports.
void LxCamera::dfcCallback(void* context, int a, int b, unsigned char* data)
{
    auto* self = static_cast<LxCamera*>(context);
    // Data arrives only when the collection ends, which the signal reports as (0, 0).
    if (data)
        emit self->dfcCaptureCallback(0, 0);
    else
        emit self->dfcCaptureCallback(a, b);
}

void LxCamera::onEventCamDisConnected()
{
    // Device failures reach the host as error events carrying their eCameraError.
    emit sendEvent(EVENT_ERROR, CAMERR_DISCONNECTED);
}

void LxCamera::onEventUsbError()
{
    emit sendEvent(EVENT_ERROR, CAMERR_DEVICE);
}

/*
 * Implements the Linux driver: the device id picks a kind (3 generic, 4 to 6 the vendor tunnels),
 * and each setting operation dispatches on that kind to a standard UVC control, a command tunnel
 * or the extension-unit model. The Gamma/Hue tunnel writes a command number to Gamma, then its
 * value to Hue; the Roll/Zoom tunnel does the same with Roll and Zoom, though some of its ids go
 * straight to a standard control instead. Every route goes through m_capture, so once
 * stopKAMLOCamera has reset it, writes do nothing and most reads give 0. The white-balance colours
 * and the tunnelled picture settings are tables of per-kind routes shared by small generic
 * helpers.
 */
#include "lxkamlolinux.h"

#include "lxkamlooc.h"
#include "lxkamloxu.h"
#include "uvclog.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// Commands of the Gamma/Hue tunnel.
namespace gh {
constexpr long ColorMode = 1, HFlip = 3, VFlip = 4, PowerFrequency = 6, AutoExposure = 7, WBMode = 8, ExposureTime = 12,
               Gain = 14, Sharpness = 65, Saturation = 66, Contrast = 67, Target = 68, WBRed = 69, WBBlue = 71,
               Gamma = 72, Denoise = 73, RoiLeft = 113, RoiRight = 114, RoiTop = 115, RoiBottom = 116;
}
// Commands of the Roll/Zoom tunnel (uvcdex).
namespace rz {
constexpr long HFlip = 2, VFlip = 3, Target = 4, Denoise = 5, RoiX = 6, RoiWidth = 7, RoiY = 8, RoiHeight = 10,
               WhiteBalance = 16, AutoExposure = 19, Sharpness = 22, Saturation = 23, Gamma = 24, Contrast = 25,
               Brightness = 26, PowerFrequency = 27, ColorMode = 32;
// White-balance mode 2 is followed by writing back what this command reads.
constexpr long Confirm = 10;
}
// Register ids of the extension-unit models.
namespace reg {
// Ids passed to the extension-unit model's put, get and range; the sensor models handle 5, 6, 21
// and 22 themselves.
constexpr unsigned Gain = 5, ExposureTime = 6, AutoExposure = 7, Target = 8, Left = 9, Top = 10, Right = 11, Bottom = 12,
                   WBMode = 13, WBRed = 18, WBGreen = 19, WBBlue = 20, VFlip = 21, HFlip = 22;
// setAWBOnePush writes these to WBMode in this order.
constexpr long OnePushOff = 0, OnePush = 3;
}

// Matches by substring: each part is an 8-digit vendor-and-product id looked for anywhere in the
// id text.
bool containsAny(const QString& id, std::initializer_list<const char*> parts)
{
    return std::any_of(parts.begin(), parts.end(), [&](const char* p) { return id.contains(QLatin1String(p)); });
}

// Writes through an optional out-pointer, narrowing the 64-bit control value to long; a null
// pointer is skipped, so callers may ask for only some of minimum, maximum and default.
void out(long* to, int64_t value)
{
    if (to)
        *to = static_cast<long>(value);
}

void fixed(long* minimum, long* maximum, long* def, long lo, long hi, long d)
{
    out(minimum, lo);
    out(maximum, hi);
    out(def, d);
}

// Maps a tunnel's answer onto ePower: 0 and 1 pass through, and any other value, negative ones
// included, becomes DC.
ePower asPower(long v)
{
    return v == POWER_AC50 || v == POWER_AC60 ? static_cast<ePower>(v) : POWER_DC;
}

}  // namespace

LXKAMLOLINUX::LXKAMLOLINUX(const QString& id, const QString& node)
{
    if (id.contains(QLatin1String("50010547"))) {
        m_type = 4;
    } else if (containsAny(id, {"0547abce", "0547abcd"})) {
        m_type = 5;
    } else if (containsAny(id, {"0547ab01", "0547ab02", "0547ab03", "0547ab04", "0547ab05", "0547ab07", "0547ab0c",
                                "0547ab08", "0547ab09", "0547ab0a", "0547ab0b", "0547ab0d", "0547ab0e", "0547ab0f"})) {
        m_type = 6;
    }
    // For these two ids automatic exposure is never offered: the generic kind then skips the
    // capture object's query, and m_autoExposure stays false.
    const bool noAutoExposure = containsAny(id, {"0ac83420", "0ac83450"});
    // The tunnel kinds and two generic ids start out offering automatic exposure and white
    // balance; for the generic kind both are asked of the capture object below once it opens.
    m_autoExposure = m_whiteBalance = m_type != 3 || containsAny(id, {"0bda3038", "0bda3036"});

    // On failure the constructor stops here with no model and no callbacks installed, and every
    // operation then finds m_capture null.
    m_capture = LXKAMLOOC::init(id, node);
    if (!m_capture)
        return;
    if (m_type == 3) {
        if (!noAutoExposure)
            m_autoExposure = m_capture->isAutoExposureSupport();
        m_whiteBalance = m_capture->isWhiteBalanceSupport();
    }
    UVCCameraControl* control = m_capture->cameraControl();
    // Both halves of the tunnel must exist: Roll carries the command and Zoom the value, so one
    // without the other cannot deliver a command.
    m_rollZoom = control->hasControl(UVCCameraControl::Roll) && control->hasControl(UVCCameraControl::Zoom);
    // The context is passed as LxKAMLO* because eventCallback and bufferCallback cast it back to
    // exactly that type.
    m_capture->installCallBack(&LxKAMLO::eventCallback, static_cast<LxKAMLO*>(this), &LxKAMLO::bufferCallback);
    m_capture->installNotice(&LXKAMLOLINUX::notice, this);
    // The extension-unit model is made from the id over the same control; it is null when the id
    // has none, so xu() is null and settings take their other routes.
    m_xu = LXKAMLOXULINUX::create(id, control);
    m_hasXu = m_xu != nullptr;
}

// Runs on the capture thread and only re-emits; NotStarted reads the capture object's last error
// to tell a bus with no bandwidth from other failures.
void LXKAMLOLINUX::notice(void* context, LXKAMLOOC::Notice notice)
{
    auto* driver = static_cast<LXKAMLOLINUX*>(context);
    switch (notice) {
    case LXKAMLOOC::Notice::ControlsChanged:
        emit driver->autoValuesChanged();
        break;
    case LXKAMLOOC::Notice::SteppedDown:
        emit driver->streamSteppedDown();
        break;
    case LXKAMLOOC::Notice::NotStarted:
        emit driver->streamFailed(LXKAMLOOC::bandwidthRefused(driver->m_capture->lastError()));
        break;
    }
}

// Stopping also frees the extension-unit model and then the capture object.
LXKAMLOLINUX::~LXKAMLOLINUX()
{
    // No frame may reach this object once its destruction has begun.
    stopKAMLOCamera();
}

// After stopKAMLOCamera these report no damage, because the capture object that counted it is
// gone.
int LXKAMLOLINUX::damagedFrames() const
{
    return m_capture ? m_capture->droppedFrames() : 0;
}

QString LXKAMLOLINUX::damageReason() const
{
    return m_capture ? QString::fromStdString(m_capture->dropReason()) : QString();
}

// The model is hidden once the capture object is gone, since it was made over that object's
// control.
LXKAMLOXULINUX* LXKAMLOLINUX::xu() const
{
    return m_capture ? m_xu.get() : nullptr;
}

// Calls a getter of the capture object through a member pointer; the value stays 0 when there is
// no capture object or the getter leaves it unwritten.
long LXKAMLOLINUX::stdGet(Get get)
{
    int64_t v = 0;
    if (m_capture)
        ((*m_capture).*get)(&v);
    return static_cast<long>(v);
}

void LXKAMLOLINUX::stdSet(Set set, long value)
{
    if (m_capture)
        ((*m_capture).*set)(value);
}

// Turns LXKAMLOOC's default, minimum, maximum order into this class's minimum, maximum, default;
// without a capture object the outputs stay untouched.
void LXKAMLOLINUX::stdRange(Range range, long* minimum, long* maximum, long* def)
{
    if (!m_capture)
        return;
    int64_t d = 0, lo = 0, hi = 0;
    ((*m_capture).*range)(&d, &lo, &hi);
    fixed(minimum, maximum, def, static_cast<long>(lo), static_cast<long>(hi), static_cast<long>(d));
}

// Settings whose only route is Roll/Zoom: every tunnelled one on kind 6, and on kind 5 only
// target, denoise and the white-balance mode and region, its others going through Gamma/Hue, Focus
// or standard controls.
bool LXKAMLOLINUX::onRollZoom(eKamloSetting setting) const
{
    if (m_type == 6)
        return true;
    if (m_type == 5)
        return setting == KS_TARGET || setting == KS_DENOISE || setting == KS_WB_MODE || setting == KS_WB_ROI;
    return false;
}

// A setting is reachable when Roll/Zoom exists or when the setting does not depend on it.
bool LXKAMLOLINUX::isReachable(eKamloSetting setting) const
{
    return m_rollZoom || !onRollZoom(setting);
}

// Kinds 5 and 6 switch automatic exposure and white balance, and flip, only
// through Roll/Zoom.
bool LXKAMLOLINUX::switchesReachable() const
{
    return m_type < 5 || m_rollZoom;
}

// --- The command tunnels ---

void LXKAMLOLINUX::uvcdex_put(long id, long value)
{
    if (!m_capture)
        return;
    // The ids here are not tunnelled: each maps to a standard control of its own and works without
    // Roll/Zoom; 14 and 28 both mean Focus.
    switch (id) {
    case 14:
    case 28: m_capture->setFocus(value); return;
    case 17: m_capture->setBrightness(value); return;
    case 18: m_capture->setPrivacy(value); return;
    case 29: m_capture->setContrast(value); return;
    case 30: m_capture->setSharpness(value); return;
    case 33: m_capture->setBacklightCompensation(value); return;
    case 36: m_capture->setSaturation(value); return;
    default: break;
    }
    // A value whose command did not arrive would change the previous command's setting.
    if (!m_rollZoom || !m_capture->setRoll(id))
        return;
    m_capture->setZoom(value);
    // White-balance mode 2 takes a confirming step: command 10 is selected, its value read from
    // Zoom and, if non-zero, written back under command 10 again; a failed selection at any point
    // ends the sequence.
    if (id == rz::WhiteBalance && value == 2 && m_capture->setRoll(rz::Confirm)) {
        int64_t confirmed = 0;
        m_capture->getZoom(&confirmed);
        if (confirmed != 0 && m_capture->setRoll(rz::Confirm))
            m_capture->setZoom(confirmed);
    }
}

void LXKAMLOLINUX::uvcdex_get(long id, long* value)
{
    // When the command cannot be selected, *value is not written, so the caller's starting value
    // (0 throughout this file) is what it gets.
    if (!m_capture || !value)
        return;
    switch (id) {
    case 14:
    case 28: *value = stdGet(&LXKAMLOOC::getFocus); return;
    case 17: *value = stdGet(&LXKAMLOOC::getBrightness); return;
    case 29: *value = stdGet(&LXKAMLOOC::getContrast); return;
    case 30: *value = stdGet(&LXKAMLOOC::getSharpness); return;
    case 33: *value = stdGet(&LXKAMLOOC::getBacklightCompensation); return;
    case 36: *value = stdGet(&LXKAMLOOC::getSaturation); return;
    default: break;
    }
    if (m_rollZoom && m_capture->setRoll(id))
        *value = stdGet(&LXKAMLOOC::getZoom);
}

void LXKAMLOLINUX::uvcdex_range(long id, long* minimum, long* maximum, long* def)
{
    if (!m_capture)
        return;
    switch (id) {
    case 14:
    case 28: stdRange(&LXKAMLOOC::rangeDefFocus, minimum, maximum, def); return;
    case 17: stdRange(&LXKAMLOOC::rangeDefBrightness, minimum, maximum, def); return;
    case 29: stdRange(&LXKAMLOOC::rangeDefContrast, minimum, maximum, def); return;
    case 30: stdRange(&LXKAMLOOC::rangeDefSharpness, minimum, maximum, def); return;
    case 33: stdRange(&LXKAMLOOC::rangeDefBacklightCompensation, minimum, maximum, def); return;
    case 36: stdRange(&LXKAMLOOC::rangeDefSaturation, minimum, maximum, def); return;
    default: break;
    }
    if (!m_rollZoom || !m_capture->setRoll(id))
        return;
    // After the command is selected, the tunnel gives its range through three other controls: Hue
    // the minimum, the digital multiplier the maximum and the white-balance component the default.
    fixed(minimum, maximum, def, stdGet(&LXKAMLOOC::getHue), stdGet(&LXKAMLOOC::getDigitalMultiplier),
          stdGet(&LXKAMLOOC::getWBComponent));
}

// Gamma selects the command and Hue carries its value; this tunnel has no range query here, so
// kind 4's ranges are the fixed values given with each setting.
void LXKAMLOLINUX::uvcfbs_put(long id, long value)
{
    // A value whose command did not arrive would change the previous command's setting.
    if (m_capture && m_capture->setGamma(id))
        m_capture->setHue(value);
}

// As with uvcdex_get, *value keeps what it held when the command cannot be selected.
void LXKAMLOLINUX::uvcfbs_get(long id, long* value)
{
    // Where the camera does not mark Hue auto-update, the kernel answers with
    // its copy of the last value written.
    if (!m_capture || !value || !m_capture->setGamma(id))
        return;
    *value = stdGet(&LXKAMLOOC::getHue);
}

// --- Start, stop, sizes ---

bool LXKAMLOLINUX::startKAMLOCamera()
{
    // stopKAMLOCamera releases the capture object, so a stopped driver cannot be started again.
    if (!m_capture)
        return false;
    if (LXKAMLOXULINUX* model = xu()) {
        int maxWidth = 0, maxHeight = 0;
        // The largest frame is the widest width and the tallest height over all sizes, which need
        // not be one size: 1280×720 and 1024×768 give 1280×768.
        for (const QSize& s : getSupportResolution()) {
            maxWidth = std::max(maxWidth, s.width());
            maxHeight = std::max(maxHeight, s.height());
        }
        const QSize size = getResolution();
        const int w = size.width(), h = size.height();
        model->setFrame(w, h, maxWidth, maxHeight);
        // The automatic exposure looks at the centre of the picture.
        const auto bottom = static_cast<int16_t>(h * 600 / 1000);
        // The region runs from 40% to 60% of each side in integer math: 1280×720 gives left 512,
        // top 288, right 768, bottom 432.
        model->setRegion(static_cast<int16_t>(w * 400 / 1000), static_cast<int16_t>(h * 400 / 1000),
                         static_cast<int16_t>(w * 600 / 1000), bottom);
        model->put(reg::Bottom, bottom);
    }
    // Started, or walking down to what the bus has room for: a walk that
    // fails is told by its notice, however soon it ends.
    return m_capture->startPreview();
}

void LXKAMLOLINUX::stopKAMLOCamera()
{
    if (!m_capture)
        return;
    // Streaming stops before the model and the capture object are freed, the model first, as it
    // was made over the capture object's control.
    m_capture->stopCamera();
    m_xu.reset();
    m_capture.reset();
}

QList<QSize> LXKAMLOLINUX::getSupportResolution()
{
    return m_capture ? m_capture->getReso() : QList<QSize>();
}

void LXKAMLOLINUX::setPreviewResolution(int index)
{
    // No such size, or the one in use already: the stream goes on as it is.
    const QList<QSize> sizes = getSupportResolution();
    if (!m_capture || index < 0 || index >= sizes.size() || sizes[index] == m_capture->getRes())
        return;
    // Whether to restart is read before stopping: a camera that was not running takes the new size
    // but stays stopped.
    const bool running = m_capture->isCameraRunning();
    m_capture->stopPreview();
    m_capture->setPreviewRes(index);
    // The restart goes through startKAMLOCamera so the extension-unit model learns the new frame
    // size and region.
    if (running)
        startKAMLOCamera();
}

QSize LXKAMLOLINUX::getResolution()
{
    return m_capture ? m_capture->getRes() : QSize(0, 0);
}

// --- Exposure ---

bool LXKAMLOLINUX::isAutoExposureSupport()
{
    return m_autoExposure && switchesReachable();
}

void LXKAMLOLINUX::setAutoExposure(bool on)
{
    if (!isAutoExposureSupport())
        return;
    // Routes in priority order: Roll/Zoom for kinds 5 and 6, Gamma/Hue for kind 4, the
    // extension-unit model where the generic kind has one, otherwise the standard control; most
    // setters below keep this order.
    if (m_type >= 5)
        uvcdex_put(rz::AutoExposure, on ? 1 : 0);
    else if (m_type == 4)
        uvcfbs_put(gh::AutoExposure, on ? 1 : 0);
    else if (LXKAMLOXULINUX* model = xu())
        model->put(reg::AutoExposure, on ? 1 : 0);
    else if (m_capture)
        m_capture->setAutoExposure(on);
}

// Never offered here, which is why setBacklightCompensation is empty.
bool LXKAMLOLINUX::isBacklightCompensationSupport()
{
    return false;
}

void LXKAMLOLINUX::setBacklightCompensation()
{
}

void LXKAMLOLINUX::getDefaultTarget(long* minimum, long* maximum, long* def)
{
    // Kind 4's target range is fixed at 0 to 19, default 9; a generic camera without a model
    // leaves the outputs untouched.
    if (m_type >= 5)
        uvcdex_range(rz::Target, minimum, maximum, def);
    else if (m_type == 4)
        fixed(minimum, maximum, def, 0, 19, 9);
    else if (LXKAMLOXULINUX* model = xu())
        model->range(reg::Target, minimum, maximum, def);
}

void LXKAMLOLINUX::setTarget(long value)
{
    if (m_type >= 5)
        uvcdex_put(rz::Target, value);
    else if (m_type == 4)
        uvcfbs_put(gh::Target, value);
    else if (LXKAMLOXULINUX* model = xu())
        model->put(reg::Target, value);
}

long LXKAMLOLINUX::getExposureTime()
{
    long v = 0;
    // Kinds 5 and 6 carry the exposure time in the standard Brightness control, and take its range
    // from Brightness too.
    if (m_type >= 5)
        v = stdGet(&LXKAMLOOC::getBrightness);
    else if (m_type == 4)
        uvcfbs_get(gh::ExposureTime, &v);
    else if (LXKAMLOXULINUX* model = xu())
        model->get(reg::ExposureTime, &v);
    else
        v = stdGet(&LXKAMLOOC::getExposureTime);
    return v;
}

void LXKAMLOLINUX::getDefaultExposureTime(long* minimum, long* maximum, long* def)
{
    if (m_type == 4) {
        fixed(minimum, maximum, def, 1, 999, 16);
        return;
    }
    if (!m_capture)
        return;
    // The range does not change while the camera is open: read it once.
    if (m_expMin == -1 || m_expMax == -1 || m_expDef == -1) {
        // A route that writes nothing leaves the cached values as they were, so one still unset
        // makes the next call read again.
        long lo = m_expMin, hi = m_expMax, d = m_expDef;
        if (m_type >= 5) {
            stdRange(&LXKAMLOOC::rangeDefBrightness, &lo, &hi, &d);
        } else if (LXKAMLOXULINUX* model = xu()) {
            model->range(reg::ExposureTime, &lo, &hi, &d);
        } else {
            stdRange(&LXKAMLOOC::rangeDefExposureTime, &lo, &hi, &d);
        }
        m_expMin = lo, m_expMax = hi, m_expDef = d;
    }
    fixed(minimum, maximum, def, static_cast<long>(m_expMin), static_cast<long>(m_expMax), static_cast<long>(m_expDef));
}

void LXKAMLOLINUX::setExposureTime(long value)
{
    if (m_type >= 5) {
        stdSet(&LXKAMLOOC::setBrightness, value);
    } else if (m_type == 4) {
        uvcfbs_put(gh::ExposureTime, value);
    } else if (LXKAMLOXULINUX* model = xu()) {
        model->put(reg::ExposureTime, value);
    } else if (m_capture) {
        // A camera whose automatic exposure is not offered here may still run
        // it, and would refuse every time: it is made manual before the first.
        if (!isAutoExposureSupport() && !m_madeManual) {
            // The flag is set before the query, so the check and the switch to manual happen at
            // most once per driver, even if they fail.
            m_madeManual = true;
            if (m_capture->cameraControl()->getAutoExposure())
                m_capture->setAutoExposure(false);
        }
        m_capture->setExposureTime(value);
    }
}

// Only the extension-unit model has an exposure region; QRect's right and bottom are inclusive, so
// a rect 100 wide at left 0 sends right 99.
void LXKAMLOLINUX::setExpROI(const QRect& rect)
{
    if (LXKAMLOXULINUX* model = xu()) {
        model->put(reg::Left, rect.left());
        model->put(reg::Top, rect.top());
        model->put(reg::Right, rect.right());
        model->put(reg::Bottom, rect.bottom());
    }
}

QRect LXKAMLOLINUX::getExpROI()
{
    LXKAMLOXULINUX* model = xu();
    if (!model)
        return QRect();
    long left = 0, top = 0, right = 0, bottom = 0;
    model->get(reg::Left, &left);
    model->get(reg::Top, &top);
    model->get(reg::Right, &right);
    model->get(reg::Bottom, &bottom);
    // Built from corner points, the inverse of setExpROI's inclusive edges: left 0 and right 99
    // give width 100 again.
    return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)), QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

// --- Gain ---

long LXKAMLOLINUX::getGain()
{
    long v = 0;
    // Gain has no Roll/Zoom route: kinds 5 and 6 take the model or the standard Gain control as
    // the generic kind does.
    if (m_type == 4)
        uvcfbs_get(gh::Gain, &v);
    else if (LXKAMLOXULINUX* model = xu())
        model->get(reg::Gain, &v);
    else
        v = stdGet(&LXKAMLOOC::getGain);
    return v;
}

void LXKAMLOLINUX::getDefaultGain(long* minimum, long* maximum, long* def)
{
    // Kind 4's gain range is fixed at 0 to 63, default 0.
    if (m_type == 4)
        fixed(minimum, maximum, def, 0, 63, 0);
    else if (LXKAMLOXULINUX* model = xu())
        model->range(reg::Gain, minimum, maximum, def);
    else
        stdRange(&LXKAMLOOC::rangeDefGain, minimum, maximum, def);
}

void LXKAMLOLINUX::setGain(long value)
{
    if (m_type == 4)
        uvcfbs_put(gh::Gain, value);
    else if (LXKAMLOXULINUX* model = xu())
        model->put(reg::Gain, value);
    else
        stdSet(&LXKAMLOOC::setGain, value);
}

// --- White balance ---

bool LXKAMLOLINUX::isWBSupp()
{
    // White balance counts as supported when its mode switch is offered or the colour-temperature
    // range is usable.
    return m_whiteBalance || isTemptureSupported();
}

void LXKAMLOLINUX::setWBMode(eWBMode mode)
{
    // Only the tunnel kinds have a white-balance mode; on kinds 5 and 6 mode 2 sets off
    // uvcdex_put's confirming step.
    if (m_type >= 5)
        uvcdex_put(rz::WhiteBalance, mode);
    else if (m_type == 4)
        uvcfbs_put(gh::WBMode, mode);
}

bool LXKAMLOLINUX::isAWBOnePushSupport()
{
    LXKAMLOXULINUX* model = xu();
    // One push exists only through an extension-unit model, and only when that model's
    // onePushPasses answers true.
    return model && model->onePushPasses();
}

void LXKAMLOLINUX::setAWBOnePush()
{
    // Half a one push would leave the white balance switched off.
    if (!isAWBOnePushSupport())
        return;
    LXKAMLOXULINUX* model = xu();
    model->put(reg::WBMode, reg::OnePushOff);
    model->put(reg::WBMode, reg::OnePush);
}

// One colour of the white balance: kind 5 packs red and blue into the bytes
// of Focus, kind 6 has a standard control per colour, kind 4 a command with
// a fixed range, the sensor boards a register. Green has no way on kinds 4 and 5.
struct LXKAMLOLINUX::WBChannel {
    int focusShift;  // kind 5: the colour's byte of Focus; -1 none
    Range range;     // kind 6
    Get get;
    Set set;
    long gammaHue;   // kind 4: 0 none
    long def;        // kind 4: the default of the range 0 to 63
    // The sensor boards: the model's register id for the colour.
    unsigned reg;
};

// On kind 6 red rides on Focus, green on Contrast and blue on Sharpness; on kind 5 red is Focus's
// low byte and blue its high byte.
const LXKAMLOLINUX::WBChannel LXKAMLOLINUX::kRed {0, &LXKAMLOOC::rangeDefFocus, &LXKAMLOOC::getFocus,
                                                 &LXKAMLOOC::setFocus, gh::WBRed, 18, reg::WBRed};
const LXKAMLOLINUX::WBChannel LXKAMLOLINUX::kGreen {-1, &LXKAMLOOC::rangeDefContrast, &LXKAMLOOC::getContrast,
                                                   &LXKAMLOOC::setContrast, 0, 0, reg::WBGreen};
const LXKAMLOLINUX::WBChannel LXKAMLOLINUX::kBlue {8, &LXKAMLOOC::rangeDefSharpness, &LXKAMLOOC::getSharpness,
                                                  &LXKAMLOOC::setSharpness, gh::WBBlue, 20, reg::WBBlue};

void LXKAMLOLINUX::wbRange(const WBChannel& c, long* minimum, long* maximum, long* def)
{
    if (m_type == 5) {
        long lo = 0, hi = 0, d = 0;
        // Green, with shift -1, has no byte of Focus and leaves the outputs untouched.
        if (c.focusShift < 0 || !m_capture)
            return;
        stdRange(&LXKAMLOOC::rangeDefFocus, &lo, &hi, &d);
        // Each colour takes its byte of the 16-bit Focus range: a maximum of 0xC880 gives red 0x80
        // and blue 0xC8.
        fixed(minimum, maximum, def, (lo >> c.focusShift) & 0xFF, (hi >> c.focusShift) & 0xFF, (d >> c.focusShift) & 0xFF);
    } else if (m_type == 6) {
        stdRange(c.range, minimum, maximum, def);
    } else if (m_type == 4) {
        if (c.gammaHue)
            fixed(minimum, maximum, def, 0, 63, c.def);
    } else if (LXKAMLOXULINUX* model = xu()) {
        model->range(c.reg, minimum, maximum, def);
    }
}

void LXKAMLOLINUX::wbSet(const WBChannel& c, long value)
{
    if (m_type == 5) {
        // Only the colour's own byte changes; the other keeps what Focus holds.
        if (c.focusShift < 0 || !m_capture)
            return;
        // The mask keeps the other colour's byte, 0xFF00 for red and 0x00FF for blue: red 0x40
        // into a Focus of 0x1234 writes 0x1240.
        const long other = stdGet(&LXKAMLOOC::getFocus) & (0xFF00 >> c.focusShift);
        stdSet(&LXKAMLOOC::setFocus, (value & 0xFF) << c.focusShift | other);
    } else if (m_type == 6) {
        stdSet(c.set, value);
    } else if (m_type == 4) {
        if (c.gammaHue)
            uvcfbs_put(c.gammaHue, value);
    } else if (LXKAMLOXULINUX* model = xu()) {
        model->put(c.reg, value);
    }
}

long LXKAMLOLINUX::wbGet(const WBChannel& c)
{
    long v = 0;
    if (m_type == 5) {
        if (c.focusShift >= 0)
            v = (stdGet(&LXKAMLOOC::getFocus) >> c.focusShift) & 0xFF;
    } else if (m_type == 6) {
        v = stdGet(c.get);
    } else if (m_type == 4) {
        if (c.gammaHue)
            uvcfbs_get(c.gammaHue, &v);
    } else if (LXKAMLOXULINUX* model = xu()) {
        model->get(c.reg, &v);
    }
    return v;
}

void LXKAMLOLINUX::getDefaultWBRed(long* minimum, long* maximum, long* def) { wbRange(kRed, minimum, maximum, def); }
void LXKAMLOLINUX::setWBRed(long value) { wbSet(kRed, value); }
long LXKAMLOLINUX::getWBRed() { return wbGet(kRed); }
void LXKAMLOLINUX::getDefaultWBGreen(long* minimum, long* maximum, long* def) { wbRange(kGreen, minimum, maximum, def); }
void LXKAMLOLINUX::setWBGreen(long value) { wbSet(kGreen, value); }
long LXKAMLOLINUX::getWBGreen() { return wbGet(kGreen); }
void LXKAMLOLINUX::getDefaultWBBlue(long* minimum, long* maximum, long* def) { wbRange(kBlue, minimum, maximum, def); }
void LXKAMLOLINUX::setWBBlue(long value) { wbSet(kBlue, value); }
long LXKAMLOLINUX::getWBBlue() { return wbGet(kBlue); }

bool LXKAMLOLINUX::isAutoWhiteBalanceSupport()
{
    return m_whiteBalance && switchesReachable();
}

void LXKAMLOLINUX::setAutoWhiteBalance(int value)
{
    if (!isAutoWhiteBalanceSupport())
        return;
    // Kinds 5 and 6 pass the value unchanged, so 2 there also runs the confirming step; the other
    // routes reduce it to on or off.
    if (m_type >= 5)
        uvcdex_put(rz::WhiteBalance, value);
    else if (m_type == 4)
        uvcfbs_put(gh::WBMode, value != 0);
    else if (LXKAMLOXULINUX* model = xu())
        model->put(reg::WBMode, value != 0);
    else if (m_capture)
        m_capture->setWhiteBalance(value != 0);
}

// Colour temperature has only the standard control, whatever the kind.
void LXKAMLOLINUX::getDefaultColorTempture(long* minimum, long* maximum, long* def)
{
    stdRange(&LXKAMLOOC::rangeDefColorTempture, minimum, maximum, def);
}

void LXKAMLOLINUX::setColorTempture(long value)
{
    stdSet(&LXKAMLOOC::setColorTempture, value);
}

long LXKAMLOLINUX::getColorTempture()
{
    return stdGet(&LXKAMLOOC::getColorTempture);
}

void LXKAMLOLINUX::setROI(const QRectF& rect)
{
    // Generic cameras have no white-balance region; kind 4 takes the four sides, kinds 5 and 6 an
    // origin and a size.
    if (m_type < 4)
        return;
    const double sides[] = {rect.x(), rect.x() + rect.width(), rect.y(), rect.y() + rect.height()};
    // Only whole numbers the commands can carry go to the camera.
    for (double s : sides)
        if (!(std::fabs(s) < std::numeric_limits<int32_t>::max())) {
            qCWarning(lcUvc) << "white-balance region" << rect << "cannot be sent";
            return;
        }
    if (m_type == 4) {
        uvcfbs_put(gh::RoiLeft, static_cast<long>(sides[0]));
        uvcfbs_put(gh::RoiRight, static_cast<long>(sides[1]));
        uvcfbs_put(gh::RoiTop, static_cast<long>(sides[2]));
        uvcfbs_put(gh::RoiBottom, static_cast<long>(sides[3]));
    } else {
        uvcdex_put(rz::RoiX, static_cast<long>(sides[0]));
        // Each value is cut toward zero on its own, the width being the difference of the sides: x
        // 10.7 with width 5.6 sends 10 and 5.
        uvcdex_put(rz::RoiWidth, static_cast<long>(sides[1] - sides[0]));
        uvcdex_put(rz::RoiY, static_cast<long>(sides[2]));
        uvcdex_put(rz::RoiHeight, static_cast<long>(sides[3] - sides[2]));
    }
}

// --- Colour and picture ---

void LXKAMLOLINUX::getDefaultHue(long* minimum, long* maximum, long* def)
{
    // Only the generic kind gets Hue; on the other kinds the Hue control also carries tunnel data,
    // the Gamma/Hue values and the Roll/Zoom range minima.
    if (m_type == 3)
        stdRange(&LXKAMLOOC::rangeDefHue, minimum, maximum, def);
}

void LXKAMLOLINUX::setHue(long value)
{
    if (m_type == 3)
        stdSet(&LXKAMLOOC::setHue, value);
}

// Saturation, contrast and gamma: kind 6 takes them through Roll/Zoom, kind 4
// through Gamma/Hue with fixed ranges, the others through their own control.
struct LXKAMLOLINUX::Tunnelled {
    // The Roll/Zoom command, used on kind 6.
    long rollZoom;
    // The Gamma/Hue command, used on kind 4.
    long gammaHue;
    long minimum, maximum, def;  // kind 4
    // The standard control's range and setter, used on the remaining kinds, kind 5 among them.
    Range range;
    Set set;
};

const LXKAMLOLINUX::Tunnelled LXKAMLOLINUX::kSaturation {rz::Saturation, gh::Saturation, 0, 15, 8, &LXKAMLOOC::rangeDefSaturation,
                                           &LXKAMLOOC::setSaturation};
const LXKAMLOLINUX::Tunnelled LXKAMLOLINUX::kContrast {rz::Contrast, gh::Contrast, 0, 15, 8, &LXKAMLOOC::rangeDefContrast,
                                         &LXKAMLOOC::setContrast};
const LXKAMLOLINUX::Tunnelled LXKAMLOLINUX::kGamma {rz::Gamma, gh::Gamma, 0, 63, 32, &LXKAMLOOC::rangeDefGamma,
                                                   &LXKAMLOOC::setGamma};

void LXKAMLOLINUX::tunnelledRange(const Tunnelled& t, long* minimum, long* maximum, long* def)
{
    if (m_type == 6)
        uvcdex_range(t.rollZoom, minimum, maximum, def);
    else if (m_type == 4)
        fixed(minimum, maximum, def, t.minimum, t.maximum, t.def);
    else
        stdRange(t.range, minimum, maximum, def);
}

// These settings have no read operation in the interface; they are only set.
void LXKAMLOLINUX::tunnelledSet(const Tunnelled& t, long value)
{
    if (m_type == 6)
        uvcdex_put(t.rollZoom, value);
    else if (m_type == 4)
        uvcfbs_put(t.gammaHue, value);
    else
        stdSet(t.set, value);
}

void LXKAMLOLINUX::getDefaultSaturation(long* minimum, long* maximum, long* def) { tunnelledRange(kSaturation, minimum, maximum, def); }
void LXKAMLOLINUX::setSaturation(long value) { tunnelledSet(kSaturation, value); }
void LXKAMLOLINUX::getDefaultContrast(long* minimum, long* maximum, long* def) { tunnelledRange(kContrast, minimum, maximum, def); }
void LXKAMLOLINUX::setContrast(long value) { tunnelledSet(kContrast, value); }
void LXKAMLOLINUX::getDefaultGamma(long* minimum, long* maximum, long* def) { tunnelledRange(kGamma, minimum, maximum, def); }
void LXKAMLOLINUX::setGamma(long value) { tunnelledSet(kGamma, value); }

void LXKAMLOLINUX::getDefaultBrightness(long* minimum, long* maximum, long* def)
{
    // Kinds 4 and 5 have no brightness route; on kind 5 the Brightness control holds the exposure
    // time.
    if (m_type == 6)
        uvcdex_range(rz::Brightness, minimum, maximum, def);
    else if (m_type == 3)
        stdRange(&LXKAMLOOC::rangeDefBrightness, minimum, maximum, def);
}

void LXKAMLOLINUX::setBrightness(long value)
{
    if (m_type == 6)
        uvcdex_put(rz::Brightness, value);
    else if (m_type == 3)
        stdSet(&LXKAMLOOC::setBrightness, value);
}

ePower LXKAMLOLINUX::getPowerFrequency()
{
    long v = 0;
    switch (m_type) {
    case 4:
    case 5:
        // Kind 5 reads the power frequency through Gamma/Hue, not Roll/Zoom, so no m_rollZoom
        // check is needed; a failed read leaves v at 0, which reports AC 50 Hz.
        uvcfbs_get(gh::PowerFrequency, &v);
        return asPower(v);
    case 6:
        // The setter's numbering read back: 1 is AC 50 Hz, 0 AC 60 Hz.
        if (!m_rollZoom)
            return POWER_AC50;
        uvcdex_get(rz::PowerFrequency, &v);
        if (v == 0 || v == 1)
            return v == 1 ? POWER_AC50 : POWER_AC60;
        // Any other answer goes through asPower, so 2 reads as DC.
        return asPower(v);
    default:
        if (!m_capture)
            return POWER_DC;
        // The standard control numbers 1 as 50 Hz and 2 as 60 Hz; 0 and anything else report DC.
        v = stdGet(&LXKAMLOOC::getHz);
        return v == 1 ? POWER_AC50 : v == 2 ? POWER_AC60 : POWER_DC;
    }
}

void LXKAMLOLINUX::setPowerFrequency(ePower power)
{
    switch (m_type) {
    case 4:
    case 5:
        uvcfbs_put(gh::PowerFrequency, power);
        break;
    case 6:
        // The mirror of the read: AC 50 Hz sends 1, AC 60 Hz 0, and DC its own value 2, which
        // reads back as DC.
        uvcdex_put(rz::PowerFrequency, power == POWER_AC50 ? 1 : power == POWER_AC60 ? 0 : power);
        break;
    default:
        // DC sends 0, which the read above reports as DC.
        stdSet(&LXKAMLOOC::setHz, power == POWER_AC50 ? 1 : power == POWER_AC60 ? 2 : 0);
        break;
    }
}

void LXKAMLOLINUX::setColorMode(eColor mode)
{
    // Colour mode reaches kinds 6 and 4 only.
    if (m_type == 6)
        uvcdex_put(rz::ColorMode, mode);
    else if (m_type == 4)
        uvcfbs_put(gh::ColorMode, mode);
}

bool LXKAMLOLINUX::isSupportFlip(eFlip)
{
    // Kinds 5 and 6 flip only through Roll/Zoom, kind 4 always through Gamma/Hue, and the generic
    // kind only with a model; both directions get the same answer.
    return m_type >= 5 ? switchesReachable() : m_type == 4 || m_hasXu;
}

void LXKAMLOLINUX::setFlipMode(eFlip flip, int on)
{
    const bool horizontal = flip == FLIP_HORIZONTAL;
    // Kinds 5 and 6 get 0 or 1; the other routes pass on the value as given.
    if (m_type >= 5)
        uvcdex_put(horizontal ? rz::HFlip : rz::VFlip, on != 0);
    else if (m_type == 4)
        uvcfbs_put(horizontal ? gh::HFlip : gh::VFlip, on);
    else if (LXKAMLOXULINUX* model = xu())
        model->put(horizontal ? reg::HFlip : reg::VFlip, on);
}

void LXKAMLOLINUX::getDefaultSharpness(long* minimum, long* maximum, long* def)
{
    // Sharpness reaches kinds 6 and 4 only; kind 4's range is 0 to 7, default 3.
    if (m_type == 6)
        uvcdex_range(rz::Sharpness, minimum, maximum, def);
    else if (m_type == 4)
        fixed(minimum, maximum, def, 0, 7, 3);
}

void LXKAMLOLINUX::setSharpness(long value)
{
    if (m_type == 6)
        uvcdex_put(rz::Sharpness, value);
    else if (m_type == 4)
        uvcfbs_put(gh::Sharpness, value);
}

void LXKAMLOLINUX::getDefaultDenoise(long* minimum, long* maximum, long* def)
{
    // Kind 4's denoise range is fixed at 0 to 7, default 5.
    if (m_type == 5)
        uvcdex_range(rz::Denoise, minimum, maximum, def);
    else if (m_type == 4)
        fixed(minimum, maximum, def, 0, 7, 5);
}

void LXKAMLOLINUX::setDenoise(long value)
{
    if (m_type >= 5)
        uvcdex_put(rz::Denoise, value);
    else if (m_type == 4)
        uvcfbs_put(gh::Denoise, value);
}

// What the open camera and the panels report to the host: every camera event
// turned into panel updates, errors and warnings, recording state, the region
// rectangles of the live page, the exposure time snapped to the light
// frequency's step, dark field, the histogram callback's state and flips.
#include "lxctrlpanel.h"

#include "base/maploader.h"
#include "base/textformat.h"
#include "measure/lxmeasuremanager.h"
#include "panels/camtyperules.h"
#include "panels/lxbitdepthpanel.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxcolorpanel.h"
#include "panels/lxdfcpanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxexptimeeditdialog.h"
#include "panels/lxframepanel.h"
#include "panels/lxgainpanel.h"
#include "panels/lxhistpanel.h"
#include "panels/lxmiscpanel.h"
#include "panels/lxpowerpanel.h"
#include "panels/lxsamplepanel.h"
#include "panels/lxtimerdialog.h"
#include "panels/lxtriggerpanel.h"
#include "panels/lxwbpanel.h"
#include "camera/lxdfc.h"
#include "views/lxauxrect.h"
#include "views/lxvideoview.h"

namespace {

// The exposure time of a trigger-capable camera reaches 5 s whatever it reports.
constexpr int64_t kTriggerExpMax = 5000000;

}  // namespace

// Each camera event is routed to the panels that show the matching control; what value means
// depends on the event (a parameter value, an index, a code or seconds). Events without a case are
// dropped.
void LxCtrlPanel::handleEvent(eEvent event, int value)
{
    switch (event) {
    // closeDevice runs first, so the error is reported with the camera already retired, its
    // signals cut and the panels disabled; m_camera is null afterwards.
    case EVENT_ERROR:
        // The camera is closed before the message is shown.
        closeDevice();
        emit errorOccured(static_cast<eErrors>(value));
        break;
    case EVENT_WARNING:
        // A trigger-time range warning goes through refuseTriggerTime, which makes the camera keep
        // its own trigger time, puts that time back on the capture panel and then emits the same
        // warning; any other warning is passed on as it is.
        if (value == WARN_TRIGGER_TIME_RANGE)
            refuseTriggerTime();
        else
            emit warnOccured(static_cast<eWarnings>(value));
        break;
    // Dark-field correction that the camera dropped is both unticked and locked;
    // onDfcCaptureCallback unlocks the box again once a new capture leaves the camera's correction
    // ready.
    case EVENT_DFC_DROPPED:
        m_dfcPanel->setCheckBoxChecked(false);
        m_dfcPanel->setCheckBoxEnabled(false);
        break;
    // Any nonzero value means automatic exposure; the exposure panel and the capture panel are
    // kept in step because either one may be the shown one.
    case EVENT_AUTOEXP:
        m_expPanel->setAutoExp(value != 0);
        m_capturePanel->setAutoExp(value != 0);
        break;
    case EVENT_AETARGET:
        m_expPanel->setTargetValue(value, 0, 0);
        m_capturePanel->setExpTgtValue(value, 0, 0);
        break;
    case EVENT_EXPCOMP:
        m_expPanel->setLLC(value != 0);
        break;
    // Only the labels change here, and only when the time differs from the last one shown; the
    // sliders are moved by EVENT_EXPTIME_READ.
    case EVENT_EXPTIME:
        showExpTimeLabel(value);
        break;
    case EVENT_GAIN:
        m_expPanel->setGainLabel(value);
        m_capturePanel->setExpGainLabel(value);
        break;
    case EVENT_GAIN_READ:
        m_expPanel->setGainValue(value, 0, 0);
        m_expPanel->setGainLabel(value);
        m_capturePanel->setExpGainValue(value, 0, 0);
        m_capturePanel->setExpGainLabel(value);
        break;
    // A time read back from the camera is first snapped by formatExpTime, so a reading a few
    // microseconds off the step does not move anything; sliders and labels on both panels change
    // only when the snapped time differs from m_lastExpTime.
    case EVENT_EXPTIME_READ: {
        if (!m_camera)
            break;
        const int64_t t = formatExpTime(value);
        if (t != m_lastExpTime) {
            m_lastExpTime = t;
            // real2Slider maps microseconds to a slider position, so one position serves both
            // panels.
            const int position = m_camera->real2Slider(static_cast<long>(t));
            m_expPanel->setExpTimeValue(position, 0, 0);
            m_expPanel->setExpTimeLabel(static_cast<unsigned int>(t));
            m_capturePanel->setExpTimeValue(position, 0, 0);
            m_capturePanel->setExpTimeLabel(static_cast<unsigned int>(t));
        }
        break;
    }
    case EVENT_AUTOWB:
        m_wbPanel->setAutoWB(value);
        break;
    // Mode 0 unlocks the red and blue gains and the default button but locks one-push; mode 1
    // locks the gains and all buttons; mode 2 locks the gains and the default button and offers
    // one-push only when the camera supports it. Any other value changes nothing.
    case EVENT_WBMODE:
        // The green control is not touched.
        if (value == 0) {
            m_wbPanel->enableWBB(true);
            m_wbPanel->enableWBR(true);
            m_wbPanel->enableBtnDft(true);
            m_wbPanel->enableBtnPush(false);
        } else if (value == 1) {
            m_wbPanel->enableWBB(false);
            m_wbPanel->enableWBR(false);
            m_wbPanel->enableBtns(false);
        } else if (value == 2) {
            m_wbPanel->enableWBB(false);
            m_wbPanel->enableWBR(false);
            m_wbPanel->enableBtnDft(false);
            m_wbPanel->enableBtnPush(m_camera && m_camera->isWBOnePushSupp());
        }
        break;
    case EVENT_WBTINT:
        m_wbPanel->setTintValue(value, 0, 0);
        break;
    case EVENT_WBTEMP:
        m_wbPanel->setTempValue(value, 0, 0);
        break;
    case EVENT_WBR:
        m_wbPanel->setWBRValue(value, 0, 0);
        break;
    case EVENT_WBG:
        m_wbPanel->setWBGValue(value, 0, 0);
        break;
    case EVENT_WBB:
        m_wbPanel->setWBBValue(value, 0, 0);
        break;
    case EVENT_HUE:
        m_colorPanel->setHueValue(value, 0, 0);
        break;
    case EVENT_SATURATION:
        m_colorPanel->setSatValue(value, 0, 0);
        break;
    case EVENT_GAMMA:
        m_colorPanel->setGammaValue(value, 0, 0);
        break;
    case EVENT_CONTRAST:
        m_colorPanel->setContValue(value, 0, 0);
        break;
    case EVENT_BRIGHTNESS:
        m_colorPanel->setBriValue(value, 0, 0);
        break;
    case EVENT_MONO:
        m_histPanel->setHistMode(value);
        break;
    case EVENT_HISTCHANNEL:
        // Only the low byte of value reaches the histogram panel.
        m_histPanel->setHistogramChannel(static_cast<unsigned char>(value & 0xff));
        break;
    // curPreviewResChanged rebuilds the boxes, the histogram callback and the live page's geometry
    // for the new size.
    case EVENT_PREVIEW_RES:
        curPreviewResChanged();
        break;
    case EVENT_LIGHTFREQ:
        m_powerPanel->setChecked(value, true);
        break;
    case EVENT_BINSKIP:
        m_samplePanel->setSubSampleMode(value, true);
        break;
    case EVENT_SHARPNESS:
        m_miscPanel->setSharpnessValue(value, 0, 0);
        break;
    case EVENT_DENOISE:
        m_miscPanel->setDenoiseValue(value, 0, 0);
        break;
    case EVENT_TRIGGER_FRAME:
        // Counted only for a command whose end the host is told.
        if (m_triggerRunning)
            m_host.countTriggeredFrame();
        break;
    case EVENT_TRIGGER_DONE:
        // The trigger panel's reset sends the stop that ends the command (and
        // tells the host); a capture panel without trigger buttons sends none.
        if (m_capturePanel == m_triggerPanel)
            m_triggerPanel->triggerDone();
        else
            m_host.triggerDone();
        break;
    // value indexes the five panels listed, in that order: 0 is the capture panel, 4 the misc
    // panel; any other value repaints nothing.
    case EVENT_REPAINT: {
        LxPanel* const panels[] = {m_capturePanel, m_expPanel, m_wbPanel, m_colorPanel, m_miscPanel};
        if (value >= 0 && value < 5)
            panels[value]->repaint();
        break;
    }
    // The wait runs a modal timer dialog whose exec starts a nested event loop, so handleEvent
    // does not return until the dialog closes; releaseRetired defers deletions while such a loop
    // runs.
    case EVENT_WAIT:
        waitSeconds(value);
        break;
    // EVENT_REFUSED carries the parameter entry the camera refused; EVENT_TAKEN, a later accepted
    // choice, clears the refusal text from the status bar.
    case EVENT_REFUSED:
        showRefusedChoice(value);
        break;
    case EVENT_TAKEN:
        clearRefusal();
        break;
    default:
        break;
    }
}

// The panel goes back to what the camera kept, and the status bar says why
// the choice did not hold.
void LxCtrlPanel::showRefusedChoice(int entry)
{
    // Entries outside the parameter table, and a call without a camera, are ignored.
    if (!m_camera || entry < 0 || entry >= PARAM_COUNT)
        return;
    // The kept value is the one the camera still holds in m_curParam, truncated to int for the
    // panels.
    const stParam& p = m_camera->m_curParam[entry];
    const int kept = static_cast<int>(p.value);
    LxPanel* panel = nullptr;
    switch (entry) {
    case PARAM_LIGHTFREQ:
        m_powerPanel->setChecked(kept, true);
        panel = m_powerPanel;
        break;
    case PARAM_BINSKIP:
        m_samplePanel->setSubSampleMode(kept, true);
        panel = m_samplePanel;
        break;
    case PARAM_BITDEPTH:
        // The entry's maximum goes first, as reSetParamRange passes it when the panel is filled.
        m_bitdepthPanel->setBitdepthMode(static_cast<int>(p.maximum), kept, true);
        panel = m_bitdepthPanel;
        break;
    case PARAM_CONVGAIN:
        m_gainPanel->setGainMode(static_cast<int>(p.maximum), kept, true);
        panel = m_gainPanel;
        break;
    case PARAM_EXPTIME:
        // The sliders stay under a dragging hand; its release, or the host's
        // own move that was refused, takes them to the camera's time.
        showExpTimeLabel(p.value);
        // The panel named in the status text is the capture panel for a trigger-capable camera,
        // because reConfigPanels hides the exposure panel then.
        panel = m_triggerCapable ? static_cast<LxPanel*>(m_capturePanel) : m_expPanel;
        break;
    case PARAM_TRIGTIME:
        m_capturePanel->showTriggerTime(p.value);
        panel = m_capturePanel;
        break;
    // Any other entry neither resets a panel nor shows a message.
    default:
        return;
    }
    // The text is kept so clearRefusal can hand the same string back to the host when the refusal
    // no longer stands.
    m_refusalText = formatText(g_ml->value("ids_choicerefused"), {panel->title()});
    m_host.showStatus(m_refusalText);
}

// Runs on EVENT_TAKEN and at the end of closeDevice; with no refusal shown it does nothing,
// otherwise it passes the shown text to the host and forgets it.
void LxCtrlPanel::clearRefusal()
{
    if (m_refusalText.isEmpty())
        return;
    m_host.clearStatus(m_refusalText);
    m_refusalText.clear();
}

// m_lastExpTime caches the shown time so repeated events with the same value do not touch the
// labels; reSetParamRange reloads it for each newly opened camera.
void LxCtrlPanel::showExpTimeLabel(int64_t t)
{
    if (t == m_lastExpTime)
        return;
    m_lastExpTime = t;
    m_expPanel->setExpTimeLabel(static_cast<unsigned int>(t));
    m_capturePanel->setExpTimeLabel(static_cast<unsigned int>(t));
}

// Rounds a time in microseconds to the nearest multiple of m_expTimeStep, then moves it one step
// back inside the camera's range. With a 10000 µs step, 26000 becomes 31000 after the half step,
// then 30000; with a minimum of 35000 it goes up once to 40000. Without a camera, or for types
// that keep exact times, the time is returned unchanged.
int64_t LxCtrlPanel::formatExpTime(int64_t us) const
{
    if (!m_camera || keepsExpTimeUnsnapped(m_camera->camType()))
        return us;
    // A step below a microsecond (a light frequency reported as 0) would
    // divide by zero; such a step snaps nothing.
    const int64_t s = m_expTimeStep >= 1 ? m_expTimeStep : 1;
    const stParam& entry = m_camera->m_curParam[PARAM_EXPTIME];
    const int64_t lo = entry.minimum;
    const int64_t hi = m_triggerCapable ? kTriggerExpMax : entry.maximum;
    // Adding half a step before cutting off the remainder rounds to the nearest step instead of
    // always down; the sum passes through double.
    auto t = static_cast<int64_t>(static_cast<double>(s) * 0.5 + static_cast<double>(us));
    t -= t % s;
    // A rounded time below the minimum goes up one step and one above the maximum down one step;
    // for a trigger-capable camera the maximum is 5 s whatever the camera reports.
    if (t < lo)
        t += s;
    if (t > hi)
        t -= s;
    return t;
}

// Both resolution boxes follow the camera's preview index, the histogram callback is reinstalled
// for an expanded histogram panel, and a live current tab has its measurements reset and is
// resized and fitted before the status bar and region rectangles are refreshed.
void LxCtrlPanel::curPreviewResChanged()
{
    if (!m_camera)
        return;
    const CameraParam& p = m_camera->m_curParam;
    // A camera may change its size itself (a bus without room for the one asked).
    m_capturePanel->setPreviewBoxIndex(static_cast<int>(p[PARAM_PREVIEW_RES].value));
    if (!m_camera->isSameRes())
        m_capturePanel->setSnapBoxIndex(static_cast<int>(p[PARAM_PREVIEW_RES].value));
    if (!m_histPanel->isCollapse())
        installHistogram(true);
    // The current tab is used, so nothing is resized when a non-live tab is in front.
    auto* page = qobject_cast<LxVideoView*>(m_host.currentPage());
    if (!page)
        return;
    // Shapes measured on the old frame size are dropped before the page takes the new size.
    page->getMManager()->reSetMMager();
    page->setInitSize(m_camera->frameWidth(), m_camera->frameHeight());
    page->fitWindow();
    m_host.updateStatusBar();
    onAuxRectChanged();
}

// RECORD_BUSY only tells the user; any other nonzero value is a failed start reported as an error;
// on success the capture panel's element 3 and the frame panel stay locked until onStopedRecVideo.
void LxCtrlPanel::onStartedRecVideo(int failed)
{
    if (failed == RECORD_BUSY) {
        m_host.tell(g_ml->value("ids_recordbusy"));
        return;
    }
    if (failed) {
        emit errorOccured(ERR_RECORD_START);
        return;
    }
    m_capturePanel->enableUI(3, false);
    m_framePanel->setEnable(false);
}

// The record button follows the camera (recordStateChanged): the next
// recording may have started while this one's file was completed.
void LxCtrlPanel::onStopedRecVideo(int failed, QString info)
{
    // The camera, not failed, decides: the controls reopen only if no recording runs at this
    // moment, and a closed camera counts as not recording.
    const bool recording = m_camera && m_camera->isRecording();
    m_capturePanel->enableUI(3, !recording);
    m_framePanel->setEnable(!recording);
    tellRecordingEnd(failed, info);
}

// Also connected to a retired camera's stopedRecVideo in closeDevice, so a recording ended by a
// close is reported when its file is done. Success puts info in the status bar.
void LxCtrlPanel::tellRecordingEnd(int failed, const QString& info)
{
    // A recording the writer stopped says what its file kept; other failures
    // have the general message.
    if (failed && !info.isEmpty())
        m_host.tell(info);
    else if (failed)
        emit errorOccured(ERR_RECORD_STOP);
    else
        m_host.showStatus(info);
}

// Copies the camera's exposure and white-balance regions to the live page (not the current tab)
// and shows each only while its control is in use.
void LxCtrlPanel::onAuxRectChanged()
{
    if (!m_camera)
        return;
    QRect expRect;
    QRect wbRect;
    m_camera->getRects(expRect, wbRect);
    auto* page = qobject_cast<LxVideoView*>(m_host.livePage());
    if (!page)
        return;
    page->setAuxRect(AUXRECT_EXP, expRect);
    page->setAuxRect(AUXRECT_WB, wbRect);
    bool expHidden;
    // For a trigger-capable camera the capture panel holds the exposure controls, so the exposure
    // region hides when that panel is collapsed, in trigger mode or on manual exposure.
    if (m_triggerCapable)
        expHidden = m_capturePanel->isCollapse() || m_capturePanel->isTriggerMode() || !m_capturePanel->isAutoExp();
    else
        expHidden = !(m_camera->isEXPROISupp() && !m_expPanel->isCollapse() && m_expPanel->isAutoExp());
    page->hideAuxRect(AUXRECT_EXP, expHidden);
    // The white-balance region needs camera support for white balance and for its region, an
    // expanded panel and the panel's region option.
    const bool wbShown = m_camera->isWBSupp() && m_camera->isWBROISupp() && !m_wbPanel->isCollapse()
                         && m_wbPanel->isROi();
    page->hideAuxRect(AUXRECT_WB, !wbShown);
}

// Only change type 9 matters. The histogram stays installed unless the panel is collapsed and is
// either not compact or hidden, so a collapsed compact panel that is still visible keeps it.
void LxCtrlPanel::onHistPanelHideStatusChanged(int type)
{
    if (type != 9 || !m_camera)
        return;
    const bool off = m_histPanel->isCollapse() && (!m_histPanel->isCompact() || m_histPanel->isHidden());
    installHistogram(!off);
}

void LxCtrlPanel::onLevelChanged(unsigned short* low, unsigned short* high)
{
    m_histPanel->setLevel(low, high);
}

// Automatic exposure enables only the target; manual exposure enables time, gain and low-light
// compensation; each also needs the camera's support. Capture panel elements 6, 7 and 8 mirror
// target, time and gain.
void LxCtrlPanel::onAutoExpStateChanged(int state)
{
    if (!m_camera)
        return;
    const bool autoExp = state != 0;
    const CameraParam& p = m_camera->m_curParam;
    const bool target = p[PARAM_AETARGET].supported && autoExp;
    const bool expTime = p[PARAM_EXPTIME].supported && !autoExp;
    const bool gain = p[PARAM_GAIN].supported && !autoExp;
    m_expPanel->enableLLC(p[PARAM_EXPCOMP].supported && !autoExp);
    m_expPanel->enableTarget(target);
    m_expPanel->enableExpTime(expTime);
    m_expPanel->enableGain(gain);
    m_capturePanel->enableUI(6, target);
    m_capturePanel->enableUI(7, expTime);
    m_capturePanel->enableUI(8, gain);
    m_powerPanel->setEnable(p[PARAM_LIGHTFREQ].supported);
}

// step is multiplied by 1000 and truncated into m_expTimeStep, so 10.0 gives 10000 µs; the current
// exposure is then reapplied so it sits on the new step.
void LxCtrlPanel::onExpTimeStepChanged(float step)
{
    if (!m_camera)
        return;
    // For these camera types m_expTimeStep keeps its earlier value.
    if (ignoresExpTimeStep(m_camera->camType()))
        return;
    m_expTimeStep = static_cast<int64_t>(step * 1000.0f);
    applyExpTime(m_camera->m_curParam[PARAM_EXPTIME].value);
}

// The camera gets the snapped time, then both sliders are placed from the value it holds
// afterwards, which is its own time when it refused the new one.
void LxCtrlPanel::applyExpTime(int64_t us)
{
    m_camera->onExpTimeValueChanged(static_cast<int>(formatExpTime(us)));
    const int position = m_camera->real2Slider(static_cast<long>(m_camera->m_curParam[PARAM_EXPTIME].value));
    m_expPanel->setExpTimeValue(position, 0, 0);
    m_capturePanel->setExpTimeValue(position, 0, 0);
}

// Dragging only sends snapped times to the camera; the sliders are left under the hand until
// release.
void LxCtrlPanel::onSliderExpTimeChanged(int position)
{
    // The panels stay where the user drags them.
    if (m_camera)
        m_camera->onExpTimeValueChanged(static_cast<int>(formatExpTime(m_camera->slider2Real(position))));
}

// Release reapplies the camera's current time, so both sliders jump to the snapped position.
void LxCtrlPanel::onSliderExpTimeReleased()
{
    if (m_camera)
        applyExpTime(m_camera->m_curParam[PARAM_EXPTIME].value);
}

// The exposure target always goes back to its default on the panel; time and gain only in manual
// exposure. The time is sent to the camera, the gain is set on the panel's slider.
void LxCtrlPanel::onExpDftClicked(bool)
{
    if (!m_camera)
        return;
    const CameraParam& d = m_camera->m_dftParam;
    m_expPanel->setTargetValue(static_cast<int>(d[PARAM_AETARGET].value), 0, 0);
    if (!m_expPanel->isAutoExp()) {
        // The slider goes to the time the camera took: its own when it refused.
        m_camera->onExpTimeValueChanged(static_cast<int>(formatExpTime(d[PARAM_EXPTIME].value)));
        const int64_t t = m_camera->m_curParam[PARAM_EXPTIME].value;
        m_expPanel->setExpTimeValue(m_camera->real2Slider(static_cast<long>(t)), 0, 0);
        m_expPanel->setGainValue(static_cast<int>(d[PARAM_GAIN].value), 0, 0);
    }
    m_expPanel->repaint();
}

// The button turns to stop only when initDfc, given the panel's frame count, returns false.
void LxCtrlPanel::onDfcCaptureClicked()
{
    if (m_camera && !m_camera->initDfc(m_dfcPanel->getCurrentNums()))
        m_dfcPanel->setBtnText(g_ml->value("ids_stop"));
}

// A nonzero total is a progress step shown as, say, "3 / 10"; a zero total ends the capture: the
// text is blanked, the button goes back to capture and the checkbox is usable only when the
// camera's correction is ready.
void LxCtrlPanel::onDfcCaptureCallback(int step, int total)
{
    if (!m_camera)
        return;
    if (total != 0) {
        m_dfcPanel->setProgressInfo(QStringLiteral("%1 / %2").arg(static_cast<unsigned>(step)).arg(static_cast<unsigned>(total)));
        return;
    }
    m_dfcPanel->setProgressInfo(QStringLiteral(" "));
    m_dfcPanel->setBtnText(g_ml->value("ids_capture"));
    m_dfcPanel->setCheckBoxEnabled(m_camera->dfc() && m_camera->dfc()->isDfcReady());
}

void LxCtrlPanel::onDfcEnabled(bool on)
{
    if (m_camera && m_camera->dfc())
        m_camera->dfc()->enableDfc(on);
}

// Flips reach the measurement manager of a current live tab only; other tabs ignore the buttons.
void LxCtrlPanel::onHFlipClicked(bool)
{
    LxView* page = m_host.currentPage();
    if (page && page->type() == VIEW_VIDEO)
        page->getMManager()->hFlip();
}

void LxCtrlPanel::onVFlipClicked(bool)
{
    LxView* page = m_host.currentPage();
    if (page && page->type() == VIEW_VIDEO)
        page->getMManager()->vFlip();
}

// exec blocks until the dialog ends, running a nested event loop meanwhile.
void LxCtrlPanel::waitSeconds(int seconds)
{
    LxTimerDialog dialog(nullptr);
    dialog.startTimer(seconds);
    dialog.exec();
}

// The dialog offers the current time within the camera's range, capped at 5 s for trigger-capable
// cameras, in milliseconds for camera types that show them.
void LxCtrlPanel::onValueExpTimeEdit()
{
    if (!m_camera)
        return;
    const stParam& entry = m_camera->m_curParam[PARAM_EXPTIME];
    const bool msUnits = showsExpTimeInMs(m_camera->camType());
    LxExpTimeEditDialog dialog(static_cast<long>(entry.value), static_cast<long>(entry.minimum),
                               static_cast<long>(m_triggerCapable ? kTriggerExpMax : entry.maximum), msUnits, this);
    // m_camera is checked again because the dialog's event loop can close the camera (an error
    // event runs closeDevice) before exec returns.
    if (dialog.exec() == QDialog::Accepted && m_camera)
        applyExpTime(dialog.value());
}

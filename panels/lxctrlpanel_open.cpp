// Opening a camera from the list (the camera object, its live tab, the panels
// for its kind and capabilities, the wiring and the ranges) and closing it.
#include "lxctrlpanel.h"

#include "base/settings.h"
#include "camera/lxncamera.h"
#include "camera/lxscamera.h"
#include "camera/lxucamera.h"
#include "panels/camtyperules.h"
#include "panels/lxawbpanel.h"
#include "panels/lxbitdepthpanel.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxchromapanel.h"
#include "panels/lxcolorpanel.h"
#include "panels/lxdfcpanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxflippanel.h"
#include "panels/lxframepanel.h"
#include "panels/lxgainpanel.h"
#include "panels/lxhistpanel.h"
#include "panels/lxllexppanel.h"
#include "panels/lxmiscpanel.h"
#include "panels/lxncapturepanel.h"
#include "panels/lxnexppanel.h"
#include "panels/lxoemcapturepanel_dunmo.h"
#include "panels/lxpowerpanel.h"
#include "panels/lxrgbwbpanel.h"
#include "panels/lxroiwbpanel.h"
#include "panels/lxsamplepanel.h"
#include "panels/lxtecpanel.h"
#include "panels/lxtriggerpanel.h"
#include "panels/lxtwbpanel.h"
#include "views/lxvideoview.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// The exposure-time slider of a trigger-capable camera reaches 5 s whatever it reports.
constexpr long kTriggerExpMax = 5000000;

}  // namespace

// With no holder the camera is made and opened now. Otherwise it is made when the holder emits
// jobsDone, queued so it runs after the holder's slot returns; if a camera was opened meanwhile
// the factory is not called. The connection is kept in m_openWhenFree so the next click drops it.
void LxCtrlPanel::openWhenFree(LxCamera* holder, std::function<LxCamera*()> make)
{
    if (!holder) {
        m_camera = make();
        openCamera();
        return;
    }
    m_openWhenFree = connect(
        holder, &LxCamera::jobsDone, this,
        [this, make = std::move(make)] {
            if (m_camera)
                return;
            m_camera = make();
            openCamera();
        },
        Qt::QueuedConnection);
}

// Clicks are ignored while a camera is open. entry.type chooses the device list: types 1 and 2 may
// wait for a retiring camera holding the same device, type 3 opens at once. An out-of-range index
// or an unknown type does nothing.
void LxCtrlPanel::onCamClicked(LXCamList entry)
{
    if (m_camera)
        return;
    disconnect(m_openWhenFree);  // the last click's camera is not waited for any more
    switch (entry.type) {
    case 1:
        if (entry.index < 0 || entry.index >= VEXACAM_MAX)
            return;
        // As for network cameras below: the device opens once its closed
        // camera has closed it.
        openWhenFree(usbDeviceHolder(m_usbDevices[entry.index]), [this, device = m_usbDevices[entry.index]] {
            m_curUsbDevice = device;
            return new LxUCamera(m_curUsbDevice);
        });
        return;
    case 2:
        if (entry.index < 0 || entry.index >= VEXANAM_MAX)
            return;
        // The library opens a device once: while its closed camera still
        // completes a file or closes it, the camera opens once that is done.
        openWhenFree(netDeviceHolder(m_netDevices[entry.index]), [this, device = m_netDevices[entry.index]] {
            m_curNetDevice = device;
            return new LxNCamera(m_curNetDevice);
        });
        return;
    case 3:
        if (entry.index < 0 || entry.index >= m_uvcDevices.size())
            return;
        m_curUvcDevice = m_uvcDevices.at(entry.index);
        m_camera = new LxSCamera(m_curUvcDevice);
        break;
    default:
        return;
    }
    openCamera();
}

// Builds the one-second info timer and opens the device into a new live page; on success the page
// becomes a tab named after the camera, composition and time lapse are enabled, the panels are
// configured and the page's region changes are wired to the camera.
void LxCtrlPanel::openCamera()
{
    if (!m_camera)
        return;
    // A new timer is made on each open; closeDevice stops and deletes it, a failed open included.
    m_infoTimer = new QTimer(this);
    m_infoTimer->setInterval(1000);
    connect(m_infoTimer, SIGNAL(timeout()), this, SLOT(onShowVideoInfo()));

    LxVideoView* page = m_host.createVideoPage();
    // openDevice returns 0 on success; any other value, or no page, fails the open.
    if (!page || m_camera->openDevice() != 0) {
        // A page that never became a tab goes with the failed camera.
        if (page)
            page->deleteLater();
        // closeDevice retires the camera that failed to open and leaves m_camera null.
        closeDevice();
        emit errorOccured(ERR_PREVIEW);
        return;
    }
    m_videoPage = page;
    m_host.addPageTab(page, m_camera->displayName(), m_camera->frameWidth(), m_camera->frameHeight(),
                      m_host.calibrationResolution(), true);
    m_host.resetCompositionButtons(true);
    m_host.enableTimeLapse(true);
    // reConfigPanels must run before onAuxRectChanged, which reads m_triggerCapable and the
    // capture, exposure and white-balance panels chosen there.
    reConfigPanels();
    onAuxRectChanged();
    connect(page, SIGNAL(auxRectChanged(QRect, eAuxRectType)), m_camera,
            SLOT(onAuxRectChanged(QRect, eAuxRectType)));
    if (!m_histPanel->isCollapse())
        installHistogram(true);
    m_infoTimer->start(1000);
}

// Chooses and shows the panels for m_camera's type and capabilities, fills the resolution boxes,
// records the visible panels, relays the actions, loads saved panel states, connects signals and
// fills every control from the camera. m_camera must be set.
void LxCtrlPanel::reConfigPanels()
{
    const int type = m_camera->camType();
    const CameraParam& p = m_camera->m_curParam;
    const auto supported = [&p](int entry) { return p[entry].supported; };

    makeCameraPanels();
    // Every alternative capture, exposure, white-balance and chroma panel is hidden first; the
    // switch then points m_capturePanel, m_expPanel, m_wbPanel and m_chromaPanel at one of each to
    // be shown.
    QVector<LxPanel*> hidden = {m_nCapturePanel, m_triggerPanel, m_nExpPanel, m_llExpPanel, m_twbPanel,
                                m_awbPanel, m_rgbWBPanel, m_rgbWBModePanel, m_roiWBPanel, m_chromaPanelPlain,
                                m_chromaPanelNeg};
    if (m_customerPanel)
        hidden.append(m_customerPanel);
    for (LxPanel* panel : hidden)
        panel->hide();
    // Trigger-time support marks a trigger-capable camera: its exposure panel is hidden, its
    // exposure maximum is 5 s, and the region and refusal rules follow the capture panel.
    m_triggerCapable = supported(PARAM_TRIGTIME);

    // The chroma panel starts visible only for cameras supporting mono; type 3 hides it, and of
    // types 4 and 5 only type 4 may show it.
    bool chromaShown = supported(PARAM_MONO);
    bool histAndDfc = false;
    switch (type) {
    // For type 1 a customer panel wins over the trigger panel, which wins over the plain capture
    // panel; only this type shows the histogram and dark-field panels.
    case 1:
        if (m_customerPanel)
            m_capturePanel = m_customerPanel;
        else if (m_triggerCapable)
            m_capturePanel = m_triggerPanel;
        else
            m_capturePanel = m_nCapturePanel;
        m_expPanel = m_nExpPanel;
        m_wbPanel = m_twbPanel;
        m_chromaPanel = m_chromaPanelPlain;
        histAndDfc = true;
        break;
    case 2: {
        // The network device's flags pick one white-balance panel in order: region, then
        // red-green-blue, then automatic, which also brings the low-light exposure panel; with
        // none set m_twbPanel is used.
        const uint32_t flags = m_curNetDevice.flag;
        m_capturePanel = m_nCapturePanel;
        m_expPanel = m_nExpPanel;
        if (flags & VEXANAM_FLAG_WBROI) {
            m_wbPanel = m_roiWBPanel;
        } else if (flags & VEXANAM_FLAG_WBRGB) {
            m_wbPanel = m_rgbWBPanel;
        } else if (flags & VEXANAM_FLAG_WBAUTO) {
            m_wbPanel = m_awbPanel;
            m_expPanel = m_llExpPanel;
        } else {
            m_wbPanel = m_twbPanel;
        }
        m_chromaPanel = m_chromaPanelPlain;
        break;
    }
    case 3: {
        // A camera with the vendor's extension-unit registers takes exposure
        // and red, green, blue gains there; one with only the standard
        // controls gets low-light exposure and automatic white balance.
        auto* uvc = qobject_cast<LxSCamera*>(m_camera);
        // The extension-unit case needs the camera to be an LxSCamera whose xuCtrl is non-null.
        const bool xu = uvc && uvc->xuCtrl();
        m_capturePanel = m_nCapturePanel;
        m_expPanel = xu ? static_cast<LxExpPanel*>(m_nExpPanel) : m_llExpPanel;
        m_wbPanel = xu ? static_cast<LxWBPanel*>(m_rgbWBPanel) : m_awbPanel;
        chromaShown = false;
        break;
    }
    case 4:
    case 5:
        m_capturePanel = m_nCapturePanel;
        m_expPanel = m_nExpPanel;
        m_wbPanel = m_rgbWBModePanel;
        m_chromaPanel = m_chromaPanelNeg;
        chromaShown = chromaShown && type == 4;
        break;
    case 6:
        m_capturePanel = m_nCapturePanel;
        m_expPanel = m_nExpPanel;
        m_wbPanel = m_roiWBPanel;
        m_chromaPanel = m_chromaPanelPlain;
        break;
    default:
        break;
    }
    // Only types 1 to 6 set the exposure units and the chroma, histogram and dark-field
    // visibility; any other type leaves them as they were.
    if (type >= 1 && type <= 6) {
        m_expPanel->setMsUnit(showsExpTimeInMs(type));
        m_chromaPanel->setVisible(chromaShown);
        m_histPanel->setVisible(histAndDfc);
        m_dfcPanel->setVisible(histAndDfc);
    }

    m_camListPanel->show();
    m_capturePanel->show();
    // A trigger-capable camera shows no exposure panel; its capture panel carries the exposure
    // controls.
    m_expPanel->setVisible(!m_triggerCapable);
    m_colorPanel->show();
    m_wbPanel->setVisible(m_camera->isWBSupp());
    m_samplePanel->setVisible(supported(PARAM_BINSKIP));
    m_bitdepthPanel->setVisible(supported(PARAM_BITDEPTH));
    m_miscPanel->setVisible(supported(PARAM_SHARPNESS) || supported(PARAM_DENOISE));
    m_flipPanel->setVisible(supported(PARAM_HFLIP) || supported(PARAM_VFLIP));
    m_powerPanel->setVisible(supported(PARAM_LIGHTFREQ));
    m_framePanel->setVisible(supported(PARAM_SPEED));
    m_tecPanel->setVisible(supported(PARAM_TECTARGET) || supported(PARAM_FAN));
    m_gainPanel->setVisible(supported(PARAM_CONVGAIN));

    // Each size goes to both boxes in the camera's order, so a box index matches the index the
    // camera reports in PARAM_PREVIEW_RES and PARAM_SNAP_RES.
    m_capturePanel->clearComBox();
    for (const QSize& size : m_camera->resolutionList()) {
        const QString text = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        m_capturePanel->appendSnapRes(text);
        m_capturePanel->appendPreviewRes(text);
    }

    // m_visiblePanels is rebuilt from m_allPanels after every visibility was set, keeping their
    // order.
    m_visiblePanels.clear();
    for (LxPanel* panel : m_allPanels) {
        if (!panel->isHidden())
            m_visiblePanels.append(panel);
    }
    m_host.reLayoutActions();
    loadPanelsStatus();
    // reSetParamRange runs after the panels are connected and their saved states loaded, so the
    // values it writes are the last the panels get.
    connectSignals();
    reSetParamRange();
}

// Writes each control's enabled state, value and range from m_curParam; v, lo and hi truncate the
// entry's fields to int.
void LxCtrlPanel::reSetParamRange()
{
    const CameraParam& p = m_camera->m_curParam;
    LxCapturePanel* capture = m_capturePanel;
    LxExpPanel* exposure = m_expPanel;

    // Typing an exact exposure time is offered only when PARAM_EXPEXACT is supported.
    capture->setExpTimeEditable(p[PARAM_EXPEXACT].supported);
    exposure->setExpTimeEditable(p[PARAM_EXPEXACT].supported);
    capture->enableUI(0, true);
    capture->enableUI(1, true);
    capture->setPreviewBoxIndex(static_cast<int>(p[PARAM_PREVIEW_RES].value));
    capture->setSnapBoxIndex(static_cast<int>(p[PARAM_SNAP_RES].value));
    capture->setVideoModeOn(true);
    capture->setRecordState(false);
    capture->enableUI(4, true);
    capture->enableUI(15, true);

    // The target is editable only while automatic exposure is on, as in onAutoExpStateChanged.
    const bool target = p[PARAM_AETARGET].supported && p[PARAM_AUTOEXP].value != 0;
    const bool expTime = p[PARAM_EXPTIME].supported;
    const bool gain = p[PARAM_GAIN].supported;
    const bool autoExp = p[PARAM_AUTOEXP].supported;
    exposure->enableTarget(target);
    exposure->enableExpTime(expTime);
    exposure->enableGain(gain);
    exposure->enableLLC(p[PARAM_EXPCOMP].supported);
    exposure->enableAE(autoExp);
    capture->enableUI(6, target);
    capture->enableUI(7, expTime);
    capture->enableUI(8, gain);
    capture->enableUI(9, autoExp);

    const auto v = [&p](int entry) { return static_cast<int>(p[entry].value); };
    const auto lo = [&p](int entry) { return static_cast<int>(p[entry].minimum); };
    const auto hi = [&p](int entry) { return static_cast<int>(p[entry].maximum); };
    exposure->setTargetValue(v(PARAM_AETARGET), lo(PARAM_AETARGET), hi(PARAM_AETARGET));
    int sliderMin = 0;
    int sliderMax = 0;
    // The same 5 s cap as in formatExpTime and the edit dialog, so slider, rounding and dialog
    // share one range for trigger-capable cameras.
    const long expMax = m_triggerCapable ? kTriggerExpMax : static_cast<long>(p[PARAM_EXPTIME].maximum);
    // The camera turns the microsecond range into slider limits, written through the two pointers.
    m_camera->getExpSliderRange(static_cast<long>(p[PARAM_EXPTIME].minimum), expMax, &sliderMin, &sliderMax);
    const int position = m_camera->real2Slider(static_cast<long>(p[PARAM_EXPTIME].value));
    const auto expTimeUs = static_cast<unsigned int>(p[PARAM_EXPTIME].value);
    // The labels show this camera's time, not the one the last camera left.
    m_lastExpTime = p[PARAM_EXPTIME].value;

    exposure->setExpTimeValue(position, sliderMin, sliderMax);
    exposure->setExpTimeLabel(expTimeUs);
    exposure->setGainValue(v(PARAM_GAIN), lo(PARAM_GAIN), hi(PARAM_GAIN));
    exposure->setAutoExp(p[PARAM_AUTOEXP].value != 0);
    exposure->setLLC(p[PARAM_EXPCOMP].value != 0);

    capture->setExpTgtValue(v(PARAM_AETARGET), lo(PARAM_AETARGET), hi(PARAM_AETARGET));
    capture->setExpTimeValue(position, sliderMin, sliderMax);
    capture->setExpTimeLabel(expTimeUs);
    capture->setExpGainValue(v(PARAM_GAIN), lo(PARAM_GAIN), hi(PARAM_GAIN));
    capture->setAutoExp(p[PARAM_AUTOEXP].value != 0);
    capture->setTriggerTimeValue(p[PARAM_TRIGTIME].value, static_cast<long>(p[PARAM_TRIGTIME].maximum));
    capture->setTriggerNumberValue(v(PARAM_TRIGNUMBER), p[PARAM_TRIGNUMBER].supported);
    capture->initTriggerSource(static_cast<unsigned int>(p[PARAM_CAPS].value), p[PARAM_CAPS].supported);
    capture->setTriggerSourceValue(v(PARAM_TRIGSOURCE), p[PARAM_TRIGSOURCE].supported);
    capture->setFocusValue(v(PARAM_FOCUS), lo(PARAM_FOCUS), hi(PARAM_FOCUS));
    capture->setLightSourceValue(v(PARAM_LIGHT), lo(PARAM_LIGHT), hi(PARAM_LIGHT));

    m_wbPanel->enableAWB(p[PARAM_AUTOWB].supported);
    m_wbPanel->enableTemp(p[PARAM_WBTEMP].supported);
    m_wbPanel->enableTint(p[PARAM_WBTINT].supported);
    m_wbPanel->enableWBR(p[PARAM_WBR].supported);
    m_wbPanel->enableWBG(p[PARAM_WBG].supported);
    m_wbPanel->enableWBB(p[PARAM_WBB].supported);
    m_wbPanel->setTempValue(v(PARAM_WBTEMP), lo(PARAM_WBTEMP), hi(PARAM_WBTEMP));
    m_wbPanel->setTintValue(v(PARAM_WBTINT), lo(PARAM_WBTINT), hi(PARAM_WBTINT));
    m_wbPanel->setWBRValue(v(PARAM_WBR), lo(PARAM_WBR), hi(PARAM_WBR));
    m_wbPanel->setWBGValue(v(PARAM_WBG), lo(PARAM_WBG), hi(PARAM_WBG));
    m_wbPanel->setWBBValue(v(PARAM_WBB), lo(PARAM_WBB), hi(PARAM_WBB));
    m_wbPanel->setAutoWB(v(PARAM_AUTOWB));
    m_wbPanel->enableBtnPush(m_camera->isWBOnePushSupp());

    m_colorPanel->enableHue(p[PARAM_HUE].supported);
    m_colorPanel->enableSat(p[PARAM_SATURATION].supported);
    m_colorPanel->enableBri(p[PARAM_BRIGHTNESS].supported);
    m_colorPanel->enableCont(p[PARAM_CONTRAST].supported);
    m_colorPanel->enableGamma(p[PARAM_GAMMA].supported);
    m_colorPanel->setHueValue(v(PARAM_HUE), lo(PARAM_HUE), hi(PARAM_HUE));
    m_colorPanel->setSatValue(v(PARAM_SATURATION), lo(PARAM_SATURATION), hi(PARAM_SATURATION));
    m_colorPanel->setBriValue(v(PARAM_BRIGHTNESS), lo(PARAM_BRIGHTNESS), hi(PARAM_BRIGHTNESS));
    m_colorPanel->setContValue(v(PARAM_CONTRAST), lo(PARAM_CONTRAST), hi(PARAM_CONTRAST));
    m_colorPanel->setGammaValue(v(PARAM_GAMMA), lo(PARAM_GAMMA), hi(PARAM_GAMMA));

    m_framePanel->setFrameSpeedValue(v(PARAM_SPEED), lo(PARAM_SPEED), hi(PARAM_SPEED));
    m_chromaPanel->setColorModeChecked(p[PARAM_MONO].value == 0);
    m_histPanel->setHistMode(v(PARAM_MONO));
    m_samplePanel->setSubSampleMode(v(PARAM_BINSKIP), true);
    m_bitdepthPanel->setBitdepthMode(hi(PARAM_BITDEPTH), v(PARAM_BITDEPTH), true);
    m_powerPanel->setChecked(v(PARAM_LIGHTFREQ), true);
    m_flipPanel->enabledVFlip(p[PARAM_VFLIP].supported);
    m_flipPanel->enabledHFlip(p[PARAM_HFLIP].supported);
    m_flipPanel->setVFlipChecked(p[PARAM_VFLIP].value != 0);
    m_flipPanel->setHFlipChecked(p[PARAM_HFLIP].value != 0);
    m_tecPanel->enableTecOn(p[PARAM_TEC].supported);
    m_tecPanel->enableFanSpeedSet(p[PARAM_FAN].supported);
    m_tecPanel->setTemp(v(PARAM_TECTARGET), 0, 0);
    m_tecPanel->setTecOn(p[PARAM_TEC].value != 0);
    m_tecPanel->setFanSpeedValue(v(PARAM_FAN), lo(PARAM_FAN), hi(PARAM_FAN));
    m_miscPanel->setSharpnessValue(v(PARAM_SHARPNESS), lo(PARAM_SHARPNESS), hi(PARAM_SHARPNESS));
    m_miscPanel->setDenoiseValue(v(PARAM_DENOISE), lo(PARAM_DENOISE), hi(PARAM_DENOISE));
    m_gainPanel->setGainMode(hi(PARAM_CONVGAIN), v(PARAM_CONVGAIN), true);
}

// Ends any time lapse, saves panel states, resets trigger and composition controls, deletes the
// info timer, then closes the camera, cuts its connections and hands it to retireCamera. It also
// runs without an open camera, as after a failed open.
void LxCtrlPanel::closeDevice()
{
    // The panels' states and the camera's values go to the settings file in
    // one write, not one a value.
    const SettingsBatch settings;
    // A run ends with its camera (an unplug): its buttons go back to idle.
    if (m_camera && m_camera->isAutoCapture())
        finishTimeLapse();
    // Panel states are saved while the camera is still set, before any connection is cut.
    savePanelsStatus();
    m_capturePanel->triggerDone();
    m_host.resetCompositionButtons(false);
    m_host.enableTimeLapse(false);
    if (m_infoTimer) {
        m_infoTimer->stop();
        delete m_infoTimer;
        m_infoTimer = nullptr;
    }
    if (m_camera) {
        m_histWanted = false;
        m_camera->closeDevice();
        disConnectSignals();
        // Nothing reaches the closed camera and nothing leaves it.
        if (m_videoPage)
            m_videoPage->disconnect(m_camera);
        // This cuts every connection of the camera, so the stopedRecVideo link below has to be
        // made after it; made earlier, it would be gone too.
        m_camera->disconnect();
        LxCamera* camera = m_camera;
        // m_camera is cleared before retiring, so handlers reached from here on see no open
        // camera.
        m_camera = nullptr;
        // A recording stopped with the camera is told once its file is complete.
        connect(camera, &LxCamera::stopedRecVideo, this, &LxCtrlPanel::tellRecordingEnd);
        m_capturePanel->setRecordState(false);
        // The camera is not deleted here; retireCamera deletes it once its jobs end.
        retireCamera(camera);
    }
    // Only the pointer is cleared; the page stays with its tab.
    m_videoPage = nullptr;
    enablePanels(false);
    // What the closed camera refused no longer stands.
    clearRefusal();
}

// True while the open camera or any retiring one still has jobs.
bool LxCtrlPanel::camerasAtWork() const
{
    const auto working = [](const LxCamera* camera) { return camera->hasJobs(); };
    return (m_camera && working(m_camera)) || std::any_of(m_retiring.cbegin(), m_retiring.cend(), working);
}

// The camera joins m_retiring, is checked again on each of its jobsDone signals and once straight
// away, so one without jobs goes at once outside a nested loop.
void LxCtrlPanel::retireCamera(LxCamera* camera)
{
    m_retiring.append(camera);
    // One still completing a recording's file, or closing its device, goes
    // once that is done: the window does not wait for the disk.
    connect(camera, &LxCamera::jobsDone, this, &LxCtrlPanel::releaseRetired);
    releaseRetired();
}

// Deletes with deleteLater every retiring camera without jobs, unless a nested event loop runs, in
// which case m_retireTimer tries again later.
void LxCtrlPanel::releaseRetired()
{
    const auto done = [](const LxCamera* camera) { return !camera->hasJobs(); };
    // When every retiring camera is still working the timer stops; their jobsDone signals call
    // this again.
    if (std::none_of(m_retiring.cbegin(), m_retiring.cend(), done)) {
        m_retireTimer->stop();
        return;
    }
    // A deferred deletion asked for inside a nested event loop runs when that
    // loop next handles events, while a camera slot below it may still be on
    // the stack; so cameras closed there wait for the outermost loop.
    if (QThread::currentThread()->loopLevel() > 1) {
        m_retireTimer->start();
        return;
    }
    m_retireTimer->stop();
    for (auto it = m_retiring.begin(); it != m_retiring.end();) {
        if (!done(*it)) {
            ++it;
            continue;
        }
        (*it)->deleteLater();
        m_released.append(*it);
        // erase returns the following element, so the loop goes on without skipping one.
        it = m_retiring.erase(it);
    }
    m_released.removeAll(nullptr);
}

// Closing the live tab closes the camera and empties the resolution boxes; closing a composition
// tab re-enables the composition buttons only while a camera is open.
void LxCtrlPanel::closeView(eViewType type)
{
    switch (type) {
    case VIEW_VIDEO:
        closeDevice();
        m_capturePanel->clearComBox();
        break;
    case VIEW_PROCESS:
        m_host.resetCompositionButtons(m_camera != nullptr);
        break;
    default:
        break;
    }
}

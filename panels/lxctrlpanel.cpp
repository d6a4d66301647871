/*
 * Builds the camera dock's scrolling column of option panels, lists USB, UVC and network cameras
 * into the camera list, and reacts to hot-plug and network list events by relisting and closing
 * the open camera when its device is gone. The column's layout order comes from m_allPanels, which
 * orderPanels rebuilds from the panels made so far; makeCameraPanels adds the camera-specific
 * panels later, slotting each one in after its predecessor. enablePanels gates the controls on
 * whether a camera is open and recording, and the collapse states go to and from the settings
 * group "PanelStatus". Histogram bins arrive on the library's thread and are copied and posted to
 * the GUI thread, guarded by m_histWanted.
 */
#include "lxctrlpanel.h"

#include "base/buildconfig.h"
#include "base/globals.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "base/timeconv.h"
#include "camera/LXLibLoader.h"
#include "camera/lxncamera.h"
#include "camera/lxucamera.h"
#include "camera/lxscameraf.h"
#include "panels/dockwheel.h"
#include "panels/lxawbpanel.h"
#include "panels/lxbitdepthpanel.h"
#include "panels/lxcameralistpanel.h"
#include "panels/lxchromapanel.h"
#include "panels/lxcolorpanel.h"
#include "panels/lxdfcpanel.h"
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
#include "views/lxauxrect.h"
#include "views/lxvideoview.h"

#include <QEvent>
#include <QMetaObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// A text field of a library record, read no further than the field.
QString fieldText(const char* field, size_t capacity)
{
    // qstrnlen stops at the first NUL or at capacity, whichever comes first, so a field filled to
    // its end without a terminator is still read only within its bounds.
    return QString::fromLatin1(field, static_cast<int>(qstrnlen(field, static_cast<uint>(capacity))));
}

// A device count from a library, kept within the array it filled.
int clampCount(long long count, int capacity)
{
    // A negative count from a failing call becomes 0, and a count above capacity becomes capacity
    // (40 with capacity 32 gives 32), so the loops that use it never index past the device array.
    return static_cast<int>(std::clamp<long long>(count, 0, capacity));
}

// Collapse-state keys of the group "PanelStatus" and their defaults (1 collapsed).
struct PanelKey {
    const char* key;
    int collapsed;
};
// Entry i belongs to panels[i] in savePanelsStatus and loadPanelsStatus; both loops run over
// std::size(kPanelKeys), so the table and those two arrays must keep the same order and the same
// length (16).
const PanelKey kPanelKeys[] = {
    {"PanelCamList", 0}, {"PanelCapture", 0}, {"PanelExposure", 1}, {"PanelWb", 1},
    {"PanelColor", 1}, {"PanelChroma", 1}, {"PanelFrameSpeed", 1}, {"PanelFlip", 1},
    {"PanelPower", 1}, {"PanelSample", 1}, {"PanelBitdepth", 1}, {"PanelHist", 1},
    {"PanelDfc", 1}, {"PanelMisc", 1}, {"PanelTec", 1}, {"PanelGain", 1},
};

}  // namespace

LxCtrlPanel::LxCtrlPanel(LxPanelHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    // Types that camera signals carry across threads.
    qRegisterMetaType<eEvent>("eEvent");
    // Queued signals need these types registered by name; the pointer type is registered under its
    // spelled-out name.
    qRegisterMetaType<eTriggerType>("eTriggerType");
    qRegisterMetaType<eAuxRectType>("eAuxRectType");
    qRegisterMetaType<eErrors>("eErrors");
    qRegisterMetaType<eWarnings>("eWarnings");
    qRegisterMetaType<unsigned short*>("unsigned short*");
    qRegisterMetaType<LXCamList>("LXCamList");

    // Created here but not started; while running, it calls releaseRetired every 50 ms.
    m_retireTimer = new QTimer(this);
    m_retireTimer->setInterval(50);
    connect(m_retireTimer, &QTimer::timeout, this, &LxCtrlPanel::releaseRetired);

    // The sub-panels must exist before initPanel, which adds m_allPanels to the layout, and before
    // enablePanels, which dereferences them.
    initSubPanels();
    initPanel();
    enablePanels(false);
    // The hot-plug signal is emitted on the library's thread, so this auto connection runs
    // onEventHotPlug queued on the GUI thread.
    connect(this, &LxCtrlPanel::eventHotPlug, this, &LxCtrlPanel::onEventHotPlug);
}

LxCtrlPanel::~LxCtrlPanel()
{
    // No camera slot can run any more: whatever is left is deleted now, its
    // recordings told to nobody.
    if (m_camera) {
        // Cleared first so that a histogram callback still in flight posts nothing to a panel
        // being destroyed.
        m_histWanted = false;
        m_camera->closeDevice();
        m_camera->disconnect();
        delete m_camera;
    }
    // Recordings the closed cameras still complete are told to nobody now.
    for (LxCamera* camera : qAsConst(m_retiring)) {
        // Only the connections to this panel are cut; a camera's own completion work can still run
        // until it is deleted.
        camera->disconnect(this);
        delete camera;
    }
    // QPointer turns null for cameras already deleted elsewhere, so only those still alive are
    // deleted here.
    for (const QPointer<LxCamera>& camera : m_released) {
        if (camera) {
            camera->disconnect(this);
            delete camera.data();
        }
    }
}

void LxCtrlPanel::initSubPanels()
{
    m_camListPanel = new LxCamListPanel(this);
    connect(m_camListPanel, &LxCamListPanel::camClicked, this, &LxCtrlPanel::onCamClicked);
    m_nCapturePanel = new LxNCapturePanel(this);
    // The network capture panel is the default; for the "Dunmo" organisation the customer panel
    // takes its place, and the default is hidden but stays in m_allPanels.
    m_capturePanel = m_nCapturePanel;
    if (qstrcmp(get__APP_ORG_NAME(), "Dunmo") == 0) {
        m_customerPanel = new LxOemCapturePanel_DUNMO(this);
        m_nCapturePanel->hide();
        m_capturePanel = m_customerPanel;
    }
    m_nExpPanel = new LxNExpPanel(this);
    m_expPanel = m_nExpPanel;
    m_twbPanel = new LxTWBPanel(this);
    m_wbPanel = m_twbPanel;
    m_colorPanel = new LxColorPanel(this);
    m_powerPanel = new LxPowerPanel(this);
    m_framePanel = new LxFramePanel(this);
    m_chromaPanelPlain = new LxChromaPanel(this, false);
    m_chromaPanel = m_chromaPanelPlain;
    m_flipPanel = new LxFlipPanel(this);
    m_samplePanel = new LxSamplePanel(this);
    m_bitdepthPanel = new LxBitdepthPanel(this);
    m_histPanel = new LxHistPanel(this);
    m_dfcPanel = new LxDfcPanel(this);
    m_tecPanel = new LxTecPanel(this);
    m_miscPanel = new LxMiscPanel(this);
    m_gainPanel = new LxGainPanel(this);

    const QVector<LxPanel*> collapsed = {m_expPanel, m_wbPanel, m_colorPanel, m_powerPanel, m_framePanel,
                                         m_chromaPanel, m_flipPanel, m_samplePanel, m_bitdepthPanel,
                                         m_histPanel, m_dfcPanel, m_tecPanel, m_miscPanel, m_gainPanel};
    // changePanelStatus flips the state rather than setting it, so each listed panel is toggled
    // exactly once; the camera list and capture panels are left as they start, matching the 0
    // defaults in kPanelKeys.
    for (LxPanel* panel : collapsed)
        panel->changePanelStatus();

    // At this point the trigger, low-light and other camera-specific panels are still null, so
    // orderPanels leaves them out.
    orderPanels();
    m_visiblePanels = {m_camListPanel, m_capturePanel, m_expPanel, m_wbPanel, m_colorPanel, m_powerPanel,
                       m_framePanel, m_chromaPanel, m_flipPanel, m_samplePanel, m_bitdepthPanel, m_histPanel,
                       m_dfcPanel, m_gainPanel, m_tecPanel, m_miscPanel};
}

void LxCtrlPanel::orderPanels()
{
    m_allPanels = {m_camListPanel, m_nCapturePanel, m_triggerPanel};
    if (m_customerPanel)
        m_allPanels.append(m_customerPanel);
    m_allPanels += {m_nExpPanel, m_llExpPanel, m_twbPanel, m_awbPanel, m_rgbWBPanel, m_rgbWBModePanel,
                    m_roiWBPanel, m_colorPanel, m_powerPanel, m_framePanel, m_chromaPanelPlain, m_chromaPanelNeg,
                    m_flipPanel, m_samplePanel, m_bitdepthPanel, m_histPanel, m_dfcPanel, m_gainPanel,
                    m_tecPanel, m_miscPanel};
    // Drops the slots of panels not made yet, so the list only ever holds existing widgets.
    m_allPanels.removeAll(nullptr);
}

void LxCtrlPanel::makeCameraPanels()
{
    // m_triggerPanel serves as the marker that the camera panels exist, so they are made only
    // once.
    if (m_triggerPanel)
        return;
    m_triggerPanel = new LxTriggerPanel(this);
    m_llExpPanel = new LxLLExpPanel(this);
    m_awbPanel = new LxAWBPanel(this);
    m_rgbWBPanel = new LxRGBWBPanel(this, false);
    m_rgbWBModePanel = new LxRGBWBPanel(this, true);
    m_roiWBPanel = new LxROIWBPanel(this);
    m_chromaPanelNeg = new LxChromaPanel(this, true);
    const LxPanel* made[] = {m_triggerPanel, m_llExpPanel, m_awbPanel, m_rgbWBPanel,
                             m_rgbWBModePanel, m_roiWBPanel, m_chromaPanelNeg};
    orderPanels();
    // Each new panel goes into the column right after the panel before it
    // there (panels the dock bar holds in compact mode are not in the column).
    for (int i = 0; i < m_allPanels.size(); ++i) {
        LxPanel* panel = m_allPanels.at(i);
        if (std::find(std::begin(made), std::end(made), panel) == std::end(made))
            continue;
        // Hidden before insertion so that a new panel stays out of sight until a camera shows it.
        panel->hide();
        int at = 0;
        // Panels are visited in layout order, so a panel made earlier in this same loop can serve
        // as the anchor: if trigger follows nCapture and nCapture sits at layout index 1, trigger
        // goes to 2; with no anchor found it goes to 0.
        for (int before = i - 1; before >= 0; --before) {
            const int index = m_panelLayout->indexOf(m_allPanels.at(before));
            if (index >= 0) {
                at = index + 1;
                break;
            }
        }
        // Any found anchor sits before the trailing stretch, so new panels land above the stretch.
        m_panelLayout->insertWidget(at, panel);
    }
}

void LxCtrlPanel::initPanel()
{
    auto* scroll = new QScrollArea(this);
    auto* content = new QWidget;
    m_panelLayout = new QVBoxLayout(content);
    // m_allPanels already holds the panels in order, so the layout starts in the same order.
    for (LxPanel* panel : m_allPanels)
        m_panelLayout->addWidget(panel);
    // The trailing stretch keeps the panels packed at the top of the column.
    m_panelLayout->addStretch(1);
    // With SetMinimumSize, the content's minimum follows the panels, which fitColumnWidth relies
    // on.
    m_panelLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_panelLayout->setContentsMargins(1, 1, 1, 1);
    m_panelLayout->setSpacing(1);
    content->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    new DockWheelGuard(scroll);
    m_scroll = scroll;
    // Catches the content's LayoutRequest so the width can be refitted whenever a panel changes.
    content->installEventFilter(this);
    fitColumnWidth();
    // Panels repaint while the column scrolls.
    connect(scroll->verticalScrollBar(), SIGNAL(valueChanged(int)), content, SLOT(repaint()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(scroll);
    setMaximumWidth(DpiScale(640));
}

// The column is as wide as its widest panel needs, with room for the
// vertical scroll bar: the dock grows rather than cut controls off at its
// right edge (the column scrolls only vertically).
void LxCtrlPanel::fitColumnWidth()
{
    // Cleared before measuring, so a later LayoutRequest schedules a new fit.
    m_fitPending = false;
    const int need = m_scroll->widget()->minimumSizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width()
                     + 2 * m_scroll->frameWidth();
    // For example, with a content hint of 500, a scroll bar of 17 and a frame of 1, need is
    // 500+17+2=519; the minimum is never below DpiScale(360).
    m_scroll->setMinimumWidth(std::max(DpiScale(360), need));
}

// A panel shown, hidden or refilled asks the column for a new layout; the
// column's minimum is known once that layout ran, after the filters.
bool LxCtrlPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest && !m_fitPending) {
        m_fitPending = true;
        // The flag collapses a burst of requests into one call, and queuing lets the layout
        // process the request before the width is read.
        QMetaObject::invokeMethod(this, [this] { fitColumnWidth(); }, Qt::QueuedConnection);
    }
    // The base result is returned, so the event is never consumed here.
    return QWidget::eventFilter(watched, event);
}

void LxCtrlPanel::listCameras()
{
    enumCamList(true);
}

void LxCtrlPanel::enumCamList(bool startup)
{
    // enumUCamList clears the list first, so each listing rebuilds it from scratch and the UVC and
    // network entries are appended after the USB ones.
    enumUCamList();
    if (get__SUPPORT_SCAM())
        enumSCamList();
    if (!startup && get__SUPPORT_NAM())
        enumNCamList();
    // When no source added anything, a single type-0 placeholder entry stands in the list.
    if (m_camListPanel->getCamList().isEmpty())
        m_camListPanel->addCam(g_ml->value("ids_nodevice"), 0, 0);
}

void LxCtrlPanel::enumUCamList()
{
    m_camListPanel->clearCamList();
    const int count = clampCount(g_lib->Vexacam_EnumV2(m_usbDevices), VEXACAM_MAX);
    for (int i = 0; i < count; ++i)
        m_camListPanel->addCam(fieldText(m_usbDevices[i].displayname, sizeof m_usbDevices[i].displayname), 1, i);
}

void LxCtrlPanel::enumSCamList()
{
    // The first listing makes the process's one enumerator and its hot-plug watcher.
    LXKAMLOCAMERA* enumerator = LxSCameraF::enumerator();
    m_uvcDevices = enumerator->enumKAMLODevice();
    // Type 3, indexed into m_uvcDevices, which this listing replaced.
    for (int i = 0; i < m_uvcDevices.size(); ++i)
        m_camListPanel->addCam(m_uvcDevices.at(i).name, 3, i);
    // However often the list is made, a change of UVC devices reaches the host once.
    disconnect(enumerator, &LXKAMLOCAMERA::kamloHotPlug, this, &LxCtrlPanel::onEventHotPlug);
    connect(enumerator, &LXKAMLOCAMERA::kamloHotPlug, this, &LxCtrlPanel::onEventHotPlug);
}

void LxCtrlPanel::enumNCamList()
{
    const int count = clampCount(g_lib->Vexanam_Enum(m_netDevices, VEXANAM_MAX), VEXANAM_MAX);
    // With no network device, the list is left unchanged.
    if (count < 1)
        return;
    const QList<LXCamList> entries = m_camListPanel->getCamList();
    if (entries.size() == 1 && entries.first().type == 0)
        m_camListPanel->clearCamList();
    // Only the first network device found is listed (type 2, index 0), and it overwrites
    // m_curNetDevice.
    m_curNetDevice = m_netDevices[0];
    m_camListPanel->addCam(fieldText(m_curNetDevice.name, sizeof m_curNetDevice.name), 2, 0);
}

void LxCtrlPanel::onEventHotPlug(const QString&)
{
    const QList<LXCamList> before = m_camListPanel->getCamList();
    enumCamList(false);
    const QList<LXCamList> after = m_camListPanel->getCamList();
    // Any shrink closes the open camera, whichever device left; so does the
    // last device giving way to the placeholder.
    const bool lost = after.size() < before.size()
                      || (before.size() == 1 && after.size() == 1 && before.first().type != after.first().type
                          && after.first().type == 0);
    // Only a list that shrank or fell back to the placeholder counts: before {USB, type 1} and
    // after {placeholder, type 0} have equal sizes but differ in type, which counts as lost; a
    // device that was added never closes anything.
    if (m_camera && lost) {
        closeDevice();
        emit errorOccured(ERR_REMOVED);
    }
}

void LxCtrlPanel::onEventEnum()
{
    const int count = clampCount(g_lib->Vexanam_Enum(m_netDevices, VEXANAM_MAX), VEXANAM_MAX);
    // The presence check only applies when the open camera is a network camera.
    if (qobject_cast<LxNCamera*>(m_camera)) {
        // Read before enumCamList below overwrites m_curNetDevice with the first device found.
        const QString openId = fieldText(m_curNetDevice.id, sizeof m_curNetDevice.id);
        const bool present = std::any_of(m_netDevices, m_netDevices + count, [&](const VexanamDevice& device) {
            return fieldText(device.id, sizeof device.id) == openId;
        });
        if (!present) {
            closeDevice();
            emit errorOccured(ERR_REMOVED);
        }
    }
    // startup is false, so the relisting includes the network device.
    enumCamList(false);
}

namespace {

// The closed camera of that kind among those retiring whose device, of that
// id, it still holds; null for none.
template <class Camera, class Device>
LxCamera* deviceHolder(const QList<LxCamera*>& retiring, const Device& device)
{
    const QString id = fieldText(device.id, sizeof device.id);
    for (LxCamera* camera : retiring) {
        const auto* held = qobject_cast<const Camera*>(camera);
        // Cameras that already gave up their device are skipped; the first match in m_retiring is
        // the one returned.
        if (held && held->holdsDevice() && fieldText(held->device().id, sizeof held->device().id) == id)
            return camera;
    }
    return nullptr;
}

}  // namespace

LxCamera* LxCtrlPanel::netDeviceHolder(const VexanamDevice& device) const
{
    return deviceHolder<LxNCamera>(m_retiring, device);
}

LxCamera* LxCtrlPanel::usbDeviceHolder(const VexacamDeviceV2& device) const
{
    return deviceHolder<LxUCamera>(m_retiring, device);
}

void LxCtrlPanel::onShowVideoInfo()
{
    // Nothing is sent unless a camera is open and the current page is a video view.
    if (!m_camera || !qobject_cast<LxVideoView*>(m_host.currentPage()))
        return;
    emit notifyFpsInfo(m_camera->fpsInfo());
    emit notifyTempInfo(m_camera->tempInfo(true));
    emit notifyRecordInfo(m_camera->recordInfo());
    emit notifyProfileInfo();
}

void LxCtrlPanel::enablePanels(bool on)
{
    // While the camera records, and until its stop is told, its preview size
    // and frame speed stay fixed.
    const bool recording = m_camera && (m_camera->isRecording() || m_camera->completingRecordings());
    m_capturePanel->enableUI(0, on);
    m_capturePanel->enableUI(1, on);
    // This control needs the camera's isSameRes as well.
    m_capturePanel->enableUI(2, on && m_camera && m_camera->isSameRes());
    for (int kind : {3, 4, 9, 6, 7, 8, 15})
        m_capturePanel->enableUI(kind, on && !(kind == 3 && recording));
    for (LxPanel* panel : {static_cast<LxPanel*>(m_expPanel), static_cast<LxPanel*>(m_wbPanel),
                           static_cast<LxPanel*>(m_colorPanel), static_cast<LxPanel*>(m_powerPanel)})
        panel->setEnable(on);
    m_framePanel->setEnable(on && !recording);
    for (LxPanel* panel : {static_cast<LxPanel*>(m_chromaPanel), static_cast<LxPanel*>(m_flipPanel),
                           static_cast<LxPanel*>(m_samplePanel), static_cast<LxPanel*>(m_bitdepthPanel),
                           static_cast<LxPanel*>(m_histPanel)})
        panel->setEnable(on);
    // The DFC panel ignores on and follows only whether the capture panel is in trigger mode.
    m_dfcPanel->setEnable(!m_capturePanel->isTriggerMode());
    m_tecPanel->setEnable(on);
    m_miscPanel->setEnable(on);
    m_gainPanel->setEnable(on);
}

void LxCtrlPanel::reLayoutPanels()
{
    // Inserting at 0 from the last panel to the first leaves the column's top in m_allPanels
    // order: for A, B, C, C goes in, then B, then A, giving A, B, C.
    for (int i = m_allPanels.size() - 1; i >= 0; --i)
        m_panelLayout->insertWidget(0, m_allPanels.at(i));
    for (int i = m_visiblePanels.size() - 1; i >= 0; --i)
        m_visiblePanels.at(i)->setVisible(true);
}

void LxCtrlPanel::savePanelsStatus()
{
    const LxPanel* panels[] = {m_camListPanel, m_capturePanel, m_expPanel,    m_wbPanel,
                               m_colorPanel,   m_chromaPanel,  m_framePanel,  m_flipPanel,
                               m_powerPanel,   m_samplePanel,  m_bitdepthPanel, m_histPanel,
                               m_dfcPanel,     m_miscPanel,    m_tecPanel,    m_gainPanel};
    for (size_t i = 0; i < std::size(kPanelKeys); ++i)
        cfgWrite("PanelStatus", kPanelKeys[i].key, panels[i]->isCollapse() ? 1 : 0);
}

void LxCtrlPanel::loadPanelsStatus()
{
    LxPanel* panels[] = {m_camListPanel, m_capturePanel, m_expPanel,    m_wbPanel,
                         m_colorPanel,   m_chromaPanel,  m_framePanel,  m_flipPanel,
                         m_powerPanel,   m_samplePanel,  m_bitdepthPanel, m_histPanel,
                         m_dfcPanel,     m_miscPanel,    m_tecPanel,    m_gainPanel};
    for (size_t i = 0; i < std::size(kPanelKeys); ++i) {
        const bool collapsed = cfgRead("PanelStatus", kPanelKeys[i].key, kPanelKeys[i].collapsed, 0, 1) != 0;
        // changePanelStatus toggles, so a panel is changed only when its stored state differs from
        // its current one.
        if (panels[i]->isCollapse() != collapsed)
            panels[i]->changePanelStatus();
    }
    // Enables the panels' controls once the collapse states are restored.
    enablePanels(true);
}

void LxCtrlPanel::getTriggerTimeString(QString& minimum, QString& maximum)
{
    // With no camera, both strings are returned unchanged.
    if (!m_camera)
        return;
    const stParam& trigger = m_camera->m_curParam[PARAM_TRIGTIME];
    const auto append = [](QString& text, int64_t micros) {
        uint32_t parts[5] = {};
        // A negative bound is treated as 0.
        formatTime(static_cast<uint64_t>(std::max<int64_t>(micros, 0)), parts[0], parts[1], parts[2], parts[3],
                   parts[4]);
        const QString units[5] = {QStringLiteral("h"), QStringLiteral("m"), QStringLiteral("s"),
                                  QStringLiteral("ms"), g_ml->value("ids_us")};
        for (int i = 0; i < 5; ++i) {
            // Zero parts are skipped: parts {0,0,2,500,0} append "2s500ms", and an all-zero time
            // appends nothing.
            if (parts[i] != 0)
                text += QString::number(parts[i]) + units[i];
        }
    };
    append(minimum, trigger.minimum);
    append(maximum, trigger.maximum);
}

void LxCtrlPanel::installHistogram(bool on)
{
    if (!m_camera)
        return;
    // Set before installing, so the first callback is not dropped; on removal it is cleared first,
    // so callbacks already in flight post nothing.
    m_histWanted = on;
    if (on)
        m_camera->installHistCb(&LxCtrlPanel::histogramCallback, this);
    else
        m_camera->installHistCb(nullptr, nullptr);
}

void LxCtrlPanel::histogramCallback(const float* a, const float* b, const float* c, const float* d, void* context)
{
    auto* host = static_cast<LxCtrlPanel*>(context);
    if (!host || !host->m_histWanted)
        return;
    // The library's arrays are valid only during the call: copy them, last first.
    std::array<float, 4 * 256> bins;
    // The rows are stored in reverse: d fills bins 0 to 255 and a fills bins 768 to 1023.
    const float* rows[4] = {d, c, b, a};
    for (int row = 0; row < 4; ++row)
        std::copy(rows[row], rows[row] + 256, bins.begin() + row * 256);
    // bins is captured by value, so the copy travels with the queued call; with host as the
    // context object, Qt drops the call if the host is destroyed first.
    QMetaObject::invokeMethod(host, [host, bins] { host->showHistogram(bins); }, Qt::QueuedConnection);
}

void LxCtrlPanel::showHistogram(const std::array<float, 4 * 256>& bins)
{
    // Bins that were posted before the flag was cleared, or that arrive while the panel is hidden,
    // are dropped here.
    if (!m_histWanted || !m_histPanel->isVisible())
        return;
    // The flat 1024-float array is viewed as four rows of 256.
    m_histPanel->setHistogram(reinterpret_cast<const float(*)[256]>(bins.data()));
}

// The connections between the open camera, the panels in use and the host:
// one fixed table, made by signal and slot name at every
// open and removed row by row before each connect and at every close, so that
// no connection is ever doubled.
#include "lxctrlpanel.h"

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
#include "panels/lxmiscpanel.h"
#include "panels/lxpowerpanel.h"
#include "panels/lxsamplepanel.h"
#include "panels/lxtecpanel.h"
#include "panels/lxwbpanel.h"

namespace {

// Each value indexes the parties array built in rewire, so this order must match that array entry
// for entry. CAMERA is m_camera, HOST is this control panel itself, and the rest are the panel
// members in the order listed there. PARTY_COUNT sizes the array and must stay last.
enum Party {
    CAMERA,
    HOST,
    CAPTURE,
    EXPOSURE,
    WB,
    COLOR,
    POWER,
    FRAME,
    CHROMA,
    SAMPLE,
    BITDEPTH,
    FLIP,
    HIST,
    MISC,
    TEC,
    DFC,
    GAIN,
    PARTY_COUNT
};

// One row of the table: a sender, the SIGNAL()-encoded signature it emits, a receiver, and the
// SLOT()- or SIGNAL()-encoded member to invoke. Because the connection is made by string, a
// signature that does not match the declared one shows up only at run time, as a failed connect
// with a warning, never at compile time.
struct Wire {
    Party sender;
    const char* signal;
    Party receiver;
    const char* method;
};

// Row order matters where one signal feeds several receivers, because Qt calls direct-connected
// slots in the order they were connected. For example, CAPTURE's aexpStateChanged reaches the
// camera before the host, while its captureModeChanged reaches the host first. sliderPressed,
// sliderReleased and others appear under both CAPTURE and EXPOSURE, so either panel drives the
// same camera slot. A row whose target is a SIGNAL, such as btnOptionClicked to
// openTriggerOptionDlg, re-emits the host's own signal instead of calling a slot.
const Wire kWires[] = {
    {CAMERA, SIGNAL(imageCaptured(QImage)), HOST, SLOT(onImageCaptured(QImage))},
    {CAMERA, SIGNAL(imageAutoCaptured(QImage)), HOST, SLOT(onImageAutoCaptured(QImage))},
    {CAMERA, SIGNAL(sendEvent(eEvent, int)), HOST, SLOT(handleEvent(eEvent, int))},
    {CAMERA, SIGNAL(startedRecVideo(int)), HOST, SLOT(onStartedRecVideo(int))},
    {CAMERA, SIGNAL(stopedRecVideo(int, QString)), HOST, SLOT(onStopedRecVideo(int, QString))},
    {CAMERA, SIGNAL(recordStateChanged(bool)), CAPTURE, SLOT(setRecordState(bool))},
    {CAMERA, SIGNAL(auxRectChanged()), HOST, SLOT(onAuxRectChanged())},
    {CAMERA, SIGNAL(multiTriggerd(QImage)), HOST, SLOT(onMultiTrigger(QImage))},
    {CAMERA, SIGNAL(dfcCaptureCallback(int, int)), HOST, SLOT(onDfcCaptureCallback(int, int))},
    {CAMERA, SIGNAL(histLevelChanged(unsigned short*, unsigned short*)), HOST, SLOT(onLevelChanged(unsigned short*, unsigned short*))},
    {CAPTURE, SIGNAL(captureModeChanged(bool)), HOST, SLOT(onCaptureModeChanged(bool))},
    {CAPTURE, SIGNAL(curPrevResIndexChanged(int)), CAMERA, SLOT(onCurPreviewResIndexChanged(int))},
    {CAPTURE, SIGNAL(curSnapResIndexChanged(int)), CAMERA, SLOT(onCurSnapResIndexChanged(int))},
    {CAPTURE, SIGNAL(clickedBtnRecord(bool)), CAMERA, SLOT(onRecordVideoClicked(bool))},
    {CAPTURE, SIGNAL(clickedBtnCapture(bool)), CAMERA, SLOT(onCaptureImageClicked(bool))},
    {CAPTURE, SIGNAL(sliderPressed()), CAMERA, SLOT(onSliderPressed())},
    {CAPTURE, SIGNAL(sliderReleased()), CAMERA, SLOT(onSliderReleased())},
    {CAPTURE, SIGNAL(aexpStateChanged(int)), CAMERA, SLOT(onAutoExpStateChanged(int))},
    {CAPTURE, SIGNAL(expPanelHideStatusChanged(int)), CAMERA, SLOT(onPanelHideStatusChanged(int))},
    {CAPTURE, SIGNAL(aexpStateChanged(int)), HOST, SLOT(onAutoExpStateChanged(int))},
    {CAPTURE, SIGNAL(expTgtValueChanged(int)), CAMERA, SLOT(onExpTgtValueChanged(int))},
    {CAPTURE, SIGNAL(expTimeValueChanged(int)), HOST, SLOT(onSliderExpTimeChanged(int))},
    {CAPTURE, SIGNAL(expTimeSliderReleased()), HOST, SLOT(onSliderExpTimeReleased())},
    {CAPTURE, SIGNAL(expGainValueChanged(int)), CAMERA, SLOT(onExpGainValueChanged(int))},
    {CAPTURE, SIGNAL(captureModeChanged(bool)), CAMERA, SLOT(onCaptureModeChanged(bool))},
    {CAPTURE, SIGNAL(triggerTimeChange(unsigned long long)), CAMERA, SLOT(onTriggerTimeChanged(unsigned long long))},
    {CAPTURE, SIGNAL(triggerSourceChange(int)), CAMERA, SLOT(onTriggerSourceChanged(int))},
    {CAPTURE, SIGNAL(triggerNumberChange(int)), CAMERA, SLOT(onTriggerNumberChanged(int))},
    {CAPTURE, SIGNAL(trigger(eTriggerType)), HOST, SLOT(onTrigger(eTriggerType))},
    {CAPTURE, SIGNAL(btnOptionClicked()), HOST, SIGNAL(openTriggerOptionDlg())},
    {CAPTURE, SIGNAL(valueExpTimeEdit()), HOST, SLOT(onValueExpTimeEdit())},
    {CAPTURE, SIGNAL(focusValueChanged(int)), CAMERA, SLOT(onFocusValueChanged(int))},
    {CAPTURE, SIGNAL(lightValueChanged(int)), CAMERA, SLOT(onLightValueChanged(int))},
    {CAPTURE, SIGNAL(startCapture(bool)), HOST, SLOT(onStartCapture(bool))},
    {CAPTURE, SIGNAL(showWatermark(const QString&)), HOST, SLOT(onShowWatermark(const QString&))},
    {EXPOSURE, SIGNAL(sliderPressed()), CAMERA, SLOT(onSliderPressed())},
    {EXPOSURE, SIGNAL(sliderReleased()), CAMERA, SLOT(onSliderReleased())},
    {EXPOSURE, SIGNAL(stateAEChanged(int)), CAMERA, SLOT(onAutoExpStateChanged(int))},
    {EXPOSURE, SIGNAL(stateAEChanged(int)), HOST, SLOT(onAutoExpStateChanged(int))},
    {EXPOSURE, SIGNAL(stateLLCChanged(int)), CAMERA, SLOT(onLowLightCompStateChanged(int))},
    {EXPOSURE, SIGNAL(clickedExpDft(bool)), CAMERA, SLOT(onExpDftClicked(bool))},
    {EXPOSURE, SIGNAL(clickedExpDft(bool)), HOST, SLOT(onExpDftClicked(bool))},
    {EXPOSURE, SIGNAL(valueAETgtChanged(int)), CAMERA, SLOT(onExpTgtValueChanged(int))},
    {EXPOSURE, SIGNAL(valueExpTimeChanged(int)), HOST, SLOT(onSliderExpTimeChanged(int))},
    {EXPOSURE, SIGNAL(expTimeSliderReleased()), HOST, SLOT(onSliderExpTimeReleased())},
    {EXPOSURE, SIGNAL(valueExpGainChanged(int)), CAMERA, SLOT(onExpGainValueChanged(int))},
    {EXPOSURE, SIGNAL(expPanelHideStatusChanged(int)), CAMERA, SLOT(onPanelHideStatusChanged(int))},
    {EXPOSURE, SIGNAL(valueExpTimeEdit()), HOST, SLOT(onValueExpTimeEdit())},
    {WB, SIGNAL(stateAutoWBChanged(int)), CAMERA, SLOT(onAWBStateChanged(int))},
    {WB, SIGNAL(clickedWB(bool)), CAMERA, SLOT(onWBClicked(bool))},
    {WB, SIGNAL(clickedWBDft(bool)), CAMERA, SLOT(onWBDftClicked(bool))},
    {WB, SIGNAL(valueWBTempChanged(int)), CAMERA, SLOT(onWBTempValueChanged(int))},
    {WB, SIGNAL(valueWBTintChanged(int)), CAMERA, SLOT(onWBTintValueChanged(int))},
    {WB, SIGNAL(valueWBRChanged(int)), CAMERA, SLOT(onWBRValueChanged(int))},
    {WB, SIGNAL(valueWBGChanged(int)), CAMERA, SLOT(onWBGValueChanged(int))},
    {WB, SIGNAL(valueWBBChanged(int)), CAMERA, SLOT(onWBBValueChanged(int))},
    {WB, SIGNAL(wbPanelHideStatusChanged(int)), CAMERA, SLOT(onPanelHideStatusChanged(int))},
    {WB, SIGNAL(wbMode(int)), CAMERA, SLOT(onWBMode(int))},
    {COLOR, SIGNAL(clickedColorDft(bool)), CAMERA, SLOT(onColorDftClicked(bool))},
    {COLOR, SIGNAL(valueHueChanged(int)), CAMERA, SLOT(onHueValueChanged(int))},
    {COLOR, SIGNAL(valueSatChanged(int)), CAMERA, SLOT(onSatValueChanged(int))},
    {COLOR, SIGNAL(valueBriChanged(int)), CAMERA, SLOT(onBriValueChanged(int))},
    {COLOR, SIGNAL(valueConChanged(int)), CAMERA, SLOT(onContrastValueChanged(int))},
    {COLOR, SIGNAL(valueGamChanged(int)), CAMERA, SLOT(onGammaValueChanged(int))},
    {POWER, SIGNAL(clickedLightFrequency(int, bool)), CAMERA, SLOT(onLightFrequencyClicked(int, bool))},
    {POWER, SIGNAL(expTimeStepChanged(float)), HOST, SLOT(onExpTimeStepChanged(float))},
    {FRAME, SIGNAL(valueFrameSpeedChanged(int)), CAMERA, SLOT(onFrameSpeedLevelChanged(int))},
    {CHROMA, SIGNAL(clickedColorMode(int, bool)), CAMERA, SLOT(onColorModeClicked(int, bool))},
    {SAMPLE, SIGNAL(clickedSubSample(int, bool)), CAMERA, SLOT(onSubsampleClicked(int, bool))},
    {BITDEPTH, SIGNAL(clickedBitdepth(int, bool)), CAMERA, SLOT(onBitdepthClicked(int, bool))},
    {FLIP, SIGNAL(clickedHFlip(bool)), CAMERA, SLOT(onHFlipClicked(bool))},
    {FLIP, SIGNAL(clickedVFlip(bool)), CAMERA, SLOT(onVFlipClicked(bool))},
    {FLIP, SIGNAL(clickedHFlip(bool)), HOST, SLOT(onHFlipClicked(bool))},
    {FLIP, SIGNAL(clickedVFlip(bool)), HOST, SLOT(onVFlipClicked(bool))},
    {HIST, SIGNAL(levelChanged(unsigned short*, unsigned short*)), CAMERA, SLOT(onLevelChanged(unsigned short*, unsigned short*))},
    {HIST, SIGNAL(currentIndexChanged(int)), CAMERA, SLOT(onCurHistChanneltIndexChanged(int))},
    {HIST, SIGNAL(clickedHisDft(bool)), CAMERA, SLOT(onHistDftClicked(bool))},
    {HIST, SIGNAL(clickedHisAuto(bool)), CAMERA, SLOT(onHistAutoClicked(bool))},
    {MISC, SIGNAL(valueSharpnessChanged(int)), CAMERA, SLOT(onSharpnessValueChanged(int))},
    {MISC, SIGNAL(valueDenoiseChanged(int)), CAMERA, SLOT(onDenoiseValueChanged(int))},
    {MISC, SIGNAL(clickedMiscDefault()), CAMERA, SLOT(onMiscDftClicked())},
    {TEC, SIGNAL(tecStatusChanged(bool, int)), CAMERA, SLOT(onTecStatusChanged(bool, int))},
    {TEC, SIGNAL(tecTempChanged(int)), CAMERA, SLOT(onTecTempChanged(int))},
    {TEC, SIGNAL(fanSpeedLevelChanged(int)), CAMERA, SLOT(onFanSpeedLevelChanged(int))},
    {HIST, SIGNAL(histPanelHideStatusChanged(int)), HOST, SLOT(onHistPanelHideStatusChanged(int))},
    {DFC, SIGNAL(clickedDfcCapture()), HOST, SLOT(onDfcCaptureClicked())},
    {DFC, SIGNAL(dfcStatusChanged(bool)), HOST, SLOT(onDfcEnabled(bool))},
    {GAIN, SIGNAL(clickedGain(int, bool)), CAMERA, SLOT(onGainClicked(int, bool))},
    {HOST, SIGNAL(eventTrigger(eTriggerType)), CAMERA, SLOT(onEventTrigger(eTriggerType))},
};
// Compilation stops whenever a row is added or removed without this count being updated, so every
// change to the table must be made on purpose.
static_assert(std::size(kWires) == 89, "the wiring table has 89 rows");

}  // namespace

// Qt's connect adds a new connection on each call even when an identical one exists, so every row
// is disconnected first. Calling this twice for the same camera and panels therefore still leaves
// exactly one connection per row.
void LxCtrlPanel::connectSignals()
{
    disConnectSignals();
    rewire(true);
}

// Must run while m_camera still points at the open camera. rewire does nothing once it is null, so
// clearing m_camera first would leave every row connected.
void LxCtrlPanel::disConnectSignals()
{
    rewire(false);
}

// connectRows true connects every row and false disconnects every row; both walk the same table,
// so one undoes the other.
void LxCtrlPanel::rewire(bool connectRows)
{
    // With no camera open, nothing is connected or disconnected, and that includes the rows
    // between the host and the panels that do not involve the camera at all.
    if (!m_camera)
        return;
    // The array is built fresh on each call from the current member pointers, so disconnect
    // reaches whatever objects the members point to at that moment. Only m_camera is checked; any
    // other null pointer is passed to connect or disconnect as it is.
    const QObject* parties[PARTY_COUNT] = {m_camera,      this,           m_capturePanel, m_expPanel,  m_wbPanel,
                                           m_colorPanel,  m_powerPanel,   m_framePanel,   m_chromaPanel, m_samplePanel,
                                           m_bitdepthPanel, m_flipPanel,  m_histPanel,    m_miscPanel, m_tecPanel,
                                           m_dfcPanel,    m_gainPanel};
    // Rows are visited in table order, and that visit order sets the connection order described at
    // the table.
    for (const Wire& wire : kWires) {
        // The table uses only Party values below PARTY_COUNT, so both indexes stay inside parties.
        const QObject* sender = parties[wire.sender];
        const QObject* receiver = parties[wire.receiver];
        if (connectRows)
            connect(sender, wire.signal, receiver, wire.method);
        else
            disconnect(sender, wire.signal, receiver, wire.method);
    }
}

// What the open camera and the panels report to the host: errors and
// warnings, recording state, the region rectangles of the live page and the
// histogram callback's state.
#include "lxctrlpanel.h"

#include "app/mainwindow.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxframepanel.h"
#include "panels/lxhistpanel.h"
#include "panels/lxwbpanel.h"
#include "views/lxauxrect.h"
#include "views/lxvideoview.h"

#include <QStatusBar>

void LxCtrlPanel::handleEvent(eEvent event, int value)
{
    switch (event) {
    case EVENT_ERROR:
        // The camera is closed before the message is shown.
        closeDevice();
        emit errorOccured(static_cast<eErrors>(value));
        break;
    case EVENT_WARNING:
        emit warnOccured(static_cast<eWarnings>(value));
        break;
    case EVENT_TRIGGER_DONE:
        m_capturePanel->triggerDone();
        break;
    default:
        break;
    }
}

void LxCtrlPanel::onStartedRecVideo(int failed)
{
    if (failed) {
        emit errorOccured(ERR_RECORD_START);
        return;
    }
    m_capturePanel->setRecordState(true);
    m_capturePanel->enableUI(3, false);
    m_framePanel->setEnable(false);
}

void LxCtrlPanel::onStopedRecVideo(int failed, QString info)
{
    m_capturePanel->setRecordState(false);
    m_capturePanel->enableUI(3, true);
    m_framePanel->setEnable(true);
    if (failed)
        emit errorOccured(ERR_RECORD_STOP);
    else
        g_mw->statusBar()->showMessage(info);
}

void LxCtrlPanel::onAuxRectChanged()
{
    if (!m_camera)
        return;
    QRect expRect;
    QRect wbRect;
    m_camera->getRects(expRect, wbRect);
    auto* page = qobject_cast<LxVideoView*>(g_mw->videoView());
    if (!page)
        return;
    page->setAuxRect(AUXRECT_EXP, expRect);
    page->setAuxRect(AUXRECT_WB, wbRect);
    bool expHidden;
    if (m_triggerCapable)
        expHidden = m_capturePanel->isCollapse() || m_capturePanel->isTriggerMode() || !m_capturePanel->isAutoExp();
    else
        expHidden = !(m_camera->isEXPROISupp() && !m_expPanel->isCollapse() && m_expPanel->isAutoExp());
    page->hideAuxRect(AUXRECT_EXP, expHidden);
    const bool wbShown = m_camera->isWBSupp() && m_camera->isWBROISupp() && !m_wbPanel->isCollapse()
                         && m_wbPanel->isROi();
    page->hideAuxRect(AUXRECT_WB, !wbShown);
}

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

// The slots below are wired by name at every open; their reactions come with
// the event handling, the exposure controls, dark field, flips, captures,
// triggers and composition.
void LxCtrlPanel::onQuickSaveImage() {}
void LxCtrlPanel::onProcess(eAdvMode) {}
void LxCtrlPanel::onAutoExpStateChanged(int) {}
void LxCtrlPanel::onExpTimeStepChanged(float) {}
void LxCtrlPanel::onSliderExpTimeChanged(int) {}
void LxCtrlPanel::onSliderExpTimeReleased() {}
void LxCtrlPanel::onValueExpTimeEdit() {}
void LxCtrlPanel::onExpDftClicked(bool) {}
void LxCtrlPanel::onDfcCaptureCallback(int, int) {}
void LxCtrlPanel::onDfcCaptureClicked() {}
void LxCtrlPanel::onDfcEnabled(bool) {}
void LxCtrlPanel::onImageCaptured(QImage) {}
void LxCtrlPanel::onImageAutoCaptured(QImage) {}
void LxCtrlPanel::onTrigger(eTriggerType) {}
void LxCtrlPanel::onCaptureModeChanged(bool) {}
void LxCtrlPanel::onHFlipClicked(bool) {}
void LxCtrlPanel::onVFlipClicked(bool) {}
void LxCtrlPanel::onStartCapture(bool) {}
void LxCtrlPanel::onShowWatermark(const QString&) {}
void LxCtrlPanel::setIOControlParams(const IOParam&) {}
void LxCtrlPanel::resetTriggerCounter() {}

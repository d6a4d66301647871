// What the host does with the open camera's captured pictures and with the
// capture commands that need more than one panel: snapshots opened as image
// tabs, time-lapse frames written under the save rules, quick saves, trigger
// commands checked against the trigger-time range, composition switched from
// the processing tool bar and the customer panel's timed capture.
#include "lxctrlpanel.h"

#include "picture/imagefile.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "base/saveformat.h"
#include "measure/imagewriter.h"
#include "measure/lxmeasuremanager.h"
#include "measure/savewait.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxdfcpanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxpowerpanel.h"
#include "panels/lxtriggerpanel.h"
#include "views/lxauxrect.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <utility>

namespace {

// The current tab's page when it is a live page.
LxVideoView* currentLivePage(const LxPanelHost& host)
{
    return qobject_cast<LxVideoView*>(host.currentPage());
}

}  // namespace

void LxCtrlPanel::onImageCaptured(QImage image)
{
    if (!m_camera)
        return;
    LxImageView* page = m_host.createImagePage(true);
    if (!page)
        return;
    double resolution = m_host.calibrationResolution();
    if (auto* live = qobject_cast<LxVideoView*>(m_host.livePage())) {
        const CameraParam& p = m_camera->m_curParam;
        const auto preview = static_cast<unsigned>(p[PARAM_PREVIEW_RES].value);
        const auto snap = static_cast<unsigned>(p[PARAM_SNAP_RES].value);
        if (preview == snap) {
            // The still shows the live field pixel for pixel: its shapes fit.
            QList<LxShape*> shapes;
            live->getMManager()->getShapeList(shapes);
            page->getMManager()->addExifShapes(shapes);
        } else {
            // The same field over another number of pixels.
            resolution = m_camera->stillResolution(resolution, image.width());
        }
        page->setWatermark(live->getWatermark());
    }
    m_host.addPageTab(page, QString(), image.width(), image.height(), resolution, false);
    page->present(image);
    page->canvas()->setFitsKeys(m_camera->captureKeys());
}

void LxCtrlPanel::onImageAutoCaptured(QImage image)
{
    if (image.isNull()) {
        finishTimeLapse();
        return;
    }
    ++m_lapseTaken;
    const QString name = m_host.timeLapseFileName();
    ImageMarkup markup;
    if (LxVideoView* live = currentLivePage(m_host))
        markup.watermark = live->getWatermark();
    if (m_camera)
        markup.fitsKeys = m_camera->captureKeys();
    const ImageWriteResult written = name.isEmpty() ? ImageWriteResult() : writeImage(image, name, markup);
    if (written.written)
        return;
    // The series goes on after a picture that could not be saved; no box
    // interrupts it, the status bar keeps count and the end tells the total.
    ++m_lapseFailed;
    const QString count = lapseFailureText();
    m_host.showStatus(name.isEmpty() ? count
                                     : frameWriteFailureText(name, written.reason) + QLatin1Char(' ') + count);
}

QString LxCtrlPanel::lapseFailureText() const
{
    return formatText(g_ml->value("ids_timelapsenotsaved"), {m_lapseFailed, m_lapseTaken});
}

void LxCtrlPanel::startTimeLapse(bool start)
{
    if (!m_camera)
        return;
    if (start) {
        m_lapseTaken = 0;
        m_lapseFailed = 0;
    }
    m_camera->enableAutoCapture(start);
    if (!start)
        reportTimeLapse();
}

void LxCtrlPanel::finishTimeLapse()
{
    m_capturePanel->setAutoCapStatus(false);
    emit autoCaptureFinished();
    reportTimeLapse();
}

void LxCtrlPanel::reportTimeLapse()
{
    // The status bar tells the run's end, in place of what an earlier save said.
    m_host.showStatus(formatText(g_ml->value("ids_timelapsedone"), {m_lapseTaken - m_lapseFailed, m_lapseTaken}));
    if (m_lapseFailed > 0)
        m_host.tell(lapseFailureText());
    m_lapseTaken = 0;
    m_lapseFailed = 0;
}

void LxCtrlPanel::onQuickSaveImage()
{
    if (!m_camera)
        return;
    if (!m_camera->isProcessing()) {
        m_camera->enableQuickSave(true);
        return;
    }
    // While composing, the live frames feed the engine: the quick save takes
    // the composed picture so far.
    LxView* page = m_host.compositionPage();
    if (!page || page->getCurImage().isNull()) {
        m_host.showStatus(g_ml->value("ids_quicksavenothing"));
        return;
    }
    // The page stays until its save is done.
    const SaveScope saving;
    const QString path = page->saveImage(true, m_host.layerMode());
    if (!path.isEmpty())
        m_host.showStatus(quickSaveText(path));
}

void LxCtrlPanel::onTrigger(eTriggerType type)
{
    // The panel sends a stop for every reset (the camera's end, a refused
    // start, a close); only the end of a running command has counts to tell.
    const bool ended = type == TRIGGER_STOP && std::exchange(m_triggerRunning, false);
    if (!m_camera || !m_triggerPanel)
        return;
    const CameraParam p = m_camera->m_curParam;
    const stParam& time = p[PARAM_TRIGTIME];
    if (!time.supported || time.value == 0)
        return;
    if (type != TRIGGER_STOP && (time.value < time.minimum || time.value > time.maximum)) {
        refuseTriggerTime();
        m_triggerPanel->triggerDone();
        return;
    }
    switch (type) {
    case TRIGGER_STOP:
        m_capturePanel->enableUI(1, true);
        m_capturePanel->enableUI(3, true);
        m_capturePanel->enableUI(8, p[PARAM_GAIN].supported);
        m_capturePanel->enableTriggerPanel(true, p);
        if (ended)
            m_host.triggerDone();  // a stopped command ends as a finished one
        break;
    case TRIGGER_SINGLE:
    case TRIGGER_MULTIPLE:
    case TRIGGER_CONTINUOUS:
        m_capturePanel->enableUI(1, false);
        m_capturePanel->enableUI(3, false);
        m_capturePanel->enableUI(8, false);
        m_capturePanel->enableTriggerPanel(false, p);
        // The button of the running command stays usable to stop it.
        m_capturePanel->enableUI(type == TRIGGER_SINGLE ? 11 : type == TRIGGER_MULTIPLE ? 13 : 12, true);
        m_triggerRunning = true;
        break;
    default:
        break;
    }
    emit eventTrigger(type);
}

void LxCtrlPanel::refuseTriggerTime()
{
    if (m_camera) {
        m_camera->keepOwnTriggerTime();
        m_capturePanel->showTriggerTime(m_camera->m_curParam[PARAM_TRIGTIME].value);
    }
    emit warnOccured(WARN_TRIGGER_TIME_RANGE);
}

void LxCtrlPanel::onCaptureModeChanged(bool video)
{
    m_dfcPanel->setEnable(video);
    LxVideoView* live = currentLivePage(m_host);
    if (!live)
        return;
    if (video) {
        live->hideAuxRect(AUXRECT_EXP, !m_capturePanel->isAutoExp());
        m_powerPanel->setEnable(m_camera && m_camera->m_curParam[PARAM_LIGHTFREQ].supported);
    } else {
        live->hideAuxRect(AUXRECT_EXP, true);
        m_powerPanel->setEnable(false);
    }
}

void LxCtrlPanel::onProcess(eAdvMode mode)
{
    if (m_camera)
        m_camera->doProcess(mode);
}

bool LxCtrlPanel::isProcessing() const
{
    return m_camera && m_camera->isProcessing();
}

void LxCtrlPanel::setIOControlParams(const IOParam& param)
{
    if (m_camera)
        m_camera->setIOControl(param);
}

void LxCtrlPanel::resetTriggerCounter()
{
    if (m_camera)
        m_camera->resetCounter();
}

void LxCtrlPanel::onStartCapture(bool start)
{
    if (!m_camera)
        return;
    if (start)
        m_expPanel->setAutoExp(false);
    m_host.setTimedCapture(start);
    // With a light lead time the camera's light timers switch the light on.
    const bool lightOn = !start || m_capturePanel->getLightCompTime() <= 0;
    m_camera->setLightStatus(lightOn);
    startTimeLapse(start);
}

void LxCtrlPanel::onShowWatermark(const QString& text)
{
    if (LxVideoView* live = currentLivePage(m_host))
        live->setWatermark(text);
}

void LxCtrlPanel::onMultiTrigger(QImage image)
{
    m_host.showTriggeredFrame(image);
}

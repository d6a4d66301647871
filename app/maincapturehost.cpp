/*
 * Answers each host request by forwarding it to the main window, reading and writing the window's
 * members, such as m_curView, m_ioParam and m_workDir, directly. Three pages are told apart: the
 * current tab's page (m_curView), the live page (videoView) and the page a stitch or EDF
 * composition runs on (processingView). Frames and composition results go to a page only when
 * qobject_cast shows it has the right class. Composition results also require the page to be
 * processing; otherwise they are dropped.
 */
#include "maincapturehost.h"

#include "base/saverules.h"

#include "app/mainwindow.h"
#include "base/maploader.h"
#include "measure/imagewriter.h"
#include "views/lxedfview.h"
#include "views/lxstitchview.h"
#include "views/lxvideoview.h"

#include <QStatusBar>

void MainCaptureHost::showFrame(const void* frame, int width, int height)
{
    LxView* view = m_window->m_curView;
    // Image pages never get raw frames, any other current page does, and with no current page
    // nothing happens.
    if (view && view->type() != VIEW_IMAGE)
        view->present(frame, width, height);
}

// The live page shares the frame; another page copies it.
void MainCaptureHost::showLiveFrame(const QImage& frame)
{
    // A null current page and a non-video one both fall through to the base class's handling.
    if (auto* live = qobject_cast<LxVideoView*>(m_window->m_curView))
        live->presentFrame(frame);
    else
        LxCaptureHost::showLiveFrame(frame);
}

void MainCaptureHost::showOnLivePage(const QImage& picture)
{
    // Reaches the live page even while another tab is current; with no live page, nothing is
    // shown.
    auto* view = qobject_cast<LxVideoView*>(m_window->videoView());
    if (!view)
        return;
    view->present(picture);
    view->fitWindow();
}

void MainCaptureHost::showLiveRegion(eAuxRectType type, bool shown)
{
    if (auto* view = qobject_cast<LxVideoView*>(m_window->m_curView))
        view->hideAuxRect(type, !shown);
}

bool MainCaptureHost::quickSaveMarkup(ImageMarkup* markup) const
{
    LxView* view = m_window->m_curView;
    // Only a video page can supply markup; when false is returned, the markup is left untouched.
    if (!view || view->type() != VIEW_VIDEO)
        return false;
    markup->watermark = view->getWatermark();
    markup->measures = view->getMManager();
    markup->storeShapes = m_window->m_withLayer;
    markup->resolution = m_window->getResolution();
    return true;
}

QString MainCaptureHost::nextFileName(bool video)
{
    return m_window->getSaveFileName(video);
}

TimeLapsePlan MainCaptureHost::timeLapse() const
{
    TimeLapsePlan plan;
    plan.count = m_window->getCaptureNum();
    plan.interval = m_window->getCaptureTime();
    plan.totalTime = m_window->getCaptureTotalTime();
    plan.lightLead = m_window->getCaptureCompTime();
    return plan;
}

double MainCaptureHost::calibrationResolution() const
{
    return m_window->getCurCalibration().resolution;
}

bool MainCaptureHost::layerMode() const
{
    return m_window->m_withLayer;
}

IOParam MainCaptureHost::ioParams() const
{
    return m_window->m_ioParam;
}

QString MainCaptureHost::workDir() const
{
    return m_window->m_workDir;
}

QString MainCaptureHost::imageType() const
{
    // The first character of the type string is dropped.
    return SaveRules::getTypeString(m_window->m_saveParam.imageType, false).mid(1);
}

void MainCaptureHost::setWorkDir(const QString& folder)
{
    m_window->m_workDir = folder;
}

bool MainCaptureHost::openEdfPage(int width, int height)
{
    LxEdfView* view = m_window->createEdfView(POS_BOTTOMLEFT);
    if (!view)
        return false;
    // Marked as processing before the tab is added, so that presentEdfResult accepts results as
    // soon as the page is current; true makes it the current tab.
    view->setProcessing(true);
    m_window->addViewTab(view, g_ml->value("ids_edf"), width, height, calibrationResolution(), true);
    return true;
}

bool MainCaptureHost::openStitchPage(int canvasWidth, int canvasHeight, CLxProcessor* engine)
{
    LxStitchView* view = m_window->createStitchView();
    if (!view)
        return false;
    view->setProcessing(true);
    m_window->addViewTab(view, g_ml->value("ids_stitch"), canvasWidth, canvasHeight, calibrationResolution(), true);
    // The engine is installed only after the page has its tab.
    view->installProcessor(engine);
    return true;
}

bool MainCaptureHost::composing(eAdvMode mode) const
{
    LxView* view = m_window->processingView();
    // ADV_STITCH asks for a stitch page; every other mode is checked against an EDF page.
    return mode == ADV_STITCH ? qobject_cast<LxStitchView*>(view) != nullptr
                              : qobject_cast<LxEdfView*>(view) != nullptr;
}

void MainCaptureHost::presentStitch(void* canvas, int canvasWidth, int canvasHeight, int frameWidth, int frameHeight,
                                    int x, int y, int quality, float sharpness, bool updated, bool sizeChanged)
{
    auto* view = qobject_cast<LxStitchView*>(m_window->m_curView);
    // Results go only to the current page: if the user has switched tabs or processing has ended,
    // the call is dropped.
    if (view && view->isProcessing())
        view->present(canvas, canvasWidth, canvasHeight, frameWidth, frameHeight, x, y, quality, sharpness, updated,
                      sizeChanged);
}

void MainCaptureHost::presentEdfResult(unsigned char* picture, int width, int height)
{
    auto* view = qobject_cast<LxEdfView*>(m_window->m_curView);
    if (view && view->isProcessing())
        view->presentResult(picture, width, height);
}

void MainCaptureHost::showExpandNotice(bool on)
{
    // Uses the composition page rather than the current one, so the notice reaches it whichever
    // tab is shown.
    if (auto* view = qobject_cast<LxStitchView*>(m_window->processingView()))
        view->setExpandNotice(on);
}

void MainCaptureHost::endProcessing()
{
    m_window->endProcessing();
}

void MainCaptureHost::resetCompositionButtons(bool enable)
{
    m_window->resetAdvStatus(enable);
}

QWidget* MainCaptureHost::dialogParent() const
{
    return m_window;
}

void MainCaptureHost::showStatus(const QString& text)
{
    m_window->statusBar()->showMessage(text);
}

void MainCaptureHost::clearStatus(const QString& text)
{
    // Clears the bar only while it still shows this text, so a message shown since then by another
    // part stays.
    if (m_window->statusBar()->currentMessage() == text)
        m_window->statusBar()->clearMessage();
}

LxView* MainCaptureHost::currentPage() const
{
    return m_window->m_curView;
}

LxView* MainCaptureHost::livePage() const
{
    return m_window->videoView();
}

LxView* MainCaptureHost::compositionPage() const
{
    return m_window->processingView();
}

LxVideoView* MainCaptureHost::createVideoPage()
{
    return m_window->createVideoView();
}

LxImageView* MainCaptureHost::createImagePage(bool unsaved)
{
    return m_window->createImageView(unsaved);
}

void MainCaptureHost::addPageTab(LxView* page, const QString& title, int width, int height, double resolution,
                                 bool select)
{
    m_window->addViewTab(page, title, width, height, resolution, select);
}

QString MainCaptureHost::timeLapseFileName()
{
    return m_window->getCaptureName();
}

void MainCaptureHost::setTimedCapture(bool on)
{
    m_window->setCapOem(on);
}

void MainCaptureHost::enableTimeLapse(bool enable)
{
    m_window->enableAutoCap(enable);
}

void MainCaptureHost::reLayoutActions()
{
    m_window->reLayoutActions();
}

void MainCaptureHost::updateStatusBar()
{
    m_window->updateStatusBar();
}

void MainCaptureHost::showTriggeredFrame(const QImage& frame)
{
    m_window->onMultiTrigger(frame);
}

void MainCaptureHost::countTriggeredFrame()
{
    m_window->countTriggeredFrame();
}

void MainCaptureHost::triggerDone()
{
    m_window->onTriggerDone();
}

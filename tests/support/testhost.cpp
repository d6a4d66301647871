/*
 * Backs the panel host with a tab widget of pages and two save panels, one naming stills and
 * videos and one naming time-lapse images. Pages are found by scanning the tabs by type and state.
 * Frames and composition results reach a page only when it is of the kind and state that takes
 * them, and are dropped otherwise. Window-only calls just add to the public counters and lists.
 */
#include "testhost.h"

#include "app/lxsavepanel.h"
#include "app/lxtabwidget.h"
#include "base/maploader.h"
#include "measure/imagewriter.h"
#include "measure/lxmeasuremanager.h"
#include "panels/lxctrlpanel.h"
#include "views/lxedfview.h"
#include "views/lximageview.h"
#include "views/lxstitchview.h"
#include "views/lxvideoview.h"

TestHost::TestHost()
    : m_tabs(std::make_unique<LxTabWidget>())
    , m_rules(std::make_unique<LxSavePanel>(true))
    , m_timeLapseRules(std::make_unique<LxSavePanel>(true))
{
}

TestHost::~TestHost()
{
    // This runs in the destructor body, so every page is deleted while the tab widget and both
    // save panels still exist.
    clearPages();
}

LxView* TestHost::currentPage() const
{
    // Null when there is no tab or the current widget is not an LxView.
    return qobject_cast<LxView*>(m_tabs->currentWidget());
}

LxView* TestHost::livePage() const
{
    // Returns the first video page in tab order, whether or not it is current.
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* page = qobject_cast<LxView*>(m_tabs->widget(i));
        if (page && page->type() == VIEW_VIDEO)
            return page;
    }
    return nullptr;
}

LxView* TestHost::processingPage() const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* page = qobject_cast<LxView*>(m_tabs->widget(i));
        // A process page whose processing has ended is skipped, so endProcessing takes it out of
        // this lookup.
        if (page && page->type() == VIEW_PROCESS && page->isProcessing())
            return page;
    }
    return nullptr;
}

void TestHost::addPage(LxView* page, const QString& title, int width, int height, double resolution, bool select)
{
    page->setInitSize(width, height);
    // Resolution only reaches pages that have a measure manager.
    if (LxMeasureManager* manager = page->getMManager()) {
        manager->setResolution(resolution);
        manager->updateAll();
    }
    // Only pages added after setPanel are connected to the panel.
    if (m_panel)
        QObject::connect(page, &LxView::close, m_panel, &LxCtrlPanel::closeView);
    const int index = m_tabs->addTab(page, title);
    if (select)
        m_tabs->setCurrentIndex(index);
}

void TestHost::clearPages()
{
    // The loop depends on each deletion removing its tab, which lowers count().
    while (m_tabs->count() > 0)
        delete m_tabs->widget(0);
}

void TestHost::setSaveRules(const SSParam& rules)
{
    m_rules->setParams(rules);
}

SSParam TestHost::saveRules() const
{
    return m_rules->getParams();
}

void TestHost::setTimeLapseRules(const SSParam& rules)
{
    m_timeLapseRules->setParams(rules);
}

LxVideoView* TestHost::createVideoPage()
{
    // The page gets the tab widget as parent but no tab; addPageTab adds it.
    return new LxVideoView(m_tabs.get());
}

LxImageView* TestHost::createImagePage(bool unsaved)
{
    return new LxImageView(unsaved, m_tabs.get());
}

void TestHost::addPageTab(LxView* page, const QString& title, int width, int height, double resolution, bool select)
{
    addPage(page, title, width, height, resolution, select);
}

QString TestHost::timeLapseFileName()
{
    return m_timeLapseRules->rules().getFileName(false);
}

void TestHost::showFrame(const void* frame, int width, int height)
{
    LxView* page = currentPage();
    // Image pages never take frames, and nothing happens when there is no page.
    if (page && page->type() != VIEW_IMAGE)
        page->present(frame, width, height);
}

// The live page shares the frame; another page copies it.
void TestHost::showLiveFrame(const QImage& frame)
{
    // Only a current video view gets the QImage itself. Any other page gets its bits through
    // showFrame.
    if (auto* live = qobject_cast<LxVideoView*>(currentPage()))
        live->presentFrame(frame);
    else
        showFrame(frame.constBits(), frame.width(), frame.height());
}

void TestHost::showOnLivePage(const QImage& picture)
{
    if (auto* live = qobject_cast<LxVideoView*>(livePage())) {
        live->present(picture);
        live->fitWindow();
    }
}

void TestHost::showLiveRegion(eAuxRectType type, bool shown)
{
    // The region is shown by clearing its hide flag. This does nothing unless the current page is
    // a video view.
    if (auto* live = qobject_cast<LxVideoView*>(currentPage()))
        live->hideAuxRect(type, !shown);
}

bool TestHost::quickSaveMarkup(ImageMarkup* markup) const
{
    LxView* page = currentPage();
    // On false the markup is left untouched.
    if (!page || page->type() != VIEW_VIDEO)
        return false;
    markup->watermark = page->getWatermark();
    markup->measures = page->getMManager();
    markup->storeShapes = layer;
    markup->resolution = calibration;
    return true;
}

QString TestHost::nextFileName(bool video)
{
    const QString name = m_rules->rules().getFileName(video);
    // An empty name is still returned to the caller, and it is counted.
    if (name.isEmpty())
        ++nameFailures;
    return name;
}

bool TestHost::openEdfPage(int width, int height)
{
    auto* page = new LxEdfView(m_tabs.get(), POS_BOTTOMLEFT);
    page->setProcessing(true);
    // The page is always selected, with the host's calibration as its resolution.
    addPage(page, g_ml->value("ids_edf"), width, height, calibration, true);
    return true;
}

bool TestHost::openStitchPage(int canvasWidth, int canvasHeight, CLxProcessor* engine)
{
    auto* page = new LxStitchView(m_tabs.get());
    page->setProcessing(true);
    addPage(page, g_ml->value("ids_stitch"), canvasWidth, canvasHeight, calibration, true);
    page->installProcessor(engine);
    return true;
}

bool TestHost::composing(eAdvMode mode) const
{
    LxView* page = processingPage();
    // ADV_STITCH asks for a stitch view. Every other mode asks for an EDF view.
    return mode == ADV_STITCH ? qobject_cast<LxStitchView*>(page) != nullptr
                              : qobject_cast<LxEdfView*>(page) != nullptr;
}

void TestHost::presentStitch(void* canvas, int canvasWidth, int canvasHeight, int frameWidth, int frameHeight, int x,
                             int y, int quality, float sharpness, bool updated, bool sizeChanged)
{
    auto* page = qobject_cast<LxStitchView*>(currentPage());
    // Updates are dropped unless the current page is a stitch view that is still processing.
    if (page && page->isProcessing())
        page->present(canvas, canvasWidth, canvasHeight, frameWidth, frameHeight, x, y, quality, sharpness, updated,
                      sizeChanged);
}

void TestHost::presentEdfResult(unsigned char* picture, int width, int height)
{
    auto* page = qobject_cast<LxEdfView*>(currentPage());
    if (page && page->isProcessing())
        page->presentResult(picture, width, height);
}

void TestHost::showExpandNotice(bool on)
{
    // This goes to the processing page, even when another tab is current.
    if (auto* page = qobject_cast<LxStitchView*>(processingPage()))
        page->setExpandNotice(on);
}

void TestHost::endProcessing()
{
    LxView* page = processingPage();
    if (!page)
        return;
    page->setProcessing(false);
    // Only a current page is refitted.
    if (page == currentPage())
        page->fitWindow();
}

void TestHost::resetCompositionButtons(bool)
{
    // The enable flag is ignored; only the number of calls is kept.
    ++compositionResets;
}

void TestHost::clearStatus(const QString& text)
{
    // For example, with texts ["a","b"], clearStatus("b") appends "" and clearStatus("a") changes
    // nothing.
    if (!statusTexts.isEmpty() && statusTexts.last() == text)
        statusTexts << QString();
}

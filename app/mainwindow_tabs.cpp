// The main window's tabs: one view per tab, the zoom list, the status items
// and save actions that follow the current view, opening and saving images,
// triggered frames, the trigger options, and the camera's errors and warnings.
#include "mainwindow.h"

#include "app/applog.h"
#include "picture/imagefile.h"
#include "picture/pictureopener.h"
#include "base/clock.h"
#include "camera/lxcamera.h"
#include "base/filedialog.h"
#include "base/globals.h"
#include "base/lxmessagebox.h"
#include "app/lxsavepanel.h"
#include "app/lxstatusbaritem.h"
#include "app/lxtabwidget.h"
#include "app/lxtriggeroptiondlg.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "views/lxedfview.h"
#include "views/lxstitchview.h"
#include "measure/imagewriter.h"
#include "measure/lxexiv2manager.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/savewait.h"
#include "measuretools/lxmeasurebar.h"
#include "measuretools/lxmeasureinfo.h"
#include "panels/lxadvbar.h"
#include "panels/lxctrlpanel.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <QApplication>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include <system_error>
#include <utility>
#include <vector>

LxVideoView* MainWindow::createVideoView()
{
    return new LxVideoView(m_tabWidget);
}

LxImageView* MainWindow::createImageView(bool unsaved)
{
    return new LxImageView(unsaved, m_tabWidget);
}

LxEdfView* MainWindow::createEdfView(ePOS corner)
{
    return new LxEdfView(m_tabWidget, corner);
}

LxStitchView* MainWindow::createStitchView()
{
    return new LxStitchView(m_tabWidget);
}

void MainWindow::addViewTab(LxView* view, QString title, int width, int height, double resolution, bool select,
                            const QImage& picture)
{
    // When a tab already has this title, that tab is selected and the new page does not become a
    // tab. The check runs on the title as given, before any numbering or "*".
    if (isViewExist(title))
        return;
    if (m_curView && m_curView->getMManager())
        m_curView->getMManager()->setMeasureMode(MODE_SELECT);
    setUpdatesEnabled(false);
    // Each page's measure messages reach onRecvCustomMsg, which drops every page's except the
    // current one's.
    connect(view, &LxView::customMeasureMsg, this, &MainWindow::onRecvCustomMsg);
    connect(view, &LxView::scaleIndexChanged, m_zoomBox, &QComboBox::setCurrentIndex);
    connect(view, &LxView::close, m_ctrlPanel, &LxCtrlPanel::closeView);
    connect(view, &LxView::canvChanged, this, &MainWindow::updateStatusBar);
    connect(view, &LxView::canUndoChanged, this, &MainWindow::onCanUndoChanged);

    if (title.isEmpty())
        title = QString::number(++m_unnamedCount);
    else if (title == g_ml->value("ids_edf"))
        title += QString::number(++m_edfCount);
    else if (title == g_ml->value("ids_stitch"))
        title += QString::number(++m_stitchCount);
    if (view->saveEnabled())
        title += QLatin1Char('*');

    // Without a picture only the size is set, and the content comes later; triggered frames call
    // present after this.
    if (picture.isNull())
        view->setInitSize(width, height);
    else
        view->setInitPicture(picture);
    if (LxMeasureManager* manager = view->getMManager()) {
        // The resolution is set before addTab, which can make the page current and read its
        // measures.
        manager->setResolution(resolution);
        manager->updateAll();
    }
    const int index = m_tabWidget->addTab(view, title);
    if (select)
        m_tabWidget->setCurrentIndex(index);
    setUpdatesEnabled(true);
}

bool MainWindow::isViewExist(const QString& title)
{
    // The search goes by exact tab text, "*" included. Selecting the match is a side effect that
    // addViewTab and onShowImage rely on.
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        if (m_tabWidget->tabText(i) == title) {
            m_tabWidget->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

LxView* MainWindow::videoView()
{
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        // Tabs whose widget is not an LxView are skipped.
        auto* view = qobject_cast<LxView*>(m_tabWidget->widget(i));
        if (view && view->type() == VIEW_VIDEO)
            return view;
    }
    return nullptr;
}

LxView* MainWindow::processingView()
{
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        auto* view = qobject_cast<LxView*>(m_tabWidget->widget(i));
        if (view && view->type() == VIEW_PROCESS && view->isProcessing())
            return view;
    }
    return nullptr;
}

void MainWindow::endProcessing()
{
    LxView* view = processingView();
    if (!view)
        return;
    view->setProcessing(false);
    // Only the current page is refitted and has its save action and status bar refreshed; another
    // page keeps its state until it becomes current.
    if (view == m_curView) {
        view->fitWindow();
        m_saveAct->setEnabled(view->saveEnabled());
        updateStatusBar();
    }
}

void MainWindow::resetAdvStatus(bool enable)
{
    // The processing bar may not exist yet, and then there is nothing to reset.
    if (!m_advBar)
        return;
    m_advBar->reset();
    m_advBar->enableAdv(enable);
}

void MainWindow::enableAutoCap(bool enable)
{
    m_autoCapAct->setEnabled(enable);
}

void MainWindow::onCurTabChanged(int index)
{
    // The index -1 (no tab left) gives a null page, which takes the else branch below.
    m_curView = qobject_cast<LxView*>(m_tabWidget->widget(index));
    resetMeasureStatus();
    if (m_curView) {
        m_curView->resetMManager();
        // Until the first page exists, the zoom list holds at most one entry. It is then filled
        // once with the g_zoomcnt percentages of g_zoom, each shown with a "%" sign.
        if (m_zoomBox->count() <= 1) {
            for (int i = 0; i < g_zoomcnt; ++i)
                m_zoomBox->addItem(QStringLiteral("%1%").arg(g_zoom[i]));
        }
        m_zoomBox->setEnabled(true);
        if (!m_curView->isFitted()) {
            // A page that just became a tab is not laid out yet; the fit
            // needs its real size.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            m_curView->fitWindow();
        }
        // The zoom entry is set after any fit, because fitting changes the page's scale.
        m_zoomBox->setCurrentIndex(m_curView->getScaleIndex());
        // A composition page that is still processing cannot be saved.
        m_saveAct->setEnabled(m_curView->saveEnabled() && !m_curView->isProcessing());
        m_quickSaveAct->setEnabled(m_curView->quickSaveEnabled());
        m_ctrlPanel->enablePanels(m_curView->type() == VIEW_VIDEO);
        m_measureBar->setEnable(!m_measureInfo->itemList().isEmpty());
    } else {
        m_zoomBox->setEnabled(false);
        m_saveAct->setEnabled(false);
        m_quickSaveAct->setEnabled(false);
        m_ctrlPanel->enablePanels(false);
        m_measureBar->setEnable(false);
    }
    updateStatusBar();
}

void MainWindow::onCurZoomScaleIndexChanged(int index)
{
    // The check skips -1 and any entry beyond g_zoom.
    if (m_curView && index >= 0 && index < g_zoomcnt)
        m_curView->updateScale(g_zoom[index]);
}

void MainWindow::updateStatusBar()
{
    if (!m_curView) {
        // With no page, all five status items are blanked.
        for (LxStatusBarItem* item : statusItems())
            item->setContent(QString());
        return;
    }
    m_canvasSizeItem->setContent(m_curView->getCanvSizeInfo());
    m_resItem->setContent(m_curView->getCanvResInfo());
    // On a live page only the frame rate is refreshed here; the recording and temperature items
    // keep what they show.
    if (m_curView->type() == VIEW_VIDEO) {
        m_fpsItem->setContent(cameraFpsInfo());
    } else {
        m_recordItem->setContent(QString());
        m_tempItem->setContent(QString());
        m_fpsItem->setContent(QString());
    }
}

void MainWindow::onCanUndoChanged(bool canUndo)
{
    // A page that is not current (one being closed) says nothing about the
    // current tab.
    if (!m_curView || sender() != m_curView)
        return;
    // Only a saved composition or a still opened from a file, or saved since, tracks undo. An
    // undoable change enables saving and marks the tab, and undoing everything clears both.
    const bool savedPicture = m_curView->type() == VIEW_PROCESS
                                  ? static_cast<LxProView*>(m_curView)->wasSaved()
                                  : m_curView->type() == VIEW_IMAGE && !static_cast<LxImageView*>(m_curView)->isUnsaved();
    if (!savedPicture)
        return;
    m_saveAct->setEnabled(canUndo);
    m_tabWidget->setToSave(canUndo);
}

void MainWindow::onOpenImage()
{
    // A work folder that no longer exists falls back to the home folder.
    if (!QDir(m_workDir).exists())
        m_workDir = QDir::homePath();
    // Every image the program reads first, then each type by its name; FITS
    // is read under its other usual names too.
    QStringList patterns, filters;
    for (const ImageFileType& type : kSavedImageTypes) {
        QString read = QLatin1String(type.patterns);
        if (read == QLatin1String("*.fits"))
            read += QStringLiteral(" *.fit *.fts");
        patterns << read;
        filters << namedFilter(type.textId, read);
    }
    // BMP is read but is not among the saved types, so it is added by hand. The all-images filter
    // goes first and covers every pattern.
    patterns << QStringLiteral("*.bmp");
    filters << namedFilter("ids_bmpimage", QStringLiteral("*.bmp"));
    filters.prepend(namedFilter("ids_allimages", patterns.join(QLatin1Char(' '))));
    // A cancelled dialog gives an empty path, which onShowImage ignores.
    onShowImage(QFileInfo(chooseOpenFile(nullptr, m_workDir, filters.join(QStringLiteral(";;")))));
}

void MainWindow::onShowImage(const QFileInfo& file)
{
    if (file.filePath().isEmpty())
        return;
    // A picture already in a tab, or still queued for decoding, is not asked for again.
    if (isViewExist(file.fileName()) || m_pictureOpener->isOpening(file.absoluteFilePath()))
        return;
    // The window goes on while the picture decodes; the cursor says it is busy.
    const bool first = !m_pictureOpener->busy();
    // The busy cursor is pushed once per batch; onPictureOpened pops it when the opener is no
    // longer busy.
    if (first)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        m_pictureOpener->open(file.absoluteFilePath());
        showOpeningStatus();
    } catch (const std::system_error& error) {
        // No thread to decode on (ulimit -u): the file is not opened, the window goes on.
        qCWarning(lcApp, "cannot start a thread to open %s: %s", qUtf8Printable(file.absoluteFilePath()), error.what());
        // The cursor is popped only if this call pushed it, which keeps the override stack
        // balanced.
        if (first)
            QApplication::restoreOverrideCursor();
        LxMessageBox(this,
                     formatText(g_ml->value("ids_opennothread"),
                                {QDir::toNativeSeparators(file.absoluteFilePath()),
                                 QString::fromLocal8Bit(error.code().message().c_str())}),
                     MSG_OK, MSG_OK)
            .display();
    }
}

void MainWindow::showOpeningStatus()
{
    QStringList names;
    for (const QString& path : m_pictureOpener->asked())
        names << QFileInfo(path).fileName();
    if (names.isEmpty()) {
        // Another's message shown since is left.
        if (statusBar()->currentMessage() == m_openingStatus)
            statusBar()->clearMessage();
        m_openingStatus.clear();
        return;
    }
    // The first asked path is the one being decoded. For example, for a.png, b.png and c.png the
    // message names "a.png", then "b.png, c.png".
    const QString decoding = names.takeFirst();
    m_openingStatus = names.isEmpty()
                          ? formatText(g_ml->value("ids_openingpicture"), {decoding})
                          : formatText(g_ml->value("ids_openingpictures"), {decoding, names.join(QStringLiteral(", "))});
    statusBar()->showMessage(m_openingStatus);
}

namespace {

// Why the picture file at path did not open.
QString openRefusalText(const QString& path, const DecodedPicture& picture)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (picture.status) {
    case DecodedPicture::TooLarge:
        // The limit is shown in whole millions of pixels, e.g. 250000000 gives 250.
        return formatText(g_ml->value("ids_imagetoolarge"), {name, static_cast<int>(picture.maxPixels / 1000000)});
    case DecodedPicture::TooMuchWork: return formatText(g_ml->value("ids_opentoomuchwork"), {name});
    case DecodedPicture::TooMuchMemory: return formatText(g_ml->value("ids_opentoomuchmemory"), {name});
    case DecodedPicture::Changed: return formatText(g_ml->value("ids_openchanged"), {name});
    case DecodedPicture::Undecodable: return formatText(g_ml->value("ids_openundecodable"), {name});
    case DecodedPicture::NotStarted: return formatText(g_ml->value("ids_opennotstarted"), {name, picture.reason});
    case DecodedPicture::ProcessorLimit:
        return formatText(g_ml->value("ids_openprocessorlimit"), {name, picture.reason});
    case DecodedPicture::TimedOut: return formatText(g_ml->value("ids_opentimedout"), {name});
    case DecodedPicture::JbigTiff: return formatText(g_ml->value("ids_openjbigtiff"), {name});
    // These fall through to the generic open failure text below.
    case DecodedPicture::Unreadable:
    case DecodedPicture::Ok:
    case DecodedPicture::Cancelled: break;
    }
    return formatText(g_ml->value("ids_openfilefail"), {name});
}

}  // namespace

void MainWindow::onPictureOpened(const QString& path, const DecodedPicture& picture)
{
    // This pairs with the cursor pushed in onShowImage when the batch began.
    if (!m_pictureOpener->busy())
        QApplication::restoreOverrideCursor();
    // Before any box: it names what is still decoding, or goes.
    showOpeningStatus();
    const QFileInfo file(path);
    // Cancelled decodes, and files opened meanwhile under the same name, go without a box.
    if (picture.status == DecodedPicture::Cancelled || isViewExist(file.fileName()))
        return;
    if (picture.status != DecodedPicture::Ok) {
        LxMessageBox(this, openRefusalText(path, picture), MSG_OK, MSG_OK).display();
        return;
    }
    const QImage& image = picture.image;
    LxImageView* view = createImageView(false);
    view->setFilePath(file.absoluteFilePath(), picture.entries);
    double resolution = 0;
    // Shapes come from the picture's maker note, which also sets the resolution; without a maker
    // note the resolution stays 0 and no shapes are added.
    const QList<LxShape*> shapes =
        picture.makerNote.isEmpty()
            ? QList<LxShape*>()
            : LxExiv2Manager::sharedInstance()->extractShapesFromExiv2Info(
                  reinterpret_cast<const uchar*>(picture.makerNote.constData()), picture.makerNote.size(), resolution);
    addViewTab(view, file.fileName(), image.width(), image.height(), resolution, true, image);
    // The FITS keys and shapes are set after addViewTab, so the manager already holds the
    // resolution the shapes are measured with.
    view->canvas()->setFitsKeys(picture.fitsKeys);
    view->getMManager()->addExifShapes(shapes);
    m_workDir = file.absolutePath();
}

void MainWindow::onSaveImage()
{
    if (!m_curView)
        return;
    // The page and its tab stay until the save and its boxes are done.
    const SaveScope saving;
    // Another tab may come and be chosen (a triggered frame's) while the
    // save waits for its EXIF step: the saved page's tab is renamed.
    LxView* view = m_curView;
    // The returned name is empty when nothing was saved. A live page's save writes a file but
    // never renames the live tab.
    const QString name = view->saveImage(false, m_withLayer);
    if (name.isEmpty() || view->type() == VIEW_VIDEO)
        return;
    // The tab is found by the page, not by the current index, since the current tab may have
    // changed while the save ran.
    m_tabWidget->setTabText(m_tabWidget->indexOf(view), name);
    if (view == m_curView)
        m_saveAct->setEnabled(false);
}

void MainWindow::handleError(eErrors error)
{
    // The table has eight entries, one for each eErrors value from 0 to ERR_BANDWIDTH in the
    // enum's order; several errors share the preview failure text.
    static const char* const ids[] = {"ids_previewfail", "ids_previewfail", "ids_surpriseremoval",
                                      "ids_previewfail", "ids_captureerror", "ids_recordfail1",
                                      "ids_recordfail1", "ids_previewbandwidth"};
    if (error < 0 || error > ERR_BANDWIDTH)
        return;
    const QString text = g_ml->value(ids[error]);
    // An error whose language text is empty shows no box.
    if (!text.isEmpty())
        LxMessageBox(this, text, MSG_OK, MSG_OK).display();
}

QString triggerRangeText(const QString& format, const QString& minimum, const QString& maximum)
{
    // For example, "from %s to %s" with 1 ms and 5 s gives "from 1 ms to 5 s"; a format without
    // "%s" is returned unchanged.
    const int first = format.indexOf(QLatin1String("%s"));
    if (first < 0)
        return format;
    QString rest = format.mid(first + 2);
    rest.replace(QLatin1String("%s"), maximum);
    return format.left(first) + minimum + rest;
}

void MainWindow::handleWarning(eWarnings warning)
{
    QString text;
    if (warning == WARN_TRIGGER_TIME_RANGE) {
        QString minimum, maximum;
        m_ctrlPanel->getTriggerTimeString(minimum, maximum);
        text = triggerRangeText(g_ml->value("ids_exptimeoutofrange"), minimum, maximum);
    } else if (warning == WARN_MAKE_PATH) {
        text = QStringLiteral("Failed to make path");
    } else {
        return;
    }
    LxMessageBox(this, text, MSG_OK, MSG_OK).display();
}

namespace {

// The FITS keys of a triggered frame: the camera's, or just the time.
FitsKeys triggeredFrameKeys(const LxCamera* camera)
{
    return camera ? camera->captureKeys() : fitsCaptureKeys(currentDateTime(), -1, QString());
}

}  // namespace

void MainWindow::countTriggeredFrame()
{
    ++m_triggerFrames;
}

void MainWindow::onMultiTrigger(const QImage& image)
{
    // Every triggered frame is counted, whatever the show mode; m_triggerSaved counts only frames
    // written to disk.
    countTriggeredFrame();
    if (m_curView && m_curView->type() == VIEW_VIDEO)
        m_fpsItem->setText(cameraFpsInfo());
    switch (m_triggerShowMode) {
    case TRIGGER_SHOW_SAVE:
        saveTriggeredFrame(image);
        break;
    case TRIGGER_SHOW_NEWTAB:
        // While closeAllPages asks about the pages, frames are queued rather than opened, each
        // with the keys of its own arrival.
        if (m_closingPages)
            m_framesDuringClose.emplace_back(image, triggeredFrameKeys(m_ctrlPanel->m_camera));
        else
            openTriggeredFrame(image, triggeredFrameKeys(m_ctrlPanel->m_camera));
        break;
    default:
        if (auto* live = qobject_cast<LxCanvasView*>(videoView()))
            live->present(image);
        break;
    }
}

void MainWindow::openTriggeredFrame(const QImage& image, const FitsKeys& keys)
{
    LxImageView* view = createImageView(true);
    // The page is unsaved and untitled, so it gets the next number and a "*", and resolution 0;
    // the frame itself is then shown by present.
    addViewTab(view, QString(), image.width(), image.height(), 0, true);
    view->present(image);
    view->canvas()->setFitsKeys(keys);
}

bool MainWindow::closeAllPages()
{
    // A page for each frame that comes while the user answers would be one
    // more question after each answer: with a series faster than the user,
    // a close without end.
    m_closingPages = true;
    const bool closed = m_tabWidget->closeAll(-1);
    m_closingPages = false;
    // exchange empties the queue, so a later close starts with no frames left from this one.
    auto frames = std::exchange(m_framesDuringClose, {});
    if (closed) {
        if (!frames.empty())
            qCInfo(lcApp, "%d triggered frames came while the window closed and go with it", int(frames.size()));
        return true;
    }
    // The close was cancelled: the series goes on where it was.
    for (const auto& [image, keys] : frames)
        openTriggeredFrame(image, keys);
    return false;
}

void MainWindow::saveTriggeredFrame(const QImage& image)
{
    QString name = triggerDlg()->savePanel()->rules().getFileName(false);
    // An empty name means the folder could not be made; the frame is dropped and the warning
    // shown.
    if (name.isEmpty()) {
        handleWarning(WARN_MAKE_PATH);
        return;
    }
    // Another writer may have taken the name since it was made.
    name = SaveRules::renumberIfTaken(name);
    ImageMarkup markup;
    markup.fitsKeys = triggeredFrameKeys(m_ctrlPanel->m_camera);
    // A series goes on after a failed write; the status bar says so.
    const ImageWriteResult written = writeImage(image, name, markup);
    // A failed write is reported in the status bar only, so a running series is not stopped by a
    // box.
    if (written.written)
        ++m_triggerSaved;
    else
        statusBar()->showMessage(frameWriteFailureText(name, written.reason));
}

void MainWindow::onTriggerDone()
{
    // For example, 10 frames with 8 saved are reported; both counters then start again for the
    // next command.
    statusBar()->showMessage(formatText(g_ml->value("ids_triggerdone"), {m_triggerFrames, m_triggerSaved}));
    m_triggerFrames = 0;
    m_triggerSaved = 0;
}

void MainWindow::onOpenTriggerOptionDlg()
{
    LxTriggerOptionDlg* dlg = triggerDlg();
    dlg->setTriggerShowMode(m_triggerShowMode);
    dlg->setParams(m_saveParam);
    const UsbCameraModel* model = m_ctrlPanel->m_curUsbDevice.model;
    // I/O options are offered only for a known USB model with I/O control.
    dlg->setIOSupp(model && model->ioctrol != 0);
    dlg->setIOParam(m_ioParam);
    // A cancelled dialog keeps the show mode, save parameters and I/O settings as they were.
    if (dlg->exec() != QDialog::Accepted)
        return;
    m_triggerShowMode = dlg->triggerShowMode();
    m_saveParam = dlg->savePanel()->getParams();
    m_ioParam = dlg->ioParam();
    // The accepted I/O settings are passed on to the control panel at once.
    m_ctrlPanel->setIOControlParams(m_ioParam);
}


#include "mainwindow.h"

#include "base/buildconfig.h"
#include "base/globals.h"
#include "app/lxautocapturedlg.h"
#include "base/lxmessagebox.h"
#include "app/lxsavepanel.h"
#include "app/lxsetdlg.h"
#include "app/lxstatusbaritem.h"
#include "app/lxtabwidget.h"
#include "app/lxtriggeroptiondlg.h"
#include "app/maincapturehost.h"
#include "app/mainshapecontext.h"
#include "base/settings.h"
#include "base/maploader.h"
#include "app/qttranslation.h"
#include "base/resources.h"
#include "camera/LXLibLoader.h"
#include "camera/camlog.h"
#include "camera/netevents.h"
#include "measure/lxmeasuremanager.h"
#include "measure/savewait.h"
#include "measuretools/lxmeasurebar.h"
#include "measuretools/lxmeasureinfo.h"
#include "panels/lxadvbar.h"
#include "panels/lxctrlpanel.h"
#include "panels/lxdockbar.h"
#include "panels/lxdocktitle.h"
#include "panels/lxpanel.h"
#include "picture/pictureopener.h"
#include "views/lxview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

MainWindow* g_mw = nullptr;

namespace {

// While the window's close asks and saves, a close the window system sends
// again (its close button once more, alt+F4) reaches the window's QWindow
// only: Qt takes the window for closing already, accepts that close itself,
// takes the window away and quits, pages unasked and the save under way
// broken off. Refused here, the window system is told the window stays; the
// close under way is the one close. (The program's own close() meanwhile
// does nothing, Qt seeing the window closing.)
class RepeatedCloseRefusal : public QObject {
public:
    explicit RepeatedCloseRefusal(QWindow* window)
        : m_window(window)
    {
        if (window)
            window->installEventFilter(this);
    }
    ~RepeatedCloseRefusal() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }

private:
    const QPointer<QWindow> m_window;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    initResources();
    loadSettings();
    // The text table reads the language code through g_mw.
    g_mw = this;
    g_ml->init(m_language);
    installQtTranslation(m_language);
    m_settingsNotices.textsLoaded();
    // Shapes ask the window for zoom, calibration and default pens.
    m_shapeContext = std::make_unique<MainShapeContext>(this);
    LxShapeContext::install(m_shapeContext.get());
    // Cameras ask the window for pages, names, figures and messages.
    m_captureHost = std::make_unique<MainCaptureHost>(this);
    LxCaptureHost::install(m_captureHost.get());

    createStatusBar();
    createControlPanel();
    createDisplayPanel();
    createToolBar();
    setStyleSheet(QStringLiteral(";"));

    setFocusPolicy(Qt::ClickFocus);
    // The camera dock reaches down to the status bar; the result dock stops at it.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
}

void MainWindow::attachCameraLibraries()
{
    g_lib->Vexacam_HotPlug(&MainWindow::VexacamHotPlugCallback, this);
    // The network library's events go to its cameras; a changed list to the
    // panels. Made after the control panel, it goes after it: the library
    // is finished once the closed cameras' files are complete.
    m_netEvents = new LxNetEvents(this);
    connect(m_netEvents, &LxNetEvents::listChanged, m_ctrlPanel, &LxCtrlPanel::onEventEnum);
    m_netEvents->start();
    m_ctrlPanel->listCameras();
}

LxTriggerOptionDlg* MainWindow::triggerDlg() const
{
    if (!m_triggerDlg) {
        auto* window = const_cast<MainWindow*>(this);
        m_triggerDlg = new LxTriggerOptionDlg(window);
        connect(m_triggerDlg, &LxTriggerOptionDlg::counterReset, window, &MainWindow::onTriggerCounterReset);
        m_triggerDlg->setTriggerShowMode(m_triggerShowMode);
        m_triggerDlg->setParams(m_saveParam);
        m_triggerDlg->setIOParam(m_ioParam);
    }
    return m_triggerDlg;
}

LxAutoCaptureDlg* MainWindow::autoCapDlg() const
{
    if (!m_autoCapDlg)
        m_autoCapDlg = new LxAutoCaptureDlg(const_cast<MainWindow*>(this));
    return m_autoCapDlg;
}

MainWindow::~MainWindow()
{
    // A window that goes without its close (the program quits from
    // elsewhere, a close broken off) still has its camera: it is closed
    // while the panels and the live page it reports to are whole, and its
    // values are kept as at a close.
    if (m_ctrlPanel->m_camera)
        m_ctrlPanel->closeDevice();
    // Pages still open go with the window; they must not report to it while
    // it is half gone.
    disconnect(m_tabWidget, nullptr, this, nullptr);
    for (int i = 0; i < m_tabWidget->count(); ++i)
        disconnect(m_tabWidget->widget(i), nullptr, this, nullptr);
    m_curView = nullptr;
    // A picture still decoding is not shown.
    if (m_pictureOpener->busy())
        QApplication::restoreOverrideCursor();
    delete m_pictureOpener;
    // The library's hot-plug notices would otherwise reach a window that is gone.
    if (m_netEvents)
        g_lib->Vexacam_HotPlug(nullptr, nullptr);
    if (g_mw == this)
        g_mw = nullptr;
}

void MainWindow::createStatusBar()
{
    QStatusBar* bar = statusBar();
    for (LxStatusBarItem** item : {&m_recordItem, &m_fpsItem, &m_tempItem, &m_canvasSizeItem, &m_resItem}) {
        *item = new LxStatusBarItem(QString(), bar);
        bar->addPermanentWidget(*item, 0);
    }
    connect(m_resItem, &LxStatusBarItem::itemDoubleClicked, this, &MainWindow::onResLabelDoubleClicked);
}

void MainWindow::createControlPanel()
{
    m_dockBar = new LxDockBar(this);
    m_dockBar->hide();
    addToolBar(Qt::LeftToolBarArea, m_dockBar);
    connect(m_dockBar, &LxDockBar::sideBarHidden, this, &MainWindow::onShowSideDocks);

    m_cameraDock = new QDockWidget(g_ml->value("ids_camera"), this);
    m_cameraDock->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_cameraDock->setFeatures(QDockWidget::DockWidgetClosable);
    auto* title = new LxDockTitle(LxDockTitle::DOCK_CAMERA, m_cameraDock);
    m_cameraDock->setTitleBarWidget(title);
    addDockWidget(Qt::LeftDockWidgetArea, m_cameraDock);

    m_ctrlPanel = new LxCtrlPanel(*m_captureHost, this);
    connect(m_ctrlPanel, &LxCtrlPanel::notifyFpsInfo, m_fpsItem, &LxStatusBarItem::setContent);
    connect(m_ctrlPanel, &LxCtrlPanel::notifyRecordInfo, m_recordItem, &LxStatusBarItem::setContent);
    connect(m_ctrlPanel, &LxCtrlPanel::notifyTempInfo, m_tempItem, &LxStatusBarItem::setContent);
    connect(m_ctrlPanel, &LxCtrlPanel::notifyProfileInfo, this, &MainWindow::onNotifyProfile);
    connect(m_ctrlPanel, &LxCtrlPanel::errorOccured, this, &MainWindow::handleError);
    connect(m_ctrlPanel, &LxCtrlPanel::warnOccured, this, &MainWindow::handleWarning);
    connect(m_ctrlPanel, &LxCtrlPanel::openTriggerOptionDlg, this, &MainWindow::onOpenTriggerOptionDlg);
    connect(m_ctrlPanel, &LxCtrlPanel::autoCaptureFinished, this, &MainWindow::onTimeLapseFinished);
    connect(title, &LxDockTitle::hideDock, this, &MainWindow::onHideSideDocks);

    m_cameraDock->setWidget(m_ctrlPanel);
    m_cameraDock->raise();
    reLayoutActions();
}

void MainWindow::createDisplayPanel()
{
    auto* layout = new QVBoxLayout;
    m_tabWidget = new LxTabWidget;
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &MainWindow::onCurTabChanged);
    m_pictureOpener = new PictureOpener(this);
    connect(m_pictureOpener, &PictureOpener::opened, this, &MainWindow::onPictureOpened);
    layout->addWidget(m_tabWidget);

    m_infoBtn = new QToolButton;
    m_infoBtn->setFixedSize(DpiScale(20), DpiScale(12));
    m_infoBtn->setStyleSheet(QStringLiteral(
        "QToolButton:hover{ background:light gray } QToolButton{ border-radius:6px; background:transparent}"));
    m_infoBtn->setArrowType(Qt::UpArrow);
    connect(m_infoBtn, &QToolButton::clicked, this, &MainWindow::onInfoBtnClicked);
    layout->addWidget(m_infoBtn, 0, Qt::AlignHCenter);

    m_measureInfo = new LxMeasureInfo;
    m_measureInfo->setShapeItemStates(m_measureStates);
    connect(m_measureInfo, &LxMeasureInfo::postTableMsg, this, &MainWindow::onRecvTableMsg);

    m_resultTabWidget = new QTabWidget;
    m_resultTabWidget->setTabPosition(QTabWidget::South);
    m_resultTabWidget->addTab(m_measureInfo, g_ml->value("ids_measurement"));

    m_resultDock = new QDockWidget(this);
    m_resultDock->setAllowedAreas(Qt::BottomDockWidgetArea);
    m_resultDock->setFeatures(QDockWidget::DockWidgetClosable);
    m_resultDock->setTitleBarWidget(new QWidget(m_resultDock));
    addDockWidget(Qt::BottomDockWidgetArea, m_resultDock);
    m_resultDock->setWidget(m_resultTabWidget);
    m_resultDock->hide();
    m_resultDockHeight = m_resultDock->sizeHint().height();

    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* central = new QWidget;
    central->setLayout(layout);
    setCentralWidget(central);
}

void MainWindow::createToolBar()
{
    setContextMenuPolicy(Qt::NoContextMenu);

    QToolBar* bar = addToolBar(QString());
    bar->setStyleSheet(QStringLiteral(";"));
    bar->setIconSize(QSize(TOOLBARSIZE, TOOLBARSIZE));
    bar->setAllowedAreas(Qt::TopToolBarArea);
    bar->setFloatable(false);
    auto action = [bar](const char* icon, const char* text) {
        return bar->addAction(QIcon(QLatin1String(icon)), g_ml->value(text));
    };
    m_openAct = action(":/images/open.svg", "ids_open");
    m_openAct->setShortcut(QKeySequence::Open);
    m_saveAct = action(":/images/save.svg", "ids_save");
    m_saveAct->setShortcut(QKeySequence::Save);
    m_saveAct->setEnabled(false);
    m_quickSaveAct = action(":/images/qsave.svg", "ids_quicksave");
    m_quickSaveAct->setEnabled(false);
    m_autoCapAct = action(":/images/acstart.svg", "ids_videostarttimelapse");
    m_autoCapAct->setEnabled(false);
    m_zoomBox = new QComboBox;
    m_zoomBox->setToolTip(g_ml->value("ids_zoom"));
    bar->addWidget(m_zoomBox);
    m_setAct = action(":images/set.svg", "ids_option");
    m_aboutAct = action(":/images/about.svg", "ids_about");
    connect(m_openAct, &QAction::triggered, this, &MainWindow::onOpenImage);
    connect(m_saveAct, &QAction::triggered, this, &MainWindow::onSaveImage);
    connect(m_quickSaveAct, &QAction::triggered, m_ctrlPanel, &LxCtrlPanel::onQuickSaveImage);
    connect(m_autoCapAct, &QAction::triggered, this, &MainWindow::onAutoCap);
    connect(m_zoomBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::onCurZoomScaleIndexChanged);
    connect(m_setAct, &QAction::triggered, this, &MainWindow::onSetting);
    connect(m_aboutAct, &QAction::triggered, this, &MainWindow::onOpenAbout);

    m_measureBar = new LxMeasureBar;
    addToolBar(m_measureBar);
    connect(m_measureBar, &LxMeasureBar::clicked, this, &MainWindow::onShapeClicked);
    connect(m_measureBar, &LxMeasureBar::scaleBarClicked, this, &MainWindow::onScaleBarClicked);
    connect(m_measureBar, &LxMeasureBar::deleteAllClicked, this, &MainWindow::onDeleteAllClicked);
    connect(m_measureBar, &LxMeasureBar::saveWithLayer, this, &MainWindow::setWithLayer);
    connect(m_measureBar, &LxMeasureBar::calibrationClicked, this, &MainWindow::onCalibrationClicked);
    connect(m_measureBar, &LxMeasureBar::curUnitChanged, this, &MainWindow::onUnitIndexChanged);
    connect(m_measureBar, &LxMeasureBar::curMagnifyChanged, this, &MainWindow::onMagnifyIndexChanged);
    connect(m_measureBar, &LxMeasureBar::exportClicked, this, &MainWindow::onExportClicked);
    m_measureBar->addCalibrations(m_calibrations);
    m_measureBar->setWithLayer(m_withLayer);
    m_measureBar->setMagnifyIndex(m_calibrationIndex);
    m_measureBar->setUnitIndex(getUnit());

    if (g__EXTRA_BAR()) {
        m_advBar = new LxAdvBar;
        addToolBar(m_advBar);
        connect(m_advBar, &LxAdvBar::process, this, [this](eAdvMode mode) {
            m_ctrlPanel->onProcess(mode);
            m_advBar->showRunning(m_ctrlPanel->isProcessing());
        });
        connect(m_advBar, &LxAdvBar::busy, this, [this](const QString& text) {
            if (text.isEmpty())
                statusBar()->clearMessage();
            else
                statusBar()->showMessage(text);
        });
    }
}

QList<QAction*> MainWindow::mainActions() const
{
    return {m_openAct, m_saveAct, m_quickSaveAct, m_autoCapAct, m_setAct, m_aboutAct};
}

QList<LxStatusBarItem*> MainWindow::statusItems() const
{
    return {m_recordItem, m_fpsItem, m_tempItem, m_canvasSizeItem, m_resItem};
}

QSize MainWindow::sizeHint() const
{
    return QSize(1000, 800);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        m_mousePressed = true;
    else if (event->type() == QEvent::MouseButtonRelease)
        m_mousePressed = false;
    if (event->type() == QEvent::Resize && watched == m_tabWidget) {
        if (m_mousePressed) {
            // The user drags a dock's edge: remember the size given.
            if (m_cameraDock->isVisible())
                m_panelWidth = m_cameraDock->width();
            if (m_resultDock->isVisible())
                m_resultDockHeight = m_resultDock->height();
        } else {
            if (m_panelWidth != 0)
                resizeDocks({m_cameraDock}, {m_panelWidth}, Qt::Horizontal);
            if (m_resultDockHeight != 0)
                resizeDocks({m_resultDock}, {m_resultDockHeight}, Qt::Vertical);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (handleKeyEvent(event))
        event->accept();
    else
        m_measureInfo->handleKeyPressEvent(event, false);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    m_measureInfo->handleKeyReleaseEvent(event);
}

bool MainWindow::handleKeyEvent(QKeyEvent* event)
{
    eDirection direction;
    switch (event->key()) {
    case Qt::Key_Backspace:
        onShapeClicked(ACT_DELETE);
        return true;
    case Qt::Key_Left: direction = DIRECTION_LEFT; break;
    case Qt::Key_Right: direction = DIRECTION_RIGHT; break;
    case Qt::Key_Up: direction = DIRECTION_UP; break;
    case Qt::Key_Down: direction = DIRECTION_DOWN; break;
    default: return false;
    }
    if (LxMeasureManager* manager = curManager())
        manager->move(direction, 1);
    return true;
}

bool MainWindow::nativeEvent(const QByteArray&, void*, long*)
{
    return false;
}

void MainWindow::onOpenAbout()
{
    const QString built = QStringLiteral("%1: %2 %3")
                              .arg(g_ml->value("ids_built"), QStringLiteral(__DATE__), QStringLiteral(__TIME__));
    const QString version = g_ml->value("ids_version") + QStringLiteral(": Linux ")
                            + QLatin1String(get__APP_VERSION()) + QLatin1Char('.')
                            + QLatin1String(get__SVNREVISION());
    LxMessageBox(this, QStringLiteral("<p>") + built + QStringLiteral("<p>") + version, MSG_OK, MSG_OK).display();
}

void MainWindow::onTriggerCounterReset()
{
    m_ctrlPanel->resetTriggerCounter();
}

void MainWindow::onHideSideDocks()
{
    for (LxPanel* panel : m_ctrlPanel->m_visiblePanels)
        panel->switchNavBar();
    m_cameraDock->hide();
    m_dockBar->show();
}

void MainWindow::onShowSideDocks(bool)
{
    m_ctrlPanel->reLayoutPanels();
    for (LxPanel* panel : m_ctrlPanel->m_visiblePanels)
        panel->switchNavBar();
    m_cameraDock->show();
}

void MainWindow::reLayoutActions()
{
    m_dockBar->resetBar();
    const bool compact = m_dockBar->isVisible();
    for (LxPanel* panel : m_ctrlPanel->m_visiblePanels) {
        panel->reset(compact);
        panel->setVisible(!compact);
        m_dockBar->addItem(panel);
    }
}

void MainWindow::onInfoBtnClicked()
{
    const bool show = m_resultDock->isHidden();
    m_resultDock->setVisible(show);
    m_infoBtn->setArrowType(show ? Qt::DownArrow : Qt::UpArrow);
}

QString MainWindow::getSaveFileName(bool video)
{
    m_quickSaveRules.setParams(m_saveParam);
    const QString name = m_quickSaveRules.getFileName(video);
    if (name.isEmpty())
        handleWarning(WARN_MAKE_PATH);
    return name;
}

void MainWindow::onSetting()
{
    if (!m_setDlg)
        m_setDlg = new LxSetDlg(this);
    m_setDlg->loadPages(*this);
    // The example shows the name of the next quick save or recording: the
    // page starts from their rules, counter included.
    m_quickSaveRules.setParams(m_saveParam);
    m_setDlg->savePanel()->setRules(m_quickSaveRules);
    if (m_setDlg->exec() != QDialog::Accepted)
        return;
    m_setDlg->takePages(*this);
    m_measureInfo->setShapeItemStates(m_measureStates);
    m_measureBar->addCalibrations(m_calibrations);
}

void MainWindow::VexacamHotPlugCallback(void* ctx)
{
    emit static_cast<MainWindow*>(ctx)->m_ctrlPanel->eventHotPlug(QString());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A save lets the window's events through while it waits (for its EXIF
    // step, in its boxes), a close among them; the pages it would close must
    // outlive the save, so the close comes once no save runs, and asks about
    // the pages there are then.
    if (savesRunning()) {
        event->ignore();
        if (!std::exchange(m_closeDeferred, true)) {
            whenSavesEnd(this, [this] {
                m_closeDeferred = false;
                close();
            });
        }
        return;
    }
    // The camera's values and the panels' states, written as the camera
    // closes with its page, and the window's own settings: one write.
    const SettingsBatch settings;
    const RepeatedCloseRefusal oneClose(windowHandle());
    if (!closeAllPages()) {
        event->ignore();
        return;
    }
    event->accept();
    m_calibrationIndex = m_measureBar->magnifyBox()->currentIndex();
    saveSettings();
    // A closed camera still completing a file or closing its device needs
    // the library until then: the library is finished with the window instead.
    if (m_netEvents && !m_ctrlPanel->camerasAtWork())
        m_netEvents->finish();
    QMainWindow::closeEvent(event);
}

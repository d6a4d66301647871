#include "mainwindow.h"

#include "app/buildconfig.h"
#include "app/lxautocapturedlg.h"
#include "app/lxmessagebox.h"
#include "app/lxsavepanel.h"
#include "app/lxsetdlg.h"
#include "app/lxtabwidget.h"
#include "app/maploader.h"
#include "camera/LXLibLoader.h"
#include "imagepro/lxedfview.h"
#include "imagepro/lxstitchview.h"
#include "measure/lxmeasuremanager.h"
#include "views/lxview.h"

#include <QCloseEvent>

#include <algorithm>

MainWindow* g_mw = nullptr;

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    loadSettings();
    g_mw = this;
    g_ml->init(m_language);
    setStyleSheet(";");
    // Quick saves and recordings are named by the dialog's save page, so it
    // holds the current rules from the start.
    m_setDlg = new LxSetDlg(this);
    m_setDlg->loadPages(*this);
    m_autoCapDlg = new LxAutoCaptureDlg(this);
    m_tabWidget = new LxTabWidget(this);
    setCentralWidget(m_tabWidget);
    connect(m_tabWidget, &QTabWidget::currentChanged, this,
            [this](int index) { m_curView = qobject_cast<LxView*>(m_tabWidget->widget(index)); });

    g_lib->Vexanam_Init(&MainWindow::VexanamEventCallback, this);
    g_lib->Vexanam_PriFlag(0, 1);
    if (!get__SUPPORT_NAM())
        g_lib->Vexanam_PriFlag(0, 2);

    setFocusPolicy(Qt::ClickFocus);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
}

MainWindow::~MainWindow()
{
    if (g_mw == this)
        g_mw = nullptr;
}

QSize MainWindow::sizeHint() const
{
    return QSize(1000, 800);
}

QString MainWindow::getSaveFileName(bool video)
{
    const QString name = m_setDlg->savePanel()->getFileName(video);
    if (name.isEmpty())
        handleWarning(WARN_MAKE_PATH);
    return name;
}

Calibration MainWindow::getCurCalibration() const
{
    // Entry 0 of the magnification list is no calibration; an index past the
    // list stands for its last entry.
    const int entry = std::min(m_calibrationIndex, int(m_calibrations.size()));
    return entry >= 1 ? m_calibrations.at(entry - 1) : Calibration();
}

double MainWindow::getResolution() const
{
    if (m_curView && m_curView->type() != VIEW_VIDEO && m_curView->getMManager())
        return m_curView->getMManager()->resolution();
    return getCurCalibration().resolution;
}

int MainWindow::getUnit() const
{
    return getResolution() > 0 ? getCurCalibration().unit : UNIT_PIXEL;
}

int MainWindow::getCaptureNum() const
{
    return m_autoCapDlg->captureNum();
}

double MainWindow::getCaptureTime() const
{
    return m_autoCapDlg->captureTime();
}

int MainWindow::getCaptureTotalTime() const
{
    return -1;
}

int MainWindow::getCaptureCompTime() const
{
    return -1;
}

LxEdfView* MainWindow::createEdfView(ePOS corner)
{
    return new LxEdfView(m_tabWidget, corner);
}

LxStitchView* MainWindow::createStitchView()
{
    return new LxStitchView(m_tabWidget);
}

void MainWindow::addViewTab(LxView* view, const QString& title, int width, int height, double resolution, bool select)
{
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        if (m_tabWidget->tabText(i) == title) {
            m_tabWidget->setCurrentIndex(i);
            return;
        }
    }
    if (m_curView && m_curView->getMManager())
        m_curView->getMManager()->setMeasureMode(MODE_SELECT);
    QString name = title;
    if (name.isEmpty())
        name = QString::number(++m_unnamedTabs);
    else if (name == g_ml->value("ids_edf"))
        name += QString::number(++m_edfTabs);
    else if (name == g_ml->value("ids_stitch"))
        name += QString::number(++m_stitchTabs);
    if (view->saveEnabled())
        name += QLatin1Char('*');
    view->setInitSize(width, height);
    if (LxMeasureManager* manager = view->getMManager()) {
        manager->setResolution(resolution);
        manager->updateAll();
    }
    const int index = m_tabWidget->addTab(view, name);
    if (select)
        m_tabWidget->setCurrentIndex(index);
}

LxView* MainWindow::videoView()
{
    for (int i = 0; i < m_tabWidget->count(); ++i) {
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
    if (view == m_curView)
        view->fitWindow();
}

void MainWindow::handleWarning(eWarnings warning)
{
    if (warning == WARN_MAKE_PATH)
        LxMessageBox(this, QStringLiteral("Failed to make path"), MSG_OK, MSG_OK).display();
}

void MainWindow::onSetting()
{
    m_setDlg->loadPages(*this);
    if (m_setDlg->exec() == QDialog::Accepted)
        m_setDlg->takePages(*this);
}

void MainWindow::VexanamEventCallback(unsigned event, int param, void* ctx, VexanamEventExtra*)
{
    emit static_cast<MainWindow*>(ctx)->vexanamEvent(event, static_cast<unsigned>(param));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    saveSettings();
    g_lib->Vexanam_Fini();
    QMainWindow::closeEvent(event);
}

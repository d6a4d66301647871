#include "mainwindow.h"

#include "app/buildconfig.h"
#include "app/lxautocapturedlg.h"
#include "app/lxmessagebox.h"
#include "app/lxsavepanel.h"
#include "app/lxsetdlg.h"
#include "app/maploader.h"
#include "camera/LXLibLoader.h"

#include <QCloseEvent>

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

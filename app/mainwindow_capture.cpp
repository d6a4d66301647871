// The main window's time-lapse: the action that starts and stops it, the
// values the camera reads for a run, and the customer panel's timed capture.
#include "mainwindow.h"

#include "app/lxautocapturedlg.h"
#include "app/lxsavepanel.h"
#include "app/maploader.h"
#include "panels/lxctrlpanel.h"

#include <QAction>
#include <QIcon>

QString MainWindow::getCaptureName()
{
    if (m_capOem)
        return getSaveFileName(false);
    return m_autoCapDlg->savePanel()->getFileName(false);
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

void MainWindow::onAutoCap()
{
    m_autoCapDlg->setParams(m_saveParam);
    if (m_autoCapDlg->exec() != QDialog::Accepted)
        return;
    m_autoCapAct->setIcon(QIcon(QStringLiteral(":/images/acstop.svg")));
    m_autoCapAct->setToolTip(g_ml->value("ids_videostoptimelapse"));
    m_saveParam = m_autoCapDlg->savePanel()->getParams();
}

void MainWindow::setCapOem(bool on)
{
    if (on == m_capOem)
        return;
    m_capOem = on;
    m_autoCapAct->setEnabled(!on);
}

QString MainWindow::cameraFpsInfo() const
{
    return QString();
}

// The main window's time-lapse: the action that starts and stops it, the
// values the camera reads for a run, and the customer panel's timed capture,
// which takes the run's values from the capture panel instead.
#include "mainwindow.h"

#include "app/lxautocapturedlg.h"
#include "app/lxsavepanel.h"
#include "base/maploader.h"
#include "camera/lxcamera.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxctrlpanel.h"

#include <QAction>
#include <QIcon>

// Under the customer panel's timed capture the name follows the main save rules; otherwise it
// comes from the time-lapse dialog's own rules, whose counter showTimeLapseIdle resets when a run
// ends.
QString MainWindow::getCaptureName()
{
    if (m_capOem)
        return getSaveFileName(false);
    return autoCapDlg()->savePanel()->rules().getFileName(false);
}

int MainWindow::getCaptureNum() const
{
    if (m_capOem)
        return m_ctrlPanel->capturePanel()->getCapNum();
    return autoCapDlg()->captureNum();
}

double MainWindow::getCaptureTime() const
{
    if (m_capOem)
        return m_ctrlPanel->capturePanel()->getCapTime();
    return autoCapDlg()->captureTime();
}

int MainWindow::getCaptureTotalTime() const
{
    // -1 tells the camera the limit is unused; only the customer panel's timed capture supplies a
    // total time and a light lead time.
    return m_capOem ? m_ctrlPanel->capturePanel()->getCapTotalTime() : -1;
}

int MainWindow::getCaptureCompTime() const
{
    return m_capOem ? m_ctrlPanel->capturePanel()->getLightCompTime() : -1;
}

void MainWindow::onAutoCap()
{
    LxCamera* camera = m_ctrlPanel->m_camera;
    // The action toggles: while the camera runs a time-lapse, a press puts the action back to its
    // start look and stops the run.
    if (camera && camera->isAutoCapture()) {
        showTimeLapseIdle();
        m_ctrlPanel->startTimeLapse(false);
        return;
    }
    LxAutoCaptureDlg* dlg = autoCapDlg();
    // The dialog opens with the last accepted save parameters; a cancelled dialog starts nothing
    // and leaves the action as it was.
    dlg->setParams(m_saveParam);
    if (dlg->exec() != QDialog::Accepted)
        return;
    m_autoCapAct->setIcon(QIcon(QStringLiteral(":/images/acstop.svg")));
    m_autoCapAct->setToolTip(g_ml->value("ids_videostoptimelapse"));
    // The accepted parameters are kept before the run starts, so the next dialog and the trigger
    // options open with them.
    m_saveParam = dlg->savePanel()->getParams();
    m_ctrlPanel->startTimeLapse(true);
}

void MainWindow::onTimeLapseFinished()
{
    showTimeLapseIdle();
    // The camera's own auto capture is switched off as well, so isAutoCapture stops reporting a
    // run and setCapOem may change mode again.
    if (LxCamera* camera = m_ctrlPanel->m_camera)
        camera->enableAutoCapture(false);
}

void MainWindow::showTimeLapseIdle()
{
    if (m_capOem)
        return;  // the customer panel shows its own run
    m_autoCapAct->setIcon(QIcon(QStringLiteral(":/images/acstart.svg")));
    m_autoCapAct->setToolTip(g_ml->value("ids_videostarttimelapse"));
    if (m_autoCapDlg)
        m_autoCapDlg->savePanel()->rules().resetCounter();
}

void MainWindow::setCapOem(bool on)
{
    LxCamera* camera = m_ctrlPanel->m_camera;
    // The mode cannot change during a run, because each getter reads m_capOem anew; switching it
    // would change where the running camera takes its names and limits from. Asking for the mode
    // already set does nothing.
    if ((camera && camera->isAutoCapture()) || on == m_capOem)
        return;
    m_capOem = on;
    // While the customer panel owns timed capture, the tool bar's time-lapse action cannot be
    // used.
    m_autoCapAct->setEnabled(!on);
}

QString MainWindow::cameraFpsInfo() const
{
    LxCamera* camera = m_ctrlPanel->m_camera;
    return camera ? camera->fpsInfo() : QString();
}

// The main window's scale bar, calibration and resolution dialogs: they act
// on the measurement manager of the current view.
#include "mainwindow.h"

#include "base/lxmessagebox.h"
#include "app/lxstatusbaritem.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "camera/lxcamera.h"
#include "measure/lxmeasuremanager.h"
#include "measuretools/lxcalibrationdlg.h"
#include "measuretools/lxmeasurebar.h"
#include "measuretools/lxmeasureinfo.h"
#include "measuretools/lxreadcalibdlg.h"
#include "measuretools/lxscalebardlg.h"
#include "panels/lxctrlpanel.h"
#include "views/lxview.h"

LxCalibrationDlg* MainWindow::calibrationDlg() const
{
    return m_calibrationDlg;
}

void MainWindow::onScaleBarClicked()
{
    LxMeasureManager* manager = curManager();
    if (!manager)
        return;
    manager->setMeasureMode(MODE_SELECT);
    LxScaleBarDlg dialog(getResolution() != 0, getCurCalibration().unit, this);
    if (dialog.exec() == QDialog::Accepted && dialog.getLength() > 0)
        manager->setScaleBar(dialog.getLength(), static_cast<eUnit>(dialog.getUnit()));
}

void MainWindow::onCalibrationClicked()
{
    LxMeasureManager* manager = curManager();
    if (!manager)
        return;
    // A preview below the sensor's full size would calibrate the wrong scale.
    if (LxCamera* camera = m_ctrlPanel->m_camera) {
        const QSize largest = camera->getMaxRes();
        if (!largest.isNull() && camera->frameWidth() != largest.width()) {
            QString text = formatText(g_ml->value("ids_videocalibratemax1"),
                                      {camera->frameWidth(), camera->frameHeight(), largest.width(), largest.height()});
            text.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
            if (LxMessageBox(this, text, MSG_YES, MSG_OK).display() == MSG_YES)
                return;
        }
    }
    if (m_curView->getScale() != 1.0) {
        const QString text = formatText(g_ml->value("ids_videozoomfloat"), {m_curView->getScale() * 100});
        if (LxMessageBox(this, text, MSG_YES | MSG_NO, MSG_OK).display() == MSG_NO)
            return;
    }

    manager->enableCalibration(true);
    m_measureBar->enableBtn(false);
    manager->setMeasureMode(MODE_SELECT);
    m_calibrationManager = manager;

    auto* dialog = new LxCalibrationDlg(m_calibrations, m_curView->type() == VIEW_IMAGE, this);
    m_calibrationDlg = dialog;
    // Centred across the view, its top edge at the view's middle.
    QPoint corner((m_curView->width() - 1) / 2, (m_curView->height() - 1) / 2);
    corner.rx() -= dialog->width() / 2;
    dialog->move(m_curView->mapToGlobal(corner));
    connect(manager, &LxMeasureManager::calibrationLengthChanged, dialog, &LxCalibrationDlg::onLengthChanged);
    connect(dialog, &LxCalibrationDlg::calibrationComplete, this, &MainWindow::onCalibrationComplete);
    connect(dialog, &LxCalibrationDlg::calibrationApply, this, &MainWindow::onCalibrationApply);
    dialog->show();
}

void MainWindow::onCalibrationComplete(Calibration calibration)
{
    // The line belongs to the tab the calibration started on, which need not
    // be current any more; the tools come back even when no tab is left.
    if (m_calibrationManager)
        m_calibrationManager->enableCalibration(false);
    m_calibrationManager = nullptr;
    m_measureBar->enableBtn(true);
    if (calibration.name.isEmpty())
        return;
    addCalibration(calibration);
    if (LxMeasureManager* manager = curManager())
        manager->updateAll();
}

void MainWindow::onCalibrationApply(const double& resolution)
{
    // Only the still image being calibrated takes the value.
    LxMeasureManager* manager = curManager();
    if (!manager || m_curView->type() != VIEW_IMAGE || manager != m_calibrationManager)
        return;
    manager->setResolution(resolution);
    manager->updateAll();
    m_resItem->setContent(m_curView->getCanvResInfo());
}

void MainWindow::onResLabelDoubleClicked()
{
    LxMeasureManager* manager = curManager();
    if (!manager)
        return;
    LxReadCalibDlg dialog(m_calibrations, manager->resolution(), this);
    m_measureInfo->choseAllShapes(false);
    if (dialog.exec() == QDialog::Accepted) {
        manager->setResolution(dialog.resolution());
        manager->updateAll();
    }
    updateStatusBar();
    m_measureInfo->cancelChose(false);
}

#include "lxcalibmanagerpanel.h"

LxCalibManagerPanel::LxCalibManagerPanel(QWidget* parent)
    : QWidget(parent)
{
}

void LxCalibManagerPanel::setCalibrations(const QList<Calibration>& calibrations)
{
    m_calibrations = calibrations;
}

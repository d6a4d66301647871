// Sets the resolution of the current tab's measurements: a typed value or
// the resolution of a stored calibration.
#ifndef KELVRIX_LXREADCALIBDLG_H
#define KELVRIX_LXREADCALIBDLG_H

#include "base/records.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;

class LxReadCalibDlg : public QDialog {
    Q_OBJECT
public:
    // The calibrations to offer and the resolution in use.
    LxReadCalibDlg(QList<Calibration> calibrations, double resolution, QWidget* parent);

    // The chosen resolution in pixels per metre, once accepted.
    double resolution() const;

public slots:
    void onMagnificationIndexChanged(int index);
    // Accepts a custom value of 0 or more; anything else is refused with a
    // message and the dialog stays open.
    void onAccept();

private:
    // Entry 0 the custom value, entry i the resolution of calibration i - 1.
    QList<double> m_resolutions;
    QComboBox* m_magnifyBox;
    QLineEdit* m_resEdit;
};

#endif

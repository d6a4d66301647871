// Edits one stored calibration's name, resolution and unit. A name that
// another calibration already has is refused.
#ifndef KELVRIX_LXCALIBEDITDLG_H
#define KELVRIX_LXCALIBEDITDLG_H

#include "base/records.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;

class LxCalibEditDlg : public QDialog {
    Q_OBJECT
public:
    // The calibration to edit and all calibrations, for the name test.
    LxCalibEditDlg(Calibration calibration, const QList<Calibration>& calibrations, QWidget* parent);

    // The edited record, as shown in the fields.
    Calibration getCalibration();

public slots:
    // Accepts only a name that is new (or the old one) and a resolution
    // above 0; otherwise a message, and the dialog stays open.
    void onAccept();

private:
    QString m_name;
    double m_resolution;
    int m_unit;
    QList<Calibration> m_calibrations;
    QComboBox* m_magnifyBox;
    QLineEdit* m_resEdit;
    QComboBox* m_unitBox;
};

#endif

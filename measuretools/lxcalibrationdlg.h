// Makes a new calibration: the user drags the calibration line over a
// feature of known size, types its real length, unit and a magnification
// name; the dialog works out pixels per metre. Modeless, on top, and deleted
// when closed; it reports its outcome exactly once.
#ifndef KELVRIX_LXCALIBRATIONDLG_H
#define KELVRIX_LXCALIBRATIONDLG_H

#include "base/records.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

class LxCalibrationDlg : public QDialog {
    Q_OBJECT
public:
    // The existing calibrations guard against a repeated name; Apply is
    // offered only when withApply is true.
    LxCalibrationDlg(const QList<Calibration>& calibrations, bool withApply, QWidget* parent);

    // Recomputes the resolution from a real length in the chosen unit.
    void updateRes(double actual);

signals:
    // The new record when accepted, {empty, 1.0, 0} otherwise.
    void calibrationComplete(Calibration calibration);
    // The resolution computed so far; the dialog stays open.
    void calibrationApply(const double& resolution);

public slots:
    // The drawn line's length in pixels, sent on every repaint of the line.
    void onLengthChanged(double length);

private slots:
    void onMagnificationEditChanged(const QString& text);
    void onCurUnitIndexChanged(int index);
    void onActualLengthEditTextChanged(const QString& text);
    void onOk(bool checked);
    void onApply();
    void onFinished(int result);

private:
    // OK needs a real length, a name and a finite resolution.
    void updateOkButton(const QString& magnification);

    QComboBox* m_magnifyBox;
    QComboBox* m_unitBox;
    QLineEdit* m_actualEdit;
    QLineEdit* m_pixelEdit;
    QLineEdit* m_resEdit;
    QString m_magnification;
    QString m_actualText;
    double m_resolution = 0;
    double m_drawnLength = 0;
    QList<Calibration> m_calibrations;
    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;
    QPushButton* m_applyBtn = nullptr;
};

#endif

// Asks for the length of a new scale bar: in a chosen unit when the picture
// has a resolution, else in pixels.
#ifndef KELVRIX_LXSCALEBARDLG_H
#define KELVRIX_LXSCALEBARDLG_H

#include <QDialog>

class QComboBox;
class QLineEdit;

class LxScaleBarDlg : public QDialog {
    Q_OBJECT
public:
    // Only a calibrated picture gets the unit list, starting on unit.
    LxScaleBarDlg(bool calibrated, int unit, QWidget* parent);

    // The typed length, full-width characters read as ASCII; 0 when it is no
    // number.
    float getLength() const;
    // The chosen eUnit; pixels when not calibrated.
    int getUnit() const;

public slots:
    // Accepts a positive length; anything else is refused with a message and
    // the dialog stays open.
    void onAccept();

private:
    bool m_calibrated;
    QLineEdit* m_lengthEdit;
    QComboBox* m_unitBox = nullptr;
};

#endif

// The frame both calibration dialogs share: a group box with the
// magnification row and the resolution row (pixels per metre), and below it
// the Cancel/OK row whose Cancel is not a default button.
#ifndef KELVRIX_CALIBROWS_H
#define KELVRIX_CALIBROWS_H

#include <functional>

class QComboBox;
class QDialog;
class QGridLayout;
class QLineEdit;

// The group's grid, rows 0 and 1 filled; a dialog may add rows below.
QGridLayout* layCalibrationRows(QDialog* dialog, QComboBox* magnification, QLineEdit* resolution,
                                const std::function<void()>& onOk);

#endif

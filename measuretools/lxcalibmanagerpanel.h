// The calibration page of the options dialog: the stored calibrations.
#ifndef KELVRIX_LXCALIBMANAGERPANEL_H
#define KELVRIX_LXCALIBMANAGERPANEL_H

#include "app/records.h"

#include <QList>
#include <QWidget>

class LxCalibManagerPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxCalibManagerPanel(QWidget* parent = nullptr);

    // Replaces the page's current list.
    void setCalibrations(const QList<Calibration>& calibrations);

    // The current list; the owner reads it after the dialog was accepted.
    QList<Calibration> m_calibrations;
};

#endif

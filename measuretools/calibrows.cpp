/*
 * Lays out the shared part of a calibration dialog: a group box whose grid puts each label beside
 * its field, with a per-metre label after the resolution, and under it the Cancel/OK row. The
 * dialog gets a new vertical layout, so it must not already have one.
 */
#include "calibrows.h"

#include "base/dialogbuttons.h"
#include "base/maploader.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QGridLayout* layCalibrationRows(QDialog* dialog, QComboBox* magnification, QLineEdit* resolution,
                                const std::function<void()>& onOk)
{
    auto* group = new QGroupBox(dialog);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(g_ml->value("ids_beilv"), group), 0, 0);
    grid->addWidget(magnification, 0, 1);
    grid->addWidget(new QLabel(g_ml->value("ids_res"), group), 1, 0);
    grid->addWidget(resolution, 1, 1);
    grid->addWidget(new QLabel(g_ml->value("IDD_CALIBRATE.pm"), group), 1, 2);

    auto* main = new QVBoxLayout(dialog);
    main->addWidget(group);
    main->addLayout(cancelOkRow(dialog, onOk));
    // The Cancel button is found by its object name, which the button row must give it.
    dialog->findChild<QPushButton*>(QStringLiteral("cancelBtn"))->setAutoDefault(false);
    return grid;
}

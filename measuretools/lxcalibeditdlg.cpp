/*
 * Shows a calibration's name in an editable magnification box, its resolution with two decimals
 * and its unit in a list. onAccept checks the fields before accepting. getCalibration reads them
 * back into the members and returns them.
 */
#include "lxcalibeditdlg.h"

#include "base/charfold.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "measuretools/calibrows.h"
#include "measuretools/unitbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

LxCalibEditDlg::LxCalibEditDlg(Calibration calibration, const QList<Calibration>& calibrations, QWidget* parent)
    : QDialog(parent)
    , m_name(calibration.name)
    , m_resolution(calibration.resolution)
    , m_unit(calibration.unit)
    , m_calibrations(calibrations)
    , m_magnifyBox(new QComboBox(this))
    , m_resEdit(new QLineEdit(this))
    , m_unitBox(readOnlyComboBox(this))
{
    setWindowTitle(g_ml->value("ids_edit"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);

    m_magnifyBox->setEditable(true);
    m_magnifyBox->addItems({"4X", "10X", "20X", "40X", "100X"});
    // No preset is selected, so the edit text can show a name that is not one of the presets.
    m_magnifyBox->setCurrentIndex(-1);
    m_magnifyBox->setEditText(m_name);
    m_resEdit->setText(QString::number(m_resolution, 'f', 2));
    m_unitBox->addItems(lengthUnitEntries(false));
    // Units are stored counting from 1 and entries from 0: unit 1 is entry 0.
    m_unitBox->setCurrentIndex(m_unit - 1);

    // The row layout gets onAccept as its accept action, so every way of accepting passes the
    // checks.
    QGridLayout* grid = layCalibrationRows(this, m_magnifyBox, m_resEdit, [this] { onAccept(); });
    grid->addWidget(new QLabel(g_ml->value("ids_unit"), grid->parentWidget()), 2, 0);
    grid->addWidget(m_unitBox, 2, 1);
    setFixedSize(sizeHint());
}

Calibration LxCalibEditDlg::getCalibration()
{
    m_name = m_magnifyBox->currentText();
    // Converted the same way as in onAccept, so the value returned is the one that was checked.
    m_resolution = singleByteCharSet(m_resEdit->text()).toDouble();
    m_unit = m_unitBox->currentIndex() + 1;
    return {m_name, m_resolution, m_unit};
}

void LxCalibEditDlg::onAccept()
{
    const QString name = m_magnifyBox->currentText();
    // "inf" reads as a number too, but is no resolution.
    const double resolution = singleByteCharSet(m_resEdit->text()).toDouble();
    // Text that does not convert gives 0, and NaN fails the test > 0; both show the message.
    if (name.isEmpty() || !(resolution > 0) || !std::isfinite(resolution)) {
        LxMessageBox(this, g_ml->value("ids_inputv"), MSG_OK, MSG_OK).display();
        return;
    }
    // The list includes the record being edited, so keeping its own name skips the test.
    if (name != m_name) {
        for (const Calibration& calibration : m_calibrations) {
            if (calibration.name == name) {
                const QString text = formatText(g_ml->value("ids_calibratedlgmagnificationexists"), {name});
                LxMessageBox(this, text, MSG_OK, MSG_OK).display();
                return;
            }
        }
    }
    accept();
}

/*
 * Offers a custom entry followed by one entry per stored calibration, with a resolution list
 * indexed exactly like the combo box. The line edit shows the chosen entry's value and accepts
 * typing only on the custom entry. On accept, a typed value is parsed into entry 0, and an
 * unreadable or negative result keeps the dialog open.
 */
#include "lxreadcalibdlg.h"

#include "base/charfold.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "measuretools/calibrows.h"

#include <QComboBox>
#include <QLineEdit>

#include <cmath>

LxReadCalibDlg::LxReadCalibDlg(QList<Calibration> calibrations, double resolution, QWidget* parent)
    : QDialog(parent)
    , m_magnifyBox(new QComboBox(this))
    , m_resEdit(new QLineEdit(this))
{
    setWindowTitle(g_ml->value("ids_res"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);

    // Entry 0 starts at the resolution in use, so the dialog opens on the custom entry showing it.
    m_resolutions.append(resolution);
    m_magnifyBox->addItem(g_ml->value("ids_customize"));
    for (const Calibration& calibration : calibrations) {
        m_resolutions.append(calibration.resolution);
        m_magnifyBox->addItem(calibration.name);
    }
    m_resEdit->setText(QString::number(resolution, 'f', 2));

    layCalibrationRows(this, m_magnifyBox, m_resEdit, [this] { onAccept(); });
    connect(m_magnifyBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxReadCalibDlg::onMagnificationIndexChanged);
    setFixedSize(sizeHint());
}

double LxReadCalibDlg::resolution() const
{
    // QList::value yields 0.0 for an index outside the list.
    return m_resolutions.value(m_magnifyBox->currentIndex());
}

void LxReadCalibDlg::onMagnificationIndexChanged(int index)
{
    if (index < 0 || index >= m_resolutions.size())
        return;
    m_resEdit->setText(QString::number(m_resolutions.at(index), 'f', 2));
    // For example, choosing entry 2 with resolution 3.5 shows "3.50", disables the edit and copies
    // 3.5 into entry 0.
    m_resEdit->setEnabled(index == 0);
    // Going back to the custom entry starts from the calibration chosen last.
    if (index >= 1)
        m_resolutions[0] = m_resolutions.at(index);
}

void LxReadCalibDlg::onAccept()
{
    // Only the custom entry is read from the text; a calibration's value is already in the list.
    if (m_resEdit->isEnabled()) {
        bool ok = false;
        const double typed = singleByteCharSet(m_resEdit->text()).toDouble(&ok);
        // "inf" and "nan" read as numbers too, but are no resolution.
        m_resolutions[0] = ok && std::isfinite(typed) ? typed : -1;
    }
    if (resolution() < 0)
        LxMessageBox(this, g_ml->value("ids_inputv"), MSG_OK, MSG_OK).display();
    else
        accept();
}

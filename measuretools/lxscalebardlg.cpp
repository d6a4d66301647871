/*
 * Asks for a scale bar length and, for a calibrated picture, a unit. Without calibration a fixed
 * pixel label stands in place of the unit list. OK reads the text through the full-width-to-ASCII
 * fold and only accepts a finite positive length.
 */
#include "lxscalebardlg.h"

#include "base/charfold.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "measuretools/unitbox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

LxScaleBarDlg::LxScaleBarDlg(bool calibrated, int unit, QWidget* parent)
    : QDialog(parent)
    , m_calibrated(calibrated)
    , m_lengthEdit(new QLineEdit(this))
{
    setWindowTitle(g_ml->value("ids_scalebar"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);

    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(m_lengthEdit);
    if (m_calibrated) {
        // Entry 0 is the pixel unit and the length units follow it, so combo index and unit number
        // agree, and 0 also means pixels in getUnit.
        m_unitBox = readOnlyComboBox(this);
        m_unitBox->addItem(g_ml->value("IDD_CALIBRATE.pi"));
        m_unitBox->addItems(lengthUnitEntries(false));
        m_unitBox->setCurrentIndex(unit);
        lengthRow->addWidget(m_unitBox);
    } else {
        lengthRow->addWidget(new QLabel(g_ml->value("IDD_CALIBRATE.pi"), this));
    }

    auto* cancel = new QPushButton(g_ml->value("ids_cancel"), this);
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(g_ml->value("ids_ok"), this);
    ok->setAutoDefault(true);
    // OK acts as soon as the mouse button goes down.
    connect(ok, &QPushButton::pressed, this, &LxScaleBarDlg::onAccept);
    connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(cancel);
    buttonRow->addWidget(ok);

    auto* main = new QVBoxLayout(this);
    main->addLayout(lengthRow);
    main->addLayout(buttonRow);
    setFixedSize(sizeHint());
    // The length edit gets the focus, so typing can start at once.
    m_lengthEdit->setFocus();
}

float LxScaleBarDlg::getLength() const
{
    // QString::toFloat returns 0 for a text that is no number, which onAccept then refuses.
    return singleByteCharSet(m_lengthEdit->text()).toFloat();
}

int LxScaleBarDlg::getUnit() const
{
    return m_unitBox ? m_unitBox->currentIndex() : 0;
}

void LxScaleBarDlg::onAccept()
{
    // "inf" reads as a number too, but no bar can be drawn that long.
    const float length = getLength();
    // numeric_limits<float>::min is the smallest positive normal float, so 0, negative lengths and
    // tiny denormal values are all refused. For example, typing "0" shows the message.
    if (length > std::numeric_limits<float>::min() && std::isfinite(length))
        accept();
    else
        LxMessageBox(this, g_ml->value("ids_inputv"), MSG_OK, MSG_OK).display();
}

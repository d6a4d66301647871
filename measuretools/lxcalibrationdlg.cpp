/*
 * Builds the dialog that turns a drawn line and a typed real length into a calibration record. The
 * owner feeds the line's pixel length in through onLengthChanged. Every change of pixels, typed
 * length or unit runs updateRes, which writes m_resolution and its display, and then
 * updateOkButton decides whether OK may be pressed. OK refuses a name already among the
 * calibrations passed in. The finished signal, sent however the dialog ends, turns the outcome
 * into calibrationComplete.
 */
#include "lxcalibrationdlg.h"

#include "base/charfold.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "measuretools/unitbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Folded full-width characters read as ASCII; 0 for text that is no number.
double readNumber(const QString& text)
{
    // A zero from here reaches updateRes as the divisor, giving an infinite or NaN resolution that
    // keeps OK disabled.
    return singleByteCharSet(text).toDouble();
}

}  // namespace

LxCalibrationDlg::LxCalibrationDlg(const QList<Calibration>& calibrations, bool withApply, QWidget* parent)
    : QDialog(parent)
    , m_magnifyBox(new QComboBox(this))
    , m_unitBox(readOnlyComboBox(this))
    , m_actualEdit(new QLineEdit(this))
    , m_pixelEdit(new QLineEdit(this))
    , m_resEdit(new QLineEdit(this))
    , m_calibrations(calibrations)
    , m_okBtn(new QPushButton(g_ml->value("ids_ok"), this))
    , m_cancelBtn(new QPushButton(g_ml->value("ids_cancel"), this))
{
    setWindowTitle(g_ml->value("ids_calibrate"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint)
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);

    // The preset names are only suggestions; the box starts with no entry and empty text, so a
    // name must be chosen or typed.
    m_magnifyBox->setEditable(true);
    m_magnifyBox->addItems({"4X", "10X", "20X", "40X", "100X"});
    m_magnifyBox->setCurrentIndex(-1);
    m_magnifyBox->clearEditText();
    m_unitBox->addItems(lengthUnitEntries(true));
    // Both fields only display values: the pixel length comes from onLengthChanged and the
    // resolution from updateRes.
    m_pixelEdit->setEnabled(false);
    m_resEdit->setEnabled(false);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(1, 1, 1, 1);
    grid->addWidget(new QLabel(g_ml->value("ids_beilv"), this), 0, 0);
    grid->addWidget(m_magnifyBox, 0, 1);
    grid->addWidget(new QLabel(g_ml->value("IDD_CALIBRATE.ac"), this), 1, 0);
    grid->addWidget(m_actualEdit, 1, 1);
    grid->addWidget(m_unitBox, 1, 2);
    grid->addWidget(new QLabel(g_ml->value("IDD_CALIBRATE.pi"), this), 2, 0);
    grid->addWidget(m_pixelEdit, 2, 1);
    grid->addWidget(new QLabel(g_ml->value("ids_res"), this), 3, 0);
    grid->addWidget(m_resEdit, 3, 1);
    grid->addWidget(new QLabel(g_ml->value("IDD_CALIBRATE.pm"), this), 3, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelBtn);
    buttons->addWidget(m_okBtn);
    m_okBtn->setAutoDefault(true);
    if (withApply) {
        m_applyBtn = new QPushButton(g_ml->value("ids_apply"), this);
        buttons->addWidget(m_applyBtn);
        connect(m_applyBtn, &QPushButton::clicked, this, &LxCalibrationDlg::onApply);
    }

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 10);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(m_magnifyBox, &QComboBox::editTextChanged, this, &LxCalibrationDlg::onMagnificationEditChanged);
    connect(m_unitBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxCalibrationDlg::onCurUnitIndexChanged);
    connect(m_actualEdit, &QLineEdit::textChanged, this, &LxCalibrationDlg::onActualLengthEditTextChanged);
    connect(m_okBtn, &QPushButton::clicked, this, &LxCalibrationDlg::onOk);
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // finished is sent for accept, reject and closing alike, so onFinished is the one place the
    // outcome is reported before the dialog deletes itself.
    connect(this, &QDialog::finished, this, &LxCalibrationDlg::onFinished);

    // The size is fixed to the hint only after the layouts are set, so the dialog cannot be
    // resized.
    setFixedSize(sizeHint());
    m_magnifyBox->setFocus();
}

void LxCalibrationDlg::updateRes(double actual)
{
    const double px = readNumber(m_pixelEdit->text());
    // Each case scales pixels per typed unit up to pixels per metre by the count of that unit in a
    // metre; index 5 divides by 0.0254, the metres in an inch. Example: 150 px over a typed 3 with
    // index 2 gives 150 / 3 * 1000 = 50000. Any other index keeps pixels per unit as they are.
    switch (m_unitBox->currentIndex()) {
    case 0: m_resolution = px / actual * 1e9; break;
    case 1: m_resolution = px / actual * 1e6; break;
    case 2: m_resolution = px / actual * 1000; break;
    case 3: m_resolution = px / actual * 100; break;
    case 4: m_resolution = px / actual; break;
    case 5: m_resolution = px / actual / 0.0254; break;
    default: m_resolution = px / actual; break;
    }
    m_resEdit->setText(QString::number(m_resolution, 'f', 2));
}

void LxCalibrationDlg::onLengthChanged(double length)
{
    // Repaints send the same length again; a change within 1e-6 counts as none, so the fields are
    // not rewritten.
    if (std::abs(length - m_drawnLength) <= 1e-6)
        return;
    m_drawnLength = length;
    m_pixelEdit->setText(QString::number(length, 'f', 2));
    // The line moved: work the typed length out again against the new one.
    onActualLengthEditTextChanged(m_actualEdit->text());
}

void LxCalibrationDlg::onMagnificationEditChanged(const QString& text)
{
    updateOkButton(text);
    // updateOkButton is given the new text directly because it runs before m_magnification holds
    // it.
    m_magnification = m_magnifyBox->currentText();
}

void LxCalibrationDlg::onCurUnitIndexChanged(int)
{
    // With no typed length there is no resolution to redo, and the cleared field stays clear.
    if (!m_actualText.isEmpty())
        updateRes(readNumber(m_actualText));
}

void LxCalibrationDlg::onActualLengthEditTextChanged(const QString& text)
{
    m_actualText = text;
    if (text.isEmpty())
        m_resEdit->clear();
    else
        updateRes(readNumber(text));
    // The name is read from the box's editor, which holds typed as well as chosen text.
    updateOkButton(m_magnifyBox->lineEdit()->text());
}

void LxCalibrationDlg::updateOkButton(const QString& magnification)
{
    // A zero length, or one that is no number, gives no usable resolution;
    // nor does 0 / 0, which would store a resolution that is no number.
    m_okBtn->setEnabled(!m_actualText.isEmpty() && !magnification.isEmpty() && std::isfinite(m_resolution));
}

void LxCalibrationDlg::onOk(bool)
{
    // Names are compared exactly, case included; on a match the message is shown and the dialog
    // stays open for another name.
    for (const Calibration& calibration : m_calibrations) {
        if (calibration.name == m_magnification) {
            const QString text = formatText(g_ml->value("ids_calibratedlgmagnificationexists"), {calibration.name});
            LxMessageBox(this, text, MSG_OK, MSG_OK).display();
            return;
        }
    }
    accept();
}

void LxCalibrationDlg::onApply()
{
    emit calibrationApply(m_resolution);
}

void LxCalibrationDlg::onFinished(int result)
{
    // The unit is stored one above the box index, so the first unit is 1 and the 0 of a cancelled
    // record matches no unit.
    if (result == QDialog::Accepted)
        emit calibrationComplete({m_magnification, m_resolution, m_unitBox->currentIndex() + 1});
    else
        emit calibrationComplete({QString(), 1.0, 0});
}

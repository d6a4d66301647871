/*
 * Builds the time-lapse dialog from an image-only save panel, a mode group and a frame-count
 * limit. The enabled state of the two spin boxes carries the user's choice. The toggle slots
 * switch the boxes on and off, and captureTime and captureNum read 0 from a disabled box, so
 * callers never look at the buttons themselves.
 */
#include "lxautocapturedlg.h"

#include "base/dialogbuttons.h"
#include "app/lxsavepanel.h"
#include "base/maploader.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

LxAutoCaptureDlg::LxAutoCaptureDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(g_ml->value("IDD_AUTO.tl"));
    initPanel();
}

void LxAutoCaptureDlg::setParams(SSParam param)
{
    m_savePanel->setParams(std::move(param));
}

void LxAutoCaptureDlg::capRadioToggled()
{
    m_intervalSpin->setEnabled(m_intervalBtn->isChecked());
}

void LxAutoCaptureDlg::capNumCkbToggled(bool checked)
{
    m_countSpin->setEnabled(checked);
}

int LxAutoCaptureDlg::captureTime() const
{
    // With the interval chosen at 5 this returns 5. With every frame chosen the box is disabled
    // and this returns 0.
    return m_intervalSpin->isEnabled() ? m_intervalSpin->value() : 0;
}

int LxAutoCaptureDlg::captureNum() const
{
    return m_countSpin->isEnabled() ? m_countSpin->value() : 0;
}

void LxAutoCaptureDlg::initPanel()
{
    auto* saveBox = new QGroupBox(this);
    // Without the kind choice the panel edits only the image rules. The fitting folder field suits
    // this dialog's fixed size.
    m_savePanel = new LxSavePanel(false, saveBox);
    m_savePanel->setFolderFits(true);
    auto* saveRow = new QHBoxLayout(saveBox);
    saveRow->addWidget(m_savePanel);

    auto* modeBox = new QGroupBox(g_ml->value("IDD_AUTO.cm"), this);
    m_everyFrameBtn = new QRadioButton(g_ml->value("IDD_AUTO.ef"), modeBox);
    m_intervalBtn = new QRadioButton(g_ml->value("IDD_AUTO.time"), modeBox);
    // Set before any connection, so no slot runs. Both spin boxes start enabled, which matches the
    // interval being chosen and the count being checked.
    m_intervalBtn->setChecked(true);
    m_intervalSpin = new QSpinBox(modeBox);
    m_intervalSpin->setRange(1, 3600);
    m_intervalSpin->setValue(5);
    m_countCheck = new QCheckBox(g_ml->value("IDD_AUTO.tt"), modeBox);
    m_countCheck->setChecked(true);
    m_countSpin = new QSpinBox(modeBox);
    m_countSpin->setRange(1, 9999);
    m_countSpin->setValue(10);
    auto* grid = new QGridLayout(modeBox);
    grid->addWidget(m_everyFrameBtn, 0, 0);
    grid->addWidget(m_intervalBtn, 1, 0);
    grid->addWidget(m_intervalSpin, 1, 1);
    grid->addWidget(m_countCheck, 2, 0);
    grid->addWidget(m_countSpin, 2, 1);
    // Both buttons are wired because checking one unchecks the other, and toggled fires for each.
    // The slot reads the interval button's state and does not use the signal's argument.
    connect(m_everyFrameBtn, &QRadioButton::toggled, this, &LxAutoCaptureDlg::capRadioToggled);
    connect(m_intervalBtn, &QRadioButton::toggled, this, &LxAutoCaptureDlg::capRadioToggled);
    connect(m_countCheck, &QCheckBox::toggled, this, &LxAutoCaptureDlg::capNumCkbToggled);

    auto* buttonRow = cancelOkRow(this);
    buttonRow->setSpacing(10);

    auto* main = new QVBoxLayout(this);
    main->addWidget(saveBox);
    main->addWidget(modeBox);
    main->addLayout(buttonRow);
    // Fixed to the size of its contents, which follows the folder shown.
    main->setSizeConstraint(QLayout::SetFixedSize);
    // Lays out now so the fixed size holds before the dialog is first shown.
    main->activate();
}

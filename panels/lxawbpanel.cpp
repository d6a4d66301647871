/*
 * Builds the white-balance body from an auto checkbox, a temperature slider row and a defaults
 * button. User changes leave as stateAutoWBChanged and valueWBTempChanged, and the button reaches
 * the base class's clickedWBDft. The host drives the widgets back through the setters, and
 * setAutoWB lets temperature and tint be moved only while automatic mode is off.
 */
#include "lxawbpanel.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

LxAWBPanel::LxAWBPanel(QWidget* parent)
    : LxWBPanel(parent)
{
    initPanel();
}

void LxAWBPanel::initGroupBox()
{
    m_autoBox = new QCheckBox(g_ml->value("ids_auto"));
    // Off until the host knows the camera can do it.
    m_autoBox->setEnabled(false);
    m_dftBtn = new QPushButton(g_ml->value("ids_defaults"));
    m_temp = createSliderRow("IDD_CAMERAWB.tem", 2000, 15000, 6503);
    connect(m_autoBox, &QCheckBox::stateChanged, this, &LxAWBPanel::onStateChangedAWB);
    connect(m_temp.slider, &QSlider::valueChanged, this, &LxAWBPanel::onValueChangedWBTemp);
    connect(m_dftBtn, &QPushButton::clicked, this, &LxWBPanel::clickedWBDft);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    // The checkbox spans every column of row 0, so the temperature row starts at row 1.
    grid->addWidget(m_autoBox, 0, 0, 1, kGridColumns, Qt::AlignLeft);
    addSliderRow(grid, 1, m_temp);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_dftBtn);
    auto* body = new QVBoxLayout;
    body->addLayout(grid);
    body->addLayout(buttons);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(body);
}

void LxAWBPanel::enableTemp(bool on)
{
    m_temp.slider->setEnabled(on);
}

void LxAWBPanel::enableAWB(bool on)
{
    m_autoBox->setEnabled(on);
}

void LxAWBPanel::enableBtns(bool on)
{
    m_dftBtn->setEnabled(on);
}

void LxAWBPanel::setAutoWB(int value)
{
    // When this changes the check state, stateChanged fires, so stateAutoWBChanged goes back out
    // even though the host made the change.
    m_autoBox->setChecked(value != 0);
    // A nonzero value means automatic: 1 checks the box and disables temperature and tint, while 0
    // clears it and enables both.
    enableTemp(value == 0);
    enableTint(value == 0);
}

void LxAWBPanel::setTempValue(int value, int minimum, int maximum)
{
    setSliderValue(m_temp.slider, value, minimum, maximum);
}

bool LxAWBPanel::isAutoWB() const
{
    return m_autoBox->isChecked();
}

int LxAWBPanel::getTempSliderPos() const
{
    return m_temp.slider->value();
}

void LxAWBPanel::setTempLabel(int value)
{
    setValueLabel(m_temp.value, value);
}

void LxAWBPanel::onStateChangedAWB(int state)
{
    // Qt::PartiallyChecked also maps to 0; only a full check counts as automatic.
    emit stateAutoWBChanged(state == Qt::Checked ? 1 : 0);
}

void LxAWBPanel::onValueChangedWBTemp(int value)
{
    // The host hears the new temperature before the label shows it.
    emit valueWBTempChanged(value);
    setTempLabel(value);
}

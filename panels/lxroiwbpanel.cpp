/*
 * Builds the region white-balance body (three mode radio buttons, three gain slider rows and a
 * defaults button) and relays its controls to the LxWBPanel signals. setAutoWB is the one place
 * that sets the checked mode and the gain enables together. A click calls it with the clicked
 * button's code and then emits stateAutoWBChanged; the host calls it directly with the camera's
 * state. The gains enable only for mode 0, manual.
 */
#include "lxroiwbpanel.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

LxROIWBPanel::LxROIWBPanel(QWidget* parent)
    : LxWBPanel(parent)
{
    initPanel();
}

void LxROIWBPanel::initGroupBox()
{
    // No button group: the three buttons exclude each other as siblings, and
    // none is checked until the host tells the camera's mode.
    m_globalBtn = new QRadioButton(g_ml->value("ids_glauto"));
    m_manualBtn = new QRadioButton(g_ml->value("ids_mau"));
    m_regionBtn = new QRadioButton(g_ml->value("ids_roi"));
    m_red = createSliderRow("ids_red", -127, 127, -101);
    m_green = createSliderRow("ids_green", -127, 127, -112);
    m_blue = createSliderRow("ids_blue", -127, 127, -95);
    m_dftBtn = new QPushButton(g_ml->value("ids_defaults"));
    for (QRadioButton* button : {m_globalBtn, m_manualBtn, m_regionBtn})
        connect(button, &QRadioButton::clicked, this, &LxROIWBPanel::onWBRadioClicked);
    connect(m_red.slider, &QSlider::valueChanged, this, &LxROIWBPanel::onWBRValueChanged);
    connect(m_green.slider, &QSlider::valueChanged, this, &LxROIWBPanel::onWBGValueChanged);
    connect(m_blue.slider, &QSlider::valueChanged, this, &LxROIWBPanel::onWBBValueChanged);
    connect(m_dftBtn, &QPushButton::clicked, this, &LxWBPanel::clickedWBDft);

    auto* modes = new QVBoxLayout;
    for (QRadioButton* button : {m_globalBtn, m_manualBtn, m_regionBtn})
        modes->addWidget(button, 1, Qt::AlignLeft);
    auto* grid = new QGridLayout;
    addSliderRow(grid, 0, m_red);
    addSliderRow(grid, 2, m_green);
    addSliderRow(grid, 4, m_blue);
    auto* body = new QVBoxLayout;
    body->addLayout(modes);
    body->addLayout(grid);
    body->addWidget(m_dftBtn);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(body);
}

void LxROIWBPanel::enableBtnDft(bool on)
{
    m_dftBtn->setEnabled(on);
}

void LxROIWBPanel::enableWBR(bool on)
{
    m_red.slider->setEnabled(on);
}

void LxROIWBPanel::enableWBG(bool on)
{
    m_green.slider->setEnabled(on);
}

void LxROIWBPanel::enableWBB(bool on)
{
    m_blue.slider->setEnabled(on);
}

void LxROIWBPanel::enableWBMode(bool on)
{
    for (QRadioButton* button : {m_globalBtn, m_manualBtn, m_regionBtn})
        button->setEnabled(on);
}

void LxROIWBPanel::setAutoWB(int value)
{
    // A checked sibling cannot be unchecked directly; checking another one
    // releases it, so the order leaves exactly the wanted button checked.
    m_manualBtn->setChecked(value == 0);
    // Traces: 0 gives manual, 1 gives 1 (global), 2 gives 0 and leaves region, 3 gives 1 (global),
    // 4 gives 4 (global).
    m_globalBtn->setChecked((value & ~2) != 0);
    m_regionBtn->setChecked(value == 2);
    // The enables come after the checks and override any earlier enableWB call: modes 1 and 2
    // disable all three gains.
    enableWBR(value == 0);
    enableWBG(value == 0);
    enableWBB(value == 0);
}

void LxROIWBPanel::setWBRValue(int value, int minimum, int maximum)
{
    setSliderValue(m_red.slider, value, minimum, maximum);
}

void LxROIWBPanel::setWBGValue(int value, int minimum, int maximum)
{
    setSliderValue(m_green.slider, value, minimum, maximum);
}

void LxROIWBPanel::setWBBValue(int value, int minimum, int maximum)
{
    setSliderValue(m_blue.slider, value, minimum, maximum);
}

bool LxROIWBPanel::isManual() const
{
    return m_manualBtn->isChecked();
}

bool LxROIWBPanel::isROi() const
{
    return m_regionBtn->isChecked();
}

int LxROIWBPanel::getWBRSliderPos() const
{
    return m_red.slider->value();
}

int LxROIWBPanel::getWBGSliderPos() const
{
    return m_green.slider->value();
}

int LxROIWBPanel::getWBBSliderPos() const
{
    return m_blue.slider->value();
}

void LxROIWBPanel::setWBRLabel(int value)
{
    setValueLabel(m_red.value, value);
}

void LxROIWBPanel::setWBGLabel(int value)
{
    setValueLabel(m_green.value, value);
}

void LxROIWBPanel::setWBBLabel(int value)
{
    setValueLabel(m_blue.value, value);
}

void LxROIWBPanel::onWBRadioClicked()
{
    const QObject* button = sender();
    // Any sender other than global or region, including the manual button, maps to 0 (manual).
    const int mode = button == m_globalBtn ? 1 : button == m_regionBtn ? 2 : 0;
    // The panel is updated before the signal, so a handler that reads isManual or isROi sees the
    // new mode. Example: a region click gives 2, checks region, disables the gains and emits 2.
    setAutoWB(mode);
    emit stateAutoWBChanged(mode);
}

void LxROIWBPanel::onWBRValueChanged(int value)
{
    // The signal goes out first, then the label shows the slider's reported value.
    emit valueWBRChanged(value);
    setWBRLabel(value);
}

void LxROIWBPanel::onWBGValueChanged(int value)
{
    emit valueWBGChanged(value);
    setWBGLabel(value);
}

void LxROIWBPanel::onWBBValueChanged(int value)
{
    emit valueWBBChanged(value);
    setWBBLabel(value);
}

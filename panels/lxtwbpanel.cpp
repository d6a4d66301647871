/*
 * Builds the temperature-and-tint white-balance panel on LxWBPanel: two slider rows, a
 * white-balance button, a defaults button and a wrapped note. Slider moves emit the temperature or
 * tint signal and then rewrite the value label; the buttons feed the base panel's signals.
 */
#include "lxtwbpanel.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

LxTWBPanel::LxTWBPanel(QWidget* parent)
    : LxWBPanel(parent)
{
    initPanel();
}

void LxTWBPanel::initGroupBox()
{
    m_dftBtn = new QPushButton(g_ml->value("ids_defaults"));
    m_pushBtn = new QPushButton(g_ml->value("ids_whitebalance"));
    // The numbers go to createSliderRow; the host's setTempValue and setTintValue write the
    // sliders through setSliderValue afterwards.
    m_temp = createSliderRow("IDD_CAMERAWB.tem", 2000, 15000, 6503);
    m_tint = createSliderRow("IDD_CAMERAWB.tint", 200, 2500, 1000);
    m_comment = new QLabel(g_ml->value("IDD_CAMERAWB.com"));
    m_comment->setWordWrap(true);
    connect(m_temp.slider, &QSlider::valueChanged, this, &LxTWBPanel::onValueChangedWBTemp);
    connect(m_tint.slider, &QSlider::valueChanged, this, &LxTWBPanel::onValueChangedWBTint);
    connect(m_dftBtn, &QPushButton::clicked, this, &LxWBPanel::clickedWBDft);
    connect(m_pushBtn, &QPushButton::clicked, this, &LxWBPanel::clickedWB);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    // The two slider rows are placed two grid rows apart, at 0 and 2.
    addSliderRow(grid, 0, m_temp);
    addSliderRow(grid, 2, m_tint);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pushBtn);
    buttons->addWidget(m_dftBtn);
    auto* body = new QVBoxLayout;
    body->addLayout(grid);
    body->addLayout(buttons);
    body->addWidget(m_comment);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(body);
}

void LxTWBPanel::enableTemp(bool on)
{
    m_temp.slider->setEnabled(on);
}

void LxTWBPanel::enableTint(bool on)
{
    m_tint.slider->setEnabled(on);
}

void LxTWBPanel::enableBtns(bool on)
{
    m_dftBtn->setEnabled(on);
    m_pushBtn->setEnabled(on);
}

// Unlike enableBtns, this leaves the defaults button as it is.
void LxTWBPanel::enableBtnPush(bool on)
{
    m_pushBtn->setEnabled(on);
}

void LxTWBPanel::setTempValue(int value, int minimum, int maximum)
{
    setSliderValue(m_temp.slider, value, minimum, maximum);
}

void LxTWBPanel::setTintValue(int value, int minimum, int maximum)
{
    setSliderValue(m_tint.slider, value, minimum, maximum);
}

int LxTWBPanel::getTempSliderPos() const
{
    return m_temp.slider->value();
}

int LxTWBPanel::getTintSliderPos() const
{
    return m_tint.slider->value();
}

void LxTWBPanel::setTempLabel(int value)
{
    setValueLabel(m_temp.value, value);
}

void LxTWBPanel::SetTintLabel(int value)
{
    setValueLabel(m_tint.value, value);
}

void LxTWBPanel::onValueChangedWBTemp(int value)
{
    // Every valueChanged of the slider lands here, from a drag or a host write unless its signals
    // are blocked, so the signal goes out first and the label follows.
    emit valueWBTempChanged(value);
    setTempLabel(value);
}

void LxTWBPanel::onValueChangedWBTint(int value)
{
    // Same order for tint: signal, then label.
    emit valueWBTintChanged(value);
    SetTintLabel(value);
}

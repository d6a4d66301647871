/*
 * Builds the exposure panel body through the base class and adds a low-light check box under it.
 * The box starts disabled until enableLLC turns it on, and its state changes go to the base
 * class's stateLLCChanged.
 */
#include "lxllexppanel.h"

#include "base/maploader.h"
#include "panels/expcontrols.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

LxLLExpPanel::LxLLExpPanel(QWidget* parent)
    : LxExpPanel(parent)
{
    initPanel();
}

void LxLLExpPanel::initGroupBox()
{
    QGridLayout* grid = createBody();
    // Disabled until the host finds the camera supports it.
    m_lowLightBox = new QCheckBox(g_ml->value("IDD_CAMERAEXPOSURE.ll"));
    m_lowLightBox->setEnabled(false);
    connect(m_lowLightBox, &QCheckBox::stateChanged, this, &LxExpPanel::stateLLCChanged);
    grid->addWidget(m_lowLightBox, 1, 0, 1, 8, Qt::AlignLeft);
}

void LxLLExpPanel::enableLLC(bool on)
{
    m_lowLightBox->setEnabled(on);
}

void LxLLExpPanel::setLLC(bool on)
{
    m_lowLightBox->setChecked(on);
}

void LxLLExpPanel::setGainLabel(int value)
{
    // The camera's gain value reaches gainText unscaled.
    m_gainLabel->setText(gainText(value));
}

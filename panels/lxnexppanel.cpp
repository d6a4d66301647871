/*
 * Adds an automatic-exposure target row to the base exposure body: a slider and a value label that
 * starts at 120. It also formats exposure time and gain for their labels. A target move is sent to
 * the camera only while automatic exposure is on, but the label always follows the slider.
 */
#include "lxnexppanel.h"

#include "panels/expcontrols.h"
#include "panels/exptimetext.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

LxNExpPanel::LxNExpPanel(QWidget* parent)
    : LxExpPanel(parent)
{
    initPanel();
}

void LxNExpPanel::initGroupBox()
{
    QGridLayout* grid = createBody();
    m_targetSlider = newTargetSlider();
    m_targetLabel = new QLabel(QStringLiteral("120"));
    connect(m_targetSlider, &QSlider::valueChanged, this, &LxNExpPanel::onTargetValueChanged);
    forwardPressAndRelease(m_targetSlider);
    addSliderRows(grid, 2, "ids_expta", m_targetLabel, m_targetSlider);
}

void LxNExpPanel::enableTarget(bool on)
{
    m_targetSlider->setEnabled(on && isAutoExp());
}

void LxNExpPanel::setTargetValue(int value, int minimum, int maximum)
{
    setSliderValue(m_targetSlider, value, minimum, maximum);
}

void LxNExpPanel::setTargetLabel(int value)
{
    m_targetLabel->setNum(value);
}

// In 64 bits: a time in milliseconds beyond 71 minutes would wrap in 32.
void LxNExpPanel::setExpTimeLabel(unsigned int t)
{
    // Example: t = 5000 with m_msUnit set reaches expTimeText as 5000000. Without the unit, t
    // passes as it is.
    m_expTimeBtn->setText(expTimeText(m_msUnit ? t * uint64_t(1000) : t));
}

void LxNExpPanel::setGainLabel(int value)
{
    // The camera gives gain in hundredths: 150 is shown through gainText(1.5).
    m_gainLabel->setText(gainText(value / 100.0));
}

void LxNExpPanel::onTargetValueChanged(int value)
{
    // In manual exposure a slider move only updates the label.
    if (isAutoExp())
        emit valueAETgtChanged(value);
    setTargetLabel(value);
}

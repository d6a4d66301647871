/*
 * Applies a host's slider update, range before value, so that the value is clamped to the new
 * range.
 */
#include "slidersetter.h"

#include <QAbstractSlider>

void setSliderRange(QAbstractSlider* slider, int minimum, int maximum)
{
    if (minimum != 0 || maximum != 0)
        slider->setRange(minimum, maximum);
}

void setSliderValue(QAbstractSlider* slider, int value, int minimum, int maximum)
{
    setSliderRange(slider, minimum, maximum);
    slider->setValue(value);
}

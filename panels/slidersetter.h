// The one rule every option panel follows when the host moves one of its
// sliders: a range is applied only when the host passes one (minimum or
// maximum non-zero), then the slider takes the value. The host passes 0, 0
// for updates that only move a value.
#ifndef KELVRIX_SLIDERSETTER_H
#define KELVRIX_SLIDERSETTER_H

class QAbstractSlider;

void setSliderValue(QAbstractSlider* slider, int value, int minimum, int maximum);

// The range part of the rule alone, for sliders that decide themselves
// whether to move.
void setSliderRange(QAbstractSlider* slider, int minimum, int maximum);

#endif

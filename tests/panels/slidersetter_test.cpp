// A slider takes a new range only when one is passed; the value follows.
#include "panels/slidersetter.h"

#include <QSlider>

#include <gtest/gtest.h>

TEST(SliderSetter, ARangeIsAppliedOnlyWhenOneIsPassed)
{
    struct Row {
        int value, minimum, maximum;
        int wantMin, wantMax, wantValue;
    };
    const Row rows[] = {
        {5, 0, 0, 0, 100, 5},      // value only: the range stays
        {7, 0, 10, 0, 10, 7},      // a maximum alone is a range
        {-3, -5, 0, -5, 0, -3},    // a minimum alone is a range
        {200, 0, 0, 0, 100, 100},  // outside the kept range: clamped by the slider
    };
    for (const Row& row : rows) {
        QSlider slider;
        slider.setRange(0, 100);
        setSliderValue(&slider, row.value, row.minimum, row.maximum);
        EXPECT_EQ(slider.minimum(), row.wantMin) << row.value;
        EXPECT_EQ(slider.maximum(), row.wantMax) << row.value;
        EXPECT_EQ(slider.value(), row.wantValue) << row.value;
    }
}

// The row shape the slider panels share: in an eight-column grid a caption
// left in column 0 and the slider's value right in column 7, the slider
// across all eight columns on the row below.
#ifndef KELVRIX_SLIDERROW_H
#define KELVRIX_SLIDERROW_H

#include <QString>

class QGridLayout;
class QLabel;
class QSlider;
class QWidget;

struct SliderRow {
    QLabel* caption;
    QLabel* value;
    QSlider* slider;
};

// Places a caption, its value (a label or a button) and the slider on grid
// rows row and row + 1.
void placeSliderRow(QGridLayout* grid, int row, QWidget* caption, QWidget* value, QSlider* slider);

// Fills grid rows row and row + 1 with a new caption, value label and
// horizontal slider.
SliderRow addSliderRow(QGridLayout* grid, int row, const QString& caption, const QString& value);

#endif

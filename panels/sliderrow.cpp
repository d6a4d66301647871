/*
 * Places a caption, a value and a slider on two grid rows, and builds such a row from new widgets.
 */
#include "sliderrow.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace {
// Must match the header's eight-column shape: the value takes the last column and the slider spans
// all of them.
constexpr int kColumns = 8;
}

void placeSliderRow(QGridLayout* grid, int row, QWidget* caption, QWidget* value, QSlider* slider)
{
    grid->addWidget(caption, row, 0, Qt::AlignLeft);
    grid->addWidget(value, row, kColumns - 1, Qt::AlignRight);
    grid->addWidget(slider, row + 1, 0, 1, kColumns);
}

SliderRow addSliderRow(QGridLayout* grid, int row, const QString& caption, const QString& value)
{
    SliderRow r{new QLabel(caption), new QLabel(value), new QSlider(Qt::Horizontal)};
    placeSliderRow(grid, row, r.caption, r.value, r.slider);
    return r;
}

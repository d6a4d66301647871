#include "sliderrow.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace {
constexpr int kColumns = 8;
}

SliderRow addSliderRow(QGridLayout* grid, int row, const QString& caption, const QString& value)
{
    SliderRow r{new QLabel(caption), new QLabel(value), new QSlider(Qt::Horizontal)};
    grid->addWidget(r.caption, row, 0, Qt::AlignLeft);
    grid->addWidget(r.value, row, kColumns - 1, Qt::AlignRight);
    grid->addWidget(r.slider, row + 1, 0, 1, kColumns);
    return r;
}

#include "expcontrols.h"

#include "panels/sliderrow.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>

QSlider* newExpSlider()
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setMaximumHeight(16);
    return slider;
}

QSlider* newTargetSlider()
{
    QSlider* slider = newExpSlider();
    slider->setRange(16, 220);
    slider->setValue(120);
    return slider;
}

QPushButton* newExpValueButton()
{
    auto* button = new QPushButton(QStringLiteral("10ms"));
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{text-align:right;background:transparent;}QPushButton:hover{border:1px solid light gray;}"));
    return button;
}

void addSliderRows(QGridLayout* grid, int row, const char* captionId, QWidget* value, QSlider* slider)
{
    placeSliderRow(grid, row, new QLabel(g_ml->value(captionId)), value, slider);
}

void moveExpTimeSlider(QAbstractSlider* slider, int position, int minimum, int maximum)
{
    setSliderRange(slider, minimum, maximum);
    if (std::abs(static_cast<long long>(position) - slider->value()) >= 2)
        slider->setValue(position);
}

QString gainText(double gain)
{
    return QStringLiteral("%1").arg(gain, 2, 'f', 1);
}

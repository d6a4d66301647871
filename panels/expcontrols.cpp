#include "expcontrols.h"

#include "panels/sliderrow.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>
#include <memory>
#include <utility>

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

void watchUserMoves(QAbstractSlider* slider, QObject* context, const std::function<void(int, bool)>& moved)
{
    // An action is announced before the slider takes its new value; a drag
    // holds the slider down, every other user move does not.
    auto stepping = std::make_shared<bool>(false);
    QObject::connect(slider, &QAbstractSlider::actionTriggered, context, [slider, stepping](int action) {
        *stepping = action != QAbstractSlider::SliderNoAction && !slider->isSliderDown()
                    && slider->sliderPosition() != slider->value();
    });
    QObject::connect(slider, &QAbstractSlider::valueChanged, context, [slider, stepping, moved](int position) {
        const bool step = std::exchange(*stepping, false);
        if (step || slider->isSliderDown())
            moved(position, step);
    });
}

QString gainText(double gain)
{
    return QStringLiteral("%1").arg(gain, 2, 'f', 1);
}

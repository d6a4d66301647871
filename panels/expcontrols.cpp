/*
 * Makes the exposure panel's sliders, value buttons and rows. UserMoves watches a slider's action
 * signal so that a later take() can tell how the change that followed was made.
 */
#include "expcontrols.h"

#include "panels/sliderrow.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>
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
    // A difference of one is left alone: with the slider at 100, a position of 101 keeps it still,
    // while 102 moves it. The long long keeps the subtraction from overflowing int.
    if (std::abs(static_cast<long long>(position) - slider->value()) >= 2)
        slider->setValue(position);
}

// An action is announced before the slider takes its new value; a drag
// holds the slider down, every other user move does not.
UserMoves::UserMoves(QAbstractSlider* slider)
    : QObject(slider)
    , m_slider(slider)
{
    connect(slider, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // While this runs, sliderPosition already shows a step or page move but value does not
        // yet, so a move that changes nothing leaves m_stepping false.
        m_stepping = action != QAbstractSlider::SliderNoAction && !m_slider->isSliderDown()
                     && m_slider->sliderPosition() != m_slider->value();
    });
}

UserMoves::Move UserMoves::take()
{
    // A step is reported once and then cleared, so the next change counts as a drag or a setter
    // move.
    if (std::exchange(m_stepping, false))
        return Step;
    return m_slider->isSliderDown() ? Drag : Setter;
}

QString gainText(double gain)
{
    // Uses one decimal in a field at least two characters wide, so 12.34 gives "12.3".
    return QStringLiteral("%1").arg(gain, 2, 'f', 1);
}

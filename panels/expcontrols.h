// The exposure controls that the exposure panels and the trigger capture panel
// build alike: their sliders, the exposure value button that opens the exact
// time dialog, the way the host moves the exposure-time slider and the gain
// text.
#ifndef KELVRIX_EXPCONTROLS_H
#define KELVRIX_EXPCONTROLS_H

#include <QObject>
#include <QString>

class QAbstractSlider;
class QGridLayout;
class QPushButton;
class QSlider;
class QWidget;

// A horizontal slider no taller than 16 pixels.
QSlider* newExpSlider();
// The auto-exposure target slider: 16 to 220, at 120.
QSlider* newTargetSlider();
// The flat button showing the exposure time ("10ms" until the first time).
QPushButton* newExpValueButton();
// One caption (column 0) and its value (column 7) in a row, the slider
// spanning 8 columns below them.
void addSliderRows(QGridLayout* grid, int row, const char* captionId, QWidget* value, QSlider* slider);
// The range rule of every slider setter, then a move only when the position
// is 2 or more away: the slider position and the camera's time round to each
// other, and a move of one step would fight the user's drag.
void moveExpTimeSlider(QAbstractSlider* slider, int position, int minimum, int maximum);
// Tells, to a slot on the slider's valueChanged, who moved the slider: the
// user dragging it, the user by any other move (a click on the groove, an
// arrow or page key, the wheel), which ends there as a drag's release does,
// or the host's setter. A child of the slider.
class UserMoves : public QObject {
public:
    enum Move { Setter, Drag, Step };
    explicit UserMoves(QAbstractSlider* slider);
    // The move that gave the slider its present value; once per value change.
    Move take();

private:
    QAbstractSlider* m_slider;
    bool m_stepping = false;
};
// A gain in fixed notation with one decimal: 1.0, 12.3.
QString gainText(double gain);

#endif

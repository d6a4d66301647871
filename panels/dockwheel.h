// The mouse wheel over a long column of settings scrolls the column: a
// slider, spin box or combo box in it takes the wheel only once it has the
// keyboard focus (a click or Tab gives it), so that passing over one while
// scrolling changes no setting.
#ifndef KELVRIX_DOCKWHEEL_H
#define KELVRIX_DOCKWHEEL_H

#include <QObject>

class QScrollArea;
class QWidget;

class DockWheelGuard : public QObject {
    Q_OBJECT
public:
    // Guards the value controls inside the area's widget, those there now and
    // those added later; lives as long as the area.
    explicit DockWheelGuard(QScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A slider, spin box or combo box inside the area's widget.
    bool guards(const QObject* object) const;
    // The wheel no longer gives such a control the focus.
    static void takeWheelFocus(QWidget* control);

    QScrollArea* m_area;
};

#endif

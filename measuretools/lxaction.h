// A checkable tool of the measurement tool bar. A tool with alternatives (the
// angle, line, parallel, perpendicular, circle and two-circle tools) carries
// a drop-down of their icons and remembers the one picked last, so that a
// click on the button itself draws that alternative again.
#ifndef KELVRIX_LXACTION_H
#define KELVRIX_LXACTION_H

#include <QAction>
#include <QIcon>
#include <QList>

class QActionGroup;
class QMenu;

// The value of a measurement tool, and the keyboard's moves and delete.
enum eActType : int {
    ACT_SELECT = 0,
    ACT_POINT = 1,
    ACT_ANGLE = 2,           // three points
    ACT_ANGLE4PT = 3,        // between two lines
    ACT_ARROW = 4,
    ACT_LINE = 5,
    ACT_HLINE = 6,
    ACT_VLINE = 7,
    ACT_PARALLEL = 8,
    ACT_TWOPARALLELS = 9,
    ACT_VERTICAL = 10,       // a line and a point
    ACT_VERTICAL4PT = 11,    // a line and a line held perpendicular to it
    ACT_ARC = 12,
    ACT_CURVE = 13,
    ACT_RECT = 14,
    ACT_ELLIPSE = 15,
    ACT_CIRCLE = 16,         // centre and rim point
    ACT_CIRCLE2PT = 17,
    ACT_CIRCLE3PT = 18,
    ACT_TWOCIRCLES = 19,
    ACT_TWOCIRCLES3PT = 20,
    ACT_ANNULUS = 21,
    ACT_POLYGON = 22,
    ACT_TEXT = 23,
    ACT_MOVE_LEFT = 28,
    ACT_MOVE_RIGHT = 29,
    ACT_MOVE_UP = 30,
    ACT_MOVE_DOWN = 31,
    ACT_DELETE = 32,         // keyboard only
};

class LxAction : public QAction {
    Q_OBJECT
public:
    LxAction(eActType type, QObject* parent);
    // Builds the drop-down: one icon per alternative type, in list order.
    LxAction(eActType type, const QList<eActType>& types, const QList<QIcon>& icons, QObject* parent);
    ~LxAction() override;

    eActType type() const { return m_type; }

public slots:
    // An alternative was picked: it becomes the tool's type and the tool
    // reports an ordinary trigger.
    void onTriggered(QAction* action);

private:
    eActType m_type;
    QMenu* m_menu = nullptr;  // a menu has no owner of its own here
    QActionGroup* m_group = nullptr;
};

#endif

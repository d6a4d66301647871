// The measurement engine behind one canvas. It owns the canvas's shapes, its
// undo stack and, while a calibration runs, the calibration line; it turns
// mouse and keyboard input (image pixels) into shapes and edits, records
// every edit on the undo stack and tells the canvas what changed through
// postMeasureMsg.
//
// Operations come in three layers: primitives (a leading underscore) change
// the data and post messages without undo, and are what undo commands call;
// setters push the matching command, whose redo calls the primitive;
// composite operations group several commands in one macro.
//
// Ownership: every shape that enters the list belongs to the manager, which
// frees it once nothing can bring it back (no list entry, no command on the
// stack) and frees the rest when it is destroyed. GUI thread only.
#ifndef KELVRIX_LXMEASUREMANAGER_H
#define KELVRIX_LXMEASUREMANAGER_H

#include "base/units.h"
#include "measure/managertypes.h"
#include "base/shapetypes.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>

class LxShape;
class QMouseEvent;
class QPainter;
class QUndoCommand;
class QUndoStack;

class LxMeasureManager : public QObject {
    Q_OBJECT
public:
    LxMeasureManager();
    ~LxMeasureManager() override;

    // The stack the canvas builds its undo and redo actions on. Views may
    // clear it; shapes its commands held are freed then.
    QUndoStack* undoStack() const { return m_undoStack; }
    int measureMode() const { return m_mode; }
    // 1 while a shape is being placed: the canvas then sends every press and
    // move here.
    int drawingState() const { return m_state; }
    LxShape* curShape() const { return m_curShape; }
    // Pixels per metre of the canvas's image; 0 when it carries none.
    double resolution() const { return m_resolution; }
    void setResolution(double pixelsPerMetre) { m_resolution = pixelsPerMetre; }

    // Modes and mouse input; points are image pixels.
    void setMeasureMode(eMMode mode);
    void mousePress(QMouseEvent* event, const QPointF& pt);
    void mouseMove(const QPointF& pt);
    void mouseRelease(QMouseEvent* event, const QPointF& pt);
    // True when the click opened a shape's property dialog; a canvas may
    // give a double click elsewhere a meaning of its own.
    bool mouseDoubleClick(QMouseEvent* event, const QPointF& pt);
    // Keyboard move of the selection by step pixels.
    void move(eDirection direction, int step);
    // Posts the one cursor message for pt.
    void setMeasureCursor(const QPointF& pt);
    // The Qt::CursorShape of the resize handle under pt.
    int getCursor(LxShape* shape, const QPointF& pt) const;
    // Adds the shape to the selection while Control is held; false otherwise.
    bool appendShape(LxShape* shape);
    // Drags one of the eight box handles of a rectangle, ellipse or text.
    void _resize(LxShape* shape, int handle, const QPointF& pt);

    // Selection.
    void clearFocus();
    void setCurShape(LxShape* shape);
    // Makes the shape at index (the current one for an index outside the
    // list) current and selected; without keep the others are deselected.
    void choseShape(const int& index, const bool& keep);
    // Selects exactly the shapes first..last (either order); an index past
    // the list stands for the current shape. A negative index only clears.
    void choseShape(const int& first, const int& last);
    int indexOf(LxShape* shape) const;
    // The current shape's type; 0 when there is none.
    int getCurShapeType() const;

    // Adding and removing.
    void addShape(LxShape* shape);
    // Removes the selected shapes as one undo step (an empty step when none is).
    void rmShape();
    void rmAllShapes();
    // Removes every shape and forgets all undo history.
    void reSetMMager();
    // Frees every shape and the calibration line and forgets all undo
    // history; for a canvas whose picture is replaced.
    void rmAllObjects();
    // Takes over shapes read from a file as the whole list, without undo. A
    // shape with a point beyond the stored-point bounds (shapegeometry.h) of
    // the current picture is freed instead. The labels of the shapes taken
    // are held until the next paint is done (see labelsHeld).
    void addExifShapes(const QList<LxShape*>& shapes);

    // Primitives: change the data and post messages, record nothing.
    void _addShape(LxShape* shape, int index);
    void _addAllShapes(const QList<LxShape*>& shapes);
    void _rmShape(LxShape* shape);
    void _rmShape(const QList<int>& indices);
    void _rmAllShapes();
    void _setVisible(LxShape* shape, const bool& visible);
    void _setLock(LxShape* shape, const bool& lock);
    void _setName(LxShape* shape, const QString& name);
    void _setColor(LxShape* shape, const QColor& color);
    void _setWidth(LxShape* shape, const int& width);
    void _setStyle(LxShape* shape, const ePenStyle& style);
    void _setText(LxShape* shape, const QString& text);
    void _setLabelDiff(LxShape* shape, const QPointF& offset);
    // Puts the points back exactly, past the placing rules of the shape's setPt.
    void _setPts(LxShape* shape, const QList<QPointF>& pts);
    void _setPt(LxShape* shape, int i, const QPointF& pt);

    // Undoable setters: push a command when the value changes.
    void setVisible(LxShape* shape, const bool& visible);
    void setLock(LxShape* shape, const bool& lock);
    void setName(LxShape* shape, const QString& name);
    void setColor(LxShape* shape, const QColor& color);
    void setWidth(LxShape* shape, const int& width);
    void setStyle(LxShape* shape, const ePenStyle& style);
    void setText(LxShape* shape, const QString& text);
    // These two always push: their before-values are what the shape saved
    // when the edit began (its backup points, the label offset at the press).
    void setLabelDiff(LxShape* shape, const QPointF& offset);
    void setPts(LxShape* shape, const QList<QPointF>& pts);

    // Applies an edited record (its index names the shape) as one undo step.
    void updateShapeWithInfo(const tagShapeItem& item);
    // The abbreviation of the type and 1 + the number of listed shapes that
    // share it.
    QString assignDftName(eShapeType type) const;

    // Shows the calibration line across the middle of the current view's
    // visible part (nothing without a view), or removes it.
    void enableCalibration(bool on);
    // Adds a bar of that physical length at the image centre, with undo.
    void setScaleBar(float length, eUnit unit);
    void hFlip();
    void vFlip();

    // The calibration line (reporting its length), then the shapes in order;
    // without their labels while these are held.
    void paint(QPainter& painter);
    // A page opened with many shapes shows its picture first: the labels
    // (laying their texts out is most of a paint's work) are left out of the
    // first paint after addExifShapes, and the canvas, seeing them held after
    // that paint, releases them and paints again at once.
    bool labelsHeld() const { return m_labelsHeld; }
    void releaseLabels() { m_labelsHeld = false; }
    // Asks for every result row to be refreshed.
    void updateAll();
    void updateProfile();

    // The listed shapes themselves, in paint order.
    QList<LxShape*> getShapeListRef() const;
    // New copies of the listed shapes, which the caller owns.
    void getShapeList(QList<LxShape*>& out) const;
    void getShapeItemList(QList<tagShapeItem>& out) const;

    // Kept for the caller; the manager itself never reads it.
    void setEndPointType(eEndPtType type) { m_endPtType = type; }
    eEndPtType endPointType() const { return static_cast<eEndPtType>(m_endPtType); }

signals:
    void postMeasureMsg(eMMsg msg, int a, int b);
    void postProfileMsg(QPointF start, QPointF end);
    void calibrationLengthChanged(double length);

private:
    // Its before-value is the label offset at the start of the label drag.
    friend class SetLabelDiffCommand;

    void post(eMMsg msg, int a = -1, int b = -1);
    // Selected, unlocked and visible: what drags, moves and edits act on.
    static bool editable(const LxShape* shape);
    // Every change of the current shape passes here: the shape being placed
    // stops being placed once it is no longer current.
    void setCurrent(LxShape* shape);
    void currentAfterRemoval();
    void push(QUndoCommand* command);
    // One "update pts" step for the selected, unlocked, visible shapes;
    // prepare runs on each before its points are recorded.
    void recordSelectionPoints(const std::function<void(LxShape*)>& prepare);
    // Frees owned shapes that no list entry and no command refer to.
    void freeUnusedShapes();

    // Mouse input, by mode and button.
    void leftPress(const QPointF& pt);
    void rightPress();
    void pressSelect(const QPointF& pt);
    void pressDrawing(eShapeType type, const QPointF& pt);
    // A new shape of the type with its first point, added with undo; null
    // when the type has no class.
    LxShape* placeShape(eShapeType type, const QPointF& pt);
    void startPlacing(eShapeType type, const QPointF& pt);
    // False when the manager was destroyed while the dialog ran.
    bool askText();
    void dragTo(const QPointF& pt);
    void endDrag();
    void resetDrag();
    // The calibration line when its outline holds pt, else the first listed
    // shape whose outline or label block does; null when none.
    LxShape* hitShape(const QPointF& pt);
    bool outlineHit(const QPointF& pt);
    bool labelHit(const QPointF& pt) const;

    QUndoStack* m_undoStack;
    QList<LxShape*> m_shapes;
    LxShape* m_curShape = nullptr;
    LxShape* m_calibShape = nullptr;  // never listed
    int m_mode = MODE_SELECT;
    int m_state = 0;                  // 0 idle, 1 placing a shape, 2 inactive
    int m_count = 0;                  // points placed of the shape being placed
    QPointF m_pressPt;                // last press or drag position
    QPointF m_lastPt;                 // last label-drag position
    QPointF m_labelStart;             // label offset when a label drag began
    bool m_moving = false;
    bool m_resizing = false;
    bool m_labelMoving = false;
    bool m_dragged = false;
    bool m_labelDragged = false;
    int m_handle = -1;
    double m_resolution = 0;
    int m_endPtType = ENDPT_PLAIN;
    bool m_labelsHeld = false;
    QSet<LxShape*> m_owned;           // every shape that ever entered the list and is not freed
};

#endif

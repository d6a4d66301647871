// The manager's modes and its mouse and keyboard input: placing shapes point
// by point, selecting, dragging, resizing, label drags, the right-button
// cancel, keyboard moves and the cursor feedback.
#include "lxmeasuremanager.h"

#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "measure/shapecontext.h"
#include "measure/multikeys.h"
#include "measure/texteditdialog.h"

#include <QMouseEvent>
#include <QPointer>
#include <QUndoStack>

namespace {

// The shape type a press in a drawing mode places; -1 for select, the two
// inactive modes and any number that is no mode.
int shapeTypeOf(int mode)
{
    switch (mode) {
    case MODE_RECT: return SHAPE_RECT;
    case MODE_ELLIPSE: return SHAPE_ELLIPSE;
    case MODE_POLYGON: return SHAPE_POLYGON;
    case MODE_CURVE: return SHAPE_CURVE;
    case MODE_HLINE: return SHAPE_HLINE;
    case MODE_VLINE: return SHAPE_VLINE;
    case MODE_LINE: return SHAPE_LINE;
    case MODE_ARROW: return SHAPE_ARROW;
    case MODE_POINT: return SHAPE_POINT;
    case MODE_ANGLE: return SHAPE_ANGLE;
    case MODE_ANGLE4PT: return SHAPE_ANGLE4PT;
    case MODE_PARALLEL: return SHAPE_PARALLEL;
    case MODE_TWOPARALLELS: return SHAPE_TWOPARALLELS;
    case MODE_CIRCLE: return SHAPE_CIRCLE;
    case MODE_CIRCLE2PT: return SHAPE_CIRCLE2PT;
    case MODE_CIRCLE3PT: return SHAPE_CIRCLE3PT;
    case MODE_ANNULUS: return SHAPE_ANNULUS;
    case MODE_TWOCIRCLES: return SHAPE_TWOCIRCLES;
    case MODE_TWOCIRCLES3PT: return SHAPE_TWOCIRCLES3PT;
    case MODE_ARC: return SHAPE_ARC;
    case MODE_TEXT: return SHAPE_TEXT;
    case MODE_VERTICAL: return SHAPE_VERTICAL;
    case MODE_VERTICAL4PT: return SHAPE_VERTICAL4PT;
    default: return -1;
    }
}

// Rectangle, ellipse and text: two opposite corners and eight box handles.
bool isBox(const LxShape* shape)
{
    return shape->m_type == SHAPE_RECT || shape->m_type == SHAPE_ELLIPSE || shape->m_type == SHAPE_TEXT;
}

// Shapes whose resize handles are their points.
bool handlesArePoints(const LxShape* shape)
{
    switch (shape->m_type) {
    case SHAPE_POINT:
    case SHAPE_CURVE:
    case SHAPE_CROSSHLINE:
    case SHAPE_CROSSVLINE: return false;
    default: return !isBox(shape);
    }
}

}  // namespace

// Changing mode sets the state back to 0 (2 in the inactive modes), so a shape half placed stays
// listed with the points it has and the next press starts a new one.
void LxMeasureManager::setMeasureMode(eMMode mode)
{
    m_mode = mode;
    m_count = 0;
    m_state = mode == MODE_INACTIVE1 || mode == MODE_INACTIVE2 ? 2 : 0;
    if (mode == MODE_SELECT)
        post(MMSG_SELECTMODE);
}

// The right button goes to rightPress in every mode without accepting the event. Other buttons,
// and left presses in modes that place nothing, are left unaccepted for the canvas.
void LxMeasureManager::mousePress(QMouseEvent* event, const QPointF& pt)
{
    if (event->button() == Qt::RightButton) {
        rightPress();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_mode != MODE_SELECT && shapeTypeOf(m_mode) < 0)
        return;
    event->accept();
    leftPress(pt);
}

void LxMeasureManager::leftPress(const QPointF& pt)
{
    switch (m_mode) {
    case MODE_SELECT:
        pressSelect(pt);
        break;
    // A polygon has no fixed point count. Each press while placing fixes the point mouseMove has
    // been moving at m_count and opens the next, until the right button ends it.
    case MODE_POLYGON:
        if (m_state == 1) {
            if (m_curShape) {
                _setPt(m_curShape, m_count, pt);
                ++m_count;
            }
        } else {
            startPlacing(SHAPE_POLYGON, pt);
        }
        break;
    case MODE_CURVE:
        // Every press starts a new curve.
        startPlacing(SHAPE_CURVE, pt);
        break;
    case MODE_POINT:
        // Every click is a finished point.
        placeShape(SHAPE_POINT, pt);
        break;
    default:
        pressDrawing(static_cast<eShapeType>(shapeTypeOf(m_mode)), pt);
        break;
    }
}

LxShape* LxMeasureManager::placeShape(eShapeType type, const QPointF& pt)
{
    // _setPt records nothing, so the first point already belongs to the shape when addShape pushes
    // its add command.
    LxShape* shape = LxShapeFactory::createShape(type);
    if (!shape)
        return nullptr;
    _setPt(shape, 0, pt);
    addShape(shape);
    return shape;
}

// The state is set after the push: the push makes the new shape current,
// which ends the placing of any earlier one.
void LxMeasureManager::startPlacing(eShapeType type, const QPointF& pt)
{
    if (!placeShape(type, pt))
        return;
    m_count = 1;
    m_state = 1;
}

// Each press while placing fixes the point that mouseMove has been moving at m_count. For a type
// of three points the first press leaves the count at 1, and the next two make it 2 and then 3,
// which finishes the shape.
void LxMeasureManager::pressDrawing(eShapeType type, const QPointF& pt)
{
    if (m_state == 0) {
        startPlacing(type, pt);
        return;
    }
    if (m_state != 1)
        return;
    if (m_curShape) {
        _setPt(m_curShape, m_count, pt);
        ++m_count;
    }
    if (m_count != LxShape::pointCount(type))
        return;
    // A text shape stays in state 1 until its dialog is answered. When askText reports the manager
    // destroyed, no member may be touched, so this returns at once.
    if (type == SHAPE_TEXT && !askText())
        return;
    m_state = 0;
    m_count = 0;
}

// A text shape is finished by its text; without one it goes away.
bool LxMeasureManager::askText()
{
    // The shape is remembered before exec because the dialog's nested event loop can handle other
    // input that changes m_curShape or the state.
    LxShape* text = m_curShape;
    QPointer<LxMeasureManager> alive(this);
    TextEditDialog dialog(QString(), LxShapeContext::current().dialogParent());
    const int answer = dialog.exec();
    // The dialog's event loop may have ended the placing, or this manager.
    if (!alive)
        return false;
    // Another path ended or replaced the placing, and the text shape is left as that path left it.
    if (m_curShape != text || m_state != 1)
        return true;
    if (answer == QDialog::Accepted)
        _setText(text, dialog.getTextString());
    else
        m_undoStack->undo();
    return true;
}

void LxMeasureManager::rightPress()
{
    // Only modes that place a shape of fixed points cancel. A polygon is ended rather than
    // removed, and a point is already finished at its click.
    const bool cancels = shapeTypeOf(m_mode) >= 0 && m_mode != MODE_POLYGON && m_mode != MODE_POINT;
    if (cancels && m_state == 1 && m_curShape) {
        // The shape's add is the top command.
        m_undoStack->undo();
        m_state = 0;
        m_count = 0;
        return;
    }
    if (m_mode == MODE_SELECT) {
        setCurShape(nullptr);
        return;
    }
    if (m_mode == MODE_POLYGON && m_state != 0) {
        // The polygon keeps the clicked points, not the one that followed the mouse.
        m_count = 0;
        if (m_curShape) {
            m_curShape->popBackPt();
            post(MMSG_REPAINT);
        }
        m_state = 0;
        return;
    }
    // Any other right press returns to select mode: a drawing mode with nothing being placed, an
    // inactive mode, or the curve and point modes.
    m_count = 0;
    m_mode = MODE_SELECT;
    m_state = 0;
    post(MMSG_SELECTMODE);
}

LxShape* LxMeasureManager::hitShape(const QPointF& pt)
{
    if (m_calibShape && m_calibShape->isMoved(pt))
        return m_calibShape;
    // Listed shapes are tested in list order, which is paint order, so of overlapping shapes the
    // one painted first wins.
    for (LxShape* shape : m_shapes) {
        if (shape->isMoved(pt) || shape->isLabelMoved(pt))
            return shape;
    }
    return nullptr;
}

bool LxMeasureManager::outlineHit(const QPointF& pt)
{
    if (m_calibShape && m_calibShape->isMoved(pt))
        return true;
    for (LxShape* shape : m_shapes) {
        if (shape->isMoved(pt))
            return true;
    }
    return false;
}

bool LxMeasureManager::labelHit(const QPointF& pt) const
{
    for (const LxShape* shape : m_shapes) {
        if (shape->isLabelMoved(pt))
            return true;
    }
    return false;
}

// At most one of resize, label drag and move starts; a label drag and a move
// may start together, and the label wins while both run.
void LxMeasureManager::pressSelect(const QPointF& pt)
{
    LxShape* target = nullptr;
    // A press on a resize handle of the current shape starts a resize and leaves the selection as
    // it is.
    if (m_curShape && m_curShape->isResized(pt)) {
        m_resizing = true;
        m_handle = m_curShape->getResizeHandleIndex(pt);
        target = m_curShape;
    } else {
        target = hitShape(pt);
        // With Control held, appendShape adds target to the selection. Otherwise setCurShape takes
        // target, which is null on empty space.
        if (!appendShape(target))
            setCurShape(target);
        // labelHit and outlineHit test every shape, not only target, so the drags started follow
        // whatever lies under pt.
        if (target && labelHit(pt)) {
            m_labelMoving = true;
            m_labelStart = target->m_labelOffset;
        }
        if (target && outlineHit(pt))
            m_moving = true;
    }
    // The before-values of the points command the release pushes.
    if (m_resizing || m_moving) {
        // target is non-null here: a resize needs m_curShape, and a move needs a hit.
        target->backupPts();
        for (LxShape* shape : m_shapes) {
            if (editable(shape))
                shape->backupPts();
        }
    }
    m_pressPt = pt;
    m_lastPt = pt;
}

bool LxMeasureManager::appendShape(LxShape* shape)
{
    if (!shape || !(g_iMulti & MULTI_CONTROL))
        return false;
    // A shape that is not listed, such as the calibration line, is not made current. The current
    // shape is still marked focused, and MMSG_APPENDED then carries -1.
    const int index = indexOf(shape);
    if (index >= 0)
        setCurrent(shape);
    if (m_curShape)
        m_curShape->m_focused = true;
    post(MMSG_REPAINT);
    post(MMSG_APPENDED, index);
    return true;
}

void LxMeasureManager::mouseMove(const QPointF& pt)
{
    setMeasureCursor(pt);
    // Without an editable current shape, neither placing nor any drag follows the mouse.
    if (!m_curShape || !editable(m_curShape))
        return;
    // The drag flags are set only by a move, so a press and release with no move between them
    // leave them false and endDrag records nothing.
    m_dragged = m_moving || m_resizing;
    m_labelDragged = m_labelMoving;
    if (m_state == 1) {
        // The point being placed follows the mouse; a curve takes every move.
        _setPt(m_curShape, m_count, pt);
        if (m_mode == MODE_CURVE)
            ++m_count;
    } else if (m_mode == MODE_SELECT) {
        dragTo(pt);
    }
}

void LxMeasureManager::dragTo(const QPointF& pt)
{
    // Box handles go through _resize. For shapes whose handles are points, the handle index is the
    // point index. Any other type is left unchanged.
    if (m_resizing) {
        if (isBox(m_curShape))
            _resize(m_curShape, m_handle, pt);
        else if (handlesArePoints(m_curShape))
            _setPt(m_curShape, m_handle, pt);
    } else if (m_labelMoving) {
        // The label moves by the step since the previous move, not by the distance from the press.
        m_curShape->m_labelOffset += pt - m_lastPt;
        m_lastPt = pt;
        m_curShape->adjustLabel();
        post(MMSG_REPAINT);
    } else if (m_moving) {
        // Moves are incremental. A press at (10,10) followed by moves to (13,10) and (15,12) gives
        // steps of (3,0) and then (2,2). The calibration line takes each step whenever it exists,
        // without the editable test.
        const QPointF step = pt - m_pressPt;
        m_pressPt = pt;
        if (m_calibShape) {
            m_calibShape->moveDiff(step);
            post(MMSG_REPAINT);
        }
        for (LxShape* shape : m_shapes) {
            if (!editable(shape))
                continue;
            shape->moveDiff(step);
            post(MMSG_REPAINT);
        }
    }
}

void LxMeasureManager::_resize(LxShape* shape, int handle, const QPointF& pt)
{
    if (!shape)
        return;
    // Both corners are read before any setPt, so handles 2 and 5 combine the old values. With
    // p0=(0,0), p1=(10,10) and handle 2 dragged to (-2,12), p0 becomes (-2,0) and p1 becomes
    // (10,12).
    const QPointF p0 = shape->getPt(0);
    const QPointF p1 = shape->getPt(1);
    switch (handle) {
    case 0: shape->setPt(0, pt); break;
    case 1: shape->setPt(0, QPointF(pt.x(), p0.y())); break;
    case 2:
        shape->setPt(0, QPointF(pt.x(), p0.y()));
        shape->setPt(1, QPointF(p1.x(), pt.y()));
        break;
    case 3: shape->setPt(0, QPointF(p0.x(), pt.y())); break;
    case 4: shape->setPt(1, QPointF(p1.x(), pt.y())); break;
    case 5:
        shape->setPt(0, QPointF(p0.x(), pt.y()));
        shape->setPt(1, QPointF(pt.x(), p1.y()));
        break;
    case 6: shape->setPt(1, QPointF(pt.x(), p1.y())); break;
    case 7: shape->setPt(1, pt); break;
    // An unknown handle returns without adjusting the label or posting a repaint.
    default: return;
    }
    shape->adjustLabel();
    post(MMSG_REPAINT);
}

void LxMeasureManager::mouseRelease(QMouseEvent* event, const QPointF& pt)
{
    if (m_mode == MODE_CURVE) {
        // The release finishes the curve; the event stays for the canvas.
        m_state = 0;
        m_count = 0;
    } else {
        event->accept();
        if (m_mode == MODE_SELECT)
            endDrag();
    }
    setMeasureCursor(pt);
    // The profile is refreshed on every release, in every mode.
    updateProfile();
}

void LxMeasureManager::endDrag()
{
    // After a move, each editable shape and an editable calibration line are marked so that their
    // regions are computed again.
    if (m_moving) {
        for (LxShape* shape : m_shapes) {
            if (editable(shape))
                shape->m_regionDirty = true;
        }
        if (m_calibShape && editable(m_calibShape))
            m_calibShape->m_regionDirty = true;
    }
    if (m_curShape && m_dragged) {
        if (m_calibShape) {
            // Setting each point again rebuilds the line's ticks.
            const QList<QPointF> pts = m_calibShape->m_pts;
            for (int i = 0; i < pts.size(); ++i)
                m_calibShape->setPt(i, pts.at(i));
            if (editable(m_calibShape))
                m_calibShape->m_regionDirty = true;
            post(MMSG_REPAINT);
        }
        // The points have already moved. The empty prepare records them against the backups that
        // pressSelect took.
        recordSelectionPoints([](LxShape*) {});
    }
    if (m_curShape && m_labelDragged)
        setLabelDiff(m_curShape, m_curShape->m_labelOffset);
    resetDrag();
}

void LxMeasureManager::resetDrag()
{
    m_labelStart = QPointF(0, 0);
    m_moving = false;
    m_resizing = false;
    m_labelMoving = false;
    m_dragged = false;
    m_labelDragged = false;
    m_handle = -1;
}

bool LxMeasureManager::mouseDoubleClick(QMouseEvent* event, const QPointF& pt)
{
    if (m_mode != MODE_SELECT)
        return false;
    event->accept();
    clearFocus();
    LxShape* hit = hitShape(pt);
    // The calibration line has no record to edit, so a double click on it, like one on empty
    // space, returns false.
    if (!hit || hit == m_calibShape)
        return false;
    tagShapeItem item;
    hit->getInfo(indexOf(hit), &item);
    // The edit dialog runs its own event loop. The manager may be destroyed meanwhile, and the
    // click still counts as handled.
    QPointer<LxMeasureManager> alive(this);
    const bool accepted = LxShapeContext::current().editShapeInfo(&item);
    if (alive && accepted)
        updateShapeWithInfo(item);
    return true;
}

// While a shape is being placed its add must stay the top command, so that
// the right-button cancel still removes it.
void LxMeasureManager::move(eDirection direction, int step)
{
    if (m_state == 1)
        return;
    // DIRECTION_LEFT with a step of 5 gives d=(-5,0). An unknown direction records nothing.
    QPointF d;
    switch (direction) {
    case DIRECTION_LEFT: d = QPointF(-step, 0); break;
    case DIRECTION_RIGHT: d = QPointF(step, 0); break;
    case DIRECTION_UP: d = QPointF(0, -step); break;
    case DIRECTION_DOWN: d = QPointF(0, step); break;
    default: return;
    }
    // Each editable shape is backed up before it moves, so one points command holds the whole
    // keyboard move.
    recordSelectionPoints([this, d](LxShape* shape) {
        shape->backupPts();
        shape->moveDiff(d);
        post(MMSG_REPAINT);
    });
}

void LxMeasureManager::setMeasureCursor(const QPointF& pt)
{
    if (m_mode != MODE_SELECT) {
        post(MMSG_CURSOR, CURSOR_TOOLKIT, Qt::CrossCursor);
        return;
    }
    // A handle cursor is shown when a resize runs, or when a handle lies under pt and neither a
    // move nor a label drag runs.
    if (!m_labelMoving && !m_moving && ((m_curShape && m_curShape->isResized(pt)) || m_resizing)) {
        post(MMSG_CURSOR, CURSOR_TOOLKIT, getCursor(m_curShape, pt));
        return;
    }
    if (m_resizing) {
        post(MMSG_CURSOR, CURSOR_OWN, CURSOR_ARROW);
        return;
    }
    // The label cursor is shown during a label drag, or over any label, unless a move runs.
    if (!m_moving && (m_labelMoving || labelHit(pt))) {
        post(MMSG_CURSOR, CURSOR_OWN, CURSOR_LABELMOVE);
        return;
    }
    if (m_labelMoving) {
        post(MMSG_CURSOR, CURSOR_OWN, CURSOR_ARROW);
        return;
    }
    post(MMSG_CURSOR, CURSOR_OWN, m_moving || outlineHit(pt) ? CURSOR_MOVE : CURSOR_ARROW);
}

// The diagonal of a corner depends on which way the box was drawn.
int LxMeasureManager::getCursor(LxShape* shape, const QPointF& pt) const
{
    if (!shape || !isBox(shape))
        return Qt::SizeAllCursor;
    const QPointF p0 = shape->getPt(0);
    const QPointF p1 = shape->getPt(1);
    // falling is true when both corners differ with the same sign on both axes. For p0=(0,0) and
    // p1=(10,5) the product is 50, so handle 0 gets SizeFDiagCursor. For p0=(10,0) and p1=(0,5) it
    // is -50, so handle 0 gets SizeBDiagCursor.
    const bool falling = (p0.x() - p1.x()) * (p0.y() - p1.y()) >= 0;
    switch (shape->getResizeHandleIndex(pt)) {
    case 0:
    case 7: return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    case 1:
    case 6: return Qt::SizeHorCursor;
    case 2:
    case 5: return falling ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
    case 3:
    case 4: return Qt::SizeVerCursor;
    default: return Qt::SizeAllCursor;
    }
}

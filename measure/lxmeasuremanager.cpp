// The manager's data: selection, the list and its primitives, the undoable
// setters, record edits, names, the calibration line, scale bars, flips,
// painting, the lists others take, and the freeing of shapes.
#include "lxmeasuremanager.h"

#include "base/shapenames.h"
#include "measure/lxmarks.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "measure/lxundocommands.h"
#include "measure/shapecontext.h"
#include "measure/shapegeometry.h"

#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A record's point counts as given when it is a real point other than (0, 0).
bool pointGiven(const QPointF& p)
{
    // Non-finite values are not given, and neither is exactly (0, 0), so a record can never place
    // a point at the origin.
    return std::isfinite(p.x()) && std::isfinite(p.y()) && (p.x() != 0 || p.y() != 0);
}

bool isLine(const LxShape* shape)
{
    // Relies on the line types lying next to each other in eShapeType, from SHAPE_HLINE to
    // SHAPE_ARROW.
    return shape->m_type >= SHAPE_HLINE && shape->m_type <= SHAPE_ARROW;
}

// Sets one field of a shape; false for no shape.
template <class T>
bool store(LxShape* shape, T LxShape::*field, const T& value)
{
    // A null shape stores nothing, and callers then skip their repaint.
    if (!shape)
        return false;
    shape->*field = value;
    return true;
}

void collectShapes(const QUndoCommand* command, QSet<LxShape*>& used)
{
    // Only LxCommand instances report shapes; the commands of a macro are reached as its children.
    if (const auto* own = dynamic_cast<const LxCommand*>(command)) {
        for (LxShape* shape : own->shapes())
            used.insert(shape);
    }
    for (int i = 0; i < command->childCount(); ++i)
        collectShapes(command->child(i), used);
}

}  // namespace

LxMeasureManager::LxMeasureManager()
    : m_undoStack(new QUndoStack(this))
{
    // Registers eMMsg so it can travel through queued connections.
    qRegisterMetaType<eMMsg>("eMMsg");
    // Every change of the stack may have dropped commands, and with them the
    // last reference to a removed shape.
    connect(m_undoStack, &QUndoStack::indexChanged, this, &LxMeasureManager::freeUnusedShapes);
}

LxMeasureManager::~LxMeasureManager()
{
    m_curShape = nullptr;
    delete m_calibShape;
    // Cut off before the stack is destroyed, so nothing from it reaches freeUnusedShapes during
    // teardown; the calibration line is freed by hand because it is never put in m_owned.
    disconnect(m_undoStack, nullptr, this, nullptr);
    delete m_undoStack;
    qDeleteAll(m_owned);
}

void LxMeasureManager::post(eMMsg msg, int a, int b)
{
    emit postMeasureMsg(msg, a, b);
}

bool LxMeasureManager::editable(const LxShape* shape)
{
    // A shape takes edits only while it is focused, unlocked and visible.
    return shape->m_focused && !shape->m_locked && shape->m_visible;
}

void LxMeasureManager::setCurrent(LxShape* shape)
{
    // Switching to another shape while m_state is 1 resets m_state and m_count.
    if (shape != m_curShape && m_state == 1) {
        m_state = 0;
        m_count = 0;
    }
    m_curShape = shape;
}

void LxMeasureManager::push(QUndoCommand* command)
{
    // QUndoStack::push runs the command's redo at once, so the change takes effect here.
    m_undoStack->push(command);
}

void LxMeasureManager::freeUnusedShapes()
{
    // Nothing is unlisted: nothing can be unused.
    if (m_owned.size() == m_shapes.size())
        return;
    // Kept are the listed shapes, the current one and any shape named by a command on the stack,
    // undone ones included.
    QSet<LxShape*> used;
    for (LxShape* shape : m_shapes)
        used.insert(shape);
    used.insert(m_curShape);
    for (int i = 0; i < m_undoStack->count(); ++i)
        collectShapes(m_undoStack->command(i), used);
    // Erasing returns the next iterator, so the loop can free while it walks.
    for (auto it = m_owned.begin(); it != m_owned.end();) {
        if (used.contains(*it)) {
            ++it;
        } else {
            delete *it;
            it = m_owned.erase(it);
        }
    }
}

// ---- selection

void LxMeasureManager::clearFocus()
{
    for (LxShape* shape : m_shapes)
        shape->m_focused = false;
    if (m_calibShape)
        m_calibShape->m_focused = false;
}

void LxMeasureManager::setCurShape(LxShape* shape)
{
    // Choosing the current shape again does nothing, while null always goes through, clearing
    // focus and posting.
    if (shape && shape == m_curShape)
        return;
    clearFocus();
    setCurrent(shape);
    if (shape)
        shape->m_focused = true;
    post(MMSG_CURRENT);
}

void LxMeasureManager::currentAfterRemoval()
{
    setCurShape(m_shapes.isEmpty() ? nullptr : m_shapes.last());
}

void LxMeasureManager::choseShape(const int& index, const bool& keep)
{
    if (!keep)
        clearFocus();
    // An index outside the list falls back to the current shape; -1 refocuses it.
    LxShape* shape = index >= 0 && index < m_shapes.size() ? m_shapes.at(index) : m_curShape;
    if (shape) {
        setCurrent(shape);
        shape->m_focused = true;
    }
    post(MMSG_REPAINT);
}

void LxMeasureManager::choseShape(const int& first, const int& last)
{
    clearFocus();
    // A negative end leaves everything unfocused and posts no repaint.
    if (first < 0 || last < 0)
        return;
    // Every index past the list stands for the current shape, so one of them is enough.
    const int from = std::min(first, last);
    // The end is capped at the list size, so at most one index lies past the list: first 5, last 2
    // and four shapes focus shapes 2 and 3 plus the current shape.
    const int to = std::min(std::max(first, last), m_shapes.size());
    for (int i = from; i <= to; ++i) {
        LxShape* shape = i < m_shapes.size() ? m_shapes.at(i) : m_curShape;
        if (shape)
            shape->m_focused = true;
    }
    post(MMSG_REPAINT);
}

int LxMeasureManager::indexOf(LxShape* shape) const
{
    return shape ? m_shapes.indexOf(shape) : -1;
}

int LxMeasureManager::getCurShapeType() const
{
    return m_curShape ? m_curShape->m_type : 0;
}

// ---- adding and removing

void LxMeasureManager::addShape(LxShape* shape)
{
    if (shape)
        push(new AddShapeCommand(this, shape));
}

void LxMeasureManager::rmShape()
{
    QList<LxShape*> shapes;
    QList<int> indices;
    // Focused shapes are gathered in ascending index order, which _rmShape's backward walk relies
    // on; a command is pushed even when none is focused.
    for (int i = 0; i < m_shapes.size(); ++i) {
        if (m_shapes.at(i)->m_focused) {
            shapes.append(m_shapes.at(i));
            indices.append(i);
        }
    }
    push(new RemoveShapeCommand(this, shapes, indices));
}

void LxMeasureManager::rmAllShapes()
{
    if (!m_shapes.isEmpty())
        push(new RemoveAllShapesCommand(this, m_shapes));
}

void LxMeasureManager::reSetMMager()
{
    rmAllShapes();
    // Afterwards the list is empty and there is nothing to undo.
    m_undoStack->clear();
}

void LxMeasureManager::rmAllObjects()
{
    // The commands go first: they still point at shapes freed below.
    m_undoStack->clear();
    // The current shape and drag state are cleared before any shape is freed.
    setCurrent(nullptr);
    resetDrag();
    delete std::exchange(m_calibShape, nullptr);
    m_shapes.clear();
    qDeleteAll(m_owned);
    m_owned.clear();
    post(MMSG_REPAINT);
}

void LxMeasureManager::addExifShapes(const QList<LxShape*>& shapes)
{
    // A point far outside the picture is no measurement of it: such a shape
    // is dropped whole, the others are taken.
    const QRectF bounds = storedPointBounds();
    QList<LxShape*> taken;
    for (LxShape* shape : shapes) {
        if (!shape)
            continue;
        // A shape with no points passes all_of and is taken.
        const bool inside = std::all_of(shape->m_pts.cbegin(), shape->m_pts.cend(),
                                        [&bounds](const QPointF& p) { return bounds.contains(p); });
        if (inside)
            taken.append(shape);
        else
            delete shape;
    }
    _addAllShapes(taken);
    // Held labels are switched on only when something was taken; paint passes the flag to the
    // shapes.
    m_labelsHeld = !taken.isEmpty();
}

// ---- primitives

void LxMeasureManager::_addShape(LxShape* shape, int index)
{
    if (!shape)
        return;
    // Owned from its first insertion, so freeUnusedShapes can reclaim it after it leaves the list.
    m_owned.insert(shape);
    // Only a null name gets a default; an empty one is kept. The name is made before insertion, so
    // the new shape is not counted in it.
    if (shape->m_name.isNull())
        shape->m_name = assignDftName(shape->m_type);
    // An index outside the list appends, and the position actually used is the one posted.
    if (index >= 0 && index < m_shapes.size()) {
        m_shapes.insert(index, shape);
    } else {
        m_shapes.append(shape);
        index = m_shapes.size() - 1;
    }
    setCurShape(shape);
    post(MMSG_INSERTED, index);
}

// Shapes listed before are not reported removed; they are freed once no
// command refers to them.
void LxMeasureManager::_addAllShapes(const QList<LxShape*>& shapes)
{
    QList<LxShape*> listed;
    for (LxShape* shape : shapes) {
        if (shape)
            listed.append(shape);
    }
    if (listed.isEmpty())
        return;
    // The old list is replaced without posting MMSG_REMOVED for its shapes.
    m_shapes = listed;
    for (int i = 0; i < m_shapes.size(); ++i) {
        m_owned.insert(m_shapes.at(i));
        post(MMSG_INSERTED, i);
    }
    setCurShape(m_shapes.last());
}

void LxMeasureManager::_rmShape(LxShape* shape)
{
    if (!shape)
        return;
    const int index = m_shapes.indexOf(shape);
    // A shape not in the list still posts its removal, with index -1.
    m_shapes.removeOne(shape);
    post(MMSG_REMOVED, index);
    currentAfterRemoval();
    post(MMSG_REPAINT);
}

void LxMeasureManager::_rmShape(const QList<int>& indices)
{
    if (indices.isEmpty())
        return;
    // Back to front, so earlier indices stay valid: for {1, 3}, index 3 goes before 1.
    for (int k = indices.size() - 1; k >= 0; --k) {
        const int index = indices.at(k);
        if (index < 0 || index >= m_shapes.size())
            continue;
        m_shapes.removeAt(index);
        post(MMSG_REMOVED, index);
    }
    currentAfterRemoval();
    post(MMSG_REPAINT);
}

void LxMeasureManager::_rmAllShapes()
{
    m_shapes.clear();
    setCurShape(nullptr);
    // -1 stands for every row.
    post(MMSG_REMOVED, -1);
    post(MMSG_REPAINT);
}

void LxMeasureManager::_setVisible(LxShape* shape, const bool& visible)
{
    if (store(shape, &LxShape::m_visible, visible))
        post(MMSG_REPAINT);
}

void LxMeasureManager::_setLock(LxShape* shape, const bool& lock)
{
    if (store(shape, &LxShape::m_locked, lock))
        post(MMSG_REPAINT);
}

void LxMeasureManager::_setName(LxShape* shape, const QString& name)
{
    if (store(shape, &LxShape::m_name, name))
        post(MMSG_REPAINT);
}

void LxMeasureManager::_setColor(LxShape* shape, const QColor& color)
{
    if (store(shape, &LxShape::m_color, color))
        post(MMSG_REPAINT);
}

void LxMeasureManager::_setWidth(LxShape* shape, const int& width)
{
    if (store(shape, &LxShape::m_penWidth, width))
        post(MMSG_REPAINT);
}

void LxMeasureManager::_setStyle(LxShape* shape, const ePenStyle& style)
{
    // Unlike the setters built on store, an unchanged style posts no repaint.
    if (!shape || shape->m_penStyle == style)
        return;
    shape->m_penStyle = style;
    post(MMSG_REPAINT);
}

void LxMeasureManager::_setText(LxShape* shape, const QString& text)
{
    // Goes through the virtual getText and setText, so it acts only on shapes that keep a text.
    if (!shape || text == shape->getText())
        return;
    shape->setText(text);
    post(MMSG_REPAINT);
}

void LxMeasureManager::_setLabelDiff(LxShape* shape, const QPointF& offset)
{
    if (store(shape, &LxShape::m_labelOffset, offset))
        post(MMSG_REPAINT);
}

void LxMeasureManager::_setPts(LxShape* shape, const QList<QPointF>& pts)
{
    if (!shape)
        return;
    shape->m_pts = pts;
    // Called after the raw assignment so the shape can respond to its whole list being replaced.
    shape->pointsReplaced();
    post(MMSG_REPAINT);
}

void LxMeasureManager::_setPt(LxShape* shape, int i, const QPointF& pt)
{
    if (!shape)
        return;
    if (i >= 0 && i < shape->m_pts.size()) {
        const QPointF& old = shape->m_pts.at(i);
        // Differences of at most 1e-12 count as no change: no setPt, no label update, no repaint.
        // An index outside the list skips this check.
        if (std::abs(old.x() - pt.x()) <= 1e-12 && std::abs(old.y() - pt.y()) <= 1e-12)
            return;
    }
    shape->setPt(i, pt);
    shape->adjustLabel();
    post(MMSG_REPAINT);
}

// ---- undoable setters

void LxMeasureManager::setVisible(LxShape* shape, const bool& visible)
{
    // Commands are pushed only for real changes, so no empty steps fill the history.
    if (shape && shape->m_visible != visible)
        push(new SetVisibleCommand(this, shape, visible));
}

void LxMeasureManager::setLock(LxShape* shape, const bool& lock)
{
    if (shape && shape->m_locked != lock)
        push(new SetLockCommand(this, shape, lock));
}

void LxMeasureManager::setName(LxShape* shape, const QString& name)
{
    if (shape && shape->m_name != name)
        push(new SetNameCommand(this, shape, name));
}

void LxMeasureManager::setColor(LxShape* shape, const QColor& color)
{
    if (shape && shape->m_color != color)
        push(new SetColorCommand(this, shape, color));
}

void LxMeasureManager::setWidth(LxShape* shape, const int& width)
{
    if (shape && shape->m_penWidth != width)
        push(new SetWidthCommand(this, shape, width));
}

void LxMeasureManager::setStyle(LxShape* shape, const ePenStyle& style)
{
    if (shape && shape->m_penStyle != style)
        push(new SetStyleCommand(this, shape, style));
}

void LxMeasureManager::setText(LxShape* shape, const QString& text)
{
    if (shape && shape->getText() != text)
        push(new SetTextCommand(this, shape, text));
}

void LxMeasureManager::setLabelDiff(LxShape* shape, const QPointF& offset)
{
    // Pushed every time, even with an unchanged offset.
    if (shape)
        push(new SetLabelDiffCommand(this, shape, offset));
}

void LxMeasureManager::setPts(LxShape* shape, const QList<QPointF>& pts)
{
    if (shape)
        push(new SetPtsCommand(this, shape, pts));
}

void LxMeasureManager::recordSelectionPoints(const std::function<void(LxShape*)>& prepare)
{
    // The macro opens lazily, so an empty selection leaves no empty step in the history.
    bool open = false;
    for (LxShape* shape : m_shapes) {
        if (!editable(shape))
            continue;
        if (!open) {
            m_undoStack->beginMacro(QStringLiteral("update pts"));
            open = true;
        }
        // prepare edits the points in place first, so the command records the points as they stand
        // afterwards.
        prepare(shape);
        setPts(shape, shape->m_pts);
    }
    if (open)
        m_undoStack->endMacro();
}

// ---- record edits and names

void LxMeasureManager::updateShapeWithInfo(const tagShapeItem& item)
{
    // value yields null for an index outside the list.
    LxShape* shape = m_shapes.value(item.index, nullptr);
    if (!shape)
        return;
    setCurShape(shape);

    m_undoStack->beginMacro(QStringLiteral("update info"));
    setVisible(shape, item.visible);
    setLock(shape, item.lock);
    setName(shape, item.name);
    // The label bits are written directly and are not part of the undoable macro.
    shape->m_label.shown = item.label.shown;
    setWidth(shape, item.lineWidth);
    setColor(shape, item.lineColor);
    setStyle(shape, static_cast<ePenStyle>(item.lineStyle));
    setText(shape, item.text);

    // The record's points are calibrated; the shape's are pixels.
    shape->backupPts();
    // Dividing by the ratio turns units into pixels: at 0.5 units per pixel, a start of (10, 4)
    // becomes (20, 8). Ends are used only when both are given.
    const double r = shape->pixel2UnitRatio();
    if (pointGiven(item.start) && pointGiven(item.end)) {
        _setPt(shape, 0, item.start / r);
        _setPt(shape, 1, item.end / r);
    }
    if (pointGiven(item.center)) {
        // Moving by the difference puts the centre on the record's centre in pixels.
        shape->moveDiff(item.center / r - shape->getCenterPt());
        post(MMSG_REPAINT);
    }
    // The final points are recorded in the macro.
    setPts(shape, shape->m_pts);
    m_undoStack->endMacro();
}

QString LxMeasureManager::assignDftName(eShapeType type) const
{
    const QString abbreviation = typeToShortString(type);
    // n is one more than the shapes sharing the abbreviation: with two of them, the name ends in
    // 3.
    int n = 1;
    for (const LxShape* shape : m_shapes) {
        if (typeToShortString(shape->m_type) == abbreviation)
            ++n;
    }
    return QStringLiteral("%1%2").arg(abbreviation, QString::number(n));
}

// ---- calibration line, scale bar, flips

void LxMeasureManager::enableCalibration(bool on)
{
    if (!on) {
        // The line is detached before the current shape is cleared and freed after, so neither
        // pointer is left dangling.
        LxShape* line = std::exchange(m_calibShape, nullptr);
        setCurShape(nullptr);
        delete line;
        return;
    }
    QPointF centre;
    double width = 0;
    // Without a visible part, nothing changes and any old line stays.
    if (!LxShapeContext::current().visibleImagePart(&centre, &width))
        return;
    // 60 percent of the visible width, horizontally through its centre.
    auto* line = new LxCalibrationShape;
    // The half length is truncated: width 1000 with centre (500, 400) gives ends at (200, 400) and
    // (800, 400).
    const int half = static_cast<int>(0.3 * width);
    line->setPt(0, QPointF(centre.x() - half, centre.y()));
    line->setPt(1, QPointF(centre.x() + half, centre.y()));
    // The old line is freed only after the new one has become current.
    LxShape* old = std::exchange(m_calibShape, line);
    setCurShape(line);
    delete old;
}

void LxMeasureManager::setScaleBar(float length, eUnit unit)
{
    const double resolution = LxShapeContext::current().resolution();
    // Without a resolution one unit equals one pixel; 10 units at 0.5 units per pixel make a
    // 20-pixel bar.
    const double unitsPerPixel = resolution > 0 ? px2UnitRatio(resolution, unit) : 1;
    auto* bar = new LxScaleBar;
    // The length is set first, so placing the point builds the ticks; the bar is centred on the
    // middle of m_fW by m_fH.
    bar->setLength(static_cast<double>(length) / unitsPerPixel);
    bar->setPt(0, QPointF(LxShape::m_fW / 2, LxShape::m_fH / 2));
    addShape(bar);
}

void LxMeasureManager::hFlip()
{
    for (LxShape* shape : m_shapes)
        shape->hFlip();
    if (m_calibShape)
        m_calibShape->hFlip();
    post(MMSG_REPAINT);
}

void LxMeasureManager::vFlip()
{
    for (LxShape* shape : m_shapes)
        shape->vFlip();
    if (m_calibShape)
        m_calibShape->vFlip();
    post(MMSG_REPAINT);
}

// ---- painting and lists

void LxMeasureManager::paint(QPainter& painter)
{
    // The class-wide flag is held only for this paint pass and reset afterwards.
    LxShape::m_labelsHeld = m_labelsHeld;
    if (m_calibShape) {
        // The calibration line is painted beneath the other shapes, and its length is emitted on
        // every paint.
        m_calibShape->paintShape(painter);
        emit calibrationLengthChanged(m_calibShape->getLength());
    }
    for (LxShape* shape : m_shapes)
        shape->paintShape(painter);
    LxShape::m_labelsHeld = false;
}

void LxMeasureManager::updateAll()
{
    post(MMSG_REPAINT, 0);
}

void LxMeasureManager::updateProfile()
{
    // A current shape that is not a line, or no current shape, sends two zero points.
    if (m_curShape && isLine(m_curShape))
        emit postProfileMsg(m_curShape->getStartPt(), m_curShape->getEndPt());
    else
        emit postProfileMsg(QPointF(0, 0), QPointF(0, 0));
}

QList<LxShape*> LxMeasureManager::getShapeListRef() const
{
    // The same pointers, still owned by the manager.
    return m_shapes;
}

void LxMeasureManager::getShapeList(QList<LxShape*>& out) const
{
    out.clear();
    for (const LxShape* shape : m_shapes) {
        // Only types from SHAPE_RECT to SHAPE_CROSSVLINE are copied; the caller owns the copies,
        // and null copies are skipped.
        if (shape->m_type < SHAPE_RECT || shape->m_type > SHAPE_CROSSVLINE)
            continue;
        if (LxShape* copy = LxShapeFactory::copyShape(shape))
            out.append(copy);
    }
}

void LxMeasureManager::getShapeItemList(QList<tagShapeItem>& out) const
{
    out.clear();
    for (int i = 0; i < m_shapes.size(); ++i) {
        tagShapeItem item;
        // Each record carries its list position, which updateShapeWithInfo uses to find the shape
        // again.
        m_shapes.at(i)->getInfo(i, &item);
        out.append(item);
    }
}

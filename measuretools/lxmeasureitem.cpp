/*
 * Builds the single editor widget a cell holds from its eItemType and forwards that editor's own
 * change signal as contentChanged. Every typed setter and getter first casts the editor with
 * qobject_cast, so only an editor of the matching class is touched. Strings and numbers share
 * InfoBaseItem and are told apart by its type(). Editable and lock reach editors that can refuse
 * edits through their own setters; every other editor is simply enabled or disabled.
 */
#include "lxmeasureitem.h"

#include "measuretools/buttonitems.h"
#include "measuretools/infobaseitem.h"
#include "measuretools/infopointitem.h"
#include "measuretools/labelitem.h"
#include "measuretools/penitems.h"

#include <QHBoxLayout>

#include <algorithm>

LxMeasureItem::LxMeasureItem(eItemType type, QWidget* parent)
    : QWidget(parent)
    , m_type(type)
{
    // Width for the pen editors, which keep it; the other kinds replace it below.
    int minimumWidth = 90;
    switch (type) {
    case ITEM_VISIBLE: {
        auto* button = new VisibleItem(true, this);
        connect(button, &CButtonItem::buttonStateDidChange, this, &LxMeasureItem::contentChanged);
        m_editor = button;
        minimumWidth = 60;
        break;
    }
    case ITEM_LOCK: {
        auto* button = new LockItem(false, this);
        connect(button, &CButtonItem::buttonStateDidChange, this, &LxMeasureItem::contentChanged);
        m_editor = button;
        minimumWidth = 60;
        break;
    }
    case ITEM_LABEL: {
        auto* label = new LabelItem(this);
        connect(label, &LabelItem::labelStatesDidChange, this, &LxMeasureItem::contentChanged);
        m_editor = label;
        // std::max keeps the label column at least 90 wide even when every entry is narrower.
        minimumWidth = std::max(minimumWidth, label->widthForEveryEntry());
        break;
    }
    case ITEM_LINEWIDTH: {
        auto* width = new PenWidthItem(0, this);
        connect(width, &PenWidthItem::penWidthDidChange, this, &LxMeasureItem::contentChanged);
        m_editor = width;
        break;
    }
    case ITEM_LINECOLOR: {
        auto* color = new PenColorItem(QColor(QStringLiteral("red")), this);
        connect(color, &PenColorItem::penColorDidChange, this, &LxMeasureItem::contentChanged);
        m_editor = color;
        break;
    }
    case ITEM_LINESTYLE: {
        auto* style = new PenStyleItem(PENSTYLE_SOLID, this);
        connect(style, &PenStyleItem::penStyleDidChange, this, &LxMeasureItem::contentChanged);
        m_editor = style;
        break;
    }
    case ITEM_STRING:
    case ITEM_TEXT:
    case ITEM_NUMBER: {
        auto* base = new InfoBaseItem(type, this);
        connect(base, &InfoBaseItem::contentDidChange, this, &LxMeasureItem::contentChanged);
        m_editor = base;
        minimumWidth = 100;
        break;
    }
    // ITEM_POINT and any type not listed above get the point editor.
    case ITEM_POINT:
    default: {
        auto* point = new InfoPointItem(this);
        connect(point, &InfoPointItem::pointChannged, this, &LxMeasureItem::contentChanged);
        m_editor = point;
        minimumWidth = 140;
        break;
    }
    }
    // Zero margins let the editor fill the whole cell or row it stands in.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setMinimumWidth(minimumWidth);
}

void LxMeasureItem::setEditable(const bool& editable)
{
    m_editable = editable;
    // String, number and point editors stay enabled and refuse edits through their own flag;
    // buttons, lists and the spin box are disabled instead.
    if (auto* base = qobject_cast<InfoBaseItem*>(m_editor))
        base->setEditable(editable);
    else if (auto* point = qobject_cast<InfoPointItem*>(m_editor))
        point->setEditable(editable);
    else
        m_editor->setEnabled(editable);
}

void LxMeasureItem::setLock(const bool& lock)
{
    m_locked = lock;
    if (auto* base = qobject_cast<InfoBaseItem*>(m_editor))
        base->setLocked(lock);
    else if (auto* point = qobject_cast<InfoPointItem*>(m_editor))
        point->setLocked(lock);
    else if (m_type != ITEM_LOCK)
        m_editor->setEnabled(!lock);
}

void LxMeasureItem::beginEdit(QPoint point)
{
    if (auto* base = qobject_cast<InfoBaseItem*>(m_editor))
        base->setEditState(true);
    else if (auto* pointEditor = qobject_cast<InfoPointItem*>(m_editor))
        pointEditor->beginEdit(pointEditor->width() / 2.0 > point.x());
}

void LxMeasureItem::setContent(const bool& selected)
{
    if (auto* button = qobject_cast<CButtonItem*>(m_editor))
        button->setSelected(selected);
}

void LxMeasureItem::setContent(const int& width)
{
    if (auto* spin = qobject_cast<PenWidthItem*>(m_editor))
        spin->setValue(width);
}

void LxMeasureItem::setLabelContent(const tagShapeLabel& label)
{
    if (auto* editor = qobject_cast<LabelItem*>(m_editor))
        editor->setShapeLabel(label);
}

void LxMeasureItem::setContent(const tagShapeLabel& label)
{
    if (auto* editor = qobject_cast<LabelItem*>(m_editor))
        editor->setShowLabel(label);
}

void LxMeasureItem::setContent(const QColor& color)
{
    if (auto* editor = qobject_cast<PenColorItem*>(m_editor))
        editor->setPenColor(color);
}

void LxMeasureItem::setContent(const ePenStyle& style)
{
    // The pen style enum value is used directly as the list index, and getContent casts the index
    // back the same way.
    if (auto* editor = qobject_cast<PenStyleItem*>(m_editor))
        editor->setCurrentIndex(style);
}

void LxMeasureItem::setContent(const QString& text)
{
    auto* base = qobject_cast<InfoBaseItem*>(m_editor);
    // A text setter skips number editors, and the double setter below skips everything else, so a
    // value never lands in an editor of the other kind.
    if (base && base->type() != ITEM_NUMBER)
        base->setString(text);
}

void LxMeasureItem::setContent(const double& value)
{
    auto* base = qobject_cast<InfoBaseItem*>(m_editor);
    if (base && base->type() == ITEM_NUMBER)
        base->setNumber(value);
}

void LxMeasureItem::setContent(const QPointF& point)
{
    if (auto* editor = qobject_cast<InfoPointItem*>(m_editor))
        editor->setPoint(point);
}

void LxMeasureItem::getContent(bool* selected) const
{
    if (auto* button = qobject_cast<CButtonItem*>(m_editor))
        *selected = button->selected();
}

void LxMeasureItem::getContent(int* width) const
{
    if (auto* spin = qobject_cast<PenWidthItem*>(m_editor))
        *width = spin->value();
}

void LxMeasureItem::getContent(tagShapeLabel* label) const
{
    // The supported bits of *label keep whatever the caller put there.
    if (auto* editor = qobject_cast<LabelItem*>(m_editor))
        label->shown = editor->shown();
}

void LxMeasureItem::getContent(QColor* color) const
{
    if (auto* editor = qobject_cast<PenColorItem*>(m_editor))
        *color = editor->penColor();
}

void LxMeasureItem::getContent(ePenStyle* style) const
{
    if (auto* editor = qobject_cast<PenStyleItem*>(m_editor))
        *style = static_cast<ePenStyle>(editor->currentIndex());
}

void LxMeasureItem::getContent(QString* text) const
{
    auto* base = qobject_cast<InfoBaseItem*>(m_editor);
    if (base && base->type() != ITEM_NUMBER)
        *text = base->string();
}

void LxMeasureItem::getContent(double* value) const
{
    auto* base = qobject_cast<InfoBaseItem*>(m_editor);
    if (base && base->type() == ITEM_NUMBER)
        *value = base->number();
}

void LxMeasureItem::getContent(QPointF* point) const
{
    if (auto* editor = qobject_cast<InfoPointItem*>(m_editor))
        *point = editor->point();
}

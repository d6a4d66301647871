#include "resultdelegate.h"

#include "measuretools/infobaseitem.h"
#include "measuretools/infotable.h"
#include "measuretools/labelitem.h"
#include "measuretools/lxmeasureitem.h"
#include "measuretools/resultcells.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

namespace {

bool isButton(eItemType kind)
{
    return kind == ITEM_VISIBLE || kind == ITEM_LOCK;
}

// Lists and the spin box act on a press; strings, texts, numbers and points
// are edited from the grid's click timer.
bool actsOnPress(eItemType kind)
{
    return kind == ITEM_LABEL || kind == ITEM_LINEWIDTH || kind == ITEM_LINECOLOR || kind == ITEM_LINESTYLE;
}

// A string or point edit is under way in the editor.
bool lineEditShown(const QWidget& editor)
{
    const QList<QLineEdit*> edits = editor.findChildren<QLineEdit*>();
    return std::any_of(edits.begin(), edits.end(), [](const QLineEdit* edit) { return edit->isVisible(); });
}

}  // namespace

ResultDelegate::ResultDelegate(const QList<eItemType>& kinds, RowSource rows, InfoTable* table)
    : QStyledItemDelegate(table)
    , m_kinds(kinds)
    , m_rows(std::move(rows))
    , m_table(table)
{
    for (eItemType kind : m_kinds) {
        m_looks.emplace_back(new LxMeasureItem(kind, nullptr));
        const LxMeasureItem& look = *m_looks.back();
        m_rowHeight = std::max(m_rowHeight, std::clamp(look.sizeHint().height(), look.minimumHeight(),
                                                       look.maximumHeight()));
    }
    // Lists and spin boxes show the pointer over them, as their widgets do.
    table->viewport()->setAttribute(Qt::WA_Hover);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { onFocusChanged(now); });
}

ResultDelegate::~ResultDelegate() = default;

int ResultDelegate::columnWidth(int column) const
{
    return column >= 0 && column < int(m_looks.size()) ? m_looks[size_t(column)]->minimumWidth() : 0;
}

LxMeasureItem* ResultDelegate::look(int column, const tagShapeItem& item, bool locked) const
{
    std::unique_ptr<LxMeasureItem>& cell = m_looks[size_t(column)];
    // A label list keeps its entries when given no supported bits; a fresh
    // one shows only "None", as the cell of such a shape does.
    if (cell->type() == ITEM_LABEL && item.label.supported == 0
        && static_cast<LabelItem*>(cell->editor())->supported() != 0)
        cell.reset(new LxMeasureItem(ITEM_LABEL, nullptr));
    fillResultCell(cell.get(), column, item, locked);
    return cell.get();
}

const LxMeasureItem* ResultDelegate::drawnCell(const QModelIndex& index) const
{
    bool locked = false;
    const tagShapeItem* item = index.isValid() ? m_rows(index.row(), &locked) : nullptr;
    if (!item || index.column() >= int(m_looks.size()))
        return nullptr;
    return look(index.column(), *item, locked);
}

void ResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cell's own background: selection and focus, as behind an editor;
    // the pointer shows on the editor, not on the cell.
    QStyleOptionViewItem background = option;
    background.state &= ~QStyle::State_MouseOver;
    QStyledItemDelegate::paint(painter, background, index);
    // An open editor shows the cell itself.
    LxMeasureItem* cell = m_table->indexWidget(index) ? nullptr : const_cast<LxMeasureItem*>(drawnCell(index));
    if (!cell)
        return;
    cell->editor()->setAttribute(Qt::WA_UnderMouse,
                                 (option.state & QStyle::State_MouseOver) && cell->editor()->isEnabled());
    cell->resize(option.rect.size());
    // Drawn into an image of the cell first: a widget drawn straight into
    // another widget's painter does not reach every window system's surface.
    const qreal ratio = painter->device()->devicePixelRatioF();
    QImage image(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    cell->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawImage(option.rect.topLeft(), image);
}

QSize ResultDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return QSize(columnWidth(index.column()), m_rowHeight);
}

QWidget* ResultDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* self = const_cast<ResultDelegate*>(this);
    auto* editor = new LxMeasureItem(m_kinds.value(index.column(), ITEM_NUMBER), parent);
    connect(editor, &LxMeasureItem::contentChanged, self, [self, editor] {
        emit self->editorChanged(editor);
        // A list or spin box is done with one change, as the table takes the
        // focus back after it.
        if (actsOnPress(editor->type()))
            self->endEdit(editor);
    });
    // A string or point edit ends with its line edit (Return or the loss of
    // focus); the editor's own handler has taken the text by then.
    for (QLineEdit* edit : editor->findChildren<QLineEdit*>()) {
        if (qobject_cast<QLabel*>(edit->parentWidget()))
            connect(edit, &QLineEdit::editingFinished, self, [self, editor] { self->endEdit(editor); });
    }
    self->m_editor = editor;
    return editor;
}

void ResultDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    bool locked = false;
    const tagShapeItem* item = m_rows(index.row(), &locked);
    // Loading the editor is no edit.
    const QSignalBlocker quiet(editor);
    if (auto* cell = qobject_cast<LxMeasureItem*>(editor); cell && item)
        fillResultCell(cell, index.column(), *item, locked);
}

void ResultDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

ResultDelegate::Press ResultDelegate::pressKind(const QModelIndex& index) const
{
    const LxMeasureItem* cell = drawnCell(index);
    if (!cell)
        return Press::None;
    const eItemType kind = cell->type();
    // A disabled editor lets a press through to the grid.
    if ((!isButton(kind) && !actsOnPress(kind)) || !cell->editor()->isEnabled())
        return Press::None;
    return isButton(kind) ? Press::Button : Press::Control;
}

LxMeasureItem* ResultDelegate::openEditor(const QModelIndex& index)
{
    // The open editor gives way. An edit under way in it ends as a click
    // elsewhere ends it, keeping what was typed; the focus does that by
    // itself only in an active window.
    if (m_editor) {
        QPointer<QWidget> editor = m_editor;
        for (InfoBaseItem* base : editor->findChildren<InfoBaseItem*>())
            base->onEditingFinish();
        endEdit(editor);
    }
    if (!m_table->openEditor(index))
        return nullptr;
    return qobject_cast<LxMeasureItem*>(m_table->indexWidget(index));
}

void ResultDelegate::endEdit(QWidget* editor)
{
    if (editor && m_table->indexWidget(m_table->indexAt(editor->geometry().center())) == editor)
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ResultDelegate::beginEdit(const QModelIndex& index, QPoint pos)
{
    const LxMeasureItem* cell = drawnCell(index);
    if (!cell || isButton(cell->type()) || actsOnPress(cell->type()) || !cell->isEditable() || cell->isLocked())
        return;
    LxMeasureItem* editor = openEditor(index);
    if (!editor)
        return;
    editor->beginEdit(pos - editor->geometry().topLeft());
    // A text is edited in its dialog, which has closed by now.
    if (editor && !lineEditShown(*editor))
        endEdit(editor);
}

void ResultDelegate::forwardMouse(QMouseEvent* event, bool press)
{
    QWidget* viewport = m_table->viewport();
    if (press) {
        m_mouseTarget = nullptr;
        auto* editor = qobject_cast<LxMeasureItem*>(m_editor);
        if (!editor)
            return;
        QWidget* target = editor->childAt(editor->mapFrom(viewport, event->pos()));
        if (!target)
            target = editor->editor();
        // The focus a click gives: the first widget up from the pressed one
        // that takes it.
        for (QWidget* w = target; w && w != viewport; w = w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
        }
        m_mouseTarget = target;
    }
    if (!m_mouseTarget)
        return;
    QMouseEvent mapped(event->type(), QPointF(m_mouseTarget->mapFrom(viewport, event->pos())), event->windowPos(),
                       event->screenPos(), event->button(), event->buttons(), event->modifiers());
    QApplication::sendEvent(m_mouseTarget, &mapped);
}

bool ResultDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&,
                                 const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_mouseTarget = nullptr;
        m_pressedButton = QPersistentModelIndex();
        switch (pressKind(index)) {
        case Press::Button:
            // A flat button answers the left button only.
            if (mouse->button() != Qt::LeftButton)
                return false;
            m_pressedButton = index;
            return true;
        case Press::Control:
            if (!openEditor(index))
                return false;
            forwardMouse(mouse, true);
            return true;
        case Press::None:
            return false;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressedButton.isValid())
            return true;
        if (!m_mouseTarget || mouse->buttons() == Qt::NoButton)
            return false;
        forwardMouse(mouse, false);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressedButton.isValid()) {
            const QModelIndex pressed = m_pressedButton;
            m_pressedButton = QPersistentModelIndex();
            // Released on the pressed button: a click, as a push button counts it.
            if (pressed == index && pressKind(index) == Press::Button)
                emit buttonClicked(index);
            return true;
        }
        if (!m_mouseTarget)
            return false;
        forwardMouse(mouse, false);
        m_mouseTarget = nullptr;
        return true;
    }
    case QEvent::Wheel: {
        // The wheel turns an enabled list or spin box under it.
        if (pressKind(index) != Press::Control)
            return false;
        auto* editor = openEditor(index);
        if (!editor)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* target = editor->editor();
        QWheelEvent mapped(target->mapFrom(m_table->viewport(), wheel->position().toPoint()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                           wheel->phase(), wheel->inverted(), wheel->source());
        QApplication::sendEvent(target, &mapped);
        return true;
    }
    default:
        return false;
    }
}

void ResultDelegate::onFocusChanged(QWidget* now)
{
    // A list or spin box stays open while it, its popup or a dialog of it
    // has the focus.
    if (!m_editor || !m_editor->isVisible() || !now)
        return;
    for (QWidget* w = now; w; w = w->parentWidget()) {
        if (w == m_editor)
            return;
    }
    if (!lineEditShown(*m_editor))
        endEdit(m_editor);
}

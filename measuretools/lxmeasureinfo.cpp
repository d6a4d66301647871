/*
 * Shows one table row per shape record and turns clicks, edits and keys into messages for the
 * owner. m_itemList and m_rowLocks run in parallel with the table's rows, and every insert or
 * removal changes all three together; the delegate draws each row by reading them through a
 * callback. Choices are kept in m_chosenRows and mirrored into the table's selection by
 * updateChoosenList. Each change made here goes through storeChanged, which stores it, repaints
 * the row and sends MMSG_REPAINT; the Control and Shift state is shared with other code through
 * the global g_iMulti.
 */
#include "lxmeasureinfo.h"

#include "base/columns.h"
#include "measuretools/infodialog.h"
#include "measuretools/infotable.h"
#include "measuretools/lxmeasureitem.h"
#include "measuretools/resultcells.h"
#include "measuretools/resultdelegate.h"
#include "measure/multikeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Two rows in one message value, 16 bits each; rows above 65535 lose their
// high bits rather than spilling into the other half.
int packRows(int high, int low)
{
    // Example: rows 5 and 2 give 5 << 16 | 2 = 327682.
    return int((quint32(high) & 0xFFFFu) << 16 | (quint32(low) & 0xFFFFu));
}

}  // namespace

LxMeasureInfo::LxMeasureInfo(QWidget* parent)
    : QWidget(parent)
{
    // The delegate gets one kind per column, in column order, so its columns match the table's.
    m_columnNames = getInfoList(true);
    m_table = new InfoTable(m_columnNames, true, this);
    QList<eItemType> kinds;
    for (const QString& column : m_columnNames)
        kinds.append(itemType(column));
    m_delegate = new ResultDelegate(
        kinds,
        [this](int row, bool* locked) -> const tagShapeItem* {
            // The pointer aims into m_itemList and holds only until the list next changes; rows
            // outside it draw as nothing.
            if (row < 0 || row >= m_itemList.size())
                return nullptr;
            *locked = m_rowLocks.at(row);
            return &m_itemList.at(row);
        },
        m_table);
    m_table->setItemDelegate(m_delegate);
    // Every row holds the same editors, so every row has their height.
    m_table->verticalHeader()->setDefaultSectionSize(m_delegate->rowHeight());
    m_infoDialog = new InfoDialog(this);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_table);
    connect(m_table, &InfoTable::tableCellSingleClicked, this, &LxMeasureInfo::onCellSingleClicked);
    connect(m_table, &InfoTable::tableCellDoubleClicked, this, &LxMeasureInfo::onCellDoubleClicked);
    connect(m_table, &InfoTable::cellEditRequested, m_delegate, &ResultDelegate::beginEdit);
    connect(m_delegate, &ResultDelegate::editorChanged, this, &LxMeasureInfo::onContentChanged);
    connect(m_delegate, &ResultDelegate::buttonClicked, this, &LxMeasureInfo::onButtonClicked);
}

void LxMeasureInfo::addShapeItem(const tagShapeItem& item)
{
    // An index inside the list inserts there and pushes later rows down; any other, -1 included,
    // appends. With 3 rows, index 1 goes in at row 1 and index 7 at row 3.
    const int row = item.index >= 0 && item.index < m_itemList.size() ? item.index : m_itemList.size();
    m_itemList.insert(row, item);
    m_rowLocks.insert(row, item.lock);
    m_table->insertRow(row);
    // Every row fits the columns to the editors again; the header does costly
    // work even for a width it already has, so only a column that differs
    // (a hidden one keeps its width for later, unseen) is set.
    for (int column = 0; column < m_columnNames.size(); ++column) {
        const int width = m_delegate->columnWidth(column);
        if (m_table->isColumnHidden(column) || m_table->columnWidth(column) != width)
            m_table->setColumnWidth(column, width);
    }
    // A table filled row by row (an image opened with its shapes) scrolls
    // once, when the filling is done.
    if (!m_scrollPending) {
        m_scrollPending = true;
        // Queued, so the scroll runs after the current call chain; additions made before then find
        // the flag set and queue no second scroll.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scrollPending = false;
                m_table->scrollToBottom();
            },
            Qt::QueuedConnection);
    }
}

void LxMeasureInfo::updateShapeItem(const tagShapeItem& item)
{
    // Out-of-range indices are ignored; unlike storeChanged nothing is sent back, so the owner's
    // own updates do not echo.
    if (item.index < 0 || item.index >= m_itemList.size())
        return;
    m_itemList[item.index] = item;
    m_rowLocks[item.index] = item.lock;
    refreshRow(item.index);
}

void LxMeasureInfo::rmShapeItem(const int& row)
{
    // A negative row clears everything, removed from the end so each index still to be used stays
    // valid.
    if (row < 0) {
        for (int r = m_itemList.size() - 1; r >= 0; --r) {
            m_itemList.removeAt(r);
            m_rowLocks.removeAt(r);
            m_table->removeRow(r);
        }
    } else if (row < m_itemList.size()) {
        m_itemList.removeAt(row);
        m_rowLocks.removeAt(row);
        m_table->removeRow(row);
    }
}

void LxMeasureInfo::rmShapeItem(const int& from, const int& to)
{
    // The ends may come in either order and are clamped into the table; rows go from the last
    // down. Example: from 5 to 2 with 4 rows removes rows 3 and 2; an empty list makes last -1 and
    // removes nothing.
    const int last = std::min(std::max(from, to), m_itemList.size() - 1);
    const int first = std::max(std::min(from, to), 0);
    for (int r = last; r >= first; --r) {
        m_itemList.removeAt(r);
        m_rowLocks.removeAt(r);
        m_table->removeRow(r);
    }
}

void LxMeasureInfo::choseShapeItem(const int& row, bool single)
{
    if (row < 0)
        return;
    if (single) {
        m_chosenRows.clear();
        // A single choice keeps the current column, or column 0 when there is none, and the
        // table's current row shows it.
        m_table->setCurrentCell(row, std::max(m_table->currentColumn(), 0));
        m_chosenRows.append(row);
    } else {
        // Otherwise the row is toggled in the choice and the selection drawn again; no message
        // goes to the owner from here.
        if (!m_chosenRows.removeOne(row))
            m_chosenRows.append(row);
        updateChoosenList(true);
    }
}

tagShapeItem LxMeasureInfo::getShapeItem(int row) const
{
    return row >= 0 && row < m_itemList.size() ? m_itemList.at(row) : tagShapeItem();
}

void LxMeasureInfo::setShapeItemStates(const QList<bool>& states)
{
    // A list of the wrong length changes no column; true shows a column and false hides it.
    if (states.size() != m_table->columnCount())
        return;
    for (int i = 0; i < states.size(); ++i)
        m_table->setColumnHidden(i, !states.at(i));
}

void LxMeasureInfo::choseAllShapes(bool focus)
{
    m_chosenRows.clear();
    for (int row = 0; row < m_itemList.size(); ++row)
        m_chosenRows.append(row);
    updateChoosenList(focus);
    // The range carries the row count as its high half and 0 as its low one: 4 rows send
    // packRows(4, 0) = 262144.
    emit postTableMsg(MMSG_RANGE, packRows(m_itemList.size(), 0));
}

void LxMeasureInfo::cancelChose(bool focus)
{
    m_chosenRows.clear();
    updateChoosenList(focus);
    // -1 tells the owner nothing is chosen.
    emit postTableMsg(MMSG_RANGE, -1);
}

void LxMeasureInfo::handleKeyPressEvent(QKeyEvent* event, bool focus)
{
    switch (event->key()) {
    case Qt::Key_Control:
        // These bits stay set until the matching release reaches handleKeyReleaseEvent; clicks and
        // Ctrl+A read them.
        g_iMulti |= MULTI_CONTROL;
        break;
    case Qt::Key_Shift:
        g_iMulti |= MULTI_SHIFT;
        break;
    case Qt::Key_A:
        if (g_iMulti & MULTI_CONTROL)
            choseAllShapes(focus);
        break;
    case Qt::Key_Escape:
        cancelChose(focus);
        break;
    default:
        break;
    }
}

void LxMeasureInfo::handleKeyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        g_iMulti &= ~MULTI_CONTROL;
    else if (event->key() == Qt::Key_Shift)
        g_iMulti &= ~MULTI_SHIFT;
}

void LxMeasureInfo::keyPressEvent(QKeyEvent* event)
{
    handleKeyPressEvent(event, true);
    // The event goes on to QWidget after the keys are handled here.
    QWidget::keyPressEvent(event);
}

void LxMeasureInfo::keyReleaseEvent(QKeyEvent* event)
{
    handleKeyReleaseEvent(event);
}

void LxMeasureInfo::setLockState(int row, bool lock)
{
    if (row < 0 || row >= m_rowLocks.size())
        return;
    m_rowLocks[row] = lock;
    refreshRow(row);
}

void LxMeasureInfo::modifyShapeItem(tagShapeItem item)
{
    storeChanged(item.index, item);
}

void LxMeasureInfo::addItem2List(const int& first, const int& last)
{
    m_chosenRows.clear();
    // Either end at -1 leaves the choice empty. The upper end is cut to the last row: anchor 6 and
    // row 2 with 5 rows choose rows 2 to 4.
    if (first == -1 || last == -1)
        return;
    for (int row = std::min(first, last); row <= std::min(std::max(first, last), m_itemList.size() - 1); ++row)
        m_chosenRows.append(row);
}

void LxMeasureInfo::onCellSingleClicked(QModelIndex index)
{
    const int row = index.row();
    if (row < 0 || row >= m_itemList.size())
        return;
    if (g_iMulti & MULTI_CONTROL) {
        if (!m_chosenRows.removeOne(row))
            m_chosenRows.append(row);
        updateChoosenList(true);
        emit postTableMsg(MMSG_APPENDED, row);
    } else if (g_iMulti & MULTI_SHIFT) {
        // A Shift click with no anchor yet only sets the anchor and chooses nothing.
        if (m_anchorRow == -1) {
            m_anchorRow = row;
            return;
        }
        addItem2List(m_anchorRow, row);
        updateChoosenList(true);
        // The clicked row is the high half and the anchor the low one, in whichever order they
        // lie.
        emit postTableMsg(MMSG_RANGE, packRows(row, m_anchorRow));
    } else {
        // The grid's own current row shows the choice.
        m_anchorRow = row;
        m_chosenRows = {row};
        emit postTableMsg(MMSG_CURRENT, row);
    }
}

void LxMeasureInfo::onCellDoubleClicked(QModelIndex index)
{
    const int row = index.row();
    if (row < 0 || row >= m_itemList.size())
        return;
    emit postTableMsg(MMSG_CURRENT, row);
    // The stored index may be older than rows inserted above since; the row
    // is what the edit is for.
    tagShapeItem item = m_itemList.at(row);
    item.index = row;
    m_infoDialog->setShapeItem(item);
    // exec is modal; the record changes only when the dialog is accepted, through the index set to
    // the row above.
    if (m_infoDialog->exec() == QDialog::Accepted)
        modifyShapeItem(m_infoDialog->shapeItem());
}

void LxMeasureInfo::onContentChanged(LxMeasureItem* editor)
{
    m_table->setFocus(Qt::OtherFocusReason);
    // The cell is found from the editor's centre, since the editor carries no row; an editor over
    // no cell changes nothing.
    const QModelIndex index = m_table->indexAt(editor->geometry().center());
    if (!index.isValid())
        return;
    m_table->setCurrentCell(index.row(), index.column());
    modifyShapeItemByIndex(index.row(), index.column(), *editor);
}

void LxMeasureInfo::onButtonClicked(const QModelIndex& index)
{
    const int row = index.row();
    if (row < 0 || row >= m_itemList.size())
        return;
    m_table->setFocus(Qt::OtherFocusReason);
    m_table->setCurrentCell(row, index.column());
    tagShapeItem item = m_itemList.at(row);
    item.index = row;
    // Only the visible and lock columns toggle a flag; a button in any other column leaves both as
    // they are.
    if (index.column() == COL_VISIBLE)
        item.visible = !item.visible;
    else if (index.column() == COL_LOCK)
        item.lock = !item.lock;
    storeChanged(row, item);
}

void LxMeasureInfo::refreshRow(int row)
{
    QWidget* viewport = m_table->viewport();
    // Only the row's strip of the viewport is repainted; the delegate draws from m_itemList and
    // m_rowLocks, so this is what makes a changed record show.
    viewport->update(QRect(0, m_table->rowViewportPosition(row), viewport->width(), m_table->rowHeight(row)));
}

void LxMeasureInfo::updateChoosenList(bool focus)
{
    if (focus)
        m_table->setFocus(Qt::OtherFocusReason);
    QItemSelectionModel* model = m_table->selectionModel();
    model->clear();
    QItemSelection chosen;
    for (int row : m_chosenRows) {
        // selectRow may replace what it selected before, as the table's selection mode dictates,
        // so each row's selection is gathered into chosen and all are applied at once afterwards.
        m_table->selectRow(row);
        chosen.merge(model->selection(), QItemSelectionModel::Select);
    }
    model->select(chosen, QItemSelectionModel::Select);
}

void LxMeasureInfo::modifyShapeItemByIndex(int row, int column, const LxMeasureItem& editor)
{
    if (row >= m_itemList.size())
        return;
    tagShapeItem item = m_itemList.at(row);
    item.index = row;
    // readResultCell fills the copy from the editor for this column; the stored record changes
    // only in storeChanged.
    readResultCell(editor, column, &item);
    storeChanged(row, item);
}

void LxMeasureInfo::storeChanged(int row, const tagShapeItem& item)
{
    // An equal record is neither stored nor reported, so an edit that changes nothing sends no
    // repaint.
    if (row < 0 || row >= m_itemList.size() || item == m_itemList.at(row))
        return;
    m_itemList[row] = item;
    refreshRow(row);
    emit postTableMsg(MMSG_REPAINT, row);
}

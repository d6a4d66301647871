/*
 * Derives a QTableWidget that sets itself up as a column list or a row property sheet and replaces
 * its mouse handling. Each mouse and wheel event is first offered to the item delegate. A declined
 * press records m_pressPos and m_pressIndex and starts a 200 ms single-shot timer. onSingleClicked
 * then either opens the editor of a cell in the current row or makes the pressed row current. A
 * double click stops the timer first, so it only selects and reports.
 */
#include "infotable.h"

#include "measuretools/lxmeasureitem.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {

// Delay before a press counts as a single click; a double-click event arriving sooner stops the
// timer.
const int kClickMs = 200;

}  // namespace

InfoTable::InfoTable(const QStringList& labels, const bool& horizontal, QWidget* parent)
    : QTableWidget(parent)
    , m_timer(new QTimer(this))
{
    if (horizontal) {
        setColumnCount(labels.size());
        setHorizontalHeaderLabels(labels);
        horizontalHeader()->setFrameShape(QFrame::NoFrame);
        horizontalHeader()->setHighlightSections(false);
        verticalHeader()->hide();
        setShowGrid(false);
    } else {
        setRowCount(labels.size());
        setVerticalHeaderLabels(labels);
        verticalHeader()->setFrameShape(QFrame::NoFrame);
        verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
        verticalHeader()->setHighlightSections(false);
        verticalHeader()->setDefaultSectionSize(26);
        horizontalHeader()->hide();
        horizontalHeader()->setStretchLastSection(true);
        setShowGrid(true);
    }
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view never opens editors by itself; openEditor forces one through AllEditTriggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &InfoTable::onSingleClicked);
}

bool InfoTable::offerToDelegate(QEvent* event, QPoint pos)
{
    const QModelIndex index = indexAt(pos);
    QStyleOptionViewItem option = viewOptions();
    option.rect = visualRect(index);
    // The option carries the cell's rectangle, so the delegate knows where the cell lies.
    return itemDelegate(index)->editorEvent(event, model(), option, index);
}

bool InfoTable::openEditor(const QModelIndex& index)
{
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void InfoTable::mousePressEvent(QMouseEvent* event)
{
    if (offerToDelegate(event, event->pos()))
        return;
    // The base handler is skipped on purpose: a press alone never changes
    // the selection.
    m_pressPos = event->pos();
    m_pressIndex = indexAt(m_pressPos);
    // A press outside any cell or exactly at (0, 0) clears the current cell and starts no timer.
    if (!m_pressIndex.isValid() || m_pressPos.isNull()) {
        setCurrentCell(-1, -1);
        return;
    }
    // Other buttons only record the press.
    if (event->button() == Qt::LeftButton)
        m_timer->start(kClickMs);
}

void InfoTable::onSingleClicked()
{
    m_timer->stop();
    // The first click on a row only makes it current; only a click on the row that is already
    // current edits.
    if (m_pressIndex.row() == currentIndex().row()) {
        if (auto* editor = qobject_cast<LxMeasureItem*>(cellWidget(m_pressIndex.row(), m_pressIndex.column())))
            editor->beginEdit(m_pressPos - editor->frameGeometry().topLeft());
        else if (m_pressIndex.isValid())
            emit cellEditRequested(m_pressIndex, m_pressPos);
    } else {
        setCurrentIndex(m_pressIndex);
    }
    // Emitted after either branch, even when the pressed row was removed before the time-out.
    emit tableCellSingleClicked(m_pressIndex);
}

void InfoTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (offerToDelegate(event, event->pos()))
        return;
    m_timer->stop();
    // m_pressIndex comes from the press that preceded this double-click event.
    setCurrentIndex(m_pressIndex);
    emit tableCellDoubleClicked(m_pressIndex);
}

void InfoTable::mouseMoveEvent(QMouseEvent* event)
{
    if (!offerToDelegate(event, event->pos()))
        QTableWidget::mouseMoveEvent(event);
}

void InfoTable::mouseReleaseEvent(QMouseEvent* event)
{
    if (!offerToDelegate(event, event->pos()))
        QTableWidget::mouseReleaseEvent(event);
}

void InfoTable::wheelEvent(QWheelEvent* event)
{
    if (!offerToDelegate(event, event->position().toPoint()))
        QTableWidget::wheelEvent(event);
}

void InfoTable::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        // Ignoring passes the key to the parent widget.
        event->ignore();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

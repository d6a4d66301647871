#include "lxmeasureinfo.h"

#include "app/columns.h"
#include "app/csvrow.h"
#include "app/shapenames.h"
#include "measuretools/multikeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

namespace {

// The cell texts of one record, in column order.
QStringList cellTexts(const tagShapeItem& item)
{
    auto point = [](const QPointF& pt) {
        return pt.isNull() ? QString() : QStringLiteral("(%1, %2)").arg(pt.x(), 0, 'f', 2).arg(pt.y(), 0, 'f', 2);
    };
    return QStringList() << QString() << QString() << typeToString(item.type) << item.name << QString()
                         << item.text << point(item.center) << point(item.start) << point(item.end)
                         << double2String(item.diameter) << double2String(item.perimeter)
                         << double2String(item.area) << double2String(item.length) << double2String(item.angle)
                         << double2String(item.distance) << double2String(item.width)
                         << QString::number(item.lineWidth) << item.lineColor.name() << QString();
}

}  // namespace

LxMeasureInfo::LxMeasureInfo(QWidget* parent)
    : QWidget(parent)
    , m_columnNames(getInfoList(true))
{
    m_table = new QTableWidget(0, m_columnNames.size(), this);
    m_table->setHorizontalHeaderLabels(m_columnNames);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_table);
}

void LxMeasureInfo::setShapeItemStates(const QList<bool>& states)
{
    if (states.size() != m_columnNames.size())
        return;
    for (int i = 0; i < states.size(); ++i)
        m_table->setColumnHidden(i, !states.at(i));
}

void LxMeasureInfo::addShapeItem(const tagShapeItem& item)
{
    const int row = item.index >= 0 && item.index < m_itemList.size() ? item.index : m_itemList.size();
    m_itemList.insert(row, item);
    m_table->insertRow(row);
    showRow(row);
}

void LxMeasureInfo::updateShapeItem(const tagShapeItem& item)
{
    if (item.index < 0 || item.index >= m_itemList.size())
        return;
    m_itemList[item.index] = item;
    showRow(item.index);
}

void LxMeasureInfo::rmShapeItem(int index)
{
    if (index < 0) {
        m_itemList.clear();
        m_table->setRowCount(0);
    } else if (index < m_itemList.size()) {
        m_itemList.removeAt(index);
        m_table->removeRow(index);
    }
}

tagShapeItem LxMeasureInfo::getShapeItem(int index) const
{
    return index >= 0 && index < m_itemList.size() ? m_itemList.at(index) : tagShapeItem();
}

void LxMeasureInfo::choseShapeItem(int index, bool alone)
{
    if (index < 0 || index >= m_itemList.size())
        return;
    if (alone) {
        m_table->clearSelection();
        m_table->setCurrentCell(index, 0);
    }
    m_table->selectionModel()->select(m_table->model()->index(index, 0),
                                      (alone ? QItemSelectionModel::Select : QItemSelectionModel::Toggle)
                                          | QItemSelectionModel::Rows);
}

void LxMeasureInfo::choseAllShapes(bool focus)
{
    if (focus)
        m_table->setFocus(Qt::OtherFocusReason);
    m_table->selectAll();
    emit postTableMsg(MMSG_RANGE, m_itemList.size() << 16);
}

void LxMeasureInfo::cancelChose(bool focus)
{
    if (focus)
        m_table->setFocus(Qt::OtherFocusReason);
    m_table->clearSelection();
}

void LxMeasureInfo::handleKeyPressEvent(QKeyEvent* event, bool focus)
{
    switch (event->key()) {
    case Qt::Key_Control:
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
        emit postTableMsg(MMSG_RANGE, -1);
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

void LxMeasureInfo::showRow(int row)
{
    const QStringList texts = cellTexts(m_itemList.at(row));
    for (int column = 0; column < texts.size() && column < m_table->columnCount(); ++column)
        m_table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
}

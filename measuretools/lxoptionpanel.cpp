#include "lxoptionpanel.h"

#include "base/columns.h"

#include <QHBoxLayout>
#include <QListWidget>

namespace {

const int kFixedColumns = 3;

}  // namespace

LxOptionPanel::LxOptionPanel(QWidget* parent)
    : QWidget(parent)
{
    m_columnList = new QListWidget(this);
    m_columnList->setAlternatingRowColors(true);
    const QStringList columns = getInfoList(true);
    for (int i = 0; i < columns.size(); ++i) {
        auto* item = new QListWidgetItem(columns.at(i), m_columnList);
        item->setCheckState(Qt::Checked);
        // Visibility, lock and type (the first three columns) are always
        // shown, so their entries stay checked. Known by position, not by
        // text, so that a translation that repeats a text cannot fix another
        // column. The click handler toggles the others, not the platform's
        // own check box.
        item->setFlags(i < kFixedColumns ? Qt::NoItemFlags : Qt::ItemIsEnabled);
    }
    connect(m_columnList, &QListWidget::itemClicked, this, &LxOptionPanel::onItemClicked);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(m_columnList);
}

void LxOptionPanel::setStates(const QList<bool>& states)
{
    if (states.size() != m_columnList->count())
        return;
    for (int i = 0; i < states.size(); ++i) {
        QListWidgetItem* item = m_columnList->item(i);
        // Stored flags cannot hide the fixed columns either.
        if (item->flags() & Qt::ItemIsEnabled)
            item->setCheckState(states.at(i) ? Qt::Checked : Qt::Unchecked);
    }
}

QList<bool> LxOptionPanel::getStates() const
{
    QList<bool> states;
    for (int i = 0; i < m_columnList->count(); ++i)
        states << (m_columnList->item(i)->checkState() == Qt::Checked);
    return states;
}

void LxOptionPanel::onItemClicked(QListWidgetItem* item)
{
    if (!(item->flags() & Qt::ItemIsEnabled))
        return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

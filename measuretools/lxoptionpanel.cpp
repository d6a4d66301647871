#include "lxoptionpanel.h"

#include "app/columns.h"

#include <QHBoxLayout>
#include <QListWidget>

LxOptionPanel::LxOptionPanel(QWidget* parent)
    : QWidget(parent)
{
    m_columnList = new QListWidget(this);
    m_columnList->setAlternatingRowColors(true);
    for (const QString& column : getInfoList(true)) {
        auto* item = new QListWidgetItem(column, m_columnList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(m_columnList);
}

void LxOptionPanel::setStates(const QList<bool>& states)
{
    if (states.size() != m_columnList->count())
        return;
    for (int i = 0; i < states.size(); ++i)
        m_columnList->item(i)->setCheckState(states.at(i) ? Qt::Checked : Qt::Unchecked);
}

QList<bool> LxOptionPanel::getStates() const
{
    QList<bool> states;
    for (int i = 0; i < m_columnList->count(); ++i)
        states << (m_columnList->item(i)->checkState() == Qt::Checked);
    return states;
}

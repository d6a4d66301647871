/*
 * Implements flat, transparent toggle buttons. The base class keeps the state, and each click
 * flips it and then emits buttonStateDidChange. The subclasses swap the icon whenever the state is
 * set. Because setSelected is virtual, the flip in onClicked reaches the subclass and updates the
 * icon as well.
 */
#include "buttonitems.h"

#include "base/resources.h"

#include <QIcon>

CButtonItem::CButtonItem(bool selected, QWidget* parent)
    : QPushButton(parent)
    , m_selected(selected)
{
    initResources();
    setFlat(true);
    setStyleSheet(QStringLiteral("background-color:transparent"));
    connect(this, &QPushButton::clicked, this, &CButtonItem::onClicked);
}

void CButtonItem::setSelected(const bool& selected)
{
    m_selected = selected;
}

void CButtonItem::onClicked()
{
    setSelected(!m_selected);
    emit buttonStateDidChange();
}

VisibleItem::VisibleItem(bool selected, QWidget* parent)
    : CButtonItem(selected, parent)
{
    // This explicit call sets the first icon, because the base constructor only stores the state.
    VisibleItem::setSelected(selected);
}

void VisibleItem::setSelected(const bool& selected)
{
    CButtonItem::setSelected(selected);
    setIcon(QIcon(selected ? QStringLiteral(":/images/visible.png") : QStringLiteral(":/images/unvisible.png")));
}

LockItem::LockItem(bool selected, QWidget* parent)
    : CButtonItem(selected, parent)
{
    LockItem::setSelected(selected);
}

void LockItem::setSelected(const bool& selected)
{
    CButtonItem::setSelected(selected);
    setIcon(QIcon(selected ? QStringLiteral(":/images/lock.png") : QStringLiteral(":/images/unlock.png")));
}

/*
 * Wraps QAction with a tool type it remembers. The second constructor adds a drop-down of
 * checkable alternatives in an exclusive group. A pick there rewrites the tool's type and emits
 * triggered again.
 */
#include "lxaction.h"

#include "measuretools/iconproxystyle.h"

#include <QActionGroup>
#include <QMenu>

LxAction::LxAction(eActType type, QObject* parent)
    : QAction(parent)
    , m_type(type)
{
    setCheckable(true);
}

LxAction::LxAction(eActType type, const QList<eActType>& types, const QList<QIcon>& icons, QObject* parent)
    : LxAction(type, parent)
{
    // The menu has no parent, so the destructor deletes it; the style is parented to the menu and
    // goes with it.
    m_menu = new QMenu;
    auto* style = new IconProxyStyle;
    style->setParent(m_menu);
    m_menu->setStyle(style);
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < types.size() && i < icons.size(); ++i) {
        auto* alternative = new LxAction(types.at(i), m_group);
        alternative->setIcon(icons.at(i));
        // Only the alternative matching the starting type begins checked.
        alternative->setChecked(types.at(i) == type);
        m_group->addAction(alternative);
        m_menu->addAction(alternative);
    }
    setMenu(m_menu);
    connect(m_group, &QActionGroup::triggered, this, &LxAction::onTriggered);
}

LxAction::~LxAction()
{
    delete m_menu;
}

void LxAction::onTriggered(QAction* action)
{
    auto* alternative = qobject_cast<LxAction*>(action);
    if (!alternative)
        return;
    m_type = alternative->type();
    setChecked(true);
    // Emits triggered as a plain click of the tool would, now with the picked type.
    emit triggered(false);
}

/*
 * A vertical toolbar that cannot be moved or floated, holding a "show" action, a separator and a
 * disabled anchor action. Panel actions are inserted just before the anchor, so they sit between
 * the separator and the anchor in the order they were added. A panel's position in the action
 * group equals its index in m_panels; onActionTriggered relies on this to find the panel, and
 * resetBar clears both together.
 */
#include "lxdockbar.h"

#include "base/globals.h"
#include "panels/lxpanel.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QVBoxLayout>

LxDockBar::LxDockBar(QWidget* parent)
    : QToolBar(parent)
{
    m_group = new QActionGroup(this);
    connect(m_group, &QActionGroup::triggered, this, &LxDockBar::onActionTriggered);

    setIconSize(QSize(DpiScale(20), DpiScale(20)));
    setFloatable(false);
    setMovable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    setOrientation(Qt::Vertical);
    QAction* show = addAction(QIcon(QStringLiteral(":/images/show.png")), QString());
    connect(show, &QAction::triggered, this, &LxDockBar::onHide);
    addSeparator();
    m_anchor = addAction(QString());
    m_anchor->setEnabled(false);

    // The popup is a child of the bar's parent, not of the bar, so its position is set in parent
    // coordinates through mapToParent.
    m_popup = new QWidget(parent);
    m_popupLayout = new QVBoxLayout(m_popup);
    m_popupLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_popupLayout->setContentsMargins(1, 1, 1, 1);
    m_popup->hide();
    setStyleSheet(QStringLiteral(";"));
}

void LxDockBar::addItem(LxPanel* panel)
{
    if (!panel)
        return;
    QIcon icon;
    icon.addFile(panel->iconPath(), QSize(), QIcon::Normal, QIcon::Off);
    auto* action = new QAction(icon, panel->title(), m_group);
    action->setCheckable(true);
    action->setChecked(false);
    m_panels.append(panel);
    insertAction(m_anchor, action);
}

void LxDockBar::resetBar()
{
    m_popup->hide();
    for (QAction* action : m_group->actions()) {
        m_group->removeAction(action);
        removeAction(action);
        delete action;
    }
    m_panels.clear();
    m_shownPanel = nullptr;
}

void LxDockBar::onHide()
{
    for (QAction* action : m_group->actions())
        action->setChecked(false);
    hide();
    m_shownPanel = nullptr;
    emit sideBarHidden(false);
}

void LxDockBar::onActionTriggered(QAction* action)
{
    const QList<QAction*> actions = m_group->actions();
    const int i = actions.indexOf(action);
    for (LxPanel* panel : m_panels)
        panel->hide();
    if (i >= 0)
        actions.at(i)->setChecked(false);
    m_popup->hide();
    if (i < 0 || i >= m_panels.size())
        return;
    LxPanel* panel = m_panels.at(i);
    if (panel == m_shownPanel) {
        m_shownPanel = nullptr;
        return;
    }
    action->setChecked(true);
    m_popup->show();
    m_popupLayout->addWidget(panel);
    panel->show();
    const int top = actionGeometry(action).top();
    const int popupHeight = m_popup->height();
    // The popup lines up with the action's top unless it would run past the bar's bottom. With a
    // bar height of 600, a popup of 200 and a top of 450, the bottom would be 650, which exceeds
    // 600, so y becomes 400.
    const int y = height() < popupHeight + top ? height() - popupHeight : top;
    m_popup->move(mapToParent(QPoint(width() + 2, y)));
    m_popup->raise();
    m_shownPanel = panel;
}

// The narrow bar that stands in for the hidden camera dock: one checkable
// action per shown panel, which opens that panel alone in a popup beside the
// bar, and a "show" action that brings the dock back.
#ifndef KELVRIX_LXDOCKBAR_H
#define KELVRIX_LXDOCKBAR_H

#include <QToolBar>
#include <QVector>

class LxPanel;
class QActionGroup;
class QVBoxLayout;

class LxDockBar : public QToolBar {
    Q_OBJECT
public:
    explicit LxDockBar(QWidget* parent = nullptr);

    // Appends an action for the panel; nothing for null.
    void addItem(LxPanel* panel);
    // Hides the popup and removes every panel action.
    void resetBar();

    QWidget* popup() const { return m_popup; }
    LxPanel* shownPanel() const { return m_shownPanel; }
    QActionGroup* actionGroup() const { return m_group; }

signals:
    void sideBarHidden(const bool& hidden);

public slots:
    // The "show" action: the bar goes and the dock comes back.
    void onHide();
    // Shows the action's panel in the popup, or hides it on a second click.
    void onActionTriggered(QAction* action);

private:
    QAction* m_anchor;
    QWidget* m_popup;
    LxPanel* m_shownPanel = nullptr;
    QActionGroup* m_group;
    QVBoxLayout* m_popupLayout;
    QVector<LxPanel*> m_panels;
};

#endif

// The base of every option panel of the camera dock: a title bar with an icon
// above a body that the subclass fills. Clicking the title bar collapses or
// expands the body. A panel is shown either in the dock (normal mode) or alone
// in the dock bar's popup (compact mode), where its body is always shown.
#ifndef KELVRIX_LXPANEL_H
#define KELVRIX_LXPANEL_H

#include <QIcon>
#include <QString>
#include <QWidget>

class LxNavBar;
class QGroupBox;
class QVBoxLayout;

class LxPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxPanel(QWidget* parent = nullptr);

    // Builds the frame from the subclass's title bar and body; the subclass
    // calls it from its own constructor.
    void initPanel();
    // Toggles collapsed, as a click on the title bar does.
    void changePanelStatus();
    // Enters or leaves compact mode.
    void reset(bool compact);
    // Toggles compact mode.
    void switchNavBar();
    // Enables the body only: a disabled panel still collapses and expands.
    void setEnable(bool on);
    // An icon that keeps its colours when the panel is disabled.
    static QIcon initIcon(const QString& path);

    bool isCompact() const { return m_compact; }
    QGroupBox* groupBox() const { return m_groupBox; }
    LxNavBar* navBar() const { return m_navBar; }
    // The resource path of the panel's icon and its title; the dock bar
    // shows them too.
    const QString& iconPath() const { return m_iconPath; }
    const QString& title() const { return m_title; }

public slots:
    virtual bool isCollapse() const { return m_collapsed; }
    virtual void initNavBar() = 0;
    virtual void initGroupBox() = 0;
    // Runs after every collapse toggle; panels that report their state override it.
    virtual void hideStatusChanged() {}
    void hideGroupBox();

protected:
    // The title bar from an icon path and the id of the title text; the bar
    // starts as a child of barParent until the panel's layout adopts it.
    void createNavBar(QWidget* barParent, const QString& iconPath, const char* titleId);

    LxNavBar* m_navBar = nullptr;
    QGroupBox* m_groupBox = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QString m_iconPath;
    QString m_title;
    bool m_collapsed = false;
    bool m_compact = false;
};

#endif

// The base of every option panel of the camera dock: a title with an icon
// above a body. A panel is shown either in the dock (normal mode) or alone
// in the dock bar's popup (compact mode).
#ifndef KELVRIX_LXPANEL_H
#define KELVRIX_LXPANEL_H

#include <QString>
#include <QWidget>

class LxPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxPanel(QWidget* parent = nullptr);

    virtual bool isCollapse() const { return m_collapsed; }
    // Enters or leaves compact mode.
    void reset(bool compact);
    // Toggles compact mode.
    void switchNavBar();
    bool isCompact() const { return m_compact; }

    // The resource path of the panel's icon and its title; the dock bar
    // shows them too.
    const QString& iconPath() const { return m_iconPath; }
    const QString& title() const { return m_title; }

protected:
    QString m_iconPath;
    QString m_title;
    bool m_collapsed = false;
    bool m_compact = false;
};

#endif

// The title bar of an option panel: the panel's icon and title on the left and
// a collapse button on the right. In compact mode (the panel shown alone
// beside the dock bar) the title is centred without icon and the bar does not
// collapse the panel.
#ifndef KELVRIX_LXNAVBAR_H
#define KELVRIX_LXNAVBAR_H

#include <QIcon>
#include <QToolBar>
#include <QToolButton>

class QHBoxLayout;
class QPushButton;

// A disabled tool button used as a label with an icon; its clicks reach the
// title bar's event filter only.
class LxToolButton : public QToolButton {
    Q_OBJECT
public:
    LxToolButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
    void hideIcon(bool hide);
    QSize sizeHint() const override;

private:
    QIcon m_icon;
};

class LxNavBar : public QToolBar {
    Q_OBJECT
public:
    LxNavBar(const QIcon& icon, const QString& title, QWidget* parent = nullptr);
    ~LxNavBar() override;

    void reset(bool compact);
    void switchNavBar();
    // The collapse button's icon for a collapsed or an expanded panel.
    void swithIcon(bool collapsed);
    void setBarStyle(bool compact);
    bool isCompact() const { return m_compact; }
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void switchHideStatus();

public slots:
    void initBar(const QIcon& icon, const QString& title);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The pointing hand is set at most once and always taken back, so that
    // the application's cursor stack stays balanced.
    void setHandCursor();
    void restoreCursor();

    QWidget* m_container = nullptr;
    QHBoxLayout* m_layout = nullptr;
    LxToolButton* m_titleBtn = nullptr;
    QPushButton* m_collapseBtn = nullptr;
    bool m_compact = false;
    bool m_cursorSet = false;
};

#endif

// Flat two-state buttons of a shape's visibility and lock. A click flips the
// state and reports it; setting the state in code reports nothing.
#ifndef KELVRIX_BUTTONITEMS_H
#define KELVRIX_BUTTONITEMS_H

#include <QPushButton>

class CButtonItem : public QPushButton {
    Q_OBJECT
public:
    CButtonItem(bool selected, QWidget* parent);

    virtual void setSelected(const bool& selected);
    bool selected() const { return m_selected; }

signals:
    void buttonStateDidChange();

public slots:
    void onClicked();

private:
    bool m_selected;
};

class VisibleItem : public CButtonItem {
    Q_OBJECT
public:
    VisibleItem(bool selected, QWidget* parent);
    void setSelected(const bool& selected) override;
};

class LockItem : public CButtonItem {
    Q_OBJECT
public:
    LockItem(bool selected, QWidget* parent);
    void setSelected(const bool& selected) override;
};

#endif

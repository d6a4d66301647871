// Colour, grey or (with the negative flag) negative picture; its controls come with their own change.
#ifndef KELVRIX_LXCHROMAPANEL_H
#define KELVRIX_LXCHROMAPANEL_H

#include "panels/lxpanel.h"

class LxChromaPanel : public LxPanel {
    Q_OBJECT
public:
    LxChromaPanel(QWidget* parent, bool withNegative);

    void setColorModeChecked(bool) {}
    bool withNegative() const { return m_withNegative; }

signals:
    void clickedColorMode(int id, bool checked);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
    bool m_withNegative;
};

#endif

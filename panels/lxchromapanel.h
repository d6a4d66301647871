// Colour, grey or (with the negative flag) negative picture.
#ifndef KELVRIX_LXCHROMAPANEL_H
#define KELVRIX_LXCHROMAPANEL_H

#include "panels/lxpanel.h"

class QButtonGroup;
class QRadioButton;

class LxChromaPanel : public LxPanel {
    Q_OBJECT
public:
    LxChromaPanel(QWidget* parent, bool withNegative);

    // Colour when on, grey otherwise.
    void setColorModeChecked(bool on);
    // 2 negative, 1 grey, anything else colour.
    void setColorMode(int mode);
    // Whether colour is chosen.
    bool IsPolyMode() const;
    bool withNegative() const { return m_withNegative; }

signals:
    // The checked button's id (0 colour, 1 grey, 2 negative) and whether
    // colour is chosen.
    void clickedColorMode(int id, bool checked);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QRadioButton* m_color = nullptr;
    QRadioButton* m_gray = nullptr;
    QRadioButton* m_negative = nullptr;
    QButtonGroup* m_group = nullptr;
    QWidget* m_barParent;
    bool m_withNegative;
};

#endif

// Horizontal and vertical flip; its controls come with their own change.
#ifndef KELVRIX_LXFLIPPANEL_H
#define KELVRIX_LXFLIPPANEL_H

#include "panels/lxpanel.h"

class LxFlipPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxFlipPanel(QWidget* parent = nullptr);

    void enabledHFlip(bool) {}
    void enabledVFlip(bool) {}
    void setHFlipChecked(bool) {}
    void setVFlipChecked(bool) {}

signals:
    void clickedHFlip(bool on);
    void clickedVFlip(bool on);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif

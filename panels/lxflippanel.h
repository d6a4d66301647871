// Horizontal and vertical flip. Only the user's clicks are reported; the
// host's setters change the boxes silently.
#ifndef KELVRIX_LXFLIPPANEL_H
#define KELVRIX_LXFLIPPANEL_H

#include "panels/lxpanel.h"

class QCheckBox;

class LxFlipPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxFlipPanel(QWidget* parent = nullptr);

    void enabledHFlip(bool on);
    void enabledVFlip(bool on);
    void setHFlipChecked(bool on);
    void setVFlipChecked(bool on);

signals:
    void clickedHFlip(bool on);
    void clickedVFlip(bool on);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QCheckBox* m_hFlip = nullptr;
    QCheckBox* m_vFlip = nullptr;
    QWidget* m_barParent;
};

#endif

// The frame-speed level; its controls come with their own change.
#ifndef KELVRIX_LXFRAMEPANEL_H
#define KELVRIX_LXFRAMEPANEL_H

#include "panels/lxpanel.h"

class LxFramePanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxFramePanel(QWidget* parent = nullptr);

    void setFrameSpeedValue(int, int, int) {}

signals:
    void valueFrameSpeedChanged(int level);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif

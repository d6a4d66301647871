// The cooler on or off, its target temperature and the fan speed; its controls come with their own change.
#ifndef KELVRIX_LXTECPANEL_H
#define KELVRIX_LXTECPANEL_H

#include "panels/lxpanel.h"

class LxTecPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxTecPanel(QWidget* parent = nullptr);

    void setTemp(int, int, int) {}
    void setTecOn(bool) {}
    void enableTecOn(bool) {}
    void setFanSpeedValue(unsigned int, unsigned int, unsigned int) {}
    void enableFanSpeedSet(bool) {}

signals:
    void fanSpeedLevelChanged(int level);
    void tecTempChanged(int degrees);
    void tecStatusChanged(bool on, int degrees);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif

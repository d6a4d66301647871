// Binning or skipping; its controls come with their own change.
#ifndef KELVRIX_LXSAMPLEPANEL_H
#define KELVRIX_LXSAMPLEPANEL_H

#include "panels/lxpanel.h"

class LxSamplePanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxSamplePanel(QWidget* parent = nullptr);

    void setSubSampleMode(int, bool) {}

signals:
    void clickedSubSample(int id, bool checked);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif

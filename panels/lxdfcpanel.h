// Dark-frame capture and dark-field correction on or off; its controls come with their own change.
#ifndef KELVRIX_LXDFCPANEL_H
#define KELVRIX_LXDFCPANEL_H

#include "panels/lxpanel.h"

class LxDfcPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxDfcPanel(QWidget* parent = nullptr);

    int getCurrentNums() const { return 0; }
    void setProgressInfo(const QString&) {}
    void setBtnText(const QString&) {}
    void setCheckBoxChecked(bool) {}
    void setCheckBoxEnabled(bool) {}

signals:
    void clickedDfcCapture();
    void dfcStatusChanged(bool on);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QWidget* m_barParent;
};

#endif

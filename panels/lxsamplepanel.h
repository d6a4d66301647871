// Binning or skipping when the resolution is reduced.
#ifndef KELVRIX_LXSAMPLEPANEL_H
#define KELVRIX_LXSAMPLEPANEL_H

#include "panels/lxpanel.h"

class QRadioButton;

class LxSamplePanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxSamplePanel(QWidget* parent = nullptr);

    // 0 binning, 1 skipping; any other code disables the body until the host
    // enables the panel again.
    void setSubSampleMode(int code, bool on);
    // The code of the checked button, -1 with none.
    int GetSubSampleMode() const;

signals:
    void clickedSubSample(int id, bool checked);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    QRadioButton* m_bin = nullptr;
    QRadioButton* m_skip = nullptr;
    QWidget* m_barParent;
};

#endif

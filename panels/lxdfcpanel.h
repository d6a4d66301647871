// Dark-frame capture and dark-field correction on or off. The panel keeps no
// state of its own: the host switches its texts and the enable box from what
// the camera's corrector reports.
#ifndef KELVRIX_LXDFCPANEL_H
#define KELVRIX_LXDFCPANEL_H

#include "panels/lxpanel.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class LxDfcPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxDfcPanel(QWidget* parent = nullptr);

    // The number of frames to average, read when a recording starts.
    int getCurrentNums() const;
    void setProgressInfo(const QString& text);
    void setBtnText(const QString& text);
    void setCheckBoxChecked(bool checked);
    void setCheckBoxEnabled(bool enabled);
    // The capture button and the frame count.
    void enableDfc(bool on);

    QPushButton* captureButton() const { return m_captureBtn; }
    QCheckBox* enableBox() const { return m_enableBox; }
    QSpinBox* countBox() const { return m_countBox; }
    QLabel* progressLabel() const { return m_progress; }

signals:
    void clickedDfcCapture();
    void dfcStatusChanged(bool on);

protected:
    void initNavBar() override;
    void initGroupBox() override;

private slots:
    void onStatusChanged(int state);
    void onClickedDfcCapture(bool checked);

private:
    QPushButton* m_captureBtn = nullptr;
    QCheckBox* m_enableBox = nullptr;
    QSpinBox* m_countBox = nullptr;
    QLabel* m_progress = nullptr;
    QWidget* m_barParent;
};

#endif

// The time-lapse dialog: where and under which names the frames are saved,
// every frame or one per interval, and an optional frame count. The choices
// stay between runs; the save rules are set again before each run.
#ifndef KELVRIX_LXAUTOCAPTUREDLG_H
#define KELVRIX_LXAUTOCAPTUREDLG_H

#include "base/records.h"

#include <QDialog>

class LxSavePanel;
class QCheckBox;
class QRadioButton;
class QSpinBox;

class LxAutoCaptureDlg : public QDialog {
public:
    explicit LxAutoCaptureDlg(QWidget* parent = nullptr);

    void setParams(SSParam param);
    // The interval box is usable exactly while the interval is chosen.
    void capRadioToggled();
    void capNumCkbToggled(bool checked);

    LxSavePanel* savePanel() const { return m_savePanel; }
    // Seconds between frames, 0 for every frame.
    int captureTime() const;
    // Frames of a run, 0 for no limit.
    int captureNum() const;

private:
    void initPanel();

    LxSavePanel* m_savePanel = nullptr;
    QRadioButton* m_everyFrameBtn = nullptr;
    QRadioButton* m_intervalBtn = nullptr;
    QSpinBox* m_intervalSpin = nullptr;
    QCheckBox* m_countCheck = nullptr;
    QSpinBox* m_countSpin = nullptr;
};

#endif

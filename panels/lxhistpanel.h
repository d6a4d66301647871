// The histogram panel: the open camera's live histograms with its black and
// white level markers, a channel box and the defaults and automatic-level
// buttons. The widget's channel follows the box only by way of the camera's
// answer to the box's choice.
#ifndef KELVRIX_LXHISTPANEL_H
#define KELVRIX_LXHISTPANEL_H

#include "panels/lxpanel.h"

class LxHistWidget;
class QComboBox;
class QPushButton;

class LxHistPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxHistPanel(QWidget* parent = nullptr);

    // Four histograms of 256 bins: red, green, blue, grey.
    void setHistogram(const float (*histograms)[256]);
    void setHistogramChannel(unsigned char channel);
    void setLevel(const unsigned short* low, const unsigned short* high);
    // 0 colour camera (red, green, blue, RGB), 1 monochrome (grey only);
    // any other mode leaves the box empty.
    void setHistMode(int mode);
    void enableHist(bool on);

    LxHistWidget* histWidget() const { return m_histWidget; }
    QComboBox* channelBox() const { return m_channelBox; }
    QPushButton* defaultsButton() const { return m_dftBtn; }
    QPushButton* autoButton() const { return m_autoBtn; }

signals:
    void levelChanged(unsigned short* low, unsigned short* high);
    void currentIndexChanged(int index);
    void clickedHisDft(bool checked);
    void clickedHisAuto(bool checked);
    void histPanelHideStatusChanged(int status);

public slots:
    void hideStatusChanged() override { emit histPanelHideStatusChanged(9); }

protected:
    void initNavBar() override;
    void initGroupBox() override;

private:
    void addColourChannels();

    LxHistWidget* m_histWidget = nullptr;
    QComboBox* m_channelBox = nullptr;
    QPushButton* m_dftBtn = nullptr;
    QPushButton* m_autoBtn = nullptr;
    QWidget* m_barParent;
};

#endif

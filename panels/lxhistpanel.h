// The histogram panel: the four histograms of the open camera and its black
// and white levels. For now it keeps the histograms it is given; drawing and
// the level markers come with their own change.
#ifndef KELVRIX_LXHISTPANEL_H
#define KELVRIX_LXHISTPANEL_H

#include "panels/lxpanel.h"

#include <array>

class LxHistPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxHistPanel(QWidget* parent = nullptr);

    // Four histograms of 256 bins: red, green, blue, grey.
    void setHistogram(const float (*histograms)[256]);
    void setHistogramChannel(unsigned char) {}
    void setLevel(const unsigned short*, const unsigned short*) {}
    void setHistMode(int) {}
    // The histograms last given, row after row.
    const std::array<float, 4 * 256>& histogram() const { return m_histogram; }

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
    QWidget* m_barParent;
    std::array<float, 4 * 256> m_histogram {};
};

#endif

// The histogram drawing: four 256-bin histograms (red, green, blue, grey) and
// four black/white level pairs on the 0 to 255 scale of the x axis. A left
// drag on a level marker moves that level. GUI thread only: the histograms
// reach it already copied out of the camera library's thread.
#ifndef KELVRIX_LXHISTWIDGET_H
#define KELVRIX_LXHISTWIDGET_H

#include <QWidget>

#include <array>

class LxHistWidget : public QWidget {
    Q_OBJECT
public:
    // Display channels.
    enum : unsigned char { Red = 0, Green = 1, Blue = 2, Rgb = 3, Grey = 4 };
    struct Level {
        ushort low;
        ushort high;
    };
    using Histogram = std::array<float, 256>;

    explicit LxHistWidget(QWidget* parent = nullptr);

    // Four histograms, red, green, blue, grey. The colour ones share one
    // scale, so that the tallest colour bin and the tallest grey bin reach 1.
    void setHistogram(const float (*histograms)[256]);
    // RGB merges the three colour level pairs into the widest one and
    // reports it.
    void setHistogramChannel(unsigned char channel);
    // Four low and four high levels; reports nothing.
    void setLevel(const ushort* low, const ushort* high);

    unsigned char channel() const { return m_channel; }
    const Level& level(int pair) const { return m_levels[pair]; }
    const Histogram& histogram(int index) const { return m_histograms[index]; }

signals:
    void levelChanged(ushort* low, ushort* high);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The level pair the channel shows and moves; null for a channel
    // without one.
    Level* shownLevel();
    // The x of a level on the current width.
    double levelX(int level) const;
    // After a drag step: RGB moves the three colour pairs together.
    void levelDragged();
    void emitLevels();

    bool m_draggingLow = false;
    bool m_draggingHigh = false;
    unsigned char m_channel = Red;
    std::array<Level, 4> m_levels;
    std::array<Histogram, 4> m_histograms {};
};

#endif

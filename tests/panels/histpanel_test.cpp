// The histogram panel and its drawing: the shared scale of the colour
// histograms, which level pair each channel shows and drags, marker hits,
// drags past the other marker, the RGB merge and the channel box per mode.
#include "camerafixture.h"

#include "base/maploader.h"
#include "panels/lxhistpanel.h"
#include "panels/lxhistwidget.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

using HistPanel = CameraTest;
using Levels = std::vector<int>;

// A widget 255 pixels wide, so that a level and its marker's x are the same number.
struct Drawing {
    Drawing()
    {
        widget.resize(255, 120);
        const ushort low[4] = {100, 100, 100, 100};
        const ushort high[4] = {200, 200, 200, 200};
        widget.setLevel(low, high);
    }
    void send(QEvent::Type type, double x, Qt::MouseButton button = Qt::LeftButton)
    {
        // A move reports no button and no held buttons, so the drags below work from the press
        // alone and not from buttons held during the move.
        const Qt::MouseButtons held = type == QEvent::MouseMove ? Qt::MouseButtons() : Qt::MouseButtons(button);
        // y is 50, inside the 120-pixel height; the markers are hit by x only.
        QMouseEvent event(type, QPointF(x, 50), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
    // Press, one move, release.
    void drag(double from, double to, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, from, button);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to, button);
    }
    Levels lows() const { return pairs(&LxHistWidget::Level::low); }
    Levels highs() const { return pairs(&LxHistWidget::Level::high); }
    // The pointer to member picks low or high, so one loop reads that field from all four pairs in
    // index order, the same order level(i) and levelChanged use.
    Levels pairs(ushort LxHistWidget::Level::*part) const
    {
        Levels out;
        for (int i = 0; i < 4; ++i)
            out.push_back(widget.level(i).*part);
        return out;
    }

    LxHistWidget widget;
};

// What levelChanged carried: the arrays live only during the emission.
struct LevelLog {
    template <class Sender>
    explicit LevelLog(Sender* sender)
    {
        // Each emission is copied as four values per array, so the log keeps every emission's lows
        // and highs side by side.
        QObject::connect(sender, &Sender::levelChanged, [this](ushort* low, ushort* high) {
            lows.emplace_back(low, low + 4);
            highs.emplace_back(high, high + 4);
        });
    }
    size_t count() const { return lows.size(); }
    std::vector<Levels> lows;
    std::vector<Levels> highs;
};

}  // namespace

TEST_F(HistPanel, ColourHistogramsShareOneScaleAndGreyHasItsOwn)
{
    LxHistWidget widget;
    // The three colour bins share their largest value, 8: 2/8 = 0.25, 8/8 = 1 and 4/8 = 0.5. Grey
    // is scaled by its own largest, 0.5, so 0.5 gives 1.
    float bins[4][256] = {};
    bins[0][10] = 2.0f;
    bins[1][20] = 8.0f;
    bins[2][30] = 4.0f;
    bins[3][40] = 0.5f;
    widget.setHistogram(bins);
    EXPECT_FLOAT_EQ(widget.histogram(0)[10], 0.25f);
    EXPECT_FLOAT_EQ(widget.histogram(1)[20], 1.0f);
    EXPECT_FLOAT_EQ(widget.histogram(2)[30], 0.5f);
    EXPECT_FLOAT_EQ(widget.histogram(3)[40], 1.0f);

    // All-zero input must give zeros, not the results of dividing by a zero maximum.
    const float empty[4][256] = {};
    widget.setHistogram(empty);
    for (int i = 0; i < 4; ++i)
        for (float bin : widget.histogram(i))
            ASSERT_EQ(bin, 0.0f) << "histogram " << i;
}

TEST_F(HistPanel, PaintsTheShownHistogramAndItsMarkers)
{
    Drawing d;
    float bins[4][256] = {};
    // Every red bin at 1 scales to full height, so (50, 30) lies inside the filled area.
    for (int i = 0; i < 256; ++i)
        bins[0][i] = 1.0f;
    d.widget.setHistogram(bins);
    d.widget.setHistogramChannel(LxHistWidget::Red);
    const QImage full = d.widget.grab().toImage();
    const QColor filled = full.pixelColor(50, 30);
    EXPECT_EQ(filled.red(), 255);
    EXPECT_LT(filled.green(), 200) << "red at alpha 100 over white";
    // With the widget 255 wide, the markers for levels 100 and 200 are drawn at x 100 and 200.
    EXPECT_EQ(full.pixelColor(100, 10), QColor(255, 0, 255)) << "low marker";
    EXPECT_EQ(full.pixelColor(200, 10), QColor(0, 255, 255)) << "high marker";

    const float empty[4][256] = {};
    d.widget.setHistogram(empty);
    // An all-zero histogram fills nothing, so the point stays the white background.
    EXPECT_EQ(d.widget.grab().toImage().pixelColor(50, 30), QColor(Qt::white)) << "a flat histogram";
    // A channel the widget does not know draws the axis only.
    d.widget.setHistogramChannel(9);
    EXPECT_EQ(d.widget.grab().toImage().pixelColor(100, 10), QColor(Qt::white));
}

TEST_F(HistPanel, APressCloserThanThreePixelsGrabsAMarker)
{
    struct Case {
        double press;
        Qt::MouseButton button;
        int to, low, high;
    };
    // Markers at 100 (low) and 200 (high).
    const Case cases[] = {
        {102.0, Qt::LeftButton, 150, 150, 200}, {103.0, Qt::LeftButton, 150, 100, 200},
        {97.6, Qt::LeftButton, 150, 150, 200},  {97.4, Qt::LeftButton, 150, 100, 200},
        {102.5, Qt::LeftButton, 150, 100, 200},  // halves round up: 103
        {198.0, Qt::LeftButton, 170, 100, 170}, {100.0, Qt::RightButton, 150, 100, 200},
    };
    for (const Case& c : cases) {
        Drawing d;
        d.widget.setHistogramChannel(LxHistWidget::Red);
        LevelLog changed(&d.widget);
        d.drag(c.press, c.to, c.button);
        EXPECT_EQ(d.widget.level(0).low, c.low) << c.press;
        EXPECT_EQ(d.widget.level(0).high, c.high) << c.press;
        // levelChanged is emitted only when a drag moved a marker; every miss leaves 100 and 200
        // and emits nothing.
        EXPECT_EQ(changed.count(), c.low == 100 && c.high == 200 ? 0u : 1u) << c.press;
        // After the release a move drags nothing.
        d.send(QEvent::MouseMove, 20);
        EXPECT_EQ(d.widget.level(0).low, c.low) << c.press;
    }
}

TEST_F(HistPanel, EachChannelDragsItsOwnPair)
{
    struct Case {
        unsigned char channel;
        Levels lows;
    };
    // The low markers at 100 are dragged to 50.
    const Case cases[] = {
        {LxHistWidget::Red, {50, 100, 100, 100}},   {LxHistWidget::Green, {100, 50, 100, 100}},
        {LxHistWidget::Blue, {100, 100, 50, 100}},  {LxHistWidget::Rgb, {50, 50, 50, 100}},
        {LxHistWidget::Grey, {100, 100, 100, 50}},  {9, {100, 100, 100, 100}},  // no pair to show
    };
    for (const Case& c : cases) {
        Drawing d;
        d.widget.setHistogramChannel(c.channel);
        LevelLog changed(&d.widget);
        d.drag(100, 50);
        EXPECT_EQ(d.lows(), c.lows) << int(c.channel);
        if (c.channel == 9) {
            EXPECT_EQ(changed.count(), 0u);
            continue;
        }
        ASSERT_EQ(changed.count(), 1u) << int(c.channel);
        EXPECT_EQ(changed.lows[0], c.lows);
        // The signal always carries all four pairs, the untouched highs included.
        EXPECT_EQ(changed.highs[0], d.highs());
    }
}

TEST_F(HistPanel, MarkersOnOnePlaceGiveTheLowOneAndADragPastTheOtherSwapsThem)
{
    Drawing d;
    d.widget.setHistogramChannel(LxHistWidget::Red);
    const ushort low[4] = {120, 0, 0, 0};
    const ushort high[4] = {120, 255, 255, 255};
    d.widget.setLevel(low, high);
    // Both markers sit at 120 and the press grabs the low one, so dragging to 60 gives low 60 and
    // high 120.
    d.drag(120, 60);
    EXPECT_EQ(d.widget.level(0).low, 60);
    EXPECT_EQ(d.widget.level(0).high, 120);

    // The low marker dragged past the high one goes on as the high marker.
    LevelLog changed(&d.widget);
    d.send(QEvent::MouseButtonPress, 60);
    d.send(QEvent::MouseMove, 200);
    EXPECT_EQ(d.widget.level(0).low, 120);
    EXPECT_EQ(d.widget.level(0).high, 200);
    // The one move past the high marker emits twice, and both emissions carry the already swapped
    // pair: low 120, high 200.
    ASSERT_EQ(changed.count(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(changed.lows[i], (Levels {120, 0, 0, 0}));
        EXPECT_EQ(changed.highs[i], (Levels {200, 255, 255, 255}));
    }
    // After the swap the same press keeps dragging the high marker.
    d.send(QEvent::MouseMove, 230);
    EXPECT_EQ(d.widget.level(0).high, 230);
    EXPECT_EQ(d.widget.level(0).low, 120);
    // Outside the widget a move is ignored.
    d.send(QEvent::MouseMove, 256);
    d.send(QEvent::MouseMove, -1);
    EXPECT_EQ(d.widget.level(0).high, 230);
    d.send(QEvent::MouseButtonRelease, 230);
}

// Before the layout gives it a width there is no scale to divide by.
TEST_F(HistPanel, AWidgetWithoutWidthDragsNothing)
{
    Drawing d;
    // A zero width leaves no scale from x to level, so the press at 0, even though it is on the
    // low markers, must change nothing and emit nothing.
    d.widget.resize(0, 120);
    d.widget.setHistogramChannel(LxHistWidget::Red);
    const ushort low[4] = {0, 0, 0, 0};
    const ushort high[4] = {255, 255, 255, 255};
    d.widget.setLevel(low, high);
    LevelLog changed(&d.widget);
    d.drag(0, 0);
    EXPECT_EQ(changed.count(), 0u);
    EXPECT_EQ(d.lows(), (Levels {0, 0, 0, 0}));
}

TEST_F(HistPanel, RgbMergesTheColourPairsIntoTheWidest)
{
    Drawing d;
    const ushort low[4] = {10, 20, 5, 30};
    const ushort high[4] = {200, 250, 240, 220};
    d.widget.setLevel(low, high);
    LevelLog changed(&d.widget);
    d.widget.setHistogramChannel(LxHistWidget::Rgb);
    // The merge takes the smallest colour low (5 out of 10, 20, 5) and the largest colour high
    // (250 out of 200, 250, 240) for all three colour pairs. Grey's 30 and 220 are untouched.
    EXPECT_EQ(d.lows(), (Levels {5, 5, 5, 30}));
    EXPECT_EQ(d.highs(), (Levels {250, 250, 250, 220}));
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(changed.lows[0], (Levels {5, 5, 5, 30}));
    EXPECT_EQ(changed.highs[0], (Levels {250, 250, 250, 220}));
    d.widget.setHistogramChannel(LxHistWidget::Green);
    // Leaving RGB keeps the merged values and emits nothing more.
    EXPECT_EQ(changed.count(), 1u) << "only RGB merges";
}

TEST_F(HistPanel, TheCursorOffersADragNearAMarker)
{
    Drawing d;
    d.widget.setHistogramChannel(LxHistWidget::Red);
    // With no press, a move within 3 pixels of the high marker at 200 only changes the cursor.
    d.send(QEvent::MouseMove, 198);
    EXPECT_EQ(d.widget.cursor().shape(), Qt::SizeHorCursor);
    d.send(QEvent::MouseMove, 150);
    EXPECT_EQ(d.widget.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HistPanel, TheChannelBoxFollowsTheCameraKind)
{
    LxHistPanel panel;
    EXPECT_EQ(panel.channelBox()->count(), 4);
    // By default the box holds four entries with the fourth, RGB, chosen.
    EXPECT_EQ(panel.channelBox()->currentIndex(), 3);
    EXPECT_EQ(panel.histWidget()->channel(), LxHistWidget::Rgb);
    QSignalSpy index(&panel, &LxHistPanel::currentIndexChanged);

    panel.setHistMode(1);
    ASSERT_EQ(panel.channelBox()->count(), 1);
    EXPECT_EQ(panel.channelBox()->itemText(0), g_ml->value("ids_gray"));
    EXPECT_EQ(panel.histWidget()->channel(), LxHistWidget::Grey);
    // Refilling the box with the single grey entry reports index -1 while it is emptied, then 0
    // once grey is chosen.
    ASSERT_EQ(index.count(), 2);
    EXPECT_EQ(index.at(0).first().toInt(), -1);
    EXPECT_EQ(index.at(1).first().toInt(), 0);

    panel.setHistMode(0);
    EXPECT_EQ(panel.channelBox()->count(), 4);
    EXPECT_EQ(panel.channelBox()->currentIndex(), 3);
    EXPECT_EQ(panel.histWidget()->channel(), LxHistWidget::Rgb);
    // Going back to mode 0 restores the four entries and reselects RGB at index 3.
    EXPECT_EQ(index.last().first().toInt(), 3);

    panel.setHistMode(2);
    // Mode 2 leaves the box empty and the widget on RGB.
    EXPECT_EQ(panel.channelBox()->count(), 0);
    EXPECT_EQ(panel.histWidget()->channel(), LxHistWidget::Rgb);
}

TEST_F(HistPanel, ThePanelForwardsItsParts)
{
    LxHistPanel panel;
    LevelLog levels(&panel);
    QSignalSpy defaults(&panel, &LxHistPanel::clickedHisDft);
    QSignalSpy automatic(&panel, &LxHistPanel::clickedHisAuto);
    QSignalSpy status(&panel, &LxHistPanel::histPanelHideStatusChanged);
    const ushort low[4] = {10, 20, 5, 30};
    const ushort high[4] = {200, 250, 240, 220};
    panel.setLevel(low, high);
    panel.setHistogramChannel(LxHistWidget::Rgb);
    // setLevel and the switch to RGB together give exactly one levelChanged through the panel.
    EXPECT_EQ(levels.count(), 1u);
    panel.defaultsButton()->click();
    panel.autoButton()->click();
    panel.changePanelStatus();
    EXPECT_EQ(defaults.count(), 1);
    EXPECT_EQ(automatic.count(), 1);
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.first().first().toInt(), 9);
    // Disabling the histogram disables all four parts: the widget, the channel box and both
    // buttons.
    panel.enableHist(false);
    EXPECT_FALSE(panel.histWidget()->isEnabled() || panel.channelBox()->isEnabled()
                 || panel.defaultsButton()->isEnabled() || panel.autoButton()->isEnabled());
}

// The white-balance and histogram panels through the host with a simulated
// colour camera: user actions reach the camera library, the camera's answers
// reach the panels.
#include "hostfixture.h"

#include "panels/lxhistpanel.h"
#include "panels/lxhistwidget.h"
#include "panels/lxtwbpanel.h"

#include <QComboBox>
#include <QPushButton>
#include <QSlider>

namespace {

using WBHistHost = HostTest;

// The slider's move is expected to reach the library as one put_TempTint call that carries the new
// temperature together with the tint the panel already showed. The camera's tint event then moves
// only the tint slider, and the temperature stays at 5000.
TEST_F(WBHistHost, TemperatureAndTintTravelBothWays)
{
    LxUCamera* camera = openModel("SC1080C");
    ASSERT_NE(camera, nullptr);
    auto* panel = qobject_cast<LxTWBPanel*>(host()->wbPanel());
    ASSERT_NE(panel, nullptr) << "a colour USB camera gets the temperature/tint panel";
    clearCalls();
    // The tint is read before the move so that the expected call text can hold the unchanged tint
    // position.
    const int tint = panel->getTintSliderPos();
    panel->tempSlider()->setValue(5000);
    EXPECT_TRUE(calls().contains(QStringLiteral("put_TempTint 5000 %1").arg(tint))) << calls().join('\n').toStdString();

    emit camera->sendEvent(EVENT_WBTINT, 1500);
    EXPECT_EQ(panel->getTintSliderPos(), 1500);
    EXPECT_EQ(panel->getTempSliderPos(), 5000);
}

// Channel index 1 of the box is expected to select green. The defaults button must both send
// put_LevelRange and reset every one of the four channels to 0..255.
TEST_F(WBHistHost, HistogramChannelAndDefaultsComeBackFromTheCamera)
{
    ASSERT_NE(openModel("SC1080C"), nullptr);
    LxHistPanel* panel = host()->histPanel();
    panel->channelBox()->setCurrentIndex(1);
    EXPECT_EQ(panel->histWidget()->channel(), LxHistWidget::Green);

    const ushort low[4] = {10, 20, 30, 40};
    const ushort high[4] = {200, 210, 220, 230};
    // Levels are first set away from 0 and 255, so that the reset that follows can be seen in
    // every channel.
    panel->setLevel(low, high);
    clearCalls();
    panel->defaultsButton()->click();
    EXPECT_TRUE(calls().contains(QStringLiteral("put_LevelRange"))) << calls().join('\n').toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel->histWidget()->level(i).low, 0) << i;
        EXPECT_EQ(panel->histWidget()->level(i).high, 255) << i;
    }
}

}  // namespace

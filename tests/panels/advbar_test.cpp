// The processing tool bar: the mode that runs shows its button pressed and
// locks the other mode out until it is switched off or the bar is reset.
#include "panels/lxadvbar.h"

#include "tests/base/idtexts.h"

#include <QAction>
#include <QSignalSpy>
#include <QVector>

#include <gtest/gtest.h>

namespace {

class AdvBarTest : public ::testing::Test {
protected:
    // The binary's shared text table comes back for the host tests.
    ~AdvBarTest() override { g_ml = m_shared; }

    MapLoader* m_shared = g_ml;
    IdTexts texts{{"ids_stitch", "ids_edf", "IDD_WAIT.t"}};
};

TEST_F(AdvBarTest, RunningModeShowsItsButtonPressed)
{
    const struct {
        eAdvMode mode;
        bool viaReset;  // switched off by a reset instead of a second click
    } cases[] = {{ADV_STITCH, false}, {ADV_EDF, false}, {ADV_STITCH, true}, {ADV_EDF, true}};
    for (const auto& c : cases) {
        LxAdvBar bar;
        bar.enableAdv(true);
        QVector<eAdvMode> emitted;
        QObject::connect(&bar, &LxAdvBar::process, [&emitted](eAdvMode mode) { emitted << mode; });
        QAction* own = c.mode == ADV_STITCH ? bar.stitchAction() : bar.edfAction();
        QAction* other = c.mode == ADV_STITCH ? bar.edfAction() : bar.stitchAction();

        own->trigger();
        EXPECT_TRUE(own->isChecked()) << c.mode;
        EXPECT_FALSE(other->isEnabled()) << c.mode;
        EXPECT_FALSE(other->isChecked()) << c.mode;

        if (c.viaReset)
            bar.reset();
        else
            own->trigger();
        EXPECT_FALSE(own->isChecked()) << c.mode << (c.viaReset ? " reset" : " clicked");
        EXPECT_EQ(emitted, (QVector<eAdvMode>{c.mode, c.mode}));
        if (!c.viaReset) {
            EXPECT_TRUE(other->isEnabled()) << c.mode;
        }
    }
}

// A mode that did not start (no frames yet, its page could not open) shows
// released, and the next click asks to start it again.
TEST_F(AdvBarTest, ModeThatDidNotStartShowsReleased)
{
    LxAdvBar bar;
    bar.enableAdv(true);
    QVector<eAdvMode> emitted;
    QObject::connect(&bar, &LxAdvBar::process, [&emitted](eAdvMode mode) { emitted << mode; });

    bar.stitchAction()->trigger();
    bar.showRunning(true);
    EXPECT_TRUE(bar.stitchAction()->isChecked());

    bar.stitchAction()->trigger();  // stops it
    bar.edfAction()->trigger();
    bar.showRunning(false);
    EXPECT_FALSE(bar.edfAction()->isChecked());
    EXPECT_TRUE(bar.stitchAction()->isEnabled());

    bar.edfAction()->trigger();
    EXPECT_TRUE(bar.edfAction()->isChecked());
    EXPECT_EQ(emitted, (QVector<eAdvMode>{ADV_STITCH, ADV_STITCH, ADV_EDF, ADV_EDF}));
}

// A start takes a while: meanwhile both buttons are disabled and a busy text
// shows, and a click made during the start (delivered after the work) does
// not stop the mode half-started.
TEST_F(AdvBarTest, AStartingModeIsBusyAndIgnoresClicksUntilItsPageIsReady)
{
    for (eAdvMode mode : {ADV_STITCH, ADV_EDF}) {
        LxAdvBar bar;
        bar.enableAdv(true);
        QAction* own = mode == ADV_STITCH ? bar.stitchAction() : bar.edfAction();
        QAction* other = mode == ADV_STITCH ? bar.edfAction() : bar.stitchAction();
        QSignalSpy busy(&bar, &LxAdvBar::busy);
        int asked = 0;
        QObject::connect(&bar, &LxAdvBar::process, [&](eAdvMode) {
            ++asked;
            EXPECT_FALSE(own->isEnabled()) << mode;
            EXPECT_FALSE(other->isEnabled()) << mode;
            ASSERT_EQ(busy.count(), 1) << mode;
            const QString name = IdTexts::of(mode == ADV_STITCH ? "ids_stitch" : "ids_edf");
            EXPECT_EQ(busy.first().first().toString(), name + ": " + IdTexts::of("IDD_WAIT.t")) << mode;
            // The user clicks again while the page is being made.
            QMetaObject::invokeMethod(bar.widgetForAction(own), "click", Qt::QueuedConnection);
            bar.enableAdv(true);  // a camera opening meanwhile enables nothing yet
            EXPECT_FALSE(own->isEnabled()) << mode;
        });
        own->trigger();
        EXPECT_EQ(asked, 1) << mode << ": the click during the start was not taken";
        EXPECT_TRUE(own->isChecked()) << mode;
        EXPECT_TRUE(own->isEnabled()) << mode << ": a second click now stops it";
        EXPECT_FALSE(other->isEnabled()) << mode;
        ASSERT_EQ(busy.count(), 2) << mode;
        EXPECT_TRUE(busy.last().first().toString().isEmpty()) << mode;
    }
}

}  // namespace

// A trigger camera in the window: the status bar ends each trigger command
// (a sequence, a loop, a single frame) once, on the frames it took, and the
// exposure controls the trigger panel enables again keep to the automatic
// exposure.
#include "mainwinfixture.h"

#include "app/lxtriggeroptiondlg.h"
#include "base/filedialog.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "camera/lxucamera.h"
#include "panels/lxcameralistpanel.h"
#include "panels/lxtriggerpanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>

#include <ostream>

namespace {

// A window with a trigger camera of its own (attached for the test, its
// frames made only when the test steps it), open in trigger mode on the
// software source; triggered frames are saved as numbered PNGs in the
// scratch folder.
class TriggerWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QLibrary* lib = g_lib->m_vexacamLib;
        m_attach = reinterpret_cast<PSimcamUsb_Attach>(lib->resolve("SimcamUsb_Attach"));
        m_detach = reinterpret_cast<PSimcamUsb_Detach>(lib->resolve("SimcamUsb_Detach"));
        m_manualClock = reinterpret_cast<PSimcamUsb_SetManualClock>(lib->resolve("SimcamUsb_SetManualClock"));
        m_step = reinterpret_cast<PSimcamUsb_Step>(lib->resolve("SimcamUsb_Step"));
        ASSERT_TRUE(m_attach && m_detach && m_manualClock && m_step);
        m_manualClock(1);
        build();
        char id[64] = {};
        ASSERT_EQ(m_attach("SC2100TR", id, sizeof id), 0);
        m_id = id;
        deliver();
        LxCtrlPanel* host = window->ctrlPanel();
        for (const LXCamList& entry : host->camListPanel()->getCamList()) {
            if (entry.type == 1 && entry.name.contains(QLatin1String("SC2100TR")))
                host->onCamClicked(entry);
        }
        camera = qobject_cast<LxUCamera*>(host->m_camera);
        ASSERT_NE(camera, nullptr);
        panel = qobject_cast<LxTriggerPanel*>(host->capturePanel());
        ASSERT_NE(panel, nullptr);

        SSParam rules = window->m_saveParam;
        rules.imagePath = scratch.path();
        rules.imageSubPath = 0;
        rules.imageRules = 4;
        rules.imageType = 1;
        window->triggerDlg()->setParams(rules);
        panel->triggerModeButton()->click();
        panel->setTriggerSourceValue(5, true);
        QObject::connect(window->statusBar(), &QStatusBar::messageChanged,
                         [this](const QString& text) { shown << text; });
    }

    void TearDown() override
    {
        if (window && window->ctrlPanel()->m_camera)
            window->ctrlPanel()->closeDevice();
        if (!m_id.isEmpty())
            m_detach(m_id.constData());
        deliver();
        m_manualClock(0);
        MainWindowTest::TearDown();
    }

    static void deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // n frame periods of the camera, each handled before the next.
    void step(int n)
    {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(m_step(camera->handle(), 1), 0);
            deliver();
        }
    }
    static QString endText(int frames, int saved)
    {
        return formatText(g_ml->value("ids_triggerdone"), {frames, saved});
    }

    LxUCamera* camera = nullptr;
    LxTriggerPanel* panel = nullptr;
    QStringList shown;  // the texts the status bar showed

private:
    PSimcamUsb_Attach m_attach = nullptr;
    PSimcamUsb_Detach m_detach = nullptr;
    PSimcamUsb_SetManualClock m_manualClock = nullptr;
    PSimcamUsb_Step m_step = nullptr;
    QByteArray m_id;
};

// A sequence the camera ends and one the user stops: each ends on one status
// text with its own frames, saved or only shown.
TEST_F(TriggerWindowTest, EachSequenceEndsOnceOnItsOwnCounts)
{
    struct Row {
        eTriggerShowMode show;
        int number;     // frames the sequence asks for
        int stopAfter;  // frames before the user stops it; 0: the camera ends it
        int frames;
        int saved;
    };
    const Row rows[] = {
        {TRIGGER_SHOW_SAVE, 5, 0, 5, 5},
        {TRIGGER_SHOW_LIVE, 4, 2, 2, 0},
        {TRIGGER_SHOW_SAVE, 3, 1, 1, 1},
    };
    for (const Row& row : rows) {
        window->m_triggerShowMode = row.show;
        panel->numberBox()->setValue(row.number);
        shown.clear();
        panel->sequenceButton()->click();
        ASSERT_TRUE(panel->isRunning());
        step(row.stopAfter ? row.stopAfter : row.number);
        if (row.stopAfter)
            panel->sequenceButton()->click();
        EXPECT_FALSE(panel->isRunning()) << row.number;
        EXPECT_EQ(shown, QStringList {endText(row.frames, row.saved)}) << shown.join('|').toStdString();
        EXPECT_EQ(window->statusBar()->currentMessage(), endText(row.frames, row.saved)) << row.number;
        step(2);
    }
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files).size(), 6);

    // A start the host refuses and a close with nothing running took no frames:
    // the last command's counts stay.
    stParam& time = camera->m_curParam[PARAM_TRIGTIME];
    time.value = time.maximum + 1;
    panel->singleButton()->click();
    EXPECT_EQ(prompts.size(), 1) << "the refusal is told";
    window->ctrlPanel()->closeDevice();
    EXPECT_FALSE(shown.contains(endText(0, 0))) << shown.join('|').toStdString();
}

// Loop and single commands show their frames on the live page: each ends on
// one status text with the frames the camera gave for it, none of them saved
// whatever the series are set to; frames between commands count for none.
TEST_F(TriggerWindowTest, LoopAndSingleCommandsEndOnTheirOwnFrames)
{
    window->m_triggerShowMode = TRIGGER_SHOW_SAVE;
    panel->loopButton()->click();
    ASSERT_TRUE(panel->isRunning());
    step(9);
    panel->loopButton()->click();
    EXPECT_FALSE(panel->isRunning());
    EXPECT_EQ(shown, QStringList {endText(9, 0)}) << shown.join('|').toStdString();
    step(2);

    shown.clear();
    panel->singleButton()->click();
    ASSERT_TRUE(panel->isRunning());
    step(1);
    EXPECT_FALSE(panel->isRunning()) << "a single frame ends the command";
    EXPECT_EQ(shown, QStringList {endText(1, 0)}) << shown.join('|').toStdString();
    EXPECT_EQ(window->statusBar()->currentMessage(), endText(1, 0));
    EXPECT_TRUE(QDir(scratch.path()).entryList(QDir::Files).isEmpty());
}

// Frames into new tabs take the live tab away and bring it back; on it, the
// video mode's exposure time stays with the automatic exposure until that is
// switched off.
TEST_F(TriggerWindowTest, AfterASeriesIntoNewTabsTheAutomaticExposureKeepsTheTime)
{
    panel->videoModeButton()->click();
    panel->autoExpBox()->setChecked(true);
    panel->triggerModeButton()->click();
    panel->setTriggerSourceValue(5, true);
    window->m_triggerShowMode = TRIGGER_SHOW_NEWTAB;
    const int tabs = window->tabWidget()->count();
    panel->numberBox()->setValue(2);
    panel->sequenceButton()->click();
    step(2);
    ASSERT_EQ(window->tabWidget()->count(), tabs + 2);
    ASSERT_FALSE(panel->isRunning());

    window->tabWidget()->setCurrentIndex(tabs - 1);
    panel->videoModeButton()->click();
    EXPECT_FALSE(panel->expTimeSlider()->isEnabled());
    EXPECT_FALSE(panel->expTimeButton()->isEnabled());
    EXPECT_FALSE(panel->gainSlider()->isEnabled());
    EXPECT_TRUE(panel->targetSlider()->isEnabled());

    panel->autoExpBox()->setChecked(false);
    EXPECT_TRUE(panel->expTimeSlider()->isEnabled());
    EXPECT_TRUE(panel->gainSlider()->isEnabled());
    EXPECT_FALSE(panel->targetSlider()->isEnabled());
}

// Closing the window while a series opens each frame as a page, a frame
// coming while each question is up: those frames open no pages until the
// close is over, or the close would end only when the user answers faster
// than the camera. The close asks about the pages there were, Yes to all
// saves each page it covered, and a Cancel leaves every page not yet closed
// as it was; the frames that came meanwhile then open and the series goes on.
struct SeriesCloseRow {
    const char* name;
    QList<unsigned> answers;  // one a question, in turn
    bool closed;
    int saved;            // pages saved by the answers
    QStringList left;     // the pages' tabs after the close, the live one's aside
};

void PrintTo(const SeriesCloseRow& row, std::ostream* out)
{
    *out << row.name;
}

class SeriesCloseTest : public TriggerWindowTest, public ::testing::WithParamInterface<SeriesCloseRow> {};

TEST_P(SeriesCloseTest, AWindowClosedWhileASeriesOpensPagesClosesAtTheUsersPace)
{
    const SeriesCloseRow& row = GetParam();
    window->m_triggerShowMode = TRIGGER_SHOW_NEWTAB;
    panel->numberBox()->setValue(50);
    panel->sequenceButton()->click();
    step(3);
    ASSERT_EQ(titles().mid(1), (QStringList{"1*", "2*", "3*"}));
    const QString saved = scratch.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(saved));
    int named = 0;
    setSaveFileAnswer([&](const QString&, const QString&) {
        return saved + QStringLiteral("/%1.png").arg(++named);
    });
    QList<unsigned> answers = row.answers;
    int questions = 0;
    LxMessageBox::setAnswerFunction([&](const QString&, unsigned buttons, unsigned def) {
        if (!(buttons & MSG_NO))
            return def;
        ++questions;
        step(1);
        // Past the answers the user had, one question too many: Cancel.
        return answers.isEmpty() ? unsigned(MSG_CANCEL) : answers.takeFirst();
    });

    EXPECT_EQ(window->close(), row.closed);
    setSaveFileAnswer(nullptr);
    EXPECT_EQ(questions, row.answers.size());
    EXPECT_EQ(QDir(saved).entryList(QDir::Files).size(), row.saved);
    EXPECT_EQ(titles().mid(1), row.left);
    if (row.closed) {
        EXPECT_EQ(window->ctrlPanel()->m_camera, nullptr);
        return;
    }
    ASSERT_TRUE(panel->isRunning());
    step(1);
    // The three pages before the close, a frame for each question, then this one.
    const QString next = QString::number(3 + row.answers.size() + 1) + QLatin1Char('*');
    EXPECT_EQ(titles().mid(1), row.left + QStringList{next}) << "the series goes on";
}

const SeriesCloseRow seriesCloseRows[] = {
    {"NoToEach", {MSG_NO, MSG_NO, MSG_NO}, true, 0, {}},
    {"YesToAll", {MSG_YESTOALL}, true, 3, {}},
    {"NoThenYesToAll", {MSG_NO, MSG_YESTOALL}, true, 2, {}},
    {"NoThenCancel", {MSG_NO, MSG_CANCEL}, false, 0, {"1*", "2*", "4*", "5*"}},
};
INSTANTIATE_TEST_SUITE_P(Answers, SeriesCloseTest, ::testing::ValuesIn(seriesCloseRows),
                         [](const ::testing::TestParamInfo<SeriesCloseRow>& info) { return info.param.name; });

}  // namespace

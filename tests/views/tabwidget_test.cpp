// The tab widget: the prompt sequences of closing one page or all of them,
// the title mark, the double click and the context menu.
#include "viewsfixture.h"

#include "app/lxtabwidget.h"
#include "views/lximageview.h"
#include "views/lxvideoview.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>

#include <string>
#include <vector>

namespace {

// A page that tells which pages were closed, with or without saving.
class FakePage : public LxView {
public:
    FakePage(int id, bool unsaved, std::vector<std::string>* log)
        : m_id(id)
        , m_unsaved(unsaved)
        , m_log(log)
    {
    }
    void present(const void*, int, int) override {}
    eViewType type() override { return VIEW_IMAGE; }
    bool saveEnabled() override { return m_unsaved; }
    // Logs the call even when the save fails. Returns false only for a save after failSaves, which
    // the tab widget takes as a refusal to close.
    bool closeView(bool save) override
    {
        m_log->push_back(std::to_string(m_id) + (save ? " save" : " close"));
        return !(save && m_saveFails);
    }
    void failSaves() { m_saveFails = true; }

private:
    int m_id;
    bool m_unsaved;
    bool m_saveFails = false;
    std::vector<std::string>* m_log;
};

class TabWidgetTest : public ViewsTest {
protected:
    // Pages 0, 1, ... with titles "p0", "p1", ...; true marks an unsaved page.
    void addPages(std::initializer_list<bool> unsaved)
    {
        // The id is the tab count before adding, so on an empty widget each page's id equals its
        // index and title number: the third page gets id 2 and title "p2".
        for (bool u : unsaved) {
            const int id = tabs.count();
            tabs.addTab(new FakePage(id, u, &log), QStringLiteral("p%1").arg(id));
        }
    }
    // Only valid for pages added through addPages, since the cast is unchecked.
    FakePage* page(int index) { return static_cast<FakePage*>(tabs.widget(index)); }
    QStringList titles() const
    {
        QStringList list;
        for (int i = 0; i < tabs.count(); ++i)
            list << tabs.tabText(i);
        return list;
    }
    // Collects each prompt's buttons in order, and also checks that every recorded prompt was the
    // save question with Yes as the default.
    std::vector<unsigned> promptButtons() const
    {
        std::vector<unsigned> buttons;
        for (const Prompt& p : prompts) {
            EXPECT_EQ(p.text, IdTexts::of("IDD_PROMTSAVE.name"));
            EXPECT_EQ(p.defaultButton, MSG_YES);
            buttons.push_back(p.buttons);
        }
        return buttons;
    }

    LxTabWidget tabs;
    std::vector<std::string> log;
};

// The cases below show kFive offered while more unsaved pages remain to be asked about, and kThree
// for the last one.
constexpr unsigned kFive = MSG_YES | MSG_NO | MSG_YESTOALL | MSG_NOTOALL | MSG_CANCEL;
constexpr unsigned kThree = MSG_YES | MSG_NO | MSG_CANCEL;

// Pages are handled from the last index down. With three unsaved pages and answers Yes, No, Yes,
// page 2 is saved, page 1 is closed and page 0 is saved. Only the third prompt drops the to-all
// buttons, because no unsaved page is left after it. A saved page is closed without a prompt, and
// only Yes to all also saves it. A keep index skips that page. An empty answer list makes the
// first prompt return 0, which closes nothing and returns false, as Cancel does.
TEST_F(TabWidgetTest, CloseAllFollowsTheAnswers)
{
    struct Case {
        const char* what;
        std::initializer_list<bool> unsaved;  // by index
        int keep;
        std::initializer_list<unsigned> answers;
        std::vector<unsigned> buttons;
        std::vector<std::string> closed;
        QStringList left;
        bool result;
    };
    const Case cases[] = {
        {"yes to all", {true, true, true}, -1, {MSG_YESTOALL}, {kFive}, {"2 save", "1 save", "0 save"}, {}, true},
        {"no to all", {true, true, true}, -1, {MSG_NOTOALL}, {kFive}, {"2 close", "1 close", "0 close"}, {}, true},
        {"no, then cancel", {true, true, true}, -1, {MSG_NO, MSG_CANCEL}, {kFive, kFive}, {"2 close"}, {"p0", "p1"},
         false},
        {"dismissed box", {true, true}, -1, {}, {kFive}, {}, {"p0", "p1"}, false},
        {"every answer", {true, true, true}, -1, {MSG_YES, MSG_NO, MSG_YES}, {kFive, kFive, kThree},
         {"2 save", "1 close", "0 save"}, {}, true},
        {"yes to all saves saved pages too", {true, false, true}, -1, {MSG_YESTOALL}, {kFive},
         {"2 save", "1 save", "0 save"}, {}, true},
        {"saved pages are not asked about", {true, false, true}, -1, {MSG_NO, MSG_NO}, {kFive, kThree},
         {"2 close", "1 close", "0 close"}, {}, true},
        {"close others", {true, true, true, true}, 2, {MSG_NO, MSG_NO, MSG_NO}, {kFive, kFive, kThree},
         {"3 close", "1 close", "0 close"}, {"p2"}, true},
        {"no pages", {}, -1, {}, {}, {}, {}, true},
    };
    for (const Case& c : cases) {
        // Deleting a page widget also removes its tab, so this empties the widget between cases
        // and ids restart at 0.
        while (tabs.count() > 0)
            delete tabs.widget(0);
        log.clear();
        prompts.clear();
        addPages(c.unsaved);
        answerPrompts(c.answers);
        EXPECT_EQ(tabs.closeAll(c.keep), c.result) << c.what;
        EXPECT_EQ(promptButtons(), c.buttons) << c.what;
        EXPECT_EQ(log, c.closed) << c.what;
        EXPECT_EQ(titles(), c.left) << c.what;
    }
}

TEST_F(TabWidgetTest, FailedSaveStopsTheCloseAsCancelDoes)
{
    addPages({true, true, true});
    page(2)->failSaves();
    answerPrompts({MSG_YES});
    // Page 2 is asked first and its save fails, so the close stops there: no further prompt, no
    // page removed, and false returned.
    EXPECT_FALSE(tabs.closeAll(-1));
    EXPECT_EQ(log, std::vector<std::string>{"2 save"});
    EXPECT_EQ(titles(), (QStringList{"p0", "p1", "p2"}));
    EXPECT_EQ(prompts.size(), 1u);

    log.clear();
    answerPrompts({MSG_YES});
    // Closing a single page also keeps a page whose save fails.
    tabs.closeWidgetAt(2);
    EXPECT_EQ(titles(), (QStringList{"p0", "p1", "p2"})) << "the page stays";
}

TEST_F(TabWidgetTest, CloseOnePage)
{
    struct Case {
        bool unsaved;
        std::initializer_list<unsigned> answers;
        std::vector<std::string> closed;
    };
    const Case cases[] = {
        {true, {MSG_CANCEL}, {}},
        {true, {}, {}},
        {true, {MSG_YES}, {"0 save"}},
        {true, {MSG_NO}, {"0 close"}},
        {false, {}, {"0 close"}},
    };
    for (const Case& c : cases) {
        while (tabs.count() > 0)
            delete tabs.widget(0);
        log.clear();
        prompts.clear();
        addPages({c.unsaved});
        answerPrompts(c.answers);
        // An unsaved page is asked with three buttons. No answer (0) keeps the page like Cancel,
        // and a saved page closes without a prompt.
        tabs.closeWidgetAt(0);
        EXPECT_EQ(promptButtons(), c.unsaved ? std::vector<unsigned>{kThree} : std::vector<unsigned>{});
        EXPECT_EQ(log, c.closed);
        EXPECT_EQ(tabs.count(), c.closed.empty() ? 1 : 0);
    }
    // These out-of-range indices carry no expectation; the test only needs the calls to return.
    tabs.closeWidgetAt(-1);
    tabs.closeWidgetAt(5);
}

// Real image pages save to their own files when closing.
TEST_F(TabWidgetTest, ClosingImagePagesWritesTheAnsweredFiles)
{
    for (int i = 0; i < 3; ++i) {
        auto* view = new LxImageView(true);
        QImage picture(8, 8, QImage::Format_RGB888);
        picture.fill(Qt::blue);
        view->present(picture);
        view->setFilePath(path(QStringLiteral("p%1.png").arg(i)));
        tabs.addTab(view, QStringLiteral("p%1").arg(i));
    }
    // Answers are used from the last page down, so p2 and p0 are written and p1 is not.
    answerPrompts({MSG_YES, MSG_NO, MSG_YES});
    EXPECT_TRUE(tabs.closeAll(-1));
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(path("p2.png")));
    EXPECT_FALSE(QFileInfo::exists(path("p1.png")));
    EXPECT_TRUE(QFileInfo::exists(path("p0.png")));
}

// A save that does not happen, because the dialog was cancelled or the file
// could not be written, keeps the page and stops the close.
TEST_F(TabWidgetTest, CancelledDialogAndUnwritablePageBothStay)
{
    auto* blocked = new LxImageView(true);
    blocked->present(QImage(8, 8, QImage::Format_RGB888));
    QString reason;
    blocked->setFilePath(unwritableFolder(&reason) + "/p.png");
    auto* unnamed = new LxImageView(true);
    unnamed->present(QImage(8, 8, QImage::Format_RGB888));
    tabs.addTab(blocked, "blocked");
    tabs.addTab(unnamed, "unnamed");

    // The last page, "unnamed", is asked first. It has no file path, so Yes opens the save dialog,
    // and the dialog's empty name stops the whole close.
    answerPrompts({MSG_YES});
    answerSaveDialogs({""});
    EXPECT_FALSE(tabs.closeAll(-1));
    EXPECT_EQ(titles(), (QStringList{"blocked", "unnamed"})) << "a cancelled dialog keeps the page";
    EXPECT_EQ(prompts.size(), 1u);

    prompts.clear();
    // This time "unnamed" is closed unsaved. The Yes for "blocked" fails to write, which adds a
    // third prompt built from the fixture's "cannot save %s: %s" text and stops the close.
    answerPrompts({MSG_NO, MSG_YES});
    EXPECT_FALSE(tabs.closeAll(-1));
    EXPECT_EQ(titles(), QStringList{"blocked"});
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[2].text, "cannot save " + blocked->filePath() + ": " + reason);
}

TEST_F(TabWidgetTest, LivePageClosesWithoutPromptAndClosesTheCamera)
{
    auto* live = new LxVideoView;
    std::vector<eViewType> closed;
    // qOverload picks the close signal that carries the view type, since LxView has more than one
    // close.
    QObject::connect(live, qOverload<eViewType>(&LxView::close), [&](eViewType type) { closed.push_back(type); });
    tabs.addTab(live, "live");
    tabs.closeWidgetAt(0);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(closed, std::vector<eViewType>{VIEW_VIDEO});
    EXPECT_EQ(tabs.count(), 0);
}

TEST_F(TabWidgetTest, MarksTheCurrentTitle)
{
    addPages({false, false});
    tabs.setCurrentIndex(1);
    // Calling setToSave(true) twice still adds only one star. setToSave(false) strips every star,
    // so "a*b*" becomes "ab". An empty title gets no star, and only the current tab changes.
    tabs.setToSave(true);
    tabs.setToSave(true);
    EXPECT_EQ(tabs.tabText(1), "p1*");
    tabs.setTabText(1, "a*b*");
    tabs.setToSave(false);
    EXPECT_EQ(tabs.tabText(1), "ab");
    tabs.setTabText(1, "");
    tabs.setToSave(true);
    EXPECT_EQ(tabs.tabText(1), "");
    EXPECT_EQ(tabs.tabText(0), "p0");
}

TEST_F(TabWidgetTest, DoubleClickWithTheLeftButtonOnATabClosesIt)
{
    addPages({false, false});
    // The widget is sized and shown so the tab bar lays out its tabs and tabRect returns real
    // positions.
    tabs.resize(600, 400);
    tabs.show();
    QTabBar* bar = tabs.tabBar();
    const QPoint onTab1 = bar->tabRect(1).center();
    // This point is 10 pixels right of the last tab; the assert makes sure it lies on no tab.
    const QPoint empty(bar->tabRect(1).right() + 10, bar->height() / 2);
    ASSERT_EQ(bar->tabAt(empty), -1);

    auto doubleClick = [&](QPoint pos, Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonDblClick, pos, button, button, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    // A left double click on empty space and a right double click on a tab must both leave the
    // pages in place.
    doubleClick(empty, Qt::LeftButton);
    doubleClick(onTab1, Qt::RightButton);
    EXPECT_EQ(tabs.count(), 2);
    doubleClick(onTab1, Qt::LeftButton);
    EXPECT_EQ(titles(), QStringList{"p0"});
}

TEST_F(TabWidgetTest, ContextMenuClosesTheCurrentOrTheOtherPages)
{
    addPages({false, false, false});
    // The menu is found as a child of the tab bar. Its first action closes the current page and
    // its second closes all the others.
    auto* menu = tabs.tabBar()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), IdTexts::of("nccls"));
    EXPECT_EQ(actions[1]->text(), IdTexts::of("nccla"));
    EXPECT_EQ(tabs.tabBar()->contextMenuPolicy(), Qt::CustomContextMenu);

    tabs.setCurrentIndex(1);
    // With page 1 current, the other pages close from the last down, and page 1 is skipped.
    actions[1]->trigger();
    EXPECT_EQ(log, (std::vector<std::string>{"2 close", "0 close"}));
    actions[0]->trigger();
    EXPECT_EQ(tabs.count(), 0);
}

}  // namespace

// What the construction of the main window leaves behind, in its fixed order,
// and the frame's own behaviour: the About box, the result-dock button, the
// docks keeping their dragged sizes, the close without tabs.
#include "mainwinfixture.h"

#include "app/lxstatusbaritem.h"
#include "app/lxtriggeroptiondlg.h"
#include "measuretools/lxmeasurebar.h"
#include "measuretools/lxmeasureinfo.h"
#include "panels/lxadvbar.h"
#include "panels/lxctrlpanel.h"
#include "panels/lxdockbar.h"
#include "panels/lxdocktitle.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

TEST_F(MainWindowTest, ConstructionLeavesTheFrameInPlace)
{
    // Builds one window through the fixture and checks, section by section, what the constructor
    // and attachCameraLibraries leave behind; the ASSERT lines stop the test before a loop or an
    // at() call could run past a list shorter than expected.
    MainWindow& w = build();
    // The global g_mw must point at this very window, the one the fixture owns.
    EXPECT_EQ(g_mw, &w);
    EXPECT_EQ(g_ml->value("ids_open"), QStringLiteral("Open")) << "the language file was loaded";
    EXPECT_EQ(w.sizeHint(), QSize(1000, 800));
    EXPECT_EQ(w.styleSheet(), QStringLiteral(";"));
    EXPECT_EQ(w.focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(w.contextMenuPolicy(), Qt::NoContextMenu);
    // Giving the bottom-left corner to the left dock area lets the camera dock run down beside the
    // result dock instead of the result dock spanning the full width.
    EXPECT_EQ(w.corner(Qt::BottomLeftCorner), Qt::LeftDockWidgetArea);

    // Five hidden status items, left to right.
    const QList<LxStatusBarItem*> items = w.statusItems();
    // Exactly five items are required so the loops and the neighbour comparison below run over the
    // full row.
    ASSERT_EQ(items.size(), 5);
    for (LxStatusBarItem* item : items) {
        EXPECT_EQ(item->parentWidget(), w.statusBar());
        EXPECT_TRUE(item->isHidden());
    }
    // Positions mean nothing until the window is shown, every item has content and pending events
    // have run so the status bar lays the items out.
    w.show();
    for (LxStatusBarItem* item : items)
        item->setContent(QStringLiteral("x"));
    QCoreApplication::processEvents();
    // Each item must start strictly right of the one before it, so the list order is the on-screen
    // order.
    for (int i = 1; i < items.size(); ++i)
        EXPECT_GT(items.at(i)->x(), items.at(i - 1)->x()) << "item " << i;

    // The camera dock with its hide title, the hidden side bar.
    QDockWidget* camera = w.cameraDock();
    EXPECT_EQ(w.dockWidgetArea(camera), Qt::LeftDockWidgetArea);
    EXPECT_EQ(camera->allowedAreas(), Qt::LeftDockWidgetArea);
    // The features equal DockWidgetClosable alone, so the dock can be neither moved nor floated.
    EXPECT_EQ(camera->features(), QDockWidget::DockWidgetClosable);
    EXPECT_EQ(camera->windowTitle(), QStringLiteral("Camera"));
    // qobject_cast yields null unless the title bar widget really is an LxDockTitle.
    EXPECT_NE(qobject_cast<LxDockTitle*>(camera->titleBarWidget()), nullptr);
    EXPECT_EQ(camera->widget(), w.ctrlPanel());
    EXPECT_TRUE(w.dockBar()->isHidden());
    // Although hidden, the side bar already sits in the left tool bar area, ready to appear there.
    EXPECT_EQ(w.toolBarArea(w.dockBar()), Qt::LeftToolBarArea);

    // The result dock: hidden, untitled, the table as the one bottom tab.
    QDockWidget* result = w.resultDock();
    EXPECT_TRUE(result->isHidden());
    EXPECT_EQ(w.dockWidgetArea(result), Qt::BottomDockWidgetArea);
    EXPECT_EQ(result->allowedAreas(), Qt::BottomDockWidgetArea);
    ASSERT_NE(result->titleBarWidget(), nullptr);
    auto* tabs = qobject_cast<QTabWidget*>(result->widget());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->widget(0), w.measureInfo());
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Measurements"));
    // The stored height starts out as the dock's own size hint.
    EXPECT_EQ(w.resultDockHeight(), result->sizeHint().height());
    EXPECT_EQ(w.infoButton()->arrowType(), Qt::UpArrow);
    EXPECT_EQ(w.infoButton()->size(), QSize(20, 12));

    // Tool bars: main, measurement, processing, all on top, in this order.
    QList<QToolBar*> top;
    // Only direct children in the top area count; the test reads the list order of findChildren as
    // the bars' order, so main, measurement and processing must come out in that sequence.
    for (QToolBar* bar : w.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (w.toolBarArea(bar) == Qt::TopToolBarArea)
            top.append(bar);
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top.at(1), w.measureBar());
    EXPECT_EQ(top.at(2), w.advBar());
    // The bar at index 0 is the main tool bar by elimination: it is the top bar that is neither
    // the measurement nor the processing bar.
    EXPECT_EQ(top.at(0)->iconSize(), QSize(22, 22));
    EXPECT_FALSE(top.at(0)->isFloatable());
    EXPECT_EQ(top.at(0)->allowedAreas(), Qt::TopToolBarArea);

    // One row per main action in tool bar order: the text doubles as the tooltip, only Open and
    // Save carry standard shortcuts, and Save, Quick Save and Time-Lapse start disabled.
    struct ActionRow {
        const char* text;
        QKeySequence shortcut;
        bool enabled;
    } rows[] = {{"Open", QKeySequence::Open, true},
                {"Save", QKeySequence::Save, false},
                {"Quick Save", QKeySequence(), false},
                {"Start Time-Lapse", QKeySequence(), false},
                {"Options", QKeySequence(), true},
                {"About", QKeySequence(), true}};
    const QList<QAction*> actions = w.mainActions();
    ASSERT_EQ(actions.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(actions.at(i)->text(), QLatin1String(rows[i].text));
        EXPECT_EQ(actions.at(i)->toolTip(), QLatin1String(rows[i].text));
        EXPECT_EQ(actions.at(i)->shortcut(), rows[i].shortcut) << rows[i].text;
        EXPECT_EQ(actions.at(i)->isEnabled(), rows[i].enabled) << rows[i].text;
        EXPECT_FALSE(actions.at(i)->icon().isNull()) << rows[i].text << ": the icon is a resource";
        // Each action must also be on the main tool bar, not only in the list the window returns.
        EXPECT_TRUE(top.at(0)->actions().contains(actions.at(i)));
    }
    EXPECT_EQ(w.zoomBox()->count(), 0);
    EXPECT_EQ(w.zoomBox()->toolTip(), QStringLiteral("Zoom"));
    // With no tab open yet, the measurement bar and both processing actions start disabled, while
    // their shortcuts are already bound.
    EXPECT_FALSE(w.measureBar()->isEnabled());
    EXPECT_FALSE(w.advBar()->stitchAction()->isEnabled());
    EXPECT_FALSE(w.advBar()->edfAction()->isEnabled());
    EXPECT_EQ(w.advBar()->stitchAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(w.advBar()->edfAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));

    // The libraries: hot-plug registered, the network library started with its flag.
    EXPECT_TRUE(libraryLog(false).contains(QStringLiteral("HotPlug")));
    // SetUp cleared the logs, so these entries come from construction alone: PriFlag 0 1 must be
    // the very next call after Init, and neither the other flag nor Fini may appear before a
    // close.
    const QStringList net = libraryLog(true);
    const int init = net.indexOf(QStringLiteral("Init"));
    ASSERT_GE(init, 0);
    EXPECT_EQ(net.indexOf(QStringLiteral("PriFlag 0 1")), init + 1);
    EXPECT_FALSE(net.contains(QStringLiteral("PriFlag 0 2")));
    EXPECT_FALSE(net.contains(QStringLiteral("Fini")));
}

TEST_F(MainWindowTest, DialogsStartWithTheStoredSettings)
{
    // The value is stored before the window exists, so the constructor is what reads it into the
    // trigger dialog.
    SettingsStore().setValue(QStringLiteral("Trigger_ShowMode"), 2);
    MainWindow& w = build();
    EXPECT_EQ(w.triggerDlg()->triggerShowMode(), TRIGGER_SHOW_SAVE);
    EXPECT_EQ(w.triggerDlg()->parent(), &w);
}

TEST_F(MainWindowTest, AboutBoxShowsBuildAndVersionWithOneOkButton)
{
    // The About box goes through LxMessageBox, so the fixture's answer function records it rather
    // than showing it; it must hold exactly two paragraphs, build first and version last.
    build().onOpenAbout();
    ASSERT_EQ(prompts.size(), 1);
    const Prompt& about = prompts.first();
    EXPECT_EQ(about.buttons, unsigned(MSG_OK));
    EXPECT_EQ(about.defaultButton, unsigned(MSG_OK));
    EXPECT_EQ(about.text.count(QStringLiteral("<p>")), 2);
    EXPECT_TRUE(about.text.startsWith(QStringLiteral("<p>Built: "))) << about.text.toStdString();
    EXPECT_TRUE(about.text.endsWith(QStringLiteral("<p>Version: Linux 2.1.19915.20211128"))) << about.text.toStdString();
}

TEST_F(MainWindowTest, ResultDockButtonShowsAndHidesTheDock)
{
    MainWindow& w = build();
    // Each click toggles the dock, and the arrow mirrors its state: down while shown, up while
    // hidden.
    w.infoButton()->click();
    EXPECT_FALSE(w.resultDock()->isHidden());
    EXPECT_EQ(w.infoButton()->arrowType(), Qt::DownArrow);
    w.infoButton()->click();
    EXPECT_TRUE(w.resultDock()->isHidden());
    EXPECT_EQ(w.infoButton()->arrowType(), Qt::UpArrow);
}

TEST_F(MainWindowTest, SideBarStandsInForTheHiddenCameraDock)
{
    MainWindow& w = build();
    w.show();
    // Hiding the side docks swaps the camera dock for the side bar; the bar's own hide call swaps
    // them back.
    w.onHideSideDocks();
    EXPECT_TRUE(w.cameraDock()->isHidden());
    EXPECT_FALSE(w.dockBar()->isHidden());
    w.dockBar()->onHide();
    EXPECT_FALSE(w.cameraDock()->isHidden());
    EXPECT_TRUE(w.dockBar()->isHidden());
}

TEST_F(MainWindowTest, DocksKeepTheSizeTheUserDragged)
{
    MainWindow& w = build();
    // The window becomes an application-wide event filter, so the mouse events sent below pass
    // through its filter as well as its own handlers.
    qApp->installEventFilter(&w);
    w.resize(1200, 800);
    w.show();
    QCoreApplication::processEvents();

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    ASSERT_TRUE(w.mouseButtonDown());
    // With the button held, resizeDocks stands in for a user drag; the width is read back
    // afterwards because the layout may not grant exactly 450.
    w.resizeDocks({w.cameraDock()}, {450}, Qt::Horizontal);
    QCoreApplication::processEvents();
    const int dragged = w.cameraDock()->width();
    EXPECT_EQ(w.m_panelWidth, dragged) << "the width follows the drag";
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
    EXPECT_FALSE(w.mouseButtonDown());

    // After the release, a window resize must leave both the dock and the stored width at the
    // dragged value.
    w.resize(1500, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.cameraDock()->width(), dragged) << "a window resize keeps the dragged width";
    EXPECT_EQ(w.m_panelWidth, dragged);
    qApp->removeEventFilter(&w);
}

TEST_F(MainWindowTest, ClosingWithoutTabsWritesTheSettingsAndFinishesTheNetworkLibrary)
{
    MainWindow& w = build();
    // The fields are set directly, and because there are no tabs the close asks nothing, so the
    // stored keys must be exactly these values.
    w.m_panelWidth = 512;
    w.m_withLayer = false;
    EXPECT_TRUE(w.close());
    SettingsStore store;
    EXPECT_EQ(store.value(QStringLiteral("PanelWidth")).toInt(), 512);
    EXPECT_FALSE(store.value(QStringLiteral("MeasureWithLayer")).toBool());
    EXPECT_TRUE(libraryLog(true).contains(QStringLiteral("Fini")));
}

}  // namespace

#include "lxtabwidget.h"

#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "measure/savewait.h"
#include "views/lxview.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>

#include <utility>
#include <vector>

namespace {

// Asks about the page at index, which comes to the front first so that the
// user sees the picture the question names.
unsigned askToSave(QTabWidget* tabs, int index, unsigned buttons)
{
    tabs->setCurrentIndex(index);
    const QString name = tabs->tabText(index).remove(QLatin1Char('*'));
    const QString text = name.isEmpty() ? g_ml->value("IDD_PROMTSAVE.com")
                                        : formatText(g_ml->value("IDD_PROMTSAVE.name"), {name});
    return LxMessageBox(tabs, text, buttons, MSG_YES).display();
}

}  // namespace

LxTabWidget::LxTabWidget(QWidget* parent)
    : QTabWidget(parent)
    , m_closesDuringSaves([this](const QObject* receiver, const QEvent* event) { return asksToClose(receiver, event); })
{
    setTabsClosable(true);
    setUsesScrollButtons(true);
    setStyleSheet(QStringLiteral("QStackedWidget{background-color:rgb(171,171,171);border:none;}")
                  + QStringLiteral(
                      "QTabBar::tab{background-color:white; color:black;}QTabBar:tab:selected{background-color:"
                      "qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 rgb(64, 132, 235),stop:1 rgb(20, 94, "
                      "205));color:white;}QTabBar:close-button{image:url(:/images/close.svg)}"));
    tabBar()->installEventFilter(this);
    connect(tabBar(), &QTabBar::tabCloseRequested, this, &LxTabWidget::closeWidgetAt);

    // The menu acts on the current tab, not on the tab under the cursor.
    m_menu = new QMenu(tabBar());
    connect(m_menu->addAction(g_ml->value("nccls")), &QAction::triggered, this, &LxTabWidget::onCloseAct);
    connect(m_menu->addAction(g_ml->value("nccla")), &QAction::triggered, this, &LxTabWidget::onCloseOtherAct);
    tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabBar(), &QWidget::customContextMenuRequested, m_menu, [this] { m_menu->popup(QCursor::pos()); });
}

void LxTabWidget::closeWidgetAt(int index)
{
    auto* view = qobject_cast<LxView*>(widget(index));
    if (!view)
        return;
    // A page goes only once every save is done; a page closed meanwhile
    // is closed then.
    if (savesRunning()) {
        whenSavesEnd(this, [this, page = QPointer<LxView>(view)] {
            if (page)
                closeWidgetAt(indexOf(page));
        });
        return;
    }
    const SaveScope closing;  // its save's
    bool save = false;
    if (view->saveEnabled()) {
        const unsigned answer = askToSave(this, index, MSG_YES | MSG_NO | MSG_CANCEL);
        if (answer != MSG_YES && answer != MSG_NO)
            return;
        save = answer == MSG_YES;
    }
    if (view->closeView(save))
        removePage(view);
}

void LxTabWidget::onCloseAct()
{
    closeWidgetAt(currentIndex());
}

void LxTabWidget::onCloseOtherAct()
{
    closeOthers(currentWidget());
}

void LxTabWidget::closeOthers(QWidget* kept)
{
    if (savesRunning()) {
        whenSavesEnd(this, [this, page = QPointer<QWidget>(kept)] {
            if (page)
                closeOthers(page);
        });
        return;
    }
    closeAll(indexOf(kept));
}

QList<LxView*> LxTabWidget::pagesToClose(const QWidget* kept) const
{
    QList<LxView*> pages;
    for (int i = 0; i < count(); ++i) {
        auto* view = qobject_cast<LxView*>(widget(i));
        if (view && view != kept)
            pages.append(view);
    }
    return pages;
}

bool LxTabWidget::closeAll(int keep)
{
    const SaveScope closing;  // pages and closes wait for this close's saves
    const QWidget* kept = widget(keep);
    // Each answer for all holds for the pages there were when it was given,
    // but for those an earlier one already covered: a page keeps the first
    // answer that covered it.
    std::vector<std::pair<QPointer<LxView>, unsigned>> forAll;
    const auto answerFor = [&forAll](const LxView* view) {
        for (const auto& [page, answer] : forAll)
            if (page == view)
                return answer;
        return 0u;
    };
    // The pages are looked for anew after each: one may come while a page
    // saves, and is asked about in its turn.
    for (QList<LxView*> pages = pagesToClose(kept); !pages.isEmpty(); pages = pagesToClose(kept)) {
        LxView* view = pages.last();
        const int index = indexOf(view);
        unsigned answer = answerFor(view);
        if (!answer && view->saveEnabled()) {
            // The first page is the last one asked about: no answer for all.
            answer = askToSave(this, index, index == 0 ? MSG_YES | MSG_NO | MSG_CANCEL
                                                       : MSG_YES | MSG_NO | MSG_YESTOALL | MSG_NOTOALL | MSG_CANCEL);
            if (answer != MSG_YES && answer != MSG_NO && answer != MSG_YESTOALL && answer != MSG_NOTOALL)
                return false;
            if (answer == MSG_YESTOALL || answer == MSG_NOTOALL) {
                for (LxView* page : pages)
                    if (!answerFor(page))
                        forAll.emplace_back(page, answer);
            }
        }
        // A save that failed to write stops the close as Cancel does.
        if (!view->closeView(answer == MSG_YES || answer == MSG_YESTOALL))
            return false;
        removePage(view);
    }
    return true;
}

void LxTabWidget::setToSave(bool unsaved)
{
    QString title = tabText(currentIndex());
    if (title.isEmpty())
        return;
    if (!unsaved)
        title.remove(QLatin1Char('*'));
    else if (!title.endsWith(QLatin1Char('*')))
        title += QLatin1Char('*');
    setTabText(currentIndex(), title);
}

bool LxTabWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            closeWidgetAt(tabBar()->tabAt(mouse->pos()));
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

bool LxTabWidget::asksToClose(const QObject* receiver, const QEvent* event) const
{
    // Both of the menu's items close pages.
    if (receiver == m_menu)
        return true;
    const QTabBar* bar = tabBar();
    if (receiver == bar) {
        // A double click closes the tab; a right press asks for the menu.
        switch (event->type()) {
        case QEvent::ContextMenu: return true;
        case QEvent::MouseButtonDblClick: return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::MouseButtonPress: return static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
        default: return false;
        }
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (receiver->parent() != bar)
            return false;
        for (int i = 0; i < bar->count(); ++i) {
            if (receiver == bar->tabButton(i, QTabBar::LeftSide) || receiver == bar->tabButton(i, QTabBar::RightSide))
                return true;  // the tab's close button
        }
        return false;
    default: return false;
    }
}

void LxTabWidget::removePage(QWidget* page)
{
    removeTab(indexOf(page));
    delete page;
}

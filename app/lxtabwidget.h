// The main window's central tab widget: one tab page per tab. It closes pages
// on request (close button, double click, context menu) and when the window
// closes, asking first whether to save a page that holds unsaved work, and it
// marks the current tab's title while the page has unsaved edits. GUI thread
// only; the prompts and the saves run nested event loops, and a close asked
// for while a save runs is made once it is done, the user's gestures that ask
// for it included.
#ifndef KELVRIX_LXTABWIDGET_H
#define KELVRIX_LXTABWIDGET_H

#include "measure/savewait.h"

#include <QTabWidget>

class LxView;
class QMenu;

class LxTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit LxTabWidget(QWidget* parent = nullptr);

    // Closes every page but the one at keep (-1: none), from the last to the
    // first, with save prompts; false when the user cancelled or a save
    // failed, which leaves that page and every page before it open. A page
    // that comes while a page saves is asked about too; an answer for all
    // holds for the pages there were when it was given, but for those an
    // earlier one already holds for. Not while a save runs (savesRunning):
    // the callers put the close off until then.
    bool closeAll(int keep);
    // Appends "*" to the current tab's title, or removes every "*" from it.
    void setToSave(bool unsaved);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Closes the page at index, asking first when it holds unsaved work;
    // while a save runs, once it is done.
    void closeWidgetAt(int index);
    void onCloseAct();
    void onCloseOtherAct();

private:
    // closeAll but for kept, once no save runs.
    void closeOthers(QWidget* kept);
    // The pages closeAll closes, in the order of their tabs.
    QList<LxView*> pagesToClose(const QWidget* kept) const;
    void removePage(QWidget* page);
    // Whether the user's input is one of the gestures that close pages (a
    // tab's close button, a double click on a tab, the tab menu and the
    // request that opens it): a save's wait lets them through.
    bool asksToClose(const QObject* receiver, const QEvent* event) const;

    QMenu* m_menu = nullptr;
    const InputThroughSaves m_closesDuringSaves;
};

#endif

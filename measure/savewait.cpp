#include "savewait.h"

#include "base/threadstart.h"
#include "measure/measurelog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace {

int g_saves = 0;  // save scopes held on the window thread
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_afterwards;
std::vector<const InputThroughSaves::Passes*> g_passing;  // what the living InputThroughSaves let through

QString reasonOf(const std::system_error& error)
{
    return QString::fromLocal8Bit(error.code().message().c_str());
}

void callAfterwards()
{
    for (auto& [context, done] : std::exchange(g_afterwards, {})) {
        if (context)
            QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
    }
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: return true;
    default: return false;
    }
}

bool passesThrough(const QObject* receiver, const QEvent* event)
{
    for (const InputThroughSaves::Passes* passes : g_passing)
        if ((*passes)(receiver, event))
            return true;
    return false;
}

// The widget that the user's input to one of the program's windows is
// headed for: the open popup, which takes it all; else the one under the
// pointer, or for keys the one with the focus. None for the rest.
QWidget* headedFor(const QWindow* window, const QEvent* event)
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    QPoint at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove: at = static_cast<const QMouseEvent*>(event)->pos(); break;
    case QEvent::Wheel: at = static_cast<const QWheelEvent*>(event)->position().toPoint(); break;
    case QEvent::ContextMenu: at = static_cast<const QContextMenuEvent*>(event)->pos(); break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod: return QApplication::focusWidget();
    default: return nullptr;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window) {
            QWidget* under = top->childAt(at);
            return under ? under : top;
        }
    }
    return nullptr;
}

// The user's input is swallowed while the wait is the innermost event loop
// (a box opened meanwhile takes its own), but for what InputThroughSaves
// lets through. It is not held back in the window system's queue instead: a
// close of the window is held there with it, and the window drops a close
// that reaches it while a box after the save blocks it. The close goes
// through here, to be put off by the window.
//
// The window system's input reaches a window first, which hands it on to
// its widgets: there it is let through when the widget it is headed for
// would take it, and judged again at the widget. A release always goes on
// to the widgets, so that one that took the press is let go.
class InputSwallower : public QObject {
public:
    InputSwallower()
        : m_level(QThread::currentThread()->loopLevel() + 1)
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!isUserInput(event->type()) || QThread::currentThread()->loopLevel() != m_level)
            return false;
        if (const auto* window = qobject_cast<const QWindow*>(receiver)) {
            if (event->type() == QEvent::MouseButtonRelease)
                return false;
            const QWidget* headed = headedFor(window, event);
            return !headed || !passesThrough(headed, event);
        }
        return !passesThrough(receiver, event);
    }

private:
    const int m_level;  // the wait's own
};

}  // namespace

SaveScope::SaveScope()
{
    ++g_saves;
}

SaveScope::~SaveScope()
{
    if (--g_saves == 0)
        callAfterwards();
}

InputThroughSaves::InputThroughSaves(Passes passes)
    : m_passes(std::move(passes))
{
    g_passing.push_back(&m_passes);
}

InputThroughSaves::~InputThroughSaves()
{
    g_passing.erase(std::find(g_passing.begin(), g_passing.end(), &m_passes));
}

bool runSaveStep(const std::function<void()>& step, std::atomic_bool& cancel, QString* noThread)
{
    const SaveScope saving;
    QEventLoop loop;
    std::atomic_bool done{false};
    QString stepNoThread;  // the worker's, read once it has ended
    std::thread worker;
    try {
        worker = startThread([&] {
            // Nothing may leave the thread: the step's own threads can fail to start too.
            try {
                step();
            } catch (const std::system_error& error) {
                stepNoThread = reasonOf(error);
            } catch (const std::exception& error) {
                qCWarning(lcMeasure, "a save's EXIF step failed: %s", error.what());
            }
            done = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error& error) {
        qCWarning(lcMeasure, "cannot start a thread for a save's EXIF step: %s", error.what());
        if (noThread)
            *noThread = reasonOf(error);
        return false;
    }
    {
        const InputSwallower swallower;
        loop.exec();
    }
    // Only a program that quits ends the loop before the step: it stops the step.
    if (!done)
        cancel = true;
    worker.join();
    if (stepNoThread.isEmpty())
        return true;
    qCWarning(lcMeasure, "cannot start a thread for a save's EXIF step: %s", qUtf8Printable(stepNoThread));
    if (noThread)
        *noThread = stepNoThread;
    return false;
}

bool savesRunning()
{
    return g_saves > 0;
}

void whenSavesEnd(QObject* context, std::function<void()> done)
{
    g_afterwards.emplace_back(context, std::move(done));
    if (g_saves == 0)
        callAfterwards();
}

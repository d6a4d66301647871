#include "savewait.h"

#include "base/threadstart.h"
#include "measure/measurelog.h"

#include <QEventLoop>
#include <QPointer>

#include <system_error>
#include <utility>
#include <vector>

namespace {

int g_waiting = 0;  // waits on the window thread's stack
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_afterwards;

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

}  // namespace

bool runSaveStep(const std::function<void()>& step, std::atomic_bool& cancel, QString* noThread)
{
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
    ++g_waiting;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Only a program that quits ends the loop before the step: it stops the step.
    if (!done)
        cancel = true;
    worker.join();
    if (--g_waiting == 0)
        callAfterwards();
    if (stepNoThread.isEmpty())
        return true;
    qCWarning(lcMeasure, "cannot start a thread for a save's EXIF step: %s", qUtf8Printable(stepNoThread));
    if (noThread)
        *noThread = stepNoThread;
    return false;
}

bool saveStepRunning()
{
    return g_waiting > 0;
}

void whenSaveStepsEnd(QObject* context, std::function<void()> done)
{
    g_afterwards.emplace_back(context, std::move(done));
    if (g_waiting == 0)
        callAfterwards();
}


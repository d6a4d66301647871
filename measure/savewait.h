// The wait of a save for its EXIF step, and the span of a whole save. The
// step runs in a decoder process, which the window's thread must not wait
// on: it runs on a thread of its own while the window goes on with its
// events (painting, timers, live frames, the window system's close), the
// user's input swallowed, until the step is done; only input whose every
// action waits for the saves to end goes through (InputThroughSaves). What
// those events start runs inside the wait, and a box that follows the save
// runs the window's events too; so each part of the program that saves a
// page holds a SaveScope for the whole save, boxes included, and while one
// is held no page goes: a close asked for meanwhile is put off until none
// is (savesRunning, whenSavesEnd). Window thread only.
#ifndef KELVRIX_SAVEWAIT_H
#define KELVRIX_SAVEWAIT_H

#include <QString>

#include <atomic>
#include <functional>

class QEvent;
class QObject;

// Held from the start of a save to its end; the last to end calls what was
// put off for it.
class SaveScope {
public:
    SaveScope();
    ~SaveScope();
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;
};

// While one lives, the user's input for which passes answers true reaches
// its receiver during a save's wait instead of being swallowed: input that
// only asks for what is put off until no save runs (a page's close), so
// that the user's asking is not lost. Everything else the user does there
// is still swallowed. passes is asked about the widget the input is sent
// to, and before that about the widget that input to a window is headed
// for (the event then still the window's, its position in the window).
class InputThroughSaves {
public:
    using Passes = std::function<bool(const QObject* receiver, const QEvent* event)>;
    explicit InputThroughSaves(Passes passes);
    ~InputThroughSaves();
    InputThroughSaves(const InputThroughSaves&) = delete;
    InputThroughSaves& operator=(const InputThroughSaves&) = delete;

private:
    const Passes m_passes;
};

// Runs step on a thread of its own and returns once it has ended; a save
// scope is held meanwhile. False, with the system's reason in noThread
// ("Resource temporarily unavailable"), when no thread could be started for
// it (ulimit -u), by this wait or by step itself; the step has then done
// nothing or given up. When the program quits meanwhile (its event loops
// end), cancel is set and the step waited for.
bool runSaveStep(const std::function<void()>& step, std::atomic_bool& cancel, QString* noThread);

// True while a save scope is held.
bool savesRunning();
// Calls done on context's thread, queued, once no save scope is held any
// more (at once, queued, when none is); not when context is gone by then.
// A save begun before done runs leaves it to check savesRunning again.
void whenSavesEnd(QObject* context, std::function<void()> done);

#endif

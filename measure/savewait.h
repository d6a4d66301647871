// The wait of a save for its EXIF step. The step runs in a decoder process,
// which the window's thread must not wait on: it runs on a thread of its own
// while the window goes on with its events (painting, timers, live frames),
// user input aside, until the step is done. What those events start runs
// inside the wait: another save waits in turn inside it, and a close of the
// window asked for meanwhile is put off until no save waits
// (saveStepRunning, whenSaveStepsEnd). Window thread only.
#ifndef KELVRIX_SAVEWAIT_H
#define KELVRIX_SAVEWAIT_H

#include <QString>

#include <atomic>
#include <functional>

class QObject;

// Runs step on a thread of its own and returns once it has ended. False,
// with the system's reason in noThread ("Resource temporarily unavailable"),
// when no thread could be started for it (ulimit -u), by this wait or by
// step itself; the step has then done nothing or given up. When the program
// quits meanwhile (its event loops end), cancel is set and the step waited
// for.
bool runSaveStep(const std::function<void()>& step, std::atomic_bool& cancel, QString* noThread);

// True while a save waits for its step.
bool saveStepRunning();
// Calls done on context's thread, queued, once no save waits any more (at
// once, queued, when none does); not when context is gone by then.
void whenSaveStepsEnd(QObject* context, std::function<void()> done);

#endif

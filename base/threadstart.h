// Threads the user's actions start (a picture's open, a save's EXIF step):
// started through one place, so that a system with no thread to give (ulimit
// -u) can be stood in for by the tests.
#ifndef KELVRIX_THREADSTART_H
#define KELVRIX_THREADSTART_H

#include <functional>
#include <thread>

// Starts a thread that runs work, throwing std::system_error when the
// system has none to give, as std::thread does.
std::thread startThread(std::function<void()> work);

// Tests stand in a starter that fails; null puts std::thread back.
using ThreadStarter = std::thread (*)(std::function<void()> work);
void setThreadStarter(ThreadStarter starter);

#endif

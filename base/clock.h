// The program's clock. Names made from the date and time read it here, so
// that tests can fix the moment they see.
#ifndef KELVRIX_CLOCK_H
#define KELVRIX_CLOCK_H

#include <QDateTime>

#include <functional>

// The local date and time now, or what the test clock answers.
QDateTime currentDateTime();

// Test seam: while a clock is set, currentDateTime() returns its answer; an
// empty function goes back to the system clock.
using ClockFunction = std::function<QDateTime()>;
void setClock(ClockFunction clock);

#endif

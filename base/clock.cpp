/*
 * Keeps one process-wide clock function in a function-local static, which currentDateTime() asks
 * whenever it is set.
 */
#include "clock.h"

namespace {

ClockFunction& clockFunction()
{
    static ClockFunction clock;
    return clock;
}

}  // namespace

QDateTime currentDateTime()
{
    const ClockFunction& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void setClock(ClockFunction clock)
{
    clockFunction() = std::move(clock);
}

/*
 * Turns a microsecond count into the exposure button text: formatTime fills hours, minutes,
 * seconds, milliseconds and the remaining microseconds, and only the leading units that are
 * nonzero are printed.
 */
#include "exptimetext.h"

#include "base/timeconv.h"

QString expTimeText(uint64_t micros)
{
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    uint32_t millis = 0;
    uint32_t rest = 0;
    formatTime(micros, hours, minutes, seconds, millis, rest);
    // Beside hours or minutes the microseconds are left out.
    if (hours != 0)
        return QString::asprintf("%.2uh%.2um%.2us%.2fms", hours, minutes, seconds, double(millis));
    if (minutes != 0)
        return QString::asprintf("%.2um%.2us%.2fms", minutes, seconds, double(millis));
    // Under a minute, the seconds fold into milliseconds and rest adds the fraction: seconds 1,
    // millis 500 and rest 250 give 1*1000 + 500 + 0.25, printed as 1500.25ms.
    return QString::asprintf("%.2fms", seconds * 1000.0 + millis + rest / 1000.0);
}

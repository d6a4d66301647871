// The exposure time as the exposure value buttons show it: milliseconds with
// two decimals, led by minutes and seconds (and hours) once the time reaches
// them: "10.00ms", "01m01s500.00ms", "01h02m03s4.00ms".
#ifndef KELVRIX_EXPTIMETEXT_H
#define KELVRIX_EXPTIMETEXT_H

#include <QString>

#include <cstdint>

QString expTimeText(uint64_t micros);

#endif

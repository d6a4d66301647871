// The log of the shapes, the EXIF store and the image writer ("kelvrix.measure").
#ifndef KELVRIX_MEASURELOG_H
#define KELVRIX_MEASURELOG_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMeasure)

#endif

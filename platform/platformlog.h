// The log category of the Linux back end.
#ifndef KELVRIX_PLATFORM_PLATFORMLOG_H
#define KELVRIX_PLATFORM_PLATFORMLOG_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

#endif

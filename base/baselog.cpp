/*
 * Defines the base log category, reporting info and above by default, and its write-failure
 * warning.
 */
#include "baselog.h"

Q_LOGGING_CATEGORY(lcBase, "kelvrix.base", QtInfoMsg)

void warnNotWritten(const QLoggingCategory& category, const QString& fileName, const QString& reason)
{
    qCWarning(category, "cannot write %s: %s", qUtf8Printable(fileName), qUtf8Printable(reason));
}

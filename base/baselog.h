// The log of the ground floor ("kelvrix.base"), and the one line every folder
// writes for a file it could not write. Debug lines are off unless
// QT_LOGGING_RULES turns them on ("kelvrix.*.debug=true").
#ifndef KELVRIX_BASELOG_H
#define KELVRIX_BASELOG_H

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcBase)

// "cannot write <file>: <reason>" as a warning of the category.
void warnNotWritten(const QLoggingCategory& category, const QString& fileName, const QString& reason);

#endif

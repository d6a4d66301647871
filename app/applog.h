// The log of the main window and its dialogs ("kelvrix.app").
#ifndef KELVRIX_APPLOG_H
#define KELVRIX_APPLOG_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

#endif

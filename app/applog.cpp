/*
 * Defines the program's log category, passing info messages and above by default.
 */
#include "applog.h"

Q_LOGGING_CATEGORY(lcApp, "kelvrix.app", QtInfoMsg)

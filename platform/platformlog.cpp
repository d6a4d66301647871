/*
 * Defines the back end's log category, which shows info and above by default.
 */
#include "platformlog.h"

Q_LOGGING_CATEGORY(lcPlatform, "kelvrix.platform", QtInfoMsg)

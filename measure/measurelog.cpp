/*
 * Defines the measure log category; messages below info level are off by default.
 */
#include "measurelog.h"

Q_LOGGING_CATEGORY(lcMeasure, "kelvrix.measure", QtInfoMsg)

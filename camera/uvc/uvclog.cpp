/*
 * Defines the UVC log category; messages below info level are off by default.
 */
#include "uvclog.h"

Q_LOGGING_CATEGORY(lcUvc, "kelvrix.camera.uvc", QtInfoMsg)

/*
 * Defines the category; its debug lines are off unless enabled.
 */
#include "picturelog.h"

Q_LOGGING_CATEGORY(lcPicture, "kelvrix.picture", QtInfoMsg)

// The log category of the UVC camera classes.
#ifndef KELVRIX_CAMERA_UVC_UVCLOG_H
#define KELVRIX_CAMERA_UVC_UVCLOG_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUvc)

#endif

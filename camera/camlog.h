// The log of the camera classes ("kelvrix.camera"), and the check of
// camera-library calls whose caller goes on whatever they return: a failure
// is logged with the call's name and code instead of being dropped unseen.
#ifndef KELVRIX_CAMLOG_H
#define KELVRIX_CAMLOG_H

#include "camera/sdk/vexacam.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCamera)

// Logs a failed (negative) result of the named library call; returns it unchanged.
VXRESULT checkLibResult(const char* call, VXRESULT result);

// Why a video file could not be written: the system's text for the error
// number, or a plain statement when there is none.
const char* videoWriteFailure(int error);

// Calls the loader's operation and checks its result: LIBCALL(Vexacam_put_Hue, h, 10).
#define LIBCALL(op, ...) checkLibResult(#op, g_lib->op(__VA_ARGS__))
// The name and the loader's pointer of an operation, for a helper that calls
// it later and checks the result under that name.
#define LIBOP(op) #op, g_lib->op

#endif

/*
 * Logs a failed library call with its name and hex code, and turns a write error number into text.
 */
#include "camlog.h"

#include <cstring>

Q_LOGGING_CATEGORY(lcCamera, "kelvrix.camera", QtInfoMsg)

VXRESULT checkLibResult(const char* call, VXRESULT result)
{
    if (result < 0)
        qCWarning(lcCamera, "%s failed: 0x%08x", call, static_cast<unsigned>(result));
    return result;
}

const char* videoWriteFailure(int error)
{
    return error ? std::strerror(error) : "the file could not be written";
}

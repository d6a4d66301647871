// Binds the two camera libraries at start-up and keeps one pointer per operation.
// Every call into a camera library goes through the single loader, g_lib.
#ifndef KELVRIX_LXLIBLOADER_H
#define KELVRIX_LXLIBLOADER_H

#include "sdk/sdkops.h"
#include "sdk/vexanam.h"

#include <QString>
#include <QStringList>

class QLibrary;

class LXLibLoader {
public:
    LXLibLoader() = default;
    // Frees the two library objects; the libraries themselves stay loaded
    // until the process ends, so operations bound before stay callable.
    ~LXLibLoader();
    LXLibLoader(const LXLibLoader&) = delete;
    LXLibLoader& operator=(const LXLibLoader&) = delete;

    // Opens both libraries from the program's folder and binds every operation.
    bool initLoader();
    // The same from another folder; tests load their own library sets this way.
    bool initLoader(const QString& folder);

    // Operations that a library lacked; calls to them answer as a failure.
    QStringList missingOperations() const { return m_missing; }

    // Owned; replaced by each initLoader.
    QLibrary* m_vexacamLib = nullptr;
    QLibrary* m_vexanamLib = nullptr;

#define KX_NAM_MEMBER(name, fail) PVexanam_##name Vexanam_##name = nullptr;
    VEXANAM_OPERATIONS(KX_NAM_MEMBER)
#undef KX_NAM_MEMBER
#define KX_DEC_MEMBER(name, fail) P##name name = nullptr;
    VEXANAM_DECODER_OPERATIONS(KX_DEC_MEMBER)
#undef KX_DEC_MEMBER
#define KX_CAM_MEMBER(name, fail) PVexacam_##name Vexacam_##name = nullptr;
    VEXACAM_OPERATIONS(KX_CAM_MEMBER)
#undef KX_CAM_MEMBER
    PDllputPrivateFlag DllputPrivateFlag = nullptr;
    // Beside the table of network operations: frames a recording wrote and
    // dropped, while it runs and once its file is completed (VX_E_NOTIMPL
    // from a library without them).
    PVexanam_VideoStats Vexanam_VideoStats = nullptr;
    PVexanam_FinishVideo Vexanam_FinishVideo = nullptr;

private:
    QStringList m_missing;
};

extern LXLibLoader* g_lib;

#endif

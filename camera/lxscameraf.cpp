#include "lxscameraf.h"

#include "camera/uvc/lxkamlocamera.h"

#include <QCoreApplication>

LXKAMLOCAMERA* LxSCameraF::m_pSCam = nullptr;

LXKAMLOCAMERA* LxSCameraF::enumerator()
{
    if (!m_pSCam) {
        // Owned by the application, so that its hot-plug watcher ends before Qt does.
        auto* made = new LXKAMLOCAMERALINUX;
        made->setParent(QCoreApplication::instance());
        QObject::connect(made, &QObject::destroyed, [made] {
            if (m_pSCam == made)
                m_pSCam = nullptr;
        });
        m_pSCam = made;
    }
    return m_pSCam;
}

void LxSCameraF::setEnumerator(LXKAMLOCAMERA* enumerator)
{
    m_pSCam = enumerator;
}

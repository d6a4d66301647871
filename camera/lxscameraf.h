// The one UVC camera enumerator of the process: made the first time the
// camera list or a UVC camera asks for it, and kept to the end of the run
// (it goes with the application object). GUI thread only.
#ifndef KELVRIX_LXSCAMERAF_H
#define KELVRIX_LXSCAMERAF_H

class LXKAMLOCAMERA;

struct LxSCameraF {
    // The enumerator; the system's one is made on first use.
    static LXKAMLOCAMERA* enumerator();
    // Puts another enumerator in its place (tests); not owned, and it must
    // outlive its use. Null makes the next enumerator() call make the system one.
    static void setEnumerator(LXKAMLOCAMERA* enumerator);

    static LXKAMLOCAMERA* m_pSCam;
};

#endif

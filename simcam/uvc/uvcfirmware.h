// The firmware of the vendor cameras that take their settings as commands
// through standard controls: what a written control does inside the camera
// (the Gamma/Hue command tunnel: Gamma names a command, a Hue write sets its
// value, a Hue read answers it) and what the settings do to the picture.
// Commands through Roll/Zoom never arrive: the kernel cannot pass Roll.
// A standard firmware does nothing here.
// Not thread-safe: the device locks around it.
#ifndef KELVRIX_SIMUVC_UVCFIRMWARE_H
#define KELVRIX_SIMUVC_UVCFIRMWARE_H

#include "uvccontrols.h"
#include "uvcmodels.h"

#include "simcam/scene/picture.h"

#include <cstdint>
#include <map>

namespace simuvc {

class VendorFirmware {
public:
    explicit VendorFirmware(Firmware kind);

    // A standard control took `value`; the firmware may change what other
    // controls hold.
    void written(uint32_t id, int32_t value, UvcControls& controls);
    // The picture its settings make, from what the standard controls stand for.
    void picture(const UvcControls& controls, simscene::PictureSettings& s) const;

    int32_t command(int32_t id) const;  // Gamma/Hue: a command's value

private:
    Firmware m_kind;
    int32_t m_selected = 0;               // the command Gamma named last
    std::map<int32_t, int32_t> m_commands;
};

}  // namespace simuvc

#endif

// The simulated UVC cameras: what each one tells the host over USB (ids,
// product name, formats and sizes) and what its vendor extension units hold.
#ifndef KELVRIX_SIMUVC_UVCMODELS_H
#define KELVRIX_SIMUVC_UVCMODELS_H

#include "uvccontrols.h"
#include "uvcframes.h"
#include "uvcsensor.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace simuvc {

struct FrameSize {
    int width;
    int height;
};

// An uncompressed format other than YUYV and its sizes.
struct RawFormat {
    uint32_t fourcc;  // V4L2_PIX_FMT_GREY, _Y16, _NV12 or _YUV420
    std::vector<FrameSize> sizes;
    int bits = 16;    // Y16: the sensor's precision, in the low bits of each word
};

// What the camera's firmware makes of its standard controls.
enum class Firmware {
    Standard,      // each control does what its name says
    GammaHue,      // vendor commands: Gamma names the command, Hue carries its value
    FocusPackedWB, // exposure time in Brightness, white balance red and blue packed in Focus,
                   // light frequency through Gamma/Hue, the rest through Roll/Zoom
    SplitWB,       // exposure time in Brightness, white balance in Focus, Contrast and
                   // Sharpness, the rest through Roll/Zoom
};

struct UvcModel {
    const char* name;
    uint16_t vendor;
    uint16_t product;
    const char* productName;
    std::vector<FrameSize> mjpeg;  // Motion-JPEG sizes, in the device's order (listed first)
    std::vector<FrameSize> yuyv;   // uncompressed 4:2:2 sizes
    bool huffmanTables;            // false: Motion-JPEG frames come without their Huffman tables
    double fps;                    // at every size
    // The vendor's extension units 3 and 4: false for a plain webcam.
    bool vendorUnits;
    int exposureBlockLength;       // unit 3 selector 13: 0 when the sensor board has none
    std::vector<std::pair<uint16_t, uint16_t>> sensorResets;  // sensor registers after power-up
    // How the firmware exposes with its sensor registers once its automatic
    // exposure is off; None: the standard exposure controls decide.
    SensorBoard sensor = SensorBoard::None;
    std::vector<ControlSpec> controls = webcamControls();
    Firmware firmware = Firmware::Standard;

    // --- Streaming: formats beyond Motion-JPEG and YUYV, and how frames look on the wire.
    std::vector<RawFormat> raw {};  // GREY, Y16, NV12, YU12, listed after YUYV
    // What the camera adds to its Motion-JPEG: webcams differ.
    JpegHabit jpegHabit = JpegHabit::None;
};

const std::vector<UvcModel>& uvcModels();
// Null for an unknown name (case-insensitive).
const UvcModel* findUvcModel(const std::string& name);

}  // namespace simuvc

#endif

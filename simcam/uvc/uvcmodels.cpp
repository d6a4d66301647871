#include "uvcmodels.h"

#include <strings.h>

namespace simuvc {

namespace {

constexpr uint32_t I = V4L2_CTRL_TYPE_INTEGER;

// The vendor firmwares' controls: wide enough for their commands and values.
// The controls that answer a command are flagged auto-update, so that the
// kernel asks the camera on every read.
const ControlSpec kGamma {V4L2_CID_GAMMA, I, "Gamma", 0, 255, 1, 0, 0, false};
const ControlSpec kHue {V4L2_CID_HUE, I, "Hue", 0, 4095, 1, 0, 0, true};
const ControlSpec kExposureMs {V4L2_CID_BRIGHTNESS, I, "Brightness", 1, 999, 1, 16, 0, false};
const ControlSpec kGain {V4L2_CID_GAIN, I, "Gain", 0, 63, 1, 0, 0, false};
const ControlSpec kTemperature {V4L2_CID_WHITE_BALANCE_TEMPERATURE, I, "White Balance Temperature", 2800, 6500, 10, 4600, 0, true};
const ControlSpec kZoom {V4L2_CID_ZOOM_ABSOLUTE, I, "Zoom, Absolute", 0, 65535, 1, 0, 0, true};

// --- Streaming models: cameras that differ in what they put on the wire.
// Monochrome and 4:2:0 cameras; webcams whose Motion-JPEG carries stray bytes.

UvcModel uncompressedCamera(const char* name, uint16_t vendor, uint16_t product, const char* productName,
                            std::vector<FrameSize> mjpeg, std::vector<RawFormat> raw)
{
    UvcModel m {name, vendor, product, productName, std::move(mjpeg), {}, true, 30.0, false, 0, {}};
    m.raw = std::move(raw);
    return m;
}

std::vector<UvcModel> withStreamingModels(std::vector<UvcModel> models)
{
    // Some cheap webcams put two stray bytes before every restart marker and
    // pad after the end of the image; the most common ones put a few before
    // one or two restart markers, others every frame; some only pad.
    for (UvcModel& m : models) {
        if (strcasecmp(m.name, "UVWEB") == 0)
            m.jpegHabit = JpegHabit::EveryMarker;
        else if (strcasecmp(m.name, "UVWEB2") == 0)
            m.jpegHabit = JpegHabit::SomeMarkers;
        else if (strcasecmp(m.name, "UVMANUAL") == 0)
            m.jpegHabit = JpegHabit::Padding;
    }
    // A monochrome microscope camera that sends only 8-bit grey.
    models.push_back(uncompressedCamera("UVMONO", 0x1E4E, 0x0100, "USB Monochrome Camera", {},
                                        {{V4L2_PIX_FMT_GREY, {{1280, 960}, {640, 480}}}}));
    // One that sends only 16-bit grey.
    models.push_back(uncompressedCamera("UVY16", 0x1E4E, 0x0102, "USB Monochrome Camera 16", {},
                                        {{V4L2_PIX_FMT_Y16, {{1280, 960}, {640, 480}}}}));
    // One whose 10-bit sensor sends Y16 words with the top six bits clear.
    models.push_back(uncompressedCamera("UVY10", 0x1E4E, 0x0568, "USB Monochrome Camera 10", {},
                                        {{V4L2_PIX_FMT_Y16, {{1280, 960}, {640, 480}}, 10}}));
    // Motion-JPEG and NV12: at 640 x 480 both run at full rate, at 1280 x 720
    // NV12 does not fit the bus at 30 frames a second.
    models.push_back(uncompressedCamera("UVNV12", 0x2CE3, 0x3894, "USB 2.0 Camera NV12",
                                        {{1920, 1080}, {1280, 720}, {640, 480}},
                                        {{V4L2_PIX_FMT_NV12, {{1280, 720}, {640, 480}}}}));
    // Planar 4:2:0 only.
    models.push_back(uncompressedCamera("UVYU12", 0x0603, 0x3140, "USB Camera YU12", {},
                                        {{V4L2_PIX_FMT_YUV420, {{640, 480}, {320, 240}}}}));
    return models;
}

}  // namespace

const std::vector<UvcModel>& uvcModels()
{
    static const std::vector<UvcModel> models = {
        // A sensor board with the vendor's units and a line-based sensor:
        // gain 0x305E, line length 0x300C, integration lines 0x3012, readout 0x301D.
        {"UV510A", 0x0A47, 0x510A, "UVC Microscope Camera 510A",
         {{1920, 1080}, {1280, 720}, {640, 480}}, {{1280, 720}, {640, 480}}, true, 30.0,
         true, 0, {{0x300C, 0x0672}, {0x3012, 0x0465}, {0x305E, 0x2000}, {0x301D, 0x0000}}, SensorBoard::B510A},
        // A sensor board whose exposure is a start/end block on unit 3.
        {"UV510B", 0xAA47, 0x510B, "UVC Microscope Camera 510B",
         {{1920, 1080}, {1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0,
         true, 6, {{0x30E8, 0x0000}, {0x30E9, 0x0000}, {0x304E, 0x0000}, {0x304F, 0x0000}}, SensorBoard::B510B},
        // A plain webcam: Motion-JPEG without Huffman tables, no vendor units.
        {"UVWEB", 0x0C45, 0x6366, "USB 2.0 Camera",
         {{1280, 720}, {640, 480}}, {{640, 480}, {320, 240}}, false, 30.0,
         false, 0, {}},
        // A camera that only sends uncompressed frames.
        {"UVYUYV", 0x05E3, 0x0510, "USB Video Camera",
         {}, {{640, 480}, {320, 240}}, true, 30.0,
         false, 0, {}},
        // Sensor boards with other exposure blocks: start/end lines in 6 bytes,
        // a half-line count in 3, start/end lines in 5, frame length and lines in 4.
        {"UV210A", 0xAA47, 0x210A, "UVC Microscope Camera 210A", {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0,
         true, 6, {{0x3014, 0x0000}, {0x3007, 0x0000}}, SensorBoard::B210A},
        {"UV210C", 0xAA47, 0x210C, "UVC Microscope Camera 210C", {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0,
         true, 3, {{0x3E08, 0x0003}, {0x3E09, 0x0020}, {0x3221, 0x0000}}, SensorBoard::B210C},
        {"UV830A", 0xAA47, 0x830A, "UVC Microscope Camera 830A", {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0,
         true, 5, {{0x300A, 0x0000}, {0x300B, 0x0000}, {0x301A, 0x0000}}, SensorBoard::B830A},
        {"UV12AA", 0xAA47, 0x12AA, "UVC Microscope Camera 12AA", {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0,
         true, 4, {{0x0204, 0x0000}, {0x0205, 0x0000}, {0x0101, 0x0000}}, SensorBoard::B12AA},
        // Vendor firmwares that take their settings as commands through standard controls.
        {"UVCMD4", 0x5001, 0x0547, "UVC Camera 0547",
         {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0, false, 0, {}, SensorBoard::None,
         {kGamma, kHue}, Firmware::GammaHue},
        {"UVCMD5", 0x0547, 0xABCD, "UVC Camera ABCD",
         {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0, false, 0, {}, SensorBoard::None,
         {kExposureMs, kGain, {V4L2_CID_GAMMA, I, "Gamma", 1, 500, 1, 100, 0, false}, kHue,
          {V4L2_CID_CONTRAST, I, "Contrast", 0, 95, 1, 32, 0, false},
          {V4L2_CID_SATURATION, I, "Saturation", 0, 128, 1, 64, 0, false},
          {V4L2_CID_FOCUS_ABSOLUTE, I, "Focus, Absolute", 0, 0xFFFF, 1, 0x8080, 0, true}, kTemperature, kZoom},
         Firmware::FocusPackedWB},
        {"UVCMD6", 0x0547, 0xAB01, "UVC Camera AB01",
         {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0, false, 0, {}, SensorBoard::None,
         {kExposureMs, kGain, {V4L2_CID_FOCUS_ABSOLUTE, I, "Focus, Absolute", 0, 255, 1, 128, 0, true},
          {V4L2_CID_CONTRAST, I, "Contrast", 0, 255, 1, 128, 0, false},
          {V4L2_CID_SHARPNESS, I, "Sharpness", 0, 255, 1, 128, 0, false}, kTemperature, kZoom},
         Firmware::SplitWB},

        // --- Webcams that differ in their controls: the exposure modes they
        // offer, their power-line menu and the controls they mark auto-update.
        // Automatic and manual exposure, power line with auto (UVC 1.5); starts automatic.
        {"UVWEB2", 0x0C45, 0x6367, "HD USB Camera",
         {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0, false, 0, {}, SensorBoard::None,
         webcamWith(0x3, V4L2_EXPOSURE_AUTO, 0xF, {})},
        // Manual exposure only; a power-line menu without off, as newer kernels
        // show a camera that refuses it.
        {"UVMANUAL", 0x1B17, 0x6689, "USB Microscope",
         {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0, false, 0, {}, SensorBoard::None,
         webcamWith(0x2, V4L2_EXPOSURE_MANUAL, 0x6, {})},
        // All four exposure modes; exposure time, gain and white-balance
        // temperature marked auto-update.
        {"UVAUTO4", 0x2CE3, 0x3894, "USB 3.0 Camera",
         {{1280, 720}, {640, 480}}, {{640, 480}}, true, 30.0, false, 0, {}, SensorBoard::None,
         webcamWith(0xF, V4L2_EXPOSURE_APERTURE_PRIORITY, 0x7,
                    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_GAIN, V4L2_CID_WHITE_BALANCE_TEMPERATURE})},
    };
    static const std::vector<UvcModel> all = withStreamingModels(models);
    return all;
}

const UvcModel* findUvcModel(const std::string& name)
{
    for (const UvcModel& m : uvcModels())
        if (strcasecmp(m.name, name.c_str()) == 0)
            return &m;
    return nullptr;
}

}  // namespace simuvc

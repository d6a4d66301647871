// Plain records shared by the main window, its dialogs, the settings store and
// the cameras. They are values: copied freely, no behaviour.
#ifndef KELVRIX_RECORDS_H
#define KELVRIX_RECORDS_H

#include <QColor>
#include <QString>

#include <cstdint>

// What happens to each frame of a triggered series.
enum eTriggerShowMode : int {
    TRIGGER_SHOW_LIVE = 0,    // shown on the live tab
    TRIGGER_SHOW_NEWTAB = 1,  // opened in a new image tab
    TRIGGER_SHOW_SAVE = 2,    // saved under the save rules
};

// What the trigger command asks of a camera in trigger mode.
enum eTriggerType : int {
    TRIGGER_STOP = 0,
    TRIGGER_SINGLE = 1,
    TRIGGER_MULTIPLE = 2,
    TRIGGER_CONTINUOUS = 3,
};

// The live composition modes.
enum eAdvMode : int {
    ADV_STITCH = 0,  // stitching into a panorama
    ADV_EDF = 1,     // extended depth of field
};

// Camera errors that the main window shows.
enum eErrors : int {
    ERR_PREVIEW = 0,         // 0, 1 and 3: the preview failed
    ERR_PREVIEW_RES = 1,
    ERR_REMOVED = 2,         // the camera went away
    ERR_PREVIEW_DEVICE = 3,
    ERR_CAPTURE = 4,
    ERR_RECORD_START = 5,    // 5 and 6: recording failed
    ERR_RECORD_STOP = 6,
    ERR_BANDWIDTH = 7,       // the USB bus has no room for the camera's stream
};

// Warnings that the main window shows.
enum eWarnings : int {
    WARN_TRIGGER_TIME_RANGE = 0,  // exposure time outside the trigger range
    WARN_MAKE_PATH = 1,           // a save folder cannot be made
};

// Save rules for pictures and videos written without a file dialog.
struct SSParam {
    QString imagePath;
    int imageSubPath = 0;  // 0 none, 1 dated folder, 2 year/month/day folders
    QString imagePrefix;
    int imageRules = 0;    // 0 to 3 date and time, 4 running counter
    int imageType = 0;     // 0 jpg, 1 png, 2 tif, 3 fits
    QString videoPath;
    int videoSubPath = 0;
    QString videoPrefix;
    int videoRules = 0;
    int videoType = 0;     // 0 mp4, anything else ser
};

// The trigger input/output settings of the trigger-options dialog, in the
// order in which the camera applies them.
struct IOParam {
    int32_t lineSelect = 0;       // 0 isolated input, 1 isolated output, 2 GPIO0
    int32_t gpioMode = 0;         // 0 input, 1 output
    int32_t reserved = 0;
    int32_t outputInverter = 0;   // 0 yes, 1 no
    int32_t inputActivation = 0;  // 0 rising, 1 falling
    int32_t debouncerIso = 0;     // microseconds, isolated input
    int32_t debouncerGpio0 = 0;   // microseconds, GPIO0
    int32_t triggerDelay = 0;     // microseconds
    int32_t outputMode = 0;       // 0 frame trigger, 1 exposure active, 2 strobe, 3 user output
    int32_t strobeDelayMode = 0;
    int32_t strobeDelayTime = 0;  // microseconds
    int32_t strobeDuration = 0;   // microseconds
    int32_t userValue = 0;
    int32_t counterSource = 0;
    int32_t counterValue = 0;
    int32_t pulseSource = 0;
};

// Pixels per metre at one magnification. An empty name means no calibration.
struct Calibration {
    QString name;
    double resolution = 0;  // pixels per metre
    int unit = 0;           // eUnit in which the calibration was made
};

// The default pen of one shape type.
struct tagShapeProperty {
    int32_t type = 0;
    QString name;
    int32_t lineWidth = 0;
    int32_t lineStyle = 0;
    QColor lineColor;
};

// One camera setting with its limits.
struct stParam {
    int64_t value = 0;
    int64_t minimum = 0;
    int64_t maximum = 0;
    bool supported = false;
};

#endif

// C interface of the USB camera library ("dazavaz").
//
// The program never links against the library: it loads it at run time and
// resolves each operation by name (see LXLibLoader). The names exported by the
// library carry the text returned by its "DllPrefix" export, an underscore and
// the operation's name; the typedefs below are the types the loader binds.
//
// Results: 0 success, negative failure, VX_E_NOTIMPL when the camera lacks the
// setting. Handles are opaque; null means failure.
#ifndef KELVRIX_SDK_VEXACAM_H
#define KELVRIX_SDK_VEXACAM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Test a VXRESULT against VX_S_OK or for being negative. VX_S_FALSE (1) is neither a failure nor
// 0, so a check for exactly 0 and a check for not negative disagree on it.
typedef int32_t VXRESULT;
#define VX_S_OK ((VXRESULT)0)
#define VX_S_FALSE ((VXRESULT)1)
// Read as a signed 32-bit VXRESULT, each of these four failure codes has its top bit set and so is
// negative, as the header's rule for failures requires.
#define VX_E_NOTIMPL ((VXRESULT)0x80004001)
#define VX_E_FAIL ((VXRESULT)0x80004005)
#define VX_E_INVALIDARG ((VXRESULT)0x80070057)
#define VX_E_UNEXPECTED ((VXRESULT)0x8000FFFF)

// An enumeration array must hold all 128 records. At 136 bytes each, that is 17408 bytes the
// library may fill.
#define VEXACAM_MAX 128        /* records an enumeration writes at the most */
#define VEXACAM_RES_MAX 16     /* preview resolutions of a model */

/* Events delivered to the pull-mode callback. */
#define VEXACAM_EVENT_EXPOSURE 0x01   /* exposure time or gain changed */
#define VEXACAM_EVENT_TEMPTINT 0x02   /* white balance changed */
// IMAGE (0x04) and STILLIMAGE (0x05) share a bit, so an event must be told by equality. Testing
// event & VEXACAM_EVENT_IMAGE would take a still event for a live frame too.
#define VEXACAM_EVENT_IMAGE 0x04      /* a live frame can be pulled */
#define VEXACAM_EVENT_STILLIMAGE 0x05 /* a still image can be pulled */
#define VEXACAM_EVENT_ERROR 0x80      /* device error */

/* Capability flags of UsbCameraModel::flag. */
#define VEXACAM_FLAG_MONO 0x00000010ULL
// Each flag is one bit of the 64-bit UsbCameraModel::flag word; test one with flag &
// VEXACAM_FLAG_x.
#define VEXACAM_FLAG_BINSKIP 0x00000020ULL
#define VEXACAM_FLAG_TEC 0x00000080ULL
#define VEXACAM_FLAG_FAN 0x00010000ULL
#define VEXACAM_FLAG_TEC_ONOFF 0x00020000ULL
#define VEXACAM_FLAG_TRIGGER_SOFTWARE 0x00080000ULL
#define VEXACAM_FLAG_TRIGGER_EXTERNAL 0x00100000ULL
#define VEXACAM_FLAG_NO_TRIGGER_COUNT 0x00200000ULL
#define VEXACAM_FLAG_FOCUS_MODE 0x00800000ULL
#define VEXACAM_FLAG_CG 0x04000000ULL
// From here the bits lie above bit 31: CGHDR is bit 35, FOCUS bit 37, LIGHT bit 43. A 32-bit copy
// of the flag word would lose all three.
#define VEXACAM_FLAG_CGHDR 0x0000000800000000ULL
#define VEXACAM_FLAG_FOCUS 0x0000002000000000ULL
#define VEXACAM_FLAG_LIGHT 0x0000080000000000ULL

/* Option ids of put_Option / get_Option. */
#define VEXACAM_OPTION_HISTOGRAM 5
// Option ids are not contiguous, so they cannot be walked as a range. A value between them, such
// as 9, names no option here.
#define VEXACAM_OPTION_BITDEPTH 6
#define VEXACAM_OPTION_FAN 7
#define VEXACAM_OPTION_TEC 8
#define VEXACAM_OPTION_TRIGGER 11
#define VEXACAM_OPTION_TECTARGET 15
#define VEXACAM_OPTION_FRAMERATE 17
#define VEXACAM_OPTION_CG 25
#define VEXACAM_OPTION_FOCUSPOS 36
#define VEXACAM_OPTION_LIGHT_RANGE 66
#define VEXACAM_OPTION_LIGHT 67

/* Input/output control codes of IoControl. */
#define VEXACAM_IOCONTROL_GPIODIR 4
// Each code goes to IoControl's code argument together with a line. Getting and setting the
// trigger source take two separate codes, 13 and 14.
#define VEXACAM_IOCONTROL_OUTPUTINVERTER 8
#define VEXACAM_IOCONTROL_INPUTACTIVATION 10
#define VEXACAM_IOCONTROL_DEBOUNCERTIME 12
#define VEXACAM_IOCONTROL_GET_TRIGGERSOURCE 13
#define VEXACAM_IOCONTROL_SET_TRIGGERSOURCE 14
#define VEXACAM_IOCONTROL_TRIGGERDELAY 16
#define VEXACAM_IOCONTROL_BURSTCOUNTER 18
#define VEXACAM_IOCONTROL_COUNTERSOURCE 20
#define VEXACAM_IOCONTROL_COUNTERVALUE 22
#define VEXACAM_IOCONTROL_RESETCOUNTER 24
#define VEXACAM_IOCONTROL_PWMSOURCE 30
#define VEXACAM_IOCONTROL_OUTPUTMODE 32
#define VEXACAM_IOCONTROL_STROBEDELAYMODE 34
#define VEXACAM_IOCONTROL_STROBEDELAYTIME 36
#define VEXACAM_IOCONTROL_STROBEDURATION 38
#define VEXACAM_IOCONTROL_USERVALUE 40

// Two unsigned 32-bit words, 8 bytes. A pixel count of width times height can exceed 32 bits
// (65536 x 65536 is 2^32), so multiply in 64 bits.
typedef struct VexacamResolution {
    uint32_t width;
    uint32_t height;
} VexacamResolution;

/* What the library knows of one camera model. */
typedef struct UsbCameraModel {
    // The offsets noted here assume 8-byte pointers: name fills bytes 0 to 7, so the 64-bit flag
    // starts aligned at 8 and the 32-bit counts follow at 16, 20, 24, 28 and 32.
    const char* name;              /* 0: model name */
    uint64_t flag;                 /* 8: capability flags */
    uint32_t maxspeed;             /* 16: highest frame-speed level */
    // Read res only below both preview and VEXACAM_RES_MAX (16), since the array has room for 16
    // entries whatever preview says.
    uint32_t preview;              /* 20: number of preview resolutions */
    uint32_t still;                /* 24: number of still resolutions */
    uint32_t maxfanspeed;          /* 28: highest fan level */
    uint32_t ioctrol;              /* 32: number of input/output lines */
    float xpixsz;                  /* 36: pixel size in micrometres */
    float ypixsz;                  /* 40 */
    // The 44 comes from 32 plus 4 bytes for ioctrol plus 4 for each of the two floats. The 16
    // entries of 8 bytes each end at byte 172.
    VexacamResolution res[VEXACAM_RES_MAX]; /* 44: preview resolutions */
} UsbCameraModel;

// The library writes these records: two fixed 64-byte text fields, then the model pointer, so 64 +
// 64 + 8 = 136, the size asserted below.
typedef struct VexacamDeviceV2 {
    char displayname[64];         /* 0 */
    char id[64];                  /* 64: passed to Open */
    // Copying a VexacamDeviceV2 copies this pointer, not the model, so a copy is usable only while
    // the model it points to is.
    const UsbCameraModel* model;  /* 128 */
} VexacamDeviceV2;

// Four ints in the order left, top, right, bottom, passed by pointer to the AWB and AE
// auxiliary-rectangle calls.
typedef struct VexacamRect {
    int left;
    int top;
    int right;
    int bottom;
} VexacamRect;

// Filled by the V2 pulls: besides width and height, each frame carries flag, seq and a 64-bit
// timestamp.
typedef struct VexacamFrameInfo {
    unsigned width;
    unsigned height;
    unsigned flag;
    unsigned seq;
    unsigned long long timestamp;
} VexacamFrameInfo;

typedef struct VexacamAfParam {
    int imax;      /* maximum focus position */
    int imin;      /* minimum focus position */
    int idef;      /* default focus position */
    int imaxabs;
    int iminabs;
    int zoneh;
    int zonev;
} VexacamAfParam;

// The struct is declared but never defined, so a handle can be held, passed and compared but not
// dereferenced, and it does not mix with other pointer types without a cast.
typedef struct VexacamHandle* HVexacam;

// The event callback receives a VEXACAM_EVENT value and the ctx given to
// StartPullModeWithCallback. The temp-tint callback receives the ctx given to AwbOnce, and the
// histogram callback the ctx given to GetHistogram.
typedef void (*PVEXACAM_EVENT_CALLBACK)(unsigned nEvent, void* ctx);
typedef void (*PVEXACAM_HOTPLUG)(void* ctx);
typedef void (*PVEXACAM_TEMPTINT_CALLBACK)(const int nTemp, const int nTint, void* ctx);
// Four arrays of 256 floats, for Y, B, G and R. An array parameter decays to a pointer, so the
// compiler does not check the 256.
typedef void (*PVEXACAM_HISTOGRAM_CALLBACK)(const float aHistY[256], const float aHistB[256],
                                            const float aHistG[256], const float aHistR[256], void* ctx);

/* Exports without prefix. */
typedef const char* (*PDllPrefix)(void);
typedef void (*PDllputPrivateFlag)(unsigned flag, unsigned mask);

/* Operation types; the exported name is <prefix>_<operation>. */
typedef HVexacam (*PVexacam_Open)(const char* id);
typedef void (*PVexacam_Close)(HVexacam h);
// The [VEXACAM_MAX] bound is not enforced, since the array decays to a pointer. The answer is the
// number of records written, and only those may be read.
typedef unsigned (*PVexacam_EnumV2)(VexacamDeviceV2 arr[VEXACAM_MAX]);
typedef VXRESULT (*PVexacam_StartPullModeWithCallback)(HVexacam h, PVEXACAM_EVENT_CALLBACK cb, void* ctx);
// No buffer length is passed, so buf must already hold the whole frame. w and hgt report its size
// afterwards; the V2 forms report it in a VexacamFrameInfo instead.
typedef VXRESULT (*PVexacam_PullImage)(HVexacam h, void* buf, int bits, unsigned* w, unsigned* hgt);
typedef VXRESULT (*PVexacam_PullImageV2)(HVexacam h, void* buf, int bits, VexacamFrameInfo* info);
typedef VXRESULT (*PVexacam_PullStillImage)(HVexacam h, void* buf, int bits, unsigned* w, unsigned* hgt);
typedef VXRESULT (*PVexacam_PullStillImageV2)(HVexacam h, void* buf, int bits, VexacamFrameInfo* info);
typedef VXRESULT (*PVexacam_Stop)(HVexacam h);
typedef VXRESULT (*PVexacam_Snap)(HVexacam h, unsigned resIndex);
// A size is set either as width and height (put_Size) or as a resolution index (put_eSize). Snap
// and get_ResolutionRatio also take an index, and the ratio comes back as num over den.
typedef VXRESULT (*PVexacam_put_Size)(HVexacam h, int w, int hgt);
typedef VXRESULT (*PVexacam_get_Size)(HVexacam h, int* w, int* hgt);
typedef VXRESULT (*PVexacam_put_eSize)(HVexacam h, unsigned resIndex);
typedef VXRESULT (*PVexacam_get_eSize)(HVexacam h, unsigned* resIndex);
typedef VXRESULT (*PVexacam_get_ResolutionRatio)(HVexacam h, unsigned resIndex, int* num, int* den);
typedef VXRESULT (*PVexacam_get_AutoExpoEnable)(HVexacam h, int* on);
typedef VXRESULT (*PVexacam_put_AutoExpoEnable)(HVexacam h, int on);
typedef VXRESULT (*PVexacam_get_AutoExpoTarget)(HVexacam h, unsigned short* target);
typedef VXRESULT (*PVexacam_put_AutoExpoTarget)(HVexacam h, unsigned short target);
typedef VXRESULT (*PVexacam_get_ExpoTime)(HVexacam h, unsigned* us);
typedef VXRESULT (*PVexacam_put_ExpoTime)(HVexacam h, unsigned us);
// Minimum, maximum and default come back in one call. The gain range does the same in unsigned
// short.
typedef VXRESULT (*PVexacam_get_ExpTimeRange)(HVexacam h, unsigned* minUs, unsigned* maxUs, unsigned* defUs);
typedef VXRESULT (*PVexacam_get_ExpoAGain)(HVexacam h, unsigned short* gain);
typedef VXRESULT (*PVexacam_put_ExpoAGain)(HVexacam h, unsigned short gain);
typedef VXRESULT (*PVexacam_get_ExpoAGainRange)(HVexacam h, unsigned short* minGain, unsigned short* maxGain,
                                                unsigned short* defGain);
typedef VXRESULT (*PVexacam_AwbOnce)(HVexacam h, PVEXACAM_TEMPTINT_CALLBACK cb, void* ctx);
typedef VXRESULT (*PVexacam_put_TempTint)(HVexacam h, int temp, int tint);
typedef VXRESULT (*PVexacam_get_TempTint)(HVexacam h, int* temp, int* tint);
typedef VXRESULT (*PVexacam_put_Hue)(HVexacam h, int v);
typedef VXRESULT (*PVexacam_get_Hue)(HVexacam h, int* v);
typedef VXRESULT (*PVexacam_put_Saturation)(HVexacam h, int v);
typedef VXRESULT (*PVexacam_get_Saturation)(HVexacam h, int* v);
typedef VXRESULT (*PVexacam_put_Brightness)(HVexacam h, int v);
typedef VXRESULT (*PVexacam_get_Brightness)(HVexacam h, int* v);
typedef VXRESULT (*PVexacam_get_Contrast)(HVexacam h, int* v);
typedef VXRESULT (*PVexacam_put_Contrast)(HVexacam h, int v);
typedef VXRESULT (*PVexacam_get_Gamma)(HVexacam h, int* v);
typedef VXRESULT (*PVexacam_put_Gamma)(HVexacam h, int v);
typedef VXRESULT (*PVexacam_get_Chrome)(HVexacam h, int* mono);
typedef VXRESULT (*PVexacam_put_Chrome)(HVexacam h, int mono);
typedef VXRESULT (*PVexacam_get_VFlip)(HVexacam h, int* v);
typedef VXRESULT (*PVexacam_put_VFlip)(HVexacam h, int v);
typedef VXRESULT (*PVexacam_get_HFlip)(HVexacam h, int* v);
typedef VXRESULT (*PVexacam_put_HFlip)(HVexacam h, int v);
typedef VXRESULT (*PVexacam_put_Speed)(HVexacam h, unsigned short level);
typedef VXRESULT (*PVexacam_get_Speed)(HVexacam h, unsigned short* level);
/* The three maxima answer the value itself (>= 0) or a failure. */
typedef VXRESULT (*PVexacam_get_FanMaxSpeed)(HVexacam h);
typedef VXRESULT (*PVexacam_get_MaxSpeed)(HVexacam h);
typedef VXRESULT (*PVexacam_get_MaxBitDepth)(HVexacam h);
typedef VXRESULT (*PVexacam_put_HZ)(HVexacam h, int hz);
typedef VXRESULT (*PVexacam_get_HZ)(HVexacam h, int* hz);
typedef VXRESULT (*PVexacam_put_Mode)(HVexacam h, int skip);
typedef VXRESULT (*PVexacam_get_Mode)(HVexacam h, int* skip);
typedef VXRESULT (*PVexacam_put_AWBAuxRect)(HVexacam h, const VexacamRect* r);
typedef VXRESULT (*PVexacam_get_AWBAuxRect)(HVexacam h, VexacamRect* r);
typedef VXRESULT (*PVexacam_put_AEAuxRect)(HVexacam h, const VexacamRect* r);
typedef VXRESULT (*PVexacam_get_AEAuxRect)(HVexacam h, VexacamRect* r);
typedef VXRESULT (*PVexacam_put_Temperature)(HVexacam h, short tenths);
typedef VXRESULT (*PVexacam_get_Temperature)(HVexacam h, short* tenths);
// low and high each point to four unsigned shorts. A shorter array lets the library read or write
// past its end.
typedef VXRESULT (*PVexacam_put_LevelRange)(HVexacam h, const unsigned short low[4], const unsigned short high[4]);
typedef VXRESULT (*PVexacam_get_LevelRange)(HVexacam h, unsigned short low[4], unsigned short high[4]);
typedef VXRESULT (*PVexacam_LevelRangeAuto)(HVexacam h);
typedef VXRESULT (*PVexacam_GetHistogram)(HVexacam h, PVEXACAM_HISTOGRAM_CALLBACK cb, void* ctx);
// option is one of the VEXACAM_OPTION ids. The value is an int both ways, through value for put
// and through the pointer for get.
typedef VXRESULT (*PVexacam_put_Option)(HVexacam h, unsigned option, int value);
typedef VXRESULT (*PVexacam_get_Option)(HVexacam h, unsigned option, int* value);
typedef VXRESULT (*PVexacam_put_Roi)(HVexacam h, unsigned x, unsigned y, unsigned w, unsigned hgt);
typedef VXRESULT (*PVexacam_get_Roi)(HVexacam h, unsigned* x, unsigned* y, unsigned* w, unsigned* hgt);
typedef VXRESULT (*PVexacam_Trigger)(HVexacam h, unsigned short count);
// line picks the input/output line and code a VEXACAM_IOCONTROL value. value is what is put, and
// out receives what the library answers.
typedef VXRESULT (*PVexacam_IoControl)(HVexacam h, unsigned line, unsigned code, int value, int* out);
// Alone among the operations, HotPlug takes no handle and returns nothing. Its callback gets only
// ctx, so one registration serves the library as a whole.
typedef void (*PVexacam_HotPlug)(PVEXACAM_HOTPLUG cb, void* ctx);
typedef VXRESULT (*PVexacam_get_FrameRate)(HVexacam h, unsigned* frames, unsigned* ms, unsigned* total);
typedef VXRESULT (*PVexacam_get_AfParam)(HVexacam h, VexacamAfParam* p);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// These asserts stop the build if this layout differs from the one the library writes. With 4-byte
// pointers, VexacamDeviceV2 would be 64 + 64 + 4 = 132 bytes, so a 32-bit build fails here.
static_assert(sizeof(VexacamDeviceV2) == 136, "VexacamDeviceV2 is 136 bytes");
static_assert(offsetof(VexacamDeviceV2, displayname) == 0, "display name at 0");
static_assert(offsetof(VexacamDeviceV2, id) == 64, "id at 64");
static_assert(offsetof(VexacamDeviceV2, model) == 128, "model at 128");
// The pointer name comes before flag, so flag at offset 8 also needs 8-byte pointers.
static_assert(offsetof(UsbCameraModel, flag) == 8, "flags at 8");
static_assert(offsetof(UsbCameraModel, maxspeed) == 16, "highest speed at 16");
static_assert(offsetof(UsbCameraModel, preview) == 20, "preview count at 20");
static_assert(offsetof(UsbCameraModel, still) == 24, "still count at 24");
static_assert(offsetof(UsbCameraModel, ioctrol) == 32, "I/O line count at 32");
static_assert(offsetof(UsbCameraModel, res) == 44, "resolutions at 44");
// res at 44 holds only because each entry is two 4-byte words with no 8-byte member to force
// padding before it.
static_assert(sizeof(VexacamResolution) == 8, "a resolution is two 32-bit words");
#endif

#endif

// C interface of the network camera library ("zivozed"). Its operations are
// exported under these fixed names; the library also holds the video writer
// that every recording uses and a small MJPEG decoder.
#ifndef KELVRIX_SDK_VEXANAM_H
#define KELVRIX_SDK_VEXANAM_H

#include "vexacam.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEXANAM_MAX 64          /* records an enumeration may be asked for */
#define VEXANAM_PARA_MAX 63     /* parameter ids 1..63 carry a range record */
#define VEXANAM_RES_MAX 64

/* Events delivered to the callback given to Vexanam_Init. */
#define VEXANAM_EVENT_LISTCHANGED 1
#define VEXANAM_EVENT_PARACHANGED 3
#define VEXANAM_EVENT_IMAGE 4
#define VEXANAM_EVENT_ERROR 128
/* The camera's own recording (Vexanam_Record) stopped on a failed write; the
 * file is completed. nPara: the frames it holds; extra->seq: the system's
 * error number of the failure (0 when there is none). */
#define VEXANAM_EVENT_RECORDFAIL 129

/* Capability flags of VexanamDevice::flag. */
#define VEXANAM_FLAG_WBAUTO 0x20
#define VEXANAM_FLAG_WBRGB 0x40
#define VEXANAM_FLAG_WBROI 0x800

/* Parameter ids. */
#define VEXANAM_PARA_EXPOTIME 1
#define VEXANAM_PARA_AGAIN 2
#define VEXANAM_PARA_AEXPOTARGET 3
#define VEXANAM_PARA_TEMP 4
#define VEXANAM_PARA_TINT 5
#define VEXANAM_PARA_CONTRAST 6
#define VEXANAM_PARA_HUE 7
#define VEXANAM_PARA_SATURATION 8
#define VEXANAM_PARA_BRIGHTNESS 9
#define VEXANAM_PARA_GAMMA 10
#define VEXANAM_PARA_AEXPO 11
#define VEXANAM_PARA_AWB 12
#define VEXANAM_PARA_BINSKIP 13
#define VEXANAM_PARA_HZ 14
#define VEXANAM_PARA_BPS 15
#define VEXANAM_PARA_KEYFRAME 16
#define VEXANAM_PARA_LOWLIGHTCOMPENSATION 17
#define VEXANAM_PARA_SHARPNESS 18
#define VEXANAM_PARA_WBREDGAIN 19
#define VEXANAM_PARA_WBGREENGAIN 20
#define VEXANAM_PARA_WBBLUEGAIN 21
#define VEXANAM_PARA_DENOISE 22
#define VEXANAM_PARA_WBROILEFT 32
#define VEXANAM_PARA_WBROITOP 33
#define VEXANAM_PARA_WBROIWIDTH 34
#define VEXANAM_PARA_WBROIHEIGHT 35
#define VEXANAM_PARA_VFLIP 36
#define VEXANAM_PARA_HFLIP 37
#define VEXANAM_PARA_RESOLUTION 39
#define VEXANAM_PARA_CHROME 128
#define VEXANAM_PARA_VFLIP_ALT 129
#define VEXANAM_PARA_HFLIP_ALT 130

typedef struct VexanamRange {
    uint32_t unavailable;  /* 0 = the parameter exists */
    int32_t imin;
    int32_t imax;
    int32_t idef;
} VexanamRange;

typedef struct VexanamDevice {
    char id[128];        /* 0 */
    char name[128];      /* 128 */
    char model[128];     /* 256 */
    char addr[64];       /* 384 */
    char serial[64];     /* 448 */
    char firmware[132];  /* 512 */
    uint32_t flag;       /* 644 */
    uint32_t width;      /* 648: largest width */
    uint32_t height;     /* 652 */
    uint32_t reserved[2];/* 656 */
    VexanamRange range[VEXANAM_PARA_MAX]; /* 664: parameter id k at 664 + 16 (k - 1) */
} VexanamDevice;

typedef struct VexanamResolution {
    uint32_t count;                  /* 0 */
    int32_t width[VEXANAM_RES_MAX];  /* 4 */
    int32_t height[VEXANAM_RES_MAX]; /* 260 */
} VexanamResolution;

/* Extra data of an event; for image events the frame's sequence number. */
typedef struct VexanamEventExtra {
    unsigned seq;
    unsigned reserved[3];
} VexanamEventExtra;

typedef struct VexanamHandle* HVexanam;
typedef struct VexanamVideoWriter* HVexanamVideo;
typedef struct VexanamMjpgDecoder* HVexanamMjpg;

typedef void (*PVEXANAM_EVENT_CALLBACK)(unsigned nEvent, int nPara, void* ctx, VexanamEventExtra* extra);

typedef int (*PVexanam_Enum)(VexanamDevice arr[], int capacity);
typedef VXRESULT (*PVexanam_Init)(PVEXANAM_EVENT_CALLBACK cb, void* ctx);
typedef void (*PVexanam_Fini)(void);
typedef void (*PVexanam_Close)(HVexanam h);
typedef void (*PVexanam_CloseVideo)(HVexanamVideo w);
/* Null when the file cannot be made; errno then holds the system's reason, or
 * 0 when there is none (the encoder refused). A writer completed without a
 * frame leaves no file. */
typedef HVexanamVideo (*PVexanam_OpenVideo)(int width, int height, int fps, int bitrate, int quality,
                                             const char* utf8Path, int flags);
/* Frames are queued for the library's encoder thread; when it falls behind the
 * oldest queued frame is dropped. After a failed write every further call fails. */
typedef VXRESULT (*PVexanam_WriteVideo)(HVexanamVideo w, const void* frame, unsigned ms);
/* Waits until the frames queued so far are written or dropped, then gives the
 * frames the file took and the frames dropped; VX_E_FAIL when a write failed
 * (the file is then completed with the frames it holds, which written counts).
 * On VX_E_FAIL errno holds the system's reason, or 0 when there is none. */
typedef VXRESULT (*PVexanam_VideoStats)(HVexanamVideo w, unsigned* written, unsigned* dropped);
/* Writes the frames queued, completes the file and gives the frames it holds
 * and the frames dropped; VX_E_FAIL (errno as above) when a write or
 * completing the file failed. The writer takes no more frames; close it. */
typedef VXRESULT (*PVexanam_FinishVideo)(HVexanamVideo w, unsigned* written, unsigned* dropped);
typedef HVexanam (*PVexanam_Open)(const char* id);
typedef VXRESULT (*PVexanam_StartPullModeWithCallback)(HVexanam h, void* ctx);
typedef VXRESULT (*PVexanam_Stop)(HVexanam h);
typedef VXRESULT (*PVexanam_get_Para)(HVexanam h, unsigned id, int* value);
typedef VXRESULT (*PVexanam_put_Para)(HVexanam h, unsigned id, int value);
typedef VXRESULT (*PVexanam_get_Device)(HVexanam h, VexanamDevice* dev);
typedef VXRESULT (*PVexanam_get_Size)(HVexanam h, int* w, int* hgt);
typedef int (*PVexanam_get_Resolution)(const char* id, VexanamResolution* res);
typedef VXRESULT (*PVexanam_PullImage)(HVexanam h, void* buf, int bits, int* w, int* hgt);
typedef void (*PVexanam_PriFlag)(unsigned flag, unsigned mask);
/* Records the camera's stream into the file (VX_E_FAIL with errno as
 * Vexanam_OpenVideo sets it when the file cannot be made); a null path ends
 * the recording: VX_S_FALSE when it got no frame and so left no file,
 * VX_E_FAIL when completing the file failed or a failed write had ended it
 * (event 129). The stop completes the file on the calling thread before it
 * returns (the camera's frames and events go on meanwhile); what the library
 * allows of other calls on the handle meanwhile is not known. */
typedef VXRESULT (*PVexanam_Record)(HVexanam h, const char* utf8Path);

typedef HVexanamMjpg (*PMJPGDecoderOpen)(void);
/* Decodes one JPEG into 24-bit B,G,R rows padded to 4 bytes; dst may be null to ask the size. */
typedef VXRESULT (*PMJPGDecoderDecode)(HVexanamMjpg d, const void* src, int len, void* dst, int* w, int* hgt);
typedef void (*PMJPGDecoderClose)(HVexanamMjpg d);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(VexanamRange) == 16, "a range record is 16 bytes");
static_assert(sizeof(VexanamDevice) == 1672, "VexanamDevice is 1672 bytes");
static_assert(offsetof(VexanamDevice, id) == 0, "id at 0");
static_assert(offsetof(VexanamDevice, name) == 128, "name at 128");
static_assert(offsetof(VexanamDevice, flag) == 644, "flags at 644");
static_assert(offsetof(VexanamDevice, range) == 664, "ranges at 664");
static_assert(offsetof(VexanamResolution, width) == 4, "widths at 4");
static_assert(offsetof(VexanamResolution, height) == 260, "heights at 260");
#endif

#endif

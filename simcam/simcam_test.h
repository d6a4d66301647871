/* Test-only exports of the simulated camera libraries. The program never
 * calls them; tests resolve them by name beside the camera operations.
 *
 * Attach and Detach change the camera list and return after the library has
 * told the program (the USB hot-plug callback, the network event 1). With the
 * manual clock on, cameras opened afterwards make frames only when stepped:
 * Step runs that many frame periods on the camera's library thread and returns
 * when their callbacks have returned. Results: 0 done, negative not done. */
#ifndef KELVRIX_SIMCAM_TEST_H
#define KELVRIX_SIMCAM_TEST_H

#include "camera/sdk/vexanam.h"

#ifdef __cplusplus
extern "C" {
#endif

/* libdazavaz: USB cameras. Attach writes the new camera's id (for Open and Detach). */
typedef int (*PSimcamUsb_Attach)(const char* model, char* id, int idCapacity);
typedef int (*PSimcamUsb_Detach)(const char* id); /* an open camera reports event 128 once */
typedef int (*PSimcamUsb_InjectError)(HVexacam h); /* event 128 at the next frame period */
typedef void (*PSimcamUsb_SetManualClock)(int on);
typedef int (*PSimcamUsb_Step)(HVexacam h, unsigned periods);
/* The calls received, one per line ("put_ExpoTime 20000"); returns the full
 * length, copies what fits (NUL-terminated). */
typedef int (*PSimcamUsb_ReadLog)(char* buf, int capacity);
typedef void (*PSimcamUsb_ClearLog)(void);
/* The calls whose log line starts with this text, in whole words
 * ("put_ExpoTime", "put_Para 4"), fail from now on with VX_E_FAIL and change
 * nothing; they are still logged. Several may be named; null or "" ends every
 * refusal. Puts of plain settings and options (USB) and of parameters
 * (network) can be refused, and the network library's get_Size. */
typedef void (*PSimcamUsb_Refuse)(const char* call);

/* libzivozed: network cameras, the same for the network library. */
typedef int (*PSimcamNet_Attach)(const char* model, char* id, int idCapacity);
typedef int (*PSimcamNet_Detach)(const char* id);
typedef int (*PSimcamNet_InjectError)(HVexanam h);
typedef void (*PSimcamNet_SetManualClock)(int on);
typedef int (*PSimcamNet_Step)(HVexanam h, unsigned periods);
typedef int (*PSimcamNet_ReadLog)(char* buf, int capacity);
typedef void (*PSimcamNet_ClearLog)(void);
typedef void (*PSimcamNet_Refuse)(const char* call);
/* The video writer's SER files tell it here when they start writing bytes
 * back to the disk (what 0) and when they have waited for bytes to reach it
 * (what 1, also the sync that completes a file), on the writer's thread after
 * the system's call: a hook that blocks holds the writer there, one that
 * sleeps makes a slower disk. Null for none. */
typedef void (*PSimcamNetDiskHook)(int what, long long bytes);
typedef void (*PSimcamNet_SetDiskHook)(PSimcamNetDiskHook hook);
/* The program's calls that came while another call on the same handle was
 * under way, since the last take, one a line ("Close during Record"); they
 * are forgotten. Returns the full length, copies what fits (NUL-terminated). */
typedef int (*PSimcamNet_TakeOverlaps)(char* buf, int capacity);

#ifdef __cplusplus
}
#endif

#endif

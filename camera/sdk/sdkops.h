// The operation lists of both camera libraries, in the loader's member order.
// X(name, failure) where failure is how a call through a missing operation
// answers: NOTIMPL for settings, options and I/O controls, FAIL otherwise
// (operations returning a handle answer null and void ones do nothing).
#ifndef KELVRIX_SDK_SDKOPS_H
#define KELVRIX_SDK_SDKOPS_H

// netevents.cpp calls Vexanam_Init, Vexanam_PriFlag and Vexanam_Fini through the loader built from
// this list. Only get_Para, put_Para, get_Device and get_Size answer NOTIMPL when missing; the
// other 14 of the 18 answer FAIL.
#define VEXANAM_OPERATIONS(X) \
    X(Enum, FAIL) X(Init, FAIL) X(Fini, FAIL) X(Close, FAIL) X(CloseVideo, FAIL) X(OpenVideo, FAIL) \
    X(WriteVideo, FAIL) X(Open, FAIL) X(StartPullModeWithCallback, FAIL) X(Stop, FAIL) \
    X(get_Para, NOTIMPL) X(put_Para, NOTIMPL) X(get_Device, NOTIMPL) X(get_Size, NOTIMPL) \
    X(get_Resolution, FAIL) X(PullImage, FAIL) X(PriFlag, FAIL) X(Record, FAIL)

// The three decoder operations form a list of their own, so an expansion of VEXANAM_OPERATIONS
// alone does not reach them.
#define VEXANAM_DECODER_OPERATIONS(X) X(MJPGDecoderOpen, FAIL) X(MJPGDecoderDecode, FAIL) X(MJPGDecoderClose, FAIL)

// There are 72 operations, each with a PVexacam_ typedef of the same name in vexacam.h. When
// missing, Open answers a null handle, and Close and HotPlug, being void, do nothing. AwbOnce,
// LevelRangeAuto, GetHistogram and Trigger are actions and so answer FAIL, while IoControl answers
// NOTIMPL like the settings and options.
#define VEXACAM_OPERATIONS(X) \
    X(Open, FAIL) X(Close, FAIL) X(EnumV2, FAIL) X(StartPullModeWithCallback, FAIL) X(PullImage, FAIL) \
    X(PullImageV2, FAIL) X(PullStillImage, FAIL) X(PullStillImageV2, FAIL) X(Stop, FAIL) X(Snap, FAIL) \
    X(put_Size, NOTIMPL) X(get_Size, NOTIMPL) X(put_eSize, NOTIMPL) X(get_eSize, NOTIMPL) \
    X(get_ResolutionRatio, NOTIMPL) X(get_AutoExpoEnable, NOTIMPL) X(put_AutoExpoEnable, NOTIMPL) \
    X(get_AutoExpoTarget, NOTIMPL) X(put_AutoExpoTarget, NOTIMPL) X(get_ExpoTime, NOTIMPL) \
    X(put_ExpoTime, NOTIMPL) X(get_ExpTimeRange, NOTIMPL) X(get_ExpoAGain, NOTIMPL) X(put_ExpoAGain, NOTIMPL) \
    X(get_ExpoAGainRange, NOTIMPL) X(AwbOnce, FAIL) X(put_TempTint, NOTIMPL) X(get_TempTint, NOTIMPL) \
    X(put_Hue, NOTIMPL) X(get_Hue, NOTIMPL) X(put_Saturation, NOTIMPL) X(get_Saturation, NOTIMPL) \
    X(put_Brightness, NOTIMPL) X(get_Brightness, NOTIMPL) X(get_Contrast, NOTIMPL) X(put_Contrast, NOTIMPL) \
    X(get_Gamma, NOTIMPL) X(put_Gamma, NOTIMPL) X(get_Chrome, NOTIMPL) X(put_Chrome, NOTIMPL) \
    X(get_VFlip, NOTIMPL) X(put_VFlip, NOTIMPL) X(get_HFlip, NOTIMPL) X(put_HFlip, NOTIMPL) \
    X(put_Speed, NOTIMPL) X(get_Speed, NOTIMPL) X(get_FanMaxSpeed, NOTIMPL) X(get_MaxSpeed, NOTIMPL) \
    X(get_MaxBitDepth, NOTIMPL) X(put_HZ, NOTIMPL) X(get_HZ, NOTIMPL) X(put_Mode, NOTIMPL) X(get_Mode, NOTIMPL) \
    X(put_AWBAuxRect, NOTIMPL) X(get_AWBAuxRect, NOTIMPL) X(put_AEAuxRect, NOTIMPL) X(get_AEAuxRect, NOTIMPL) \
    X(put_Temperature, NOTIMPL) X(get_Temperature, NOTIMPL) X(put_LevelRange, NOTIMPL) \
    X(get_LevelRange, NOTIMPL) X(LevelRangeAuto, FAIL) X(GetHistogram, FAIL) X(put_Option, NOTIMPL) \
    X(get_Option, NOTIMPL) X(put_Roi, NOTIMPL) X(get_Roi, NOTIMPL) X(Trigger, FAIL) X(IoControl, NOTIMPL) \
    X(HotPlug, FAIL) X(get_FrameRate, NOTIMPL) X(get_AfParam, NOTIMPL)

#endif

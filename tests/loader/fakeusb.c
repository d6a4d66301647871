/* A USB camera library that exports only a handful of operations, under a
 * prefix of 101 characters. */
#include "camera/sdk/vexacam.h"

#define KX_EXPORT __attribute__((visibility("default")))
#define KX_PREFIX \
    Pfx0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456
#define KX_STR2(x) #x
#define KX_STR(x) KX_STR2(x)
#define KX_CAT2(a, b) a##_##b
#define KX_CAT(a, b) KX_CAT2(a, b)
#define KX_OP(name) KX_CAT(KX_PREFIX, name)

#ifndef KX_NO_PREFIX_EXPORT
KX_EXPORT const char* DllPrefix(void) { return KX_STR(KX_PREFIX); }
#endif

KX_EXPORT VXRESULT KX_OP(get_Option)(HVexacam h, unsigned option, int* value)
{
    (void)h;
    *value = (int)option + 1;
    return VX_S_OK;
}

KX_EXPORT VXRESULT KX_OP(StartPullModeWithCallback)(HVexacam h, PVEXACAM_EVENT_CALLBACK cb, void* ctx)
{
    (void)h;
    (void)cb;
    (void)ctx;
    return VX_S_OK;
}

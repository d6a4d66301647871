// The network library's small JPEG decoder: one picture at a time into 24-bit
// B,G,R rows padded to 4 bytes.
#include "camera/sdk/sdkops.h"
#include "camera/sdk/vexanam.h"
#include "simcam/common/export.h"
#include "simcam/common/jpegcodec.h"
#include "simcam/scene/picture.h"


#include <cstring>
#include <type_traits>

// The last decoded picture, so that asking the size first does not decode twice.
struct VexanamMjpgDecoder {
    std::vector<uint8_t> source;
    std::vector<uint8_t> picture;  // B,G,R rows padded to 4 bytes
    int width = 0;
    int height = 0;

    bool decode() { return simcam::decompressJpegBgr(source.data(), source.size(), picture, width, height); }
};

SIMCAM_EXPORT HVexanamMjpg MJPGDecoderOpen(void)
{
    return new VexanamMjpgDecoder;
}

SIMCAM_EXPORT VXRESULT MJPGDecoderDecode(HVexanamMjpg d, const void* src, int len, void* dst, int* w, int* hgt)
{
    if (!d || !src || len <= 0)
        return VX_E_INVALIDARG;
    const auto* bytes = static_cast<const uint8_t*>(src);
    if (d->picture.empty() || d->source.size() != static_cast<size_t>(len) ||
        std::memcmp(d->source.data(), bytes, d->source.size()) != 0) {
        d->source.assign(bytes, bytes + len);
        if (!d->decode()) {
            d->picture.clear();
            return VX_E_FAIL;
        }
    }
    if (w)
        *w = d->width;
    if (hgt)
        *hgt = d->height;
    if (dst)
        std::memcpy(dst, d->picture.data(), d->picture.size());
    return VX_S_OK;
}

SIMCAM_EXPORT void MJPGDecoderClose(HVexanamMjpg d)
{
    delete d;
}

#define SIMCAM_CHECK(name, fail) static_assert(std::is_same<decltype(&name), P##name>::value, #name);
VEXANAM_DECODER_OPERATIONS(SIMCAM_CHECK)
#undef SIMCAM_CHECK

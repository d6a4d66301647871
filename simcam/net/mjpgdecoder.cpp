// The network library's small JPEG decoder: one picture at a time into 24-bit
// B,G,R rows padded to 4 bytes.
#include "camera/sdk/sdkops.h"
#include "camera/sdk/vexanam.h"
#include "simcam/common/export.h"
#include "simcam/scene/picture.h"

#include <turbojpeg.h>

#include <cstring>
#include <type_traits>

// The last decoded picture, so that asking the size first does not decode twice.
struct VexanamMjpgDecoder {
    tjhandle jpeg = tjInitDecompress();
    std::vector<uint8_t> source;
    std::vector<uint8_t> picture;  // B,G,R rows padded to 4 bytes
    int width = 0;
    int height = 0;

    ~VexanamMjpgDecoder()
    {
        if (jpeg)
            tjDestroy(jpeg);
    }
    // A picture libjpeg could decode to its end counts, warnings included
    // (a camera's stray bytes before a marker): the whole picture was read.
    bool decode()
    {
        int w = 0, h = 0, subsampling = 0, colorspace = 0;
        const auto size = static_cast<unsigned long>(source.size());
        if (!jpeg || tjDecompressHeader3(jpeg, source.data(), size, &w, &h, &subsampling, &colorspace) != 0 || w <= 0
            || h <= 0)
            return false;
        const size_t stride = simscene::rowBytes24(w);
        picture.assign(stride * static_cast<size_t>(h), 0);
        if (tjDecompress2(jpeg, source.data(), size, picture.data(), w, static_cast<int>(stride), h, TJPF_BGR, 0) != 0
            && tjGetErrorCode(jpeg) != TJERR_WARNING)
            return false;
        width = w;
        height = h;
        return true;
    }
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

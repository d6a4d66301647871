// The network library's small JPEG decoder: one picture at a time into 24-bit
// B,G,R rows padded to 4 bytes.
#include "camera/sdk/sdkops.h"
#include "camera/sdk/vexanam.h"
#include "simcam/common/export.h"
#include "simcam/scene/picture.h"

#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <type_traits>

// The last decoded picture, so that asking the size first does not decode twice.
struct VexanamMjpgDecoder {
    std::vector<uint8_t> source;
    cv::Mat picture;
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
        try {
            d->picture = cv::imdecode(cv::Mat(1, len, CV_8U, d->source.data()), cv::IMREAD_COLOR);
        } catch (const cv::Exception&) {
            d->picture.release();
        }
        if (d->picture.empty())
            return VX_E_FAIL;
    }
    if (w)
        *w = d->picture.cols;
    if (hgt)
        *hgt = d->picture.rows;
    if (dst) {
        const size_t stride = simscene::rowBytes24(d->picture.cols);
        for (int y = 0; y < d->picture.rows; ++y)
            std::memcpy(static_cast<uint8_t*>(dst) + y * stride, d->picture.ptr(y), static_cast<size_t>(d->picture.cols) * 3);
    }
    return VX_S_OK;
}

SIMCAM_EXPORT void MJPGDecoderClose(HVexanamMjpg d)
{
    delete d;
}

#define SIMCAM_CHECK(name, fail) static_assert(std::is_same<decltype(&name), P##name>::value, #name);
VEXANAM_DECODER_OPERATIONS(SIMCAM_CHECK)
#undef SIMCAM_CHECK

/*
 * Builds the fixed table of simulated network camera models and finds one by name. Make first
 * marks every range record unavailable, then offers the ids a model supports, with limits taken
 * from its white-balance flags, its full resolution and whether it flips through the alternative
 * ids. The table is a function-local static, so the pointers findNetModel returns stay valid for
 * the whole process.
 */
#include "netmodels.h"

#include "simcam/scene/whitebalance.h"

namespace simcam {

namespace {

void offer(NetModel& m, unsigned id, int min, int max, int def)
{
    // The record for id k sits at index k - 1, and a leading 0 marks it available.
    m.range[id - 1] = {0, min, max, def};
}

NetModel make(const char* name, uint32_t flags, std::vector<cv::Size> resolutions, double fps, bool altFlips)
{
    NetModel m {name, flags, std::move(resolutions), fps, altFlips, {}};
    for (VexanamRange& r : m.range)
        r = {1, 0, 0, 0};
    // The region limits and defaults are based on the first, full resolution.
    const cv::Size full = m.resolutions.front();
    offer(m, VEXANAM_PARA_EXPOTIME, 100, 1000000, 10000);
    offer(m, VEXANAM_PARA_AGAIN, 100, 1600, 100);
    offer(m, VEXANAM_PARA_AEXPOTARGET, 16, 220, 120);
    // A model balanced automatically takes a colour temperature (no tint)
    // while its automatic balance is off.
    if ((flags & VEXANAM_FLAG_WBRGB) == 0)
        offer(m, VEXANAM_PARA_TEMP, simscene::kTempMin, simscene::kTempMax, simscene::kTempDefault);
    // Tint is offered only without RGB gains and without automatic balance: NC480A gets a
    // temperature but no tint, and NC720G gets neither.
    if ((flags & (VEXANAM_FLAG_WBRGB | VEXANAM_FLAG_WBAUTO)) == 0)
        offer(m, VEXANAM_PARA_TINT, simscene::kTintMin, simscene::kTintMax, simscene::kTintDefault);
    offer(m, VEXANAM_PARA_CONTRAST, -100, 100, 0);
    offer(m, VEXANAM_PARA_HUE, -180, 180, 0);
    offer(m, VEXANAM_PARA_SATURATION, 0, 255, 128);
    offer(m, VEXANAM_PARA_BRIGHTNESS, -64, 64, 0);
    offer(m, VEXANAM_PARA_GAMMA, 20, 180, 100);
    offer(m, VEXANAM_PARA_AEXPO, 0, 1, 1);
    // 1 balances on the middle of the picture; a model with a region also
    // takes 2, balancing on the region alone.
    offer(m, VEXANAM_PARA_AWB, 0, (flags & VEXANAM_FLAG_WBROI) ? 2 : 1, 0);
    offer(m, VEXANAM_PARA_BINSKIP, 0, 1, 0);
    offer(m, VEXANAM_PARA_HZ, 0, 2, 2);
    offer(m, VEXANAM_PARA_BPS, 256, 16384, 4096);
    offer(m, VEXANAM_PARA_KEYFRAME, 1, 250, 50);
    offer(m, VEXANAM_PARA_LOWLIGHTCOMPENSATION, 0, 1, 0);
    offer(m, VEXANAM_PARA_SHARPNESS, 0, 100, 50);
    if (flags & VEXANAM_FLAG_WBRGB) {
        for (unsigned id : {VEXANAM_PARA_WBREDGAIN, VEXANAM_PARA_WBGREENGAIN, VEXANAM_PARA_WBBLUEGAIN})
            offer(m, id, simscene::kRgbGainMin, simscene::kRgbGainMax, 0);
    }
    offer(m, VEXANAM_PARA_DENOISE, 0, 100, 0);
    if (flags & VEXANAM_FLAG_WBROI) {
        // The default region is a 320 by 240 box centred on the full picture; at 1920 by 1080 that
        // gives left 800 and top 420.
        offer(m, VEXANAM_PARA_WBROILEFT, 0, full.width - 1, (full.width - 320) / 2);
        offer(m, VEXANAM_PARA_WBROITOP, 0, full.height - 1, (full.height - 240) / 2);
        offer(m, VEXANAM_PARA_WBROIWIDTH, 1, full.width, 320);
        offer(m, VEXANAM_PARA_WBROIHEIGHT, 1, full.height, 240);
    }
    // Models with altFlips lack ids 36/37 here; NetParams offers their flips as 129/130 instead.
    if (!altFlips) {
        offer(m, VEXANAM_PARA_VFLIP, 0, 1, 0);
        offer(m, VEXANAM_PARA_HFLIP, 0, 1, 0);
    }
    // The resolution is an index into the list: NC1080 has three sizes, so 0..2, and the default 0
    // is the full size.
    offer(m, VEXANAM_PARA_RESOLUTION, 0, static_cast<int>(m.resolutions.size()) - 1, 0);
    return m;
}

const std::vector<NetModel>& models()
{
    static const std::vector<NetModel> all = {
        make("NC1080", 0, {{1920, 1080}, {1280, 720}, {854, 480}}, 25, false),
        make("NC1080R", VEXANAM_FLAG_WBROI | VEXANAM_FLAG_WBRGB, {{1920, 1080}, {1280, 720}, {854, 480}}, 25, false),
        make("NC720G", VEXANAM_FLAG_WBRGB, {{1280, 720}, {640, 360}}, 30, true),
        make("NC480A", VEXANAM_FLAG_WBAUTO, {{640, 480}, {320, 240}}, 30, false),
    };
    return all;
}

}  // namespace

const NetModel* findNetModel(const std::string& name)
{
    for (const NetModel& m : models()) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

}  // namespace simcam

/*
 * Holds one camera's parameter values as a map of explicitly set values over the model's defaults.
 * Every call goes through range: ids 1..VEXANAM_PARA_MAX use the model's records, and the extra
 * ids use fixed 0..1 ranges.
 */
#include "netparams.h"

namespace simcam {

NetParams::NetParams(const NetModel& model)
    : m_model(model)
{
}

bool NetParams::extraRange(unsigned id, VexanamRange* r) const
{
    // Monochrome is offered on every model, but the alternative flips only on models that have
    // altFlips.
    const bool offered = id == VEXANAM_PARA_CHROME ||
                         (m_model.altFlips && (id == VEXANAM_PARA_VFLIP_ALT || id == VEXANAM_PARA_HFLIP_ALT));
    if (offered)
        *r = {0, 0, 1, 0};
    return offered;
}

bool NetParams::range(unsigned id, VexanamRange* r) const
{
    if (id >= 1 && id <= VEXANAM_PARA_MAX) {
        *r = m_model.rangeOf(id);
        return r->unavailable == 0;
    }
    return extraRange(id, r);
}

bool NetParams::available(unsigned id) const
{
    VexanamRange r;
    return range(id, &r);
}

VXRESULT NetParams::put(unsigned id, int value)
{
    VexanamRange r;
    if (!range(id, &r))
        return VX_E_NOTIMPL;
    if (value < r.imin || value > r.imax)
        return VX_E_INVALIDARG;
    // Storing happens only after both checks pass, so the map holds nothing but in-range values.
    m_values[id] = value;
    return VX_S_OK;
}

VXRESULT NetParams::get(unsigned id, int* value) const
{
    if (!available(id))
        return VX_E_NOTIMPL;
    if (value)
        *value = (*this)[id];
    return VX_S_OK;
}

int NetParams::operator[](unsigned id) const
{
    const auto it = m_values.find(id);
    if (it != m_values.end())
        return it->second;
    VexanamRange r {};
    // An id never set falls back to its default, or to 0 when the id is not offered.
    return range(id, &r) ? r.idef : 0;
}

}  // namespace simcam

// The parameters of one network camera, kept by the camera itself: they
// outlast a close and a new open (the resolution chosen with id 39 takes
// effect at the next open). Ids 1..63 follow the model's range records;
// 128 is monochrome; 129/130 flip on models without ids 36/37.
// Not thread-safe: the library or the open device holds its lock around it.
#ifndef KELVRIX_SIMCAM_NETPARAMS_H
#define KELVRIX_SIMCAM_NETPARAMS_H

#include "netmodels.h"

#include <map>

namespace simcam {

class NetParams {
public:
    explicit NetParams(const NetModel& model);

    // VX_E_NOTIMPL for an id the model lacks, VX_E_INVALIDARG outside the range.
    VXRESULT put(unsigned id, int value);
    VXRESULT get(unsigned id, int* value) const;
    bool available(unsigned id) const;
    int operator[](unsigned id) const;

    unsigned vflipId() const { return m_model.altFlips ? VEXANAM_PARA_VFLIP_ALT : VEXANAM_PARA_VFLIP; }
    unsigned hflipId() const { return m_model.altFlips ? VEXANAM_PARA_HFLIP_ALT : VEXANAM_PARA_HFLIP; }

private:
    // Range of the ids without a range record.
    bool extraRange(unsigned id, VexanamRange* r) const;
    bool range(unsigned id, VexanamRange* r) const;

    const NetModel& m_model;
    std::map<unsigned, int> m_values;
};

}  // namespace simcam

#endif

// The network library's own state: its cameras with the parameters each
// keeps, the open ones, the event callback given to Vexanam_Init and the test
// switches. One per process, made on first use.
#ifndef KELVRIX_SIMCAM_NETLIBRARY_H
#define KELVRIX_SIMCAM_NETLIBRARY_H

#include "netdevice.h"

#include "simcam/common/handlecalls.h"
#include "simcam/common/simlibrary.h"

#include <map>

namespace simcam {

class NetLibrary : public SimLibrary<NetModel, NetDevice> {
public:
    static NetLibrary& instance();

    // Event 1 follows at once, on the library's thread.
    VXRESULT init(PVEXANAM_EVENT_CALLBACK cb, void* ctx);
    // Closes every camera; no callback arrives after it returns.
    void fini();
    // Private flags: clearing 2 switches network cameras off (none are listed).
    void setPrivateFlags(unsigned flag, unsigned mask);

    // Never more than `capacity` records.
    int enumerate(VexanamDevice* records, int capacity);
    int resolutions(const char* id, VexanamResolution* res);
    HVexanam open(const char* id);
    VXRESULT describe(HVexanam h, VexanamDevice* record) const;
    // The program's calls on each handle (test-visible overlaps).
    HandleCalls& calls() { return m_calls; }

private:
    NetLibrary();
    ~NetLibrary() override;
    const NetModel* findModel(const std::string& name) const override { return findNetModel(name); }
    void added(const Camera& camera) override;
    void removed(const std::string& id) override { m_params.erase(id); }
    // Event 1, on the library's notifier thread.
    void announce() override;
    void emit(unsigned event, int para, unsigned seq);
    bool listed() const { return (m_flags & 2u) != 0; }  // under m_mutex
    static void fill(const Camera& camera, VexanamDevice* record);

    std::map<std::string, std::shared_ptr<NetParams>> m_params;  // by camera id; under m_mutex with the rest
    PVEXANAM_EVENT_CALLBACK m_callback = nullptr;
    void* m_callbackCtx = nullptr;
    unsigned m_flags = ~0u;
    HandleCalls m_calls;
};

}  // namespace simcam

#endif

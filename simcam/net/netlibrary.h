// The network library's own state: its cameras with the parameters each keeps,
// the open ones, the event callback given to Vexanam_Init and the test
// switches. One per process, made on first use.
#ifndef KELVRIX_SIMCAM_NETLIBRARY_H
#define KELVRIX_SIMCAM_NETLIBRARY_H

#include "netdevice.h"

#include "simcam/common/calllog.h"
#include "simcam/common/notifier.h"
#include "simcam/common/roster.h"

#include <map>

namespace simcam {

class NetLibrary {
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
    void close(HVexanam h);
    std::shared_ptr<NetDevice> device(HVexanam h) const;
    VXRESULT describe(HVexanam h, VexanamDevice* record) const;

    // Tests: a camera arrives or leaves (event 1 has been delivered when they return).
    int attach(const char* model, char* id, int idCapacity);
    int detach(const char* id);
    void setManualClock(bool on);
    CallLog& log() { return m_log; }

private:
    using Camera = Roster<NetModel, NetDevice>::Camera;

    NetLibrary();
    ~NetLibrary();
    void emit(unsigned event, int para, unsigned seq);
    void listChanged();
    bool listed() const { return (m_flags & 2u) != 0; }  // under m_mutex
    static void fill(const Camera& camera, VexanamDevice* record);

    mutable std::mutex m_mutex;
    SimConfig m_config;
    Roster<NetModel, NetDevice> m_roster {"net-"};
    std::map<std::string, std::shared_ptr<NetParams>> m_params;  // by camera id
    PVEXANAM_EVENT_CALLBACK m_callback = nullptr;
    void* m_callbackCtx = nullptr;
    unsigned m_flags = ~0u;
    bool m_manual = false;
    Notifier m_notifier;
    CallLog m_log;
};

}  // namespace simcam

#endif

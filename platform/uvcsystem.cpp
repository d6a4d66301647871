#include "uvcsystem.h"

#include "udevsource.h"

namespace uvcsys {

const std::vector<DeviceSource*>& systemSources()
{
    static UdevSource kernel;
    static const std::vector<DeviceSource*> sources = {&kernel, &simulatedSource()};
    return sources;
}

const SysCalls& callsFor(const std::string& node)
{
    // The simulated nodes have paths of their own; all others are the kernel's.
    const std::vector<DeviceSource*>& sources = systemSources();
    for (auto it = sources.rbegin(); it != sources.rend(); ++it)
        if ((*it)->owns(node))
            return (*it)->calls();
    return kernelCalls();
}

}  // namespace uvcsys

// Where the program's UVC cameras come from: the simulated UVC cameras that
// simcam.ini lists, and the kernel for every other node. A node is reached
// through the calls of the source that owns its path.
#ifndef KELVRIX_PLATFORM_UVCSYSTEM_H
#define KELVRIX_PLATFORM_UVCSYSTEM_H

#include "uvcsys.h"

#include <string>
#include <vector>

namespace uvcsys {

// The sources in listing order: the kernel's nodes, then the simulated ones.
// They live to the end of the process.
const std::vector<DeviceSource*>& systemSources();
// The calls that reach a node.
const SysCalls& callsFor(const std::string& node);

}  // namespace uvcsys

#endif

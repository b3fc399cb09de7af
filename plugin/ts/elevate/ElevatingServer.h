#pragma once
// The local provider for a caller without root's rights: an action that the
// system refuses for lack of rights (EPERM, EACCES) is tried once more
// through the polkit helper, which acts as root once polkit allows it.

#include "ts/TerminalServices.h"
#include "ts/elevate/PolkitElevation.h"

#include <memory>

namespace ts {

std::unique_ptr<TServer> WithElevation(std::unique_ptr<TServer> Inner, TElevation Elevation);

// The local server for this process: with the retry when it runs as
// another user than root and the helper stands beside the program.
std::unique_ptr<TServer> OpenLocalServerForCaller(uint32_t& Error);

} // namespace ts

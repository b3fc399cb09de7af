#pragma once
// The one place where ssh's failures become errno-style codes.

#include "sshlink/SshProcess.h"

#include <cstdint>
#include <string_view>

namespace sshlink {

// The code for what ssh wrote to its error output when it failed to connect
// or lost the connection; EIO when the text says nothing we know.
uint32_t ErrorFromSshText(std::string_view ErrorText);

// The code for a run that did not bring a complete answer: could not start,
// timed out, killed, or ended by ssh with its failure status.
uint32_t ErrorFromRun(const TProcessResult& Result);

} // namespace sshlink

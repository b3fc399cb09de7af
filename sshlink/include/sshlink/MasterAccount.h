#pragma once
// Whom a master of ours is logged in as, told by the command line that
// started it (MasterArgv): the plug-in rides only on a master of the remote
// account it was asked for, whatever sits at the socket.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sshlink {

// True when Argv is a master's command line (MasterArgv's layout) for
// Computer and the remote account User (empty: no -l) at ControlPath.
bool IsMasterArgvFor(const std::vector<std::string>& Argv, std::string_view ControlPath,
                     std::string_view Computer, std::string_view User);

// The same for the running process Pid, read from /proc/PID/cmdline; false
// when it cannot be read or is not such a master.
bool IsMasterFor(pid_t Pid, std::string_view ControlPath, std::string_view Computer,
                 std::string_view User);

} // namespace sshlink

#pragma once
// Talks to an OpenSSH master over its control socket in the master's own
// multiplexing protocol (OpenSSH's PROTOCOL.mux, version 4). A call that
// rides on an open master then costs no ssh process of ours: starting one
// takes longer than the remote command it carries.

#include "sshlink/OutputSink.h"
#include "sshlink/SshProcess.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace sshlink {

// Runs Command in a new session of the master at ControlPath, Input on its
// standard input, and fills Result as RunProcess would for an ssh client:
// bExited with the remote exit status, ExitCode 255 and an Err line when the
// master ended the session without one, bTimedOut past TimeoutMs.
// False when no master took the session (no socket, no answer, a refusal):
// nothing reached the server then, and the caller may connect otherwise.
// With AcceptMaster, only a master it takes (given the pid the master gives
// for itself on the same connection) is asked for the session. With OutSink,
// the output goes there as it arrives instead of Result.Out.
bool RunOverMaster(const std::string& ControlPath, const std::string& Command,
                   const std::string& Input, int TimeoutMs, TProcessResult& Result,
                   const std::function<bool(pid_t)>& AcceptMaster = {},
                   TOutputSink* OutSink = nullptr);

// The pid of the master answering at ControlPath, 0 when none does.
pid_t MasterAlive(const std::string& ControlPath, int TimeoutMs);

// Asks the master at ControlPath to end; true when it agreed.
bool TerminateMaster(const std::string& ControlPath, int TimeoutMs);

} // namespace sshlink

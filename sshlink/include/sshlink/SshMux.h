#pragma once
// Talks to an OpenSSH master over its control socket in the master's own
// multiplexing protocol (OpenSSH's PROTOCOL.mux, version 4). A call that
// rides on an open master then costs no ssh process of ours: starting one
// takes longer than the remote command it carries.

#include "sshlink/OutputSink.h"
#include "sshlink/SshProcess.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// A session of a master kept open for a remote program that answers line by
// line: what is written goes to its standard input, its output is read a
// line at a time; its error output is dropped. Closing (or destroying) the
// channel ends its input, and the master ends the session.
class TMuxChannel {
public:
    TMuxChannel();
    ~TMuxChannel();
    TMuxChannel(const TMuxChannel&) = delete;
    TMuxChannel& operator=(const TMuxChannel&) = delete;

    // As RunOverMaster: false when no master took the session.
    bool Open(const std::string& ControlPath, const std::string& Command, int TimeoutMs,
              const std::function<bool(pid_t)>& AcceptMaster = {});
    // False when the session is gone or took longer than TimeoutMs.
    bool Write(std::string_view Data, int TimeoutMs);
    // The next line, without its line feed. False at the end of the output,
    // past TimeoutMs, or when MaxBytes came without a line feed: the channel
    // is then of no more use.
    bool ReadLine(std::string& Line, size_t MaxBytes, int TimeoutMs);
    bool IsOpen() const;
    void Close();

private:
    struct TState;
    std::unique_ptr<TState> State;
};

// The pid of the master answering at ControlPath, 0 when none does.
pid_t MasterAlive(const std::string& ControlPath, int TimeoutMs);

// Asks the master at ControlPath to end; true when it agreed.
bool TerminateMaster(const std::string& ControlPath, int TimeoutMs);

} // namespace sshlink

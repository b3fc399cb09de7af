#pragma once
// One run of the root code for the kills of a run of requests: a session of
// the master runs the gate (remote/loopstart.sh) as root itself or under
// sudo -n, the gate takes the root code, and its loop (remote/rootloop.sh)
// reads one request line and answers one line "T code" per kill, checking
// each as the single kill step does. A loop takes kLoopMax requests at most;
// it ends when it is closed (its input ends), on any error and on a line it
// refuses.

#include "sshlink/SshMux.h"
#include "ts/ScriptNumbers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ts::ssh {

inline constexpr size_t kLoopMax = ScriptNumber("loopmax");
inline constexpr size_t kLoopLineMax = ScriptNumber("loopline");

// The request line of a kill, line feed included; empty for a process id
// the loop never takes (0, or beyond what kill() takes as one process).
std::string LoopKillLine(uint32_t ProcessId, std::optional<uint32_t> Session);
// The code of an answer line "T code"; nothing for any other line.
std::optional<uint32_t> LoopAnswerCode(std::string_view Line);

class TRootLoop {
public:
    // Opens the session over the master at ControlPath (only one that
    // AcceptMaster takes) and starts the loop with the root code for
    // ProcRoot. False when no master took it, when neither root nor sudo -n
    // let us in, or when the loop did not start.
    bool Open(const std::string& ControlPath, const std::function<bool(pid_t)>& AcceptMaster,
              std::string_view ProcRoot, int TimeoutMs);
    // The code the loop answered for the kill; nothing when the loop failed
    // or is full (it is closed then) or the id is none it takes.
    std::optional<uint32_t> Kill(uint32_t ProcessId, std::optional<uint32_t> Session);
    bool IsOpen() const { return Channel.IsOpen(); }
    void Close() { Channel.Close(); }

private:
    sshlink::TMuxChannel Channel;
    size_t iRequests = 0;
    int iTimeoutMs = 0;
};

} // namespace ts::ssh

#pragma once
// One run of the root code for the privileged acts of a run of requests: a
// session of the master runs the gate (remote/loopstart.sh) as root itself or
// under sudo -n, the gate takes the root code, and its loop
// (remote/rootloop.sh) reads request lines and answers one line "T code" per
// kill or session verb, checking each as the single root step does. A loop
// takes kLoopMax lines at most; it ends when it is closed (its input ends),
// on any error and on a line it refuses.

#include "sshlink/SshMux.h"
#include "ts/ScriptNumbers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ts::ssh {

inline constexpr size_t kLoopMax = ScriptNumber("loopmax");
inline constexpr size_t kLoopLineMax = ScriptNumber("loopline");
inline constexpr size_t kLoopPidMax = ScriptNumber("pidmax");

// The session verbs the loop takes.
enum class TLoopVerb { Logoff, Disconnect, Message };

// The request line of a kill, line feed included; empty for a process id
// the loop never takes (0, or beyond what kill() takes as one process).
std::string LoopKillLine(uint32_t ProcessId, std::optional<uint32_t> Session);
// The lines of a session verb: "pids" lines of at most kLoopLineMax bytes
// naming the candidates (processes of 0 or beyond kill()'s range left out),
// then the verb's own line; empty when there are more than kLoopPidMax.
std::string LoopSessionLines(TLoopVerb Verb, uint32_t Session,
                             std::span<const uint32_t> Candidates);
// The code of an answer line "T code"; nothing for any other line.
std::optional<uint32_t> LoopAnswerCode(std::string_view Line);

class TRootLoop {
public:
    // Opens the session over the master at ControlPath (only one that
    // AcceptMaster takes) and starts the loop with Code (LoopCode). False
    // when no master took it, when neither root nor sudo -n let us in, or
    // when the loop did not start.
    bool Open(const std::string& ControlPath, const std::function<bool(pid_t)>& AcceptMaster,
              const std::string& Code, int TimeoutMs);
    // The code the loop answered for the kill; nothing when the loop failed
    // or is full (it is closed then) or the id is none it takes.
    std::optional<uint32_t> Kill(uint32_t ProcessId, std::optional<uint32_t> Session);
    // The code the loop answered for a session verb on Session, whose
    // processes are among Candidates. Nothing as for a kill; bSent tells
    // whether the request had gone out before the loop failed.
    std::optional<uint32_t> SessionVerb(TLoopVerb Verb, uint32_t Session,
                                        std::span<const uint32_t> Candidates, bool& bSent);
    bool IsOpen() const { return Channel.IsOpen(); }
    void Close() { Channel.Close(); }

private:
    // Sends Lines (Count of them) and reads the one answer.
    std::optional<uint32_t> Ask(const std::string& Lines, size_t Count, bool& bSent);

    sshlink::TMuxChannel Channel;
    size_t iRequests = 0;
    int iTimeoutMs = 0;
};

} // namespace ts::ssh

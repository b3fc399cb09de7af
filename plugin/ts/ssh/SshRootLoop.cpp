/*
 * Talks to a command loop at the far end of an ssh channel, one request and one answer at a time.
 * Open starts the loop through a short handshake; Kill and SessionVerb build request lines and
 * pass them to Ask, which counts the lines against a limit, sends them and reads a single code
 * back. A failed exchange closes the channel, so later requests return nothing until Open succeeds
 * again.
 */
#include "ts/ssh/SshRootLoop.h"

#include "ts/ssh/RemotePieces.h"
#include "ts/ssh/SshScript.h"

#include <algorithm>
#include <charconv>

namespace ts::ssh {

namespace {

// The lines before the loop runs: the gate's and the loop's first words,
// or sudo's refusal, which is short as well.
constexpr size_t kStartLineMax = 512;

const char* LoopVerbName(TLoopVerb Verb)
{
    switch (Verb) {
    case TLoopVerb::Logoff:
        return "logoff";
    case TLoopVerb::Disconnect:
        return "disconnect";
    case TLoopVerb::Message:
        return "message";
    }
    return "logoff";
}

} // namespace

std::string LoopKillLine(uint32_t ProcessId, std::optional<uint32_t> Session)
{
    // To kill(), 0 means the caller's process group, and numbers above 2147483647 do not fit a
    // positive pid_t. The empty result tells Kill to send nothing. Otherwise process 42 gives
    // "kill 42 7" with session 7 and "kill 42 -" without one.
    if (ProcessId == 0 || ProcessId > 2147483647u)
        return {};
    std::string line = "kill " + std::to_string(ProcessId) + ' ';
    line += Session ? std::to_string(*Session) : std::string("-");
    line += '\n';
    return line;
}

// Candidates go first, wrapped over as many "pids" lines as needed, and the verb comes last.
// Disconnect of session 3 with 10 and 11 gives "pids 10 11" and then "disconnect 3". Numbers out
// of range are left out, while too many candidates give an empty result.
std::string LoopSessionLines(TLoopVerb Verb, uint32_t Session, std::span<const uint32_t> Candidates)
{
    if (Candidates.size() > kLoopPidMax)
        return {};
    std::string lines, line;
    for (uint32_t pid : Candidates) {
        if (pid == 0 || pid > 2147483647u)
            continue;
        const std::string word = ' ' + std::to_string(pid);
        if (!line.empty() && line.size() + word.size() > kLoopLineMax) {
            lines += line + '\n';
            line.clear();
        }
        if (line.empty())
            line = "pids";
        line += word;
    }
    if (!line.empty())
        lines += line + '\n';
    lines += LoopVerbName(Verb);
    lines += ' ' + std::to_string(Session) + '\n';
    return lines;
}

std::optional<uint32_t> LoopAnswerCode(std::string_view Line)
{
    // Twelve characters are "T " and ten digits, the longest 32-bit number. "T 0" is valid, "T 07"
    // is not.
    if (Line.size() < 3 || Line.size() > 12 || Line.substr(0, 2) != "T " ||
        (Line.size() > 3 && Line[2] == '0'))
        return std::nullopt;
    uint32_t code = 0;
    const char* end = Line.data() + Line.size();
    auto [at, error] = std::from_chars(Line.data() + 2, end, code);
    // from_chars reports a number too large for 32 bits, and stopping before the end means that
    // something other than digits was there.
    if (error != std::errc() || at != end)
        return std::nullopt;
    return code;
}

bool TRootLoop::Open(const std::string& ControlPath, const std::function<bool(pid_t)>& AcceptMaster,
                     const std::string& Code, int TimeoutMs)
{
    iRequests = 0;
    iTimeoutMs = TimeoutMs;
    std::string line;
    // The order is the handshake: Code is sent only after "tsl-run" has been read, and the loop
    // counts as open only after "tsl-loop". The first step that fails skips the rest.
    if (!Channel.Open(ControlPath, kRemoteCommand, TimeoutMs, AcceptMaster) ||
        !Channel.Write(remote::kLoopStart, TimeoutMs) ||
        !Channel.ReadLine(line, kStartLineMax, TimeoutMs) || line != "tsl-run" ||
        !Channel.Write("tsl-code\n" + Code + "\n", TimeoutMs) ||
        !Channel.ReadLine(line, kStartLineMax, TimeoutMs) || line != "tsl-loop") {
        Channel.Close();
        return false;
    }
    return true;
}

std::optional<uint32_t> TRootLoop::Kill(uint32_t ProcessId, std::optional<uint32_t> Session)
{
    const std::string request = LoopKillLine(ProcessId, Session);
    if (request.empty())
        return std::nullopt;
    bool bSent = false;
    return Ask(request, 1, bSent);
}

std::optional<uint32_t> TRootLoop::SessionVerb(TLoopVerb Verb, uint32_t Session,
                                               std::span<const uint32_t> Candidates, bool& bSent)
{
    bSent = false;
    const std::string lines = LoopSessionLines(Verb, Session, Candidates);
    if (lines.empty())
        return std::nullopt;
    // Each line counts towards the limit, although the group gets one answer.
    return Ask(lines, static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')), bSent);
}

std::optional<uint32_t> TRootLoop::Ask(const std::string& Lines, size_t Count, bool& bSent)
{
    if (!IsOpen())
        return std::nullopt;
    // Compares with what is left instead of adding, so a large Count cannot overflow the sum.
    if (Count > kLoopMax - iRequests) {
        Channel.Close();
        return std::nullopt;
    }
    iRequests += Count;
    // Set before the write, because a write that fails may still have delivered something. Without
    // an answer, true means that the request may have been carried out, and false that nothing was
    // sent.
    bSent = true;
    std::string answer;
    std::optional<uint32_t> code;
    if (!Channel.Write(Lines, iTimeoutMs) || !Channel.ReadLine(answer, kLoopLineMax, iTimeoutMs) ||
        !(code = LoopAnswerCode(answer))) {
        // A late answer left in an open channel would be taken for the answer to the next request.
        Channel.Close();
        return std::nullopt;
    }
    return code;
}

} // namespace ts::ssh

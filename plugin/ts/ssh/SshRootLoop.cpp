#include "ts/ssh/SshRootLoop.h"

#include "ts/ssh/RemotePieces.h"
#include "ts/ssh/SshScript.h"

#include <charconv>

namespace ts::ssh {

namespace {

// The lines before the loop runs: the gate's and the loop's first words,
// or sudo's refusal, which is short as well.
constexpr size_t kStartLineMax = 512;

} // namespace

std::string LoopKillLine(uint32_t ProcessId, std::optional<uint32_t> Session)
{
    if (ProcessId == 0 || ProcessId > 2147483647u)
        return {};
    std::string line = "kill " + std::to_string(ProcessId) + ' ';
    line += Session ? std::to_string(*Session) : std::string("-");
    line += '\n';
    return line;
}

std::optional<uint32_t> LoopAnswerCode(std::string_view Line)
{
    if (Line.size() < 3 || Line.size() > 12 || Line.substr(0, 2) != "T " ||
        (Line.size() > 3 && Line[2] == '0'))
        return std::nullopt;
    uint32_t code = 0;
    const char* end = Line.data() + Line.size();
    auto [at, error] = std::from_chars(Line.data() + 2, end, code);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return code;
}

bool TRootLoop::Open(const std::string& ControlPath, const std::function<bool(pid_t)>& AcceptMaster,
                     std::string_view ProcRoot, int TimeoutMs)
{
    iRequests = 0;
    iTimeoutMs = TimeoutMs;
    std::string line;
    if (!Channel.Open(ControlPath, kRemoteCommand, TimeoutMs, AcceptMaster) ||
        !Channel.Write(remote::kLoopStart, TimeoutMs) ||
        !Channel.ReadLine(line, kStartLineMax, TimeoutMs) || line != "tsl-run" ||
        !Channel.Write("tsl-code\n" + LoopCode(ProcRoot) + "\n", TimeoutMs) ||
        !Channel.ReadLine(line, kStartLineMax, TimeoutMs) || line != "tsl-loop") {
        Channel.Close();
        return false;
    }
    return true;
}

std::optional<uint32_t> TRootLoop::Kill(uint32_t ProcessId, std::optional<uint32_t> Session)
{
    const std::string request = LoopKillLine(ProcessId, Session);
    if (request.empty() || !IsOpen())
        return std::nullopt;
    if (iRequests == kLoopMax) {
        Channel.Close();
        return std::nullopt;
    }
    ++iRequests;
    std::string answer;
    std::optional<uint32_t> code;
    if (!Channel.Write(request, iTimeoutMs) ||
        !Channel.ReadLine(answer, kLoopLineMax, iTimeoutMs) || !(code = LoopAnswerCode(answer))) {
        Channel.Close();
        return std::nullopt;
    }
    return code;
}

} // namespace ts::ssh

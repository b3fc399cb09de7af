// The remote script's answer as the ssh provider reads it. Whatever parses
// is within the caps, and written out again it parses to the same answer.

#include "Require.h"
#include "ts/ssh/SshAnswer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace ts::ssh;

void AppendName(std::string& Out, const std::string& Name)
{
    for (char c : Name) {
        if (c == '\\')
            Out += "\\\\";
        else if (c == '\t')
            Out += "\\t";
        else if (c == '\n')
            Out += "\\n";
        else
            Out.push_back(c);
    }
}

std::string Write(const TAnswer& Answer)
{
    std::string text = "TSL1\n";
    if (Answer.bHasResult)
        text += "R " + std::to_string(Answer.Result) + "\n";
    if (Answer.SnapshotError != 0)
        text += "X " + std::to_string(Answer.SnapshotError) + "\n";
    for (const TRemoteSession& session : Answer.Sessions) {
        text += "S " + std::to_string(session.SessionId) + "\t";
        AppendName(text, session.UserName);
        text += "\n";
    }
    for (const TRemoteProcess& process : Answer.Processes) {
        text += "P " + std::to_string(process.ProcessId) + "\t" +
                std::to_string(process.SessionId) + "\t";
        AppendName(text, process.Name);
        text += "\n";
    }
    if (Answer.bHasSnapshot)
        text += "E\n";
    return text;
}

bool Same(const TAnswer& A, const TAnswer& B)
{
    if (A.bHasResult != B.bHasResult || A.Result != B.Result || A.bHasSnapshot != B.bHasSnapshot ||
        A.SnapshotError != B.SnapshotError || A.Sessions.size() != B.Sessions.size() ||
        A.Processes.size() != B.Processes.size())
        return false;
    for (size_t i = 0; i < A.Sessions.size(); ++i)
        if (A.Sessions[i].SessionId != B.Sessions[i].SessionId ||
            A.Sessions[i].UserName != B.Sessions[i].UserName)
            return false;
    for (size_t i = 0; i < A.Processes.size(); ++i)
        if (A.Processes[i].ProcessId != B.Processes[i].ProcessId ||
            A.Processes[i].SessionId != B.Processes[i].SessionId ||
            A.Processes[i].Name != B.Processes[i].Name)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    TAnswer answer;
    if (ParseAnswer(text, answer) != TParse::Answer)
        return 0;
    Require(answer.Sessions.size() <= kMaxSessions && answer.Processes.size() <= kMaxProcesses,
            "an answer holds more rows than the caps");
    for (const TRemoteSession& session : answer.Sessions)
        Require(session.UserName.size() <= ts::kMaxNameBytes, "a user name beyond the cap");
    for (const TRemoteProcess& process : answer.Processes)
        Require(process.Name.size() <= ts::kMaxNameBytes, "a process name beyond the cap");

    TAnswer again;
    Require(ParseAnswer(Write(answer), again) == TParse::Answer && Same(answer, again),
            "the answer written out again parses differently");
    return 0;
}

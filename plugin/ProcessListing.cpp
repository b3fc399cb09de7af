#include "ActionRequest.h"

#include "PluginTexts.h"

namespace vantor {

namespace {

void AppendDecimal(std::u16string& Out, uint32_t Value)
{
    char16_t digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + Value % 10);
        Value /= 10;
    } while (Value != 0);
    while (count > 0)
        Out.push_back(digits[--count]);
}

// A line break inside a name would forge rows of the listing; like ps, show
// every control character as "?". Commas stay as they are.
void AppendField(std::u16string& Out, std::u16string_view Text)
{
    for (char16_t c : Text)
        Out.push_back((c < 0x20 || c == 0x7F) ? u'?' : c);
}

} // namespace

void TActionRequest::LoadSessionUsers()
{
    SessionUsers.clear();
    std::vector<uint32_t> sessions;
    if (!ServerHandle->EnumerateSessions(sessions))
        return;
    for (uint32_t sessionId : sessions) {
        std::u16string userName;
        if (ServerHandle->QuerySessionUserName(sessionId, userName))
            SessionUsers.emplace_back(std::move(userName), sessionId);
    }
}

const std::u16string* TActionRequest::FindSessionUserEntry(uint32_t SessionId) const
{
    for (const auto& [userName, sessionId] : SessionUsers)
        if (sessionId == SessionId)
            return &userName;
    return nullptr;
}

std::u16string TActionRequest::FindSessionUser(uint32_t SessionId) const
{
    const std::u16string* userName = FindSessionUserEntry(SessionId);
    return userName ? *userName : std::u16string();
}

bool TActionRequest::ExcludedInRun(const ts::TProcessRecord& Process) const
{
    return (!RunExcludedProcesses.empty() && RunExcludedProcesses.count(Process.ProcessId)) ||
           (!RunExcludedSessions.empty() && RunExcludedSessions.count(Process.SessionId));
}

void TActionRequest::EndRun()
{
    RunExcludedProcesses.clear();
    RunExcludedSessions.clear();
    bListingOwed = false;
}

int32_t TActionRequest::ListProcesses(uint32_t ExcludeProcessId, uint32_t ExcludeSessionId)
{
    LoadSessionUsers();
    if (ExcludeSessionId == 0)
        ExcludeSessionId = 0xFFFFFFFFu; // session 0 is never left out
    OutputText = texts::kListingHeader;
    std::vector<ts::TProcessRecord> processes;
    if (!ServerHandle->EnumerateProcesses(processes))
        return AppendFailure(texts::kListFailed, ServerHandle->LastError());

    OutputText.reserve(OutputText.size() + processes.size() * (ComputerName.size() + 40));
    for (const ts::TProcessRecord& process : processes) {
        if (process.ProcessId == ExcludeProcessId || process.SessionId == ExcludeSessionId ||
            ExcludedInRun(process))
            continue;
        OutputText += ComputerName;
        OutputText.push_back(texts::kFieldSeparator);
        AppendField(OutputText, process.ProcessName);
        OutputText.push_back(texts::kFieldSeparator);
        AppendDecimal(OutputText, process.ProcessId);
        OutputText.push_back(texts::kFieldSeparator);
        AppendDecimal(OutputText, process.SessionId);
        OutputText.push_back(texts::kFieldSeparator);
        const std::u16string* userName = FindSessionUserEntry(process.SessionId);
        if (userName && !userName->empty())
            AppendField(OutputText, *userName);
        else
            OutputText += texts::kSystemUser;
        OutputText += texts::kLineEnd;
    }
    return 1;
}

} // namespace vantor

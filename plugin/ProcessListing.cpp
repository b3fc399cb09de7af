#include "ActionRequest.h"

#include "PluginTexts.h"

#include <algorithm>
#include <cerrno>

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

// C0, DEL and C1: a line break would forge rows, an escape drive a terminal.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A name as one field. Like ps, every control character shows as "?". A
// name holding a comma, a double quote or a backslash would shift the
// columns, so it goes out as one quoted value ("...", with \" and \\);
// so does one that bQuoted asks for. Every other name goes out as it is, as
// it always did.
void AppendField(std::u16string& Out, std::u16string_view Text, bool bQuoted = false)
{
    bQuoted = bQuoted || Text.find_first_of(texts::kQuotedCharacters) != std::u16string_view::npos;
    if (bQuoted)
        Out.push_back(texts::kQuote);
    for (char16_t c : Text) {
        if (IsControl(c))
            c = u'?';
        else if (bQuoted && (c == texts::kQuote || c == texts::kEscape))
            Out.push_back(texts::kEscape);
        Out.push_back(c);
    }
    if (bQuoted)
        Out.push_back(texts::kQuote);
}

// The host takes a line that starts with the failure marker, after blanks,
// for a failure: the computer, first in each row, must not look like one.
// A tab would go out as "?".
bool LooksLikeFailure(std::u16string_view Text)
{
    const size_t start = Text.find_first_not_of(u' ');
    return start != std::u16string_view::npos &&
           Text.substr(start).starts_with(texts::kFailureMarker);
}

} // namespace

void TActionRequest::LoadSessionUsers()
{
    SessionUsers.clear();
    SessionIndex.clear();
    std::vector<uint32_t> sessions;
    if (!ServerHandle->EnumerateSessions(sessions))
        return;
    for (uint32_t sessionId : sessions) {
        std::u16string userName;
        if (ServerHandle->QuerySessionUserName(sessionId, userName)) {
            SessionIndex.emplace(sessionId, SessionUsers.size());
            SessionUsers.emplace_back(std::move(userName), sessionId);
        }
    }
}

const std::u16string* TActionRequest::FindSessionUserEntry(uint32_t SessionId) const
{
    auto found = SessionIndex.find(SessionId);
    return found == SessionIndex.end() ? nullptr : &SessionUsers[found->second].first;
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

    std::u16string computer;
    AppendField(computer, ComputerName, LooksLikeFailure(ComputerName));
    OutputText.reserve(
        std::min(kMaxListingUnits, OutputText.size() + processes.size() * (computer.size() + 40)));
    for (const ts::TProcessRecord& process : processes) {
        if (process.ProcessId == ExcludeProcessId || process.SessionId == ExcludeSessionId ||
            ExcludedInRun(process))
            continue;
        OutputText += computer;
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
        if (OutputText.size() > kMaxListingUnits) {
            OutputText = texts::kListingHeader;
            return AppendFailure(texts::kListFailed, EMSGSIZE);
        }
    }
    return 1;
}

} // namespace vantor

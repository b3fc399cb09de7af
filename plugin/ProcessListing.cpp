#include "ActionRequest.h"

#include "PluginTexts.h"
#include "Utf.h"
#include "sshlink/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace vantor {

namespace {

void AppendDecimal(std::u16string& Out, uint64_t Value)
{
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + Value % 10);
        Value /= 10;
    } while (Value != 0);
    while (count > 0)
        Out.push_back(digits[--count]);
}

// C0, DEL and C1: a line break would forge rows, an escape drive a terminal.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsQuotedCharacter(char c)
{
    return std::u16string_view(texts::kQuotedCharacters).find(static_cast<unsigned char>(c)) !=
           std::u16string_view::npos;
}

// A name (UTF-8) as one field. Like ps, every control character shows as
// "?", and a malformed sequence as U+FFFD. A name holding a comma, a double
// quote or a backslash would shift the columns, so it goes out as one quoted
// value ("...", with \" and \\); so does one that bQuoted asks for. Every
// other name goes out as it is, as it always did.
void AppendField(std::u16string& Out, std::string_view Text, bool bQuoted = false)
{
    bQuoted = bQuoted || std::any_of(Text.begin(), Text.end(), IsQuotedCharacter);
    if (bQuoted)
        Out.push_back(texts::kQuote);
    for (size_t i = 0; i < Text.size();) {
        char32_t c = static_cast<unsigned char>(Text[i]);
        if (c < 0x80)
            ++i;
        else
            sshlink::NextCodePoint(Text, i, c);
        if (IsControl(c))
            c = u'?';
        else if (bQuoted && (c == texts::kQuote || c == texts::kEscape))
            Out.push_back(texts::kEscape);
        AppendCodePointAsUtf16(Out, c);
    }
    if (bQuoted)
        Out.push_back(texts::kQuote);
}

// The host takes a line that starts with the failure marker, after blanks,
// for a failure: the computer, first in each row, must not look like one.
// A tab would go out as "?".
bool LooksLikeFailure(std::string_view Text)
{
    const size_t start = Text.find_first_not_of(' ');
    return start != std::string_view::npos && Text.substr(start).starts_with(VANTOR_FAILURE_MARKER);
}

// A time or a count; unknown (negative) is an empty field.
void AppendKnown(std::u16string& Out, int64_t Value)
{
    Out.push_back(texts::kFieldSeparator);
    if (Value >= 0)
        AppendDecimal(Out, static_cast<uint64_t>(Value));
}

const char16_t* KindWord(ts::TSessionKind Kind)
{
    switch (Kind) {
    case ts::TSessionKind::Ssh:
        return u"" VANTOR_KIND_SSH;
    case ts::TSessionKind::Xrdp:
        return u"" VANTOR_KIND_XRDP;
    case ts::TSessionKind::X2Go:
        return u"" VANTOR_KIND_X2GO;
    case ts::TSessionKind::Console:
        return u"" VANTOR_KIND_CONSOLE;
    case ts::TSessionKind::Other:
        break;
    }
    return u"" VANTOR_KIND_OTHER;
}

const char16_t* StateWord(ts::TSessionState State)
{
    switch (State) {
    case ts::TSessionState::Active:
        return u"" VANTOR_STATE_ACTIVE;
    case ts::TSessionState::Disconnected:
        return u"" VANTOR_STATE_DISCONNECTED;
    case ts::TSessionState::Closing:
        return u"" VANTOR_STATE_CLOSING;
    case ts::TSessionState::Unknown:
        break;
    }
    return u"";
}

// One row of the listing: computer, name, process, session, user.
void AppendRow(std::u16string& Out, std::u16string_view Computer, const ts::TProcessRecord& Process,
               std::u16string_view User)
{
    Out += Computer;
    Out.push_back(texts::kFieldSeparator);
    AppendField(Out, Process.ProcessName);
    Out.push_back(texts::kFieldSeparator);
    AppendDecimal(Out, Process.ProcessId);
    Out.push_back(texts::kFieldSeparator);
    AppendDecimal(Out, Process.SessionId);
    Out.push_back(texts::kFieldSeparator);
    Out += User;
}

// The details of a row: the process's, then its session's (Session null on
// every row of a session but its first).
void AppendDetails(std::u16string& Out, const ts::TProcessRecord& Process,
                   const ts::TSessionRecord* Session)
{
    Out.push_back(texts::kFieldSeparator);
    AppendField(Out, Process.Owner);
    Out.push_back(texts::kFieldSeparator);
    AppendDecimal(Out, Process.CpuMs);
    Out.push_back(texts::kFieldSeparator);
    AppendDecimal(Out, Process.MemoryKiB);
    Out.push_back(texts::kFieldSeparator);
    AppendDecimal(Out, Process.AgeMs);
    if (Session == nullptr) {
        Out.append(6, texts::kFieldSeparator);
        return;
    }
    Out.push_back(texts::kFieldSeparator);
    Out += KindWord(Session->Kind);
    Out.push_back(texts::kFieldSeparator);
    Out += StateWord(Session->State);
    Out.push_back(texts::kFieldSeparator);
    AppendField(Out, Session->Client);
    AppendKnown(Out, Session->LogonTime);
    AppendKnown(Out, Session->State == ts::TSessionState::Disconnected ? Session->DisconnectedSince
                                                                       : -1);
    AppendKnown(Out, Session->IdleSeconds);
}

// What the details add to a row at most, besides the owner's name and the
// client's address: separators, quotes, words and numbers.
constexpr size_t kDetailsBound = 10 + 4 + 12 + 12 + 7 * 20;

} // namespace

void TActionRequest::IndexSessionUsers(const std::vector<ts::TSessionRecord>& Sessions)
{
    SessionUsers.clear();
    SessionIndex.clear();
    SessionUsers.reserve(Sessions.size());
    for (const ts::TSessionRecord& session : Sessions) {
        if (!SessionIndex.emplace(session.SessionId, SessionUsers.size()).second)
            continue;
        TSessionUser user{Utf8ToUtf16(session.UserName), {}, &session};
        if (session.UserName.empty())
            user.Field = texts::kSystemUser;
        else
            AppendField(user.Field, session.UserName);
        SessionUsers.push_back(std::move(user));
    }
}

std::u16string TActionRequest::FindSessionUser(uint32_t SessionId) const
{
    auto found = SessionIndex.find(SessionId);
    return found == SessionIndex.end() ? std::u16string() : SessionUsers[found->second].Name;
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
    if (ExcludeSessionId == 0)
        ExcludeSessionId = 0xFFFFFFFFu; // session 0 is never left out
    const bool details = DetailsWanted();
    OutputText = details ? texts::kDetailsHeader : texts::kListingHeader;
    ts::TSnapshot snapshot;
    if (!ServerHandle->Snapshot(snapshot))
        return AppendFailure(texts::kListFailed, ServerHandle->LastError());
    IndexSessionUsers(snapshot.Sessions);

    std::u16string computer;
    AppendField(computer, sComputerName, LooksLikeFailure(sComputerName));
    const std::u16string_view systemUser = texts::kSystemUser;
    auto listed = [&](const ts::TProcessRecord& Process) {
        return Process.ProcessId != ExcludeProcessId && Process.SessionId != ExcludeSessionId &&
               !ExcludedInRun(Process);
    };
    auto userOf = [&](const ts::TProcessRecord& Process) {
        auto user = SessionIndex.find(Process.SessionId);
        return user == SessionIndex.end() ? systemUser
                                          : std::u16string_view(SessionUsers[user->second].Field);
    };
    // A session's details go out once, on its first row; the system session
    // has a record only where the server keeps one.
    const ts::TSessionRecord systemSession;
    std::unordered_set<uint32_t> detailed;
    auto appendRow = [&](std::u16string& Out, const ts::TProcessRecord& Process) {
        AppendRow(Out, computer, Process, userOf(Process));
        if (details) {
            const ts::TSessionRecord* session = nullptr;
            if (detailed.insert(Process.SessionId).second) {
                auto found = SessionIndex.find(Process.SessionId);
                session = found == SessionIndex.end() ? &systemSession
                                                      : SessionUsers[found->second].Record;
            }
            AppendDetails(Out, Process, session);
        }
        Out += texts::kLineEnd;
    };
    // The cap holds before anything is made. A bound first: a name takes at
    // most two units a byte and its quotes, an id ten digits. Only a listing
    // the bound lets pass the cap is measured row by row, and one too large
    // is never built.
    size_t units = OutputText.size();
    size_t longestClient = 0;
    for (const ts::TSessionRecord& session : snapshot.Sessions)
        longestClient = std::max(longestClient, session.Client.size());
    for (const ts::TProcessRecord& process : snapshot.Processes)
        if (listed(process))
            units += computer.size() + 2 * process.ProcessName.size() + 2 + 2 * 10 +
                     userOf(process).size() + 4 + std::u16string_view(texts::kLineEnd).size() +
                     (details ? kDetailsBound + 2 * (process.Owner.size() + longestClient) : 0);
    if (units > kMaxListingUnits) {
        units = OutputText.size();
        std::u16string row;
        for (const ts::TProcessRecord& process : snapshot.Processes) {
            if (!listed(process))
                continue;
            row.clear();
            appendRow(row, process);
            units += row.size();
            if (units > kMaxListingUnits)
                return AppendFailure(texts::kListFailed, EMSGSIZE);
        }
    }
    OutputText.reserve(units);
    detailed.clear();
    for (const ts::TProcessRecord& process : snapshot.Processes)
        if (listed(process))
            appendRow(OutputText, process);
    return 1;
}

} // namespace vantor

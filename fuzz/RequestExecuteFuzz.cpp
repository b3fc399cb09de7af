// The plug-in's five functions with any computer, value names, values and
// action names, over the simulated server of the plug-in tests (never the
// real providers: a fuzzer must not signal processes). Every answer is
// UTF-8; every listing row is five fields, free of control characters, and
// names a process of the server with its session's user; a request that
// ends its run leaves no connection open.
//
// The input is a script, one line each:
//   computer NAME              the request's computer (the first line only)
//   session ID USER            a session of the server; "session!" fails its query
//   process SESSION PID NAME   a process of the server
//   fail WHAT CODE             open, sessions, processes, kill, message,
//                              disconnect or logoff fails with CODE
//   value NAME=VALUE           RequestSetValue
//   run ACTION                 RequestExecute
//   clear                      RequestClear

#include "Require.h"
#include "SimulatedServer.h"
#include "Utf.h"
#include "sshlink/Utf8.h"
#include "vantor/ActionPlugin.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

vantor::test::TSimProvider& FuzzProvider()
{
    static vantor::test::TSimProvider provider;
    return provider;
}

// The next line of Script, taken off it.
std::string_view TakeLine(std::string_view& Script)
{
    const size_t end = Script.find('\n');
    const std::string_view line = Script.substr(0, end);
    Script.remove_prefix(end == std::string_view::npos ? Script.size() : end + 1);
    return line;
}

// The next word of Line, taken off it with the blank after it.
std::string_view TakeWord(std::string_view& Line)
{
    const size_t end = Line.find(' ');
    const std::string_view word = Line.substr(0, end);
    Line.remove_prefix(end == std::string_view::npos ? Line.size() : end + 1);
    return word;
}

uint32_t TakeId(std::string_view& Line)
{
    uint64_t value = 0;
    for (char c : TakeWord(Line))
        if (c >= '0' && c <= '9')
            value = (value * 10 + uint64_t(c - '0')) & 0xFFFFFFFFu;
    return uint32_t(value);
}

// The text as it crosses the C boundary: up to its first NUL.
std::string CText(std::string_view Text) { return std::string(Text).c_str(); }

// The server's part of the script.
bool ReadServerLine(std::string_view Line, vantor::test::TSimState& State)
{
    const std::string_view what = TakeWord(Line);
    if (what == "session" || what == "session!") {
        // "session!": the server has no record of it, so its rows show no user.
        const uint32_t id = TakeId(Line);
        if (what == "session")
            State.Sessions.push_back({id, std::string(Line)});
    } else if (what == "process") {
        const uint32_t session = TakeId(Line);
        const uint32_t pid = TakeId(Line);
        State.Processes.push_back({session, pid, std::string(Line)});
    } else if (what == "fail") {
        const std::string_view failing = TakeWord(Line);
        const uint32_t code = TakeId(Line);
        if (failing == "open")
            State.OpenError = code;
        else if (failing == "sessions" || failing == "processes")
            State.SnapshotError = code;
        else
            State.CommandErrors[std::string(failing)] = code;
    } else {
        return false;
    }
    return true;
}

bool SameLetters(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if ((A[i] >= 'a' && A[i] <= 'z' ? char(A[i] - 32) : A[i]) != B[i])
            return false;
    return true;
}

bool IsUtf8WithoutControls(std::string_view Text, bool bLineBreaks)
{
    for (size_t i = 0; i < Text.size();) {
        char32_t c = 0;
        if (!sshlink::NextCodePoint(Text, i, c))
            return false;
        if ((c < 0x20 && !(bLineBreaks && (c == '\r' || c == '\n'))) || (c >= 0x7F && c <= 0x9F))
            return false;
    }
    return true;
}

// The fields of a listing row by the plug-in's quoting, or nothing.
std::vector<std::string> SplitRow(std::string_view Row)
{
    std::vector<std::string> fields;
    for (;;) {
        std::string field;
        if (!Row.empty() && Row.front() == '"') {
            size_t i = 1;
            for (; i < Row.size() && Row[i] != '"'; ++i) {
                if (Row[i] == '\\' && ++i == Row.size())
                    return {};
                field.push_back(Row[i]);
            }
            if (i == Row.size())
                return {};
            Row.remove_prefix(i + 1);
            if (!Row.empty() && Row.front() != ',')
                return {};
        } else {
            field.assign(Row.substr(0, Row.find(',')));
            Row.remove_prefix(field.size());
        }
        fields.push_back(std::move(field));
        if (Row.empty())
            return fields;
        Row.remove_prefix(1);
    }
}

std::string ExpectedUser(const vantor::test::TSimState& State, uint32_t SessionId)
{
    for (const ts::TSessionRecord& session : State.Sessions)
        if (session.SessionId == SessionId) {
            if (session.UserName.empty())
                break;
            std::u16string shown = vantor::Utf8ToUtf16(session.UserName);
            for (char16_t& c : shown)
                if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
                    c = u'?';
            return vantor::Utf16ToUtf8(shown);
        }
    return "System";
}

uint32_t Number(const std::string& Text)
{
    Require(!Text.empty() && Text.size() <= 10 &&
                Text.find_first_not_of("0123456789") == std::string::npos,
            "an id of a row is not a decimal");
    const unsigned long long value = std::stoull(Text);
    Require(value <= 0xFFFFFFFFull, "an id of a row beyond 32 bits");
    return uint32_t(value);
}

void CheckListing(std::string_view Listing, const vantor::test::TSimState& State)
{
    Listing.remove_prefix(std::string_view(VANTOR_LISTING_HEADER).size());
    while (!Listing.empty()) {
        const size_t end = Listing.find("\r\n");
        const std::string_view row = Listing.substr(0, end);
        Listing.remove_prefix(end == std::string_view::npos ? Listing.size() : end + 2);
        // A failure may end a listing, without a line end of its own; the
        // host takes a row that starts with the marker, after blanks, for one.
        const size_t start = std::min(row.find_first_not_of(" \t"), row.size());
        if (row.substr(start, 6) == VANTOR_FAILURE_MARKER) {
            Require(Listing.empty() && end == std::string_view::npos,
                    "more after the failure that ends a listing");
            return;
        }
        Require(end != std::string_view::npos, "a listing row without its line end");
        Require(IsUtf8WithoutControls(row, false), "a control character in a row");
        const std::vector<std::string> fields = SplitRow(row);
        Require(fields.size() == 5, "a row that is not five fields");
        const uint32_t processId = Number(fields[2]), sessionId = Number(fields[3]);
        bool bListed = false;
        for (const ts::TProcessRecord& process : State.Processes)
            bListed = bListed || (process.ProcessId == processId && process.SessionId == sessionId);
        Require(bListed, "a row names a process the server does not have");
        Require(fields[4] == ExpectedUser(State, sessionId), "a row names another user");
    }
}

} // namespace

// The exported functions open their servers here: the simulated one, which
// each input fills anew.
namespace ts {
TProvider& DefaultProvider() { return FuzzProvider(); }
} // namespace ts

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string_view script(reinterpret_cast<const char*>(Data), Size);
    vantor::test::TSimState& state = FuzzProvider().State;
    state = vantor::test::TSimState{};
    std::string sComputer = "srv";
    if (script.substr(0, 9) == "computer ") {
        std::string_view line = TakeLine(script);
        line.remove_prefix(9);
        sComputer = CText(line);
    }
    for (std::string_view rest = script; !rest.empty();)
        ReadServerLine(TakeLine(rest), state);

    void* request = RequestInit(sComputer.c_str());
    Require(request != nullptr, "no request handle");
    // Whether the values set since the last clear say that more follow:
    // the first value of a name counts.
    std::optional<bool> moreFollows;
    while (!script.empty()) {
        std::string_view line = TakeLine(script);
        const std::string_view what = TakeWord(line);
        if (what == "clear") {
            RequestClear(request);
            moreFollows.reset();
        } else if (what == "value") {
            const size_t equals = line.find('=');
            const std::string sName = CText(line.substr(0, equals));
            const std::string sValue =
                equals == std::string_view::npos ? std::string() : CText(line.substr(equals + 1));
            RequestSetValue(request, sName.c_str(), sValue.c_str());
            if (!moreFollows && SameLetters(sName, VANTOR_VALUE_MORE_FOLLOWS))
                moreFollows = sValue == VANTOR_MORE_FOLLOWS_YES;
        } else if (what == "run") {
            const std::string sAction = CText(line);
            const char* output = nullptr;
            RequestExecute(request, sAction.c_str(), &output);
            Require(output != nullptr, "no answer");
            const std::string_view answer(output);
            Require(IsUtf8WithoutControls(answer, true), "an answer that is not UTF-8 text");
            if (answer.substr(0, std::string_view(VANTOR_LISTING_HEADER).size()) ==
                VANTOR_LISTING_HEADER)
                CheckListing(answer, state);
            Require(state.iOpenConnections <= (moreFollows.value_or(false) ? 1 : 0),
                    "a connection left open after the run ended");
        }
    }
    RequestFree(request);
    Require(state.iOpenConnections == 0, "a connection left open after the request was freed");
    return 0;
}

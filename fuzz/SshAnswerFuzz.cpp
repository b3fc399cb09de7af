// The remote script's answer as the ssh provider reads it: as it arrives,
// in chunks. Fed in chunks it parses as the whole text does; whatever parses
// is within the caps, and written out again it parses to the same answer.

#include "Require.h"
#include "ts/ssh/SshAnswer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace ts::ssh;

// Escapes the characters that have a role in the format: a tab parts fields and a line feed ends a
// row. The backslash must be doubled as well, or a name with a real backslash followed by "t"
// would read back as a tab. Other bytes go out as they are.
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

const char* KindWord(ts::TSessionKind Kind)
{
    switch (Kind) {
    case ts::TSessionKind::Ssh:
        return "ssh";
    case ts::TSessionKind::Xrdp:
        return "xrdp";
    case ts::TSessionKind::X2Go:
        return "x2go";
    case ts::TSessionKind::Console:
        return "console";
    case ts::TSessionKind::Other:
        break;
    }
    return "other";
}

// Unknown becomes an empty field, which the reader has to turn back into Unknown for the round
// trip to hold.
const char* StateWord(ts::TSessionState State)
{
    switch (State) {
    case ts::TSessionState::Active:
        return "active";
    case ts::TSessionState::Disconnected:
        return "disconnected";
    case ts::TSessionState::Closing:
        return "closing";
    case ts::TSessionState::Unknown:
        break;
    }
    return "";
}

// Negative values become an empty field and lose their number, so the round trip holds only if a
// parsed negative is the very value the reader gives for an empty field.
std::string Seconds(int64_t Value) { return Value < 0 ? std::string() : std::to_string(Value); }

// Builds the text in one fixed order: the marker line, the single flags, sessions, processes, then
// the closing "E". A field added to the answer must be added here and in Same, or the round trip
// does not cover it.
std::string Write(const TAnswer& Answer)
{
    std::string text = "TSL1\n";
    if (Answer.bRootLoop)
        text += "U 1\n";
    if (Answer.bHasResult)
        text += "R " + std::to_string(Answer.Result) + "\n";
    // Zero means no error and gets no line.
    if (Answer.SnapshotError != 0)
        text += "X " + std::to_string(Answer.SnapshotError) + "\n";
    for (const TRemoteSession& session : Answer.Sessions) {
        text += "S " + std::to_string(session.SessionId) + "\t";
        AppendName(text, session.UserName);
        // The details flag has no line of its own; only the longer rows carry it. A session with
        // details reads "S 3\tbob\tssh\tactive\thost\t100\t\t5", where the empty field is a
        // negative DisconnectedSince.
        if (Answer.bHasDetails) {
            text +=
                std::string("\t") + KindWord(session.Kind) + "\t" + StateWord(session.State) + "\t";
            AppendName(text, session.Client);
            text += "\t" + Seconds(session.LogonTime) + "\t" + Seconds(session.DisconnectedSince) +
                    "\t" + Seconds(session.IdleSeconds);
        }
        text += "\n";
    }
    for (const TRemoteProcess& process : Answer.Processes) {
        text += "P " + std::to_string(process.ProcessId) + "\t" +
                std::to_string(process.SessionId) + "\t";
        AppendName(text, process.ProcessName);
        if (Answer.bHasDetails) {
            text += "\t";
            AppendName(text, process.Owner);
            text += "\t" + std::to_string(process.CpuMs) + "\t" +
                    std::to_string(process.MemoryKiB) + "\t" + std::to_string(process.AgeMs);
        }
        text += "\n";
    }
    if (Answer.bHasSnapshot)
        text += "E\n";
    return text;
}

// Compares field by field, rows in their order. The sizes are compared first, which keeps the
// indexes into B in range below. Result and SnapshotError count even when their flags are unset.
bool Same(const TAnswer& A, const TAnswer& B)
{
    if (A.bHasResult != B.bHasResult || A.Result != B.Result || A.bRootLoop != B.bRootLoop ||
        A.bHasSnapshot != B.bHasSnapshot || A.SnapshotError != B.SnapshotError ||
        A.bHasDetails != B.bHasDetails || A.Sessions.size() != B.Sessions.size() ||
        A.Processes.size() != B.Processes.size())
        return false;
    for (size_t i = 0; i < A.Sessions.size(); ++i)
        if (A.Sessions[i].SessionId != B.Sessions[i].SessionId ||
            A.Sessions[i].UserName != B.Sessions[i].UserName ||
            A.Sessions[i].Kind != B.Sessions[i].Kind ||
            A.Sessions[i].State != B.Sessions[i].State ||
            A.Sessions[i].Client != B.Sessions[i].Client ||
            A.Sessions[i].LogonTime != B.Sessions[i].LogonTime ||
            A.Sessions[i].DisconnectedSince != B.Sessions[i].DisconnectedSince ||
            A.Sessions[i].IdleSeconds != B.Sessions[i].IdleSeconds)
            return false;
    for (size_t i = 0; i < A.Processes.size(); ++i)
        if (A.Processes[i].ProcessId != B.Processes[i].ProcessId ||
            A.Processes[i].SessionId != B.Processes[i].SessionId ||
            A.Processes[i].ProcessName != B.Processes[i].ProcessName ||
            A.Processes[i].Owner != B.Processes[i].Owner ||
            A.Processes[i].CpuMs != B.Processes[i].CpuMs ||
            A.Processes[i].MemoryKiB != B.Processes[i].MemoryKiB ||
            A.Processes[i].AgeMs != B.Processes[i].AgeMs)
            return false;
    return true;
}

// The text fed in chunks whose sizes come from a generator seeded by the
// text itself: an input always falls apart the same way, and what the fuzzer
// changes moves the cuts too. Mostly small chunks, now and then a large one.
TParse ParseInChunks(std::string_view Text, TAnswer& Answer)
{
    uint64_t state = 14695981039346656037ull;
    // Every byte is mixed into the seed, with unsigned arithmetic wrapping at 64 bits. The cast
    // keeps bytes from 0x80 up from being sign-extended, which would make the cuts depend on the
    // platform's char.
    for (char c : Text)
        state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    TAnswerReader reader(Answer);
    while (!Text.empty()) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods (the lowest merely
        // alternates), so only the upper 31 bits are used.
        const uint64_t draw = state >> 33;
        // A draw divisible by 8 allows up to 70000 bytes, any other up to 16: draw 17 gives 1 + 17
        // % 16 = 2, draw 24 gives 1 + 24 % 70000 = 25. The 1 added keeps a chunk from being empty,
        // so the loop ends.
        const size_t size = 1 + static_cast<size_t>(draw % (draw % 8 == 0 ? 70000 : 16));
        reader.Feed(Text.substr(0, size));
        // substr cuts an overlong size by itself, but remove_prefix past the end is undefined,
        // hence the min.
        Text.remove_prefix(std::min(size, Text.size()));
    }
    return reader.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    TAnswer answer;
    const TParse parse = ParseAnswer(text, answer);
    TAnswer chunked;
    // The left side of && runs first, so chunked is filled before Same looks at it. When the
    // outcome is not an answer, only the outcomes must agree, as the two may hold different
    // partial contents.
    Require(ParseInChunks(text, chunked) == parse &&
                (parse != TParse::Answer || Same(answer, chunked)),
            "fed in chunks the answer parses differently");
    if (parse != TParse::Answer)
        return 0;
    Require(answer.Sessions.size() <= kMaxSessions && answer.Processes.size() <= kMaxProcesses,
            "an answer holds more rows than the caps");
    // The caps apply to names after unescaping. A name made of tabs is written at twice its
    // length, and the round trip below still has to accept it.
    for (const TRemoteSession& session : answer.Sessions)
        Require(session.UserName.size() <= ts::kMaxNameBytes &&
                    session.Client.size() <= ts::kMaxNameBytes,
                "a user name or client beyond the cap");
    for (const TRemoteProcess& process : answer.Processes)
        Require(process.ProcessName.size() <= ts::kMaxNameBytes &&
                    process.Owner.size() <= ts::kMaxNameBytes,
                "a process name or owner beyond the cap");

    TAnswer again;
    // Answers are compared, not texts, so the input may differ in spelling from what Write
    // produces.
    Require(ParseAnswer(Write(answer), again) == TParse::Answer && Same(answer, again),
            "the answer written out again parses differently");
    return 0;
}

/*
 * Parses the remote script's answer piece by piece. Feed first skips text up to the header line,
 * then cuts the body into lines and hands them on to ParseLine, which fills the caller's TAnswer.
 * A line split between chunks waits in sLine. Outcome is shared by the steps: once it leaves
 * Answer, Feed takes nothing more, and Finish reports it. Records parsed before a failure stay in
 * the TAnswer, so the outcome must be looked at first.
 */
#include "ts/ssh/SshAnswer.h"

#include <algorithm>

namespace ts::ssh {

namespace {

const std::string_view kHeader = "TSL1";

bool ParseId(std::string_view Text, uint32_t& Value)
{
    // Ten digits stay below 10^10, so the 64-bit sum cannot overflow; the range check after the
    // loop then refuses 4294967296 and accepts 4294967295.
    if (Text.empty() || Text.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    Value = static_cast<uint32_t>(v);
    return true;
}

// A count of a process: decimal, 1 to 20 digits, within 64 bits.
bool ParseCount(std::string_view Text, uint64_t& Value)
{
    if (Text.empty() || Text.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, since the overflow itself would wrap unseen. With v at
        // 1844674407370955161, the digit 5 passes and gives UINT64_MAX, while 6 lowers the bound
        // to 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    Value = v;
    return true;
}

// Seconds of a session: empty (unknown, -1) or a count that fits int64_t.
bool ParseSeconds(std::string_view Text, int64_t& Value)
{
    if (Text.empty()) {
        Value = -1;
        return true;
    }
    uint64_t v = 0;
    if (!ParseCount(Text, v) || v > static_cast<uint64_t>(INT64_MAX))
        return false;
    Value = static_cast<int64_t>(v);
    return true;
}

// The words of kinds and states, as the script writes them.
const struct {
    std::string_view Word;
    TSessionKind Kind;
} kKindWords[] = {
    {"ssh", TSessionKind::Ssh},     {"xrdp", TSessionKind::Xrdp},
    {"x2go", TSessionKind::X2Go},   {"console", TSessionKind::Console},
    {"other", TSessionKind::Other},
};
// The empty word is a row here, so an empty state parses as Unknown; kinds have no such row, and
// an empty kind is malformed.
const struct {
    std::string_view Word;
    TSessionState State;
} kStateWords[] = {
    {"", TSessionState::Unknown},
    {"active", TSessionState::Active},
    {"disconnected", TSessionState::Disconnected},
    {"closing", TSessionState::Closing},
};

bool ParseKind(std::string_view Text, TSessionKind& Kind)
{
    for (const auto& row : kKindWords)
        if (row.Word == Text) {
            Kind = row.Kind;
            return true;
        }
    return false;
}

bool ParseState(std::string_view Text, TSessionState& State)
{
    for (const auto& row : kStateWords)
        if (row.Word == Text) {
            State = row.State;
            return true;
        }
    return false;
}

// The name Text escapes, cut at the cap: bytes beyond it are checked, not kept.
bool Unescape(std::string_view Text, std::string& Out)
{
    Out.clear();
    // Room for what is kept, once: growing by doubling would leave a name of
    // the cap holding twice its size.
    Out.reserve(std::min(Text.size(), kMaxNameBytes + 1));
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c == '\\') {
            // A backslash as the last character escapes nothing and makes the name malformed.
            if (++i == Text.size())
                return false;
            switch (Text[i]) {
            case '\\':
                break;
            case 't':
                c = '\t';
                break;
            case 'n':
                c = '\n';
                break;
            default:
                return false;
            }
        }
        // Keeps up to one byte more than the cap, so that a name over it still differs in length
        // from one that just fits when LimitName sees it.
        if (Out.size() <= kMaxNameBytes)
            Out.push_back(c);
    }
    Out.resize(LimitName(Out).size());
    return true;
}

// Splits Text at TAB into exactly Count fields.
bool SplitFields(std::string_view Text, std::string_view* Fields, size_t Count)
{
    // All fields but the last end at a TAB, and the last must hold none. With Count 2, "7<TAB>ann"
    // gives "7" and "ann"; one TAB more or less fails. Fields may be empty and point into Text.
    for (size_t i = 0; i + 1 < Count; ++i) {
        size_t tab = Text.find('\t');
        if (tab == std::string_view::npos)
            return false;
        Fields[i] = Text.substr(0, tab);
        Text.remove_prefix(tab + 1);
    }
    if (Text.find('\t') != std::string_view::npos)
        return false;
    Fields[Count - 1] = Text;
    return true;
}

} // namespace

TParse TAnswerReader::ParseLine(std::string_view Line)
{
    if (Line.size() < 1)
        return TParse::Malformed;
    char kind = Line[0];
    // Stays empty unless a space and at least one more character follow the letter, so "R" and "R
    // " are both malformed.
    std::string_view rest = Line.size() > 2 && Line[1] == ' ' ? Line.substr(2) : std::string_view();
    if (kind == 'E' && Line.size() == 1) {
        Answer.bHasSnapshot = true;
        return TParse::Answer;
    }
    if (rest.empty())
        return TParse::Malformed;
    bool ok = false;
    switch (kind) {
    case 'R':
        Answer.bHasResult = true;
        ok = ParseId(rest, Answer.Result);
        break;
    case 'U':
        ok = rest == "1";
        Answer.bRootLoop = ok;
        break;
    case 'X':
        ok = ParseId(rest, Answer.SnapshotError);
        break;
    case 'S': {
        // Tested before the line is parsed: the record that fills the limit is accepted, and the
        // next "S" line is TooLarge whatever it holds.
        if (Answer.Sessions.size() == kMaxSessions)
            return TParse::TooLarge;
        std::string_view f[8];
        TRemoteSession session;
        // The form has to be settled before the split, because it sets how many fields the line
        // must have.
        const bool details = TakeForm(rest, 8);
        ok = SplitFields(rest, f, details ? 8 : 2) && ParseId(f[0], session.SessionId) &&
             Unescape(f[1], session.UserName);
        if (ok && details)
            ok = ParseKind(f[2], session.Kind) && ParseState(f[3], session.State) &&
                 Unescape(f[4], session.Client) && ParseSeconds(f[5], session.LogonTime) &&
                 ParseSeconds(f[6], session.DisconnectedSince) &&
                 ParseSeconds(f[7], session.IdleSeconds);
        // Added only when every field has parsed, so no half-filled record reaches the list.
        if (ok)
            Answer.Sessions.push_back(std::move(session));
        break;
    }
    case 'P': {
        if (Answer.Processes.size() == kMaxProcesses)
            return TParse::TooLarge;
        std::string_view f[7];
        TRemoteProcess process;
        const bool details = TakeForm(rest, 7);
        ok = SplitFields(rest, f, details ? 7 : 3) && ParseId(f[0], process.ProcessId) &&
             ParseId(f[1], process.SessionId) && Unescape(f[2], process.ProcessName);
        if (ok && details)
            ok = Unescape(f[3], process.Owner) && ParseCount(f[4], process.CpuMs) &&
                 ParseCount(f[5], process.MemoryKiB) && ParseCount(f[6], process.AgeMs);
        if (ok)
            Answer.Processes.push_back(std::move(process));
        break;
    }
    // An unknown letter leaves ok false and makes the answer malformed.
    default:
        break;
    }
    return ok ? TParse::Answer : TParse::Malformed;
}

// Counts fields as TABs plus one. A first "P" line with 6 TABs has 7 fields and sets the form with
// details; an "S" line of 2 fields after it is then split into 8 and fails.
bool TAnswerReader::TakeForm(std::string_view Fields, size_t DetailsCount)
{
    // The first line decides; a line of the other form then fails its split.
    if (!Details)
        Details =
            static_cast<size_t>(std::count(Fields.begin(), Fields.end(), '\t')) + 1 == DetailsCount;
    Answer.bHasDetails = *Details;
    return *Details;
}

// Holds a reference, so the TAnswer must outlive the reader.
TAnswerReader::TAnswerReader(TAnswer& Into) : Answer(Into) { Answer = TAnswer{}; }

// Consumes Chunk through the header's line end, leaving the start of the body in it. The match
// count lives in the object, so "TS" and "L1" may come in separate chunks. For "hi" and then
// "TSL1", the "h" rules the first line out, its line end resets the count to 0, and the second
// line counts up to 4.
void TAnswerReader::FeedHeader(std::string_view& Chunk)
{
    // Start-up files of the login shell may print before the script does.
    while (!Chunk.empty()) {
        const char c = Chunk.front();
        Chunk.remove_prefix(1);
        if (c == '\n') {
            if (iHeaderMatched == kHeader.size()) {
                bInBody = true;
                return;
            }
            iHeaderMatched = 0;
        } else if (iHeaderMatched < kHeader.size() && c == kHeader[iHeaderMatched]) {
            ++iHeaderMatched;
        } else {
            // One past the full length marks a line that cannot match any more, such as "TSL1x",
            // until the next line end.
            iHeaderMatched = kHeader.size() + 1;
        }
    }
}

void TAnswerReader::TakeLine(std::string_view Line)
{
    if (Answer.bHasSnapshot)
        Outcome = TParse::Malformed; // nothing may follow "E"
    else
        Outcome = ParseLine(Line);
}

bool TAnswerReader::Feed(std::string_view Chunk)
{
    if (Outcome != TParse::Answer)
        return false;
    if (!bInBody)
        FeedHeader(Chunk);
    while (!Chunk.empty() && Outcome == TParse::Answer) {
        const size_t end = Chunk.find('\n');
        if (end == std::string_view::npos) {
            // A line cut off here goes on in the next chunk.
            if (sLine.size() + Chunk.size() > kMaxLineBytes)
                Outcome = TParse::TooLarge;
            else
                sLine.append(Chunk);
            break;
        }
        // A line that lies whole in the chunk is parsed in place, without a copy. Both paths apply
        // the same limit, which does not count the line end.
        if (sLine.empty()) {
            if (end > kMaxLineBytes)
                Outcome = TParse::TooLarge;
            else
                TakeLine(Chunk.substr(0, end));
        } else if (sLine.size() + end > kMaxLineBytes) {
            Outcome = TParse::TooLarge;
        } else {
            sLine.append(Chunk.substr(0, end));
            TakeLine(sLine);
            sLine.clear();
        }
        Chunk.remove_prefix(end + 1);
    }
    // Swapping with an empty string gives the memory back, which clear() need not do.
    if (Outcome != TParse::Answer)
        std::string().swap(sLine);
    return Outcome == TParse::Answer;
}

// Only ended lines count in the body: an "E" without its line end is dropped here, and
// bHasSnapshot stays false.
TParse TAnswerReader::Finish()
{
    // "TSL1" as the text's last line, without its line end, is the header too.
    if (!bInBody && iHeaderMatched != kHeader.size() && Outcome == TParse::Answer)
        Outcome = TParse::Malformed;
    // A line cut off mid-way: the answer ends before it.
    std::string().swap(sLine);
    return Outcome;
}

TParse ParseAnswer(std::string_view Text, TAnswer& Answer)
{
    TAnswerReader reader(Answer);
    // The result can be ignored because Finish returns the same outcome.
    reader.Feed(Text);
    return reader.Finish();
}

} // namespace ts::ssh

#include "ts/ssh/SshAnswer.h"

namespace ts::ssh {

namespace {

const std::string_view kHeader = "TSL1";

bool ParseId(std::string_view Text, uint32_t& Value)
{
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

// The name Text escapes, cut at the cap: bytes beyond it are checked, not kept.
bool Unescape(std::string_view Text, std::string& Out)
{
    Out.clear();
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c == '\\') {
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
        if (Out.size() <= kMaxNameBytes)
            Out.push_back(c);
    }
    Out.resize(LimitName(Out).size());
    return true;
}

// Splits Text at TAB into exactly Count fields.
bool SplitFields(std::string_view Text, std::string_view* Fields, size_t Count)
{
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

TParse ParseLine(std::string_view Line, TAnswer& Answer)
{
    if (Line.size() < 1)
        return TParse::Malformed;
    char kind = Line[0];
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
    case 'X':
        ok = ParseId(rest, Answer.SnapshotError);
        break;
    case 'S': {
        if (Answer.Sessions.size() == kMaxSessions)
            return TParse::TooLarge;
        std::string_view f[2];
        TRemoteSession session;
        ok = SplitFields(rest, f, 2) && ParseId(f[0], session.SessionId) &&
             Unescape(f[1], session.UserName);
        if (ok)
            Answer.Sessions.push_back(std::move(session));
        break;
    }
    case 'P': {
        if (Answer.Processes.size() == kMaxProcesses)
            return TParse::TooLarge;
        std::string_view f[3];
        TRemoteProcess process;
        ok = SplitFields(rest, f, 3) && ParseId(f[0], process.ProcessId) &&
             ParseId(f[1], process.SessionId) && Unescape(f[2], process.Name);
        if (ok)
            Answer.Processes.push_back(std::move(process));
        break;
    }
    default:
        break;
    }
    return ok ? TParse::Answer : TParse::Malformed;
}

} // namespace

TParse ParseAnswer(std::string_view Text, TAnswer& Answer)
{
    Answer = TAnswer{};
    // Start-up files of the login shell may print before the script does.
    size_t start = 0;
    for (;;) {
        size_t end = Text.find('\n', start);
        std::string_view line =
            Text.substr(start, end == std::string_view::npos ? end : end - start);
        if (line == kHeader) {
            start = end == std::string_view::npos ? Text.size() : end + 1;
            break;
        }
        if (end == std::string_view::npos)
            return TParse::Malformed;
        start = end + 1;
    }
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string_view::npos)
            break; // a line cut off mid-way: the answer ends before it
        if (Answer.bHasSnapshot)
            return TParse::Malformed; // nothing may follow "E"
        const TParse line = ParseLine(Text.substr(start, end - start), Answer);
        if (line != TParse::Answer)
            return line;
        start = end + 1;
    }
    return TParse::Answer;
}

} // namespace ts::ssh

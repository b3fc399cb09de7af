/*
 * Turns a privileged request and its one-line answer into a strict line-based text and back. The
 * Format functions append line after line; the Parse functions walk the text with a TReader, which
 * cuts each line off the front of a view and so enforces the order of the fields. Both directions
 * take the verb names from kVerbs. Parsing works on locals and assigns the caller's variable last,
 * so a refused text leaves it unchanged.
 */
#include "ts/elevate/ElevatedRequest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>

namespace ts {

namespace {

constexpr std::string_view kGrammarLine = "tessaline-elevate 1";
constexpr std::string_view kEndLine = "end";
constexpr std::string_view kDoneLine = "done";
constexpr std::string_view kFailedField = "failed";
constexpr char kLineEnd = '\n';
constexpr uint32_t kMaxProcessId = INT_MAX;
// Every session id but the audit value of "none": ids without an audit id
// lie at the top of the range (SessionIds.h).
constexpr uint32_t kMaxSessionId = 0xFFFFFFFEu;

// A verb without an entry here would be written with an empty name, which ParseElevatedRequest
// refuses with EINVAL. The names must stay string literals, since ElevatedVerbName hands out
// data() as a C string.
const struct {
    TElevatedVerb Verb;
    std::string_view Name;
} kVerbs[] = {
    {TElevatedVerb::Kill, "kill"},
    {TElevatedVerb::Message, "message"},
    {TElevatedVerb::Disconnect, "disconnect"},
    {TElevatedVerb::Logoff, "logoff"},
};

// Digits only, no sign, no leading zero, at most Max.
bool ParseNumber(std::string_view Text, uint64_t Max, uint64_t& Value)
{
    // Ten digits hold any uint32_t and cannot overflow the 64-bit sum. With Max at UINT32_MAX,
    // "4294967296" gets through the loop with its exact value and fails only at the final
    // comparison.
    if (Text.empty() || Text.size() > 10 || (Text.size() > 1 && Text[0] == '0'))
        return false;
    Value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return false;
        Value = Value * 10 + static_cast<uint64_t>(c - '0');
    }
    return Value <= Max;
}

// Takes the grammar's lines off the front of a text, one at a time.
class TReader {
public:
    // Keeps a view, not a copy: the text must outlive the reader and the views it gives out.
    explicit TReader(std::string_view Text) : Rest(Text) {}

    bool Line(std::string_view& Out)
    {
        size_t end = Rest.find(kLineEnd);
        if (end == std::string_view::npos)
            return false;
        Out = Rest.substr(0, end);
        Rest.remove_prefix(end + 1);
        return true;
    }

    bool Exact(std::string_view Expected)
    {
        std::string_view line;
        // A line that does not match is consumed all the same, so trying another alternative takes
        // a fresh reader.
        return Line(line) && line == Expected;
    }

    // "NAME VALUE"
    bool Field(std::string_view Name, std::string_view& Value)
    {
        std::string_view line;
        // The length test comes first so that line[Name.size()] exists. For "pid 7" the blank is
        // at index 3 and Value becomes "7".
        if (!Line(line) || line.size() <= Name.size() || line.substr(0, Name.size()) != Name ||
            line[Name.size()] != ' ')
            return false;
        Value = line.substr(Name.size() + 1);
        return true;
    }

    bool Number(std::string_view Name, uint32_t Max, uint32_t& Out)
    {
        std::string_view value;
        uint64_t number = 0;
        if (!Field(Name, value) || !ParseNumber(value, Max, number))
            return false;
        Out = static_cast<uint32_t>(number);
        return true;
    }

    // "NAME LENGTH", LENGTH bytes, a line end. Error tells a text too long
    // from a malformed one.
    bool Text(std::string_view Name, size_t Max, std::string& Out, int& Error)
    {
        std::string_view value;
        uint64_t length = 0;
        if (!Field(Name, value) || !ParseNumber(value, UINT32_MAX, length))
            return false;
        if (length > Max) {
            Error = EMSGSIZE;
            return false;
        }
        // One byte past the text must exist and be a line end. With "ab\n" left and length 2,
        // Rest[2] is that line end and three bytes are removed. Since the length is counted, the
        // text may itself contain line ends.
        if (Rest.size() <= length || Rest[length] != kLineEnd)
            return false;
        Out.assign(Rest.substr(0, length));
        Rest.remove_prefix(length + 1);
        return true;
    }

    bool AtEnd() const { return Rest.empty(); }

private:
    std::string_view Rest;
};

void AppendField(std::string& Text, std::string_view Name, std::string_view Value)
{
    Text.append(Name).append(1, ' ').append(Value).append(1, kLineEnd);
}

} // namespace

const char* ElevatedVerbName(TElevatedVerb Verb)
{
    for (const auto& entry : kVerbs)
        if (entry.Verb == Verb)
            return entry.Name.data();
    return "";
}

bool FormatElevatedRequest(const TElevatedRequest& Request, std::string& Text, int& Error)
{
    if (Request.Title.size() > kMaxElevatedTitleBytes ||
        Request.Message.size() > kMaxElevatedMessageBytes) {
        Error = EMSGSIZE;
        return false;
    }
    std::string out;
    out.append(kGrammarLine).append(1, kLineEnd);
    AppendField(out, "verb", ElevatedVerbName(Request.Verb));
    if (Request.Verb == TElevatedVerb::Kill)
        AppendField(out, "pid", std::to_string(Request.ProcessId));
    AppendField(out, "session", std::to_string(Request.SessionId));
    if (Request.Verb == TElevatedVerb::Message) {
        AppendField(out, "title", std::to_string(Request.Title.size()));
        out.append(Request.Title).append(1, kLineEnd);
        AppendField(out, "message", std::to_string(Request.Message.size()));
        out.append(Request.Message).append(1, kLineEnd);
    }
    out.append(kEndLine).append(1, kLineEnd);
    Text = std::move(out);
    return true;
}

int ParseElevatedRequest(std::string_view Text, TElevatedRequest& Request)
{
    // With the longest title and message, the remaining lines of a request take 83 bytes, so the
    // 256 spare bytes in this limit cover them.
    if (Text.size() > kMaxElevatedRequestBytes)
        return EMSGSIZE;
    TReader reader(Text);
    TElevatedRequest parsed;
    std::string_view verb;
    if (!reader.Exact(kGrammarLine) || !reader.Field("verb", verb))
        return EINVAL;
    const auto* known = std::find_if(std::begin(kVerbs), std::end(kVerbs),
                                     [&](const auto& entry) { return entry.Name == verb; });
    if (known == std::end(kVerbs))
        return EINVAL;
    parsed.Verb = known->Verb;
    // The reader accepts 0 as a number, so it is refused here: to kill() a pid of 0 means the
    // caller's whole process group.
    if (parsed.Verb == TElevatedVerb::Kill &&
        (!reader.Number("pid", kMaxProcessId, parsed.ProcessId) || parsed.ProcessId == 0))
        return EINVAL;
    if (!reader.Number("session", kMaxSessionId, parsed.SessionId))
        return EINVAL;
    // Preset for a malformed text; Text() replaces it, with EMSGSIZE, only when a length is over
    // its limit.
    int error = EINVAL;
    if (parsed.Verb == TElevatedVerb::Message &&
        (!reader.Text("title", kMaxElevatedTitleBytes, parsed.Title, error) ||
         !reader.Text("message", kMaxElevatedMessageBytes, parsed.Message, error)))
        return error;
    if (!reader.Exact(kEndLine) || !reader.AtEnd())
        return EINVAL;
    Request = std::move(parsed);
    return 0;
}

std::string FormatElevatedAnswer(uint32_t Code)
{
    std::string answer(Code == 0 ? kDoneLine : kFailedField);
    if (Code != 0)
        answer.append(1, ' ').append(std::to_string(Code));
    answer.push_back(kLineEnd);
    return answer;
}

bool ParseElevatedAnswer(std::string_view Text, uint32_t& Code)
{
    // Uses a reader of its own, because Exact takes the line off even when it is not "done". For
    // "failed 13" the second reader starts again at the front and yields 13; "failed 0" is
    // refused, as 0 means success.
    if (TReader done(Text); done.Exact(kDoneLine) && done.AtEnd()) {
        Code = 0;
        return true;
    }
    TReader reader(Text);
    std::string_view code;
    uint64_t value = 0;
    if (!reader.Field(kFailedField, code) || !reader.AtEnd() ||
        !ParseNumber(code, UINT32_MAX, value) || value == 0)
        return false;
    Code = static_cast<uint32_t>(value);
    return true;
}

} // namespace ts

#include "ts/TerminalMessage.h"

#include "Utf.h"
#include "sshlink/Utf8.h"

namespace ts {

namespace {

constexpr char32_t kEsc = 0x1B;
constexpr char32_t kBel = 0x07;
constexpr char32_t kC1Csi = 0x9B;
constexpr char32_t kC1St = 0x9C;

const char kHeadingStart[] = "*** ";
const char kHeadingEnd[] = " ***";
const char kUntitled[] = "Message";
const char kLineBreak[] = "\r\n";

bool IsC1StringStart(char32_t c)
{
    return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F;
}

// The escape sequences are recognised on code points, so the text is
// decoded once; malformed bytes become U+FFFD as everywhere else.
std::u32string Decode(std::string_view Text)
{
    std::u32string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        char32_t code = 0;
        sshlink::NextCodePoint(Text, i, code);
        out.push_back(code);
    }
    return out;
}

// Skips a control string (OSC, DCS, APC, PM, SOS) up to its terminator.
size_t SkipControlString(std::u32string_view Text, size_t i)
{
    for (; i < Text.size(); ++i) {
        if (Text[i] == kBel || Text[i] == kC1St)
            return i + 1;
        if (Text[i] == kEsc && i + 1 < Text.size() && Text[i + 1] == U'\\')
            return i + 2;
    }
    return i;
}

// Skips CSI parameters and intermediates up to the final byte.
size_t SkipCsi(std::u32string_view Text, size_t i)
{
    for (; i < Text.size(); ++i)
        if (Text[i] >= 0x40 && Text[i] <= 0x7E)
            return i + 1;
    return i;
}

// Returns the index after the escape sequence that starts at i (an ESC).
size_t SkipEscape(std::u32string_view Text, size_t i)
{
    ++i;
    if (i >= Text.size())
        return i;
    char32_t c = Text[i];
    if (c == U'[')
        return SkipCsi(Text, i + 1);
    if (c == U']' || c == U'P' || c == U'_' || c == U'^' || c == U'X')
        return SkipControlString(Text, i + 1);
    while (i < Text.size() && Text[i] >= 0x20 && Text[i] <= 0x2F)
        ++i; // intermediates, as in ESC ( B
    return i < Text.size() ? i + 1 : i;
}

} // namespace

std::string MakeTerminalSafe(std::string_view Utf8Text, bool KeepLineBreaks)
{
    const std::u32string decoded = Decode(Utf8Text);
    const std::u32string_view Text = decoded;
    std::string out;
    out.reserve(Utf8Text.size());
    const std::string_view lineBreak = KeepLineBreaks ? kLineBreak : " ";
    size_t i = 0;
    while (i < Text.size()) {
        char32_t c = Text[i];
        if (c == kEsc) {
            i = SkipEscape(Text, i);
        } else if (c == kC1Csi) {
            i = SkipCsi(Text, i + 1);
        } else if (IsC1StringStart(c)) {
            i = SkipControlString(Text, i + 1);
        } else if (c == U'\r' || c == U'\n') {
            out += lineBreak;
            i += (c == U'\r' && i + 1 < Text.size() && Text[i + 1] == U'\n') ? 2 : 1;
        } else if (c == U'\t') {
            out.push_back(' ');
            ++i;
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            ++i;
        } else {
            vantor::AppendCodePointAsUtf8(out, c);
            ++i;
        }
    }
    return out;
}

std::string BuildTerminalMessage(std::string_view Title, std::string_view Message)
{
    std::string text = kLineBreak;
    text += kHeadingStart;
    const std::string title = MakeTerminalSafe(Title, false);
    text += title.empty() ? std::string(kUntitled) : title;
    text += kHeadingEnd;
    text += kLineBreak;
    text += MakeTerminalSafe(Message, true);
    text += kLineBreak;
    return text;
}

} // namespace ts

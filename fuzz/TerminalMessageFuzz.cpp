// The message written to a user's terminals. The input is UTF-8, malformed
// or not: the title, a zero byte, the message. Nothing that could
// drive a terminal survives: no escape, no C0 control but the CR LF line
// ends, no DEL or C1 control; the heading is one line, and the filter
// changes nothing it made.

#include "Require.h"
#include "sshlink/Utf8.h"
#include "ts/TerminalMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Line breaks only as CR LF, and none at all without KeepLineBreaks.
template <typename TText>
void CheckSafe(const TText& Text, bool KeepLineBreaks, const char* sWhat)
{
    for (size_t i = 0; i < Text.size(); ++i) {
        const char32_t c = Text[i];
        if (KeepLineBreaks && c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
            ++i;
            continue;
        }
        Require(!IsControl(c), sWhat);
    }
}

std::u32string Decoded(std::string_view Bytes)
{
    std::u32string codes;
    for (size_t i = 0; i < Bytes.size();) {
        char32_t c = 0;
        Require(sshlink::NextCodePoint(Bytes, i, c), "the message is not UTF-8");
        codes.push_back(c);
    }
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view input(reinterpret_cast<const char*>(Data), Size);
    const size_t split = input.find('\0');
    const std::string_view title = input.substr(0, split);
    const std::string_view message =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    for (bool bKeep : {true, false}) {
        const std::string safe = ts::MakeTerminalSafe(message, bKeep);
        CheckSafe(Decoded(safe), bKeep, "a control character passed the filter");
        Require(ts::MakeTerminalSafe(safe, bKeep) == safe, "the filter changed its own output");
    }

    const std::string bytes = ts::BuildTerminalMessage(title, message);
    const std::u32string codes = Decoded(bytes);
    CheckSafe(codes, true, "a control character reached the terminal");
    const std::u32string_view heading = U"\r\n*** ";
    Require(codes.substr(0, heading.size()) == heading,
            "the message does not open with its heading");
    const size_t headingEnd = codes.find(U"\r\n", heading.size());
    Require(headingEnd != std::u32string::npos && codes.substr(headingEnd - 4, 4) == U" ***",
            "the title runs over more than one line");
    return 0;
}

/*
 * Decodes text as UTF-8 one character at a time, to repair it or to judge it. SequenceLength is
 * the shared decoder: CleanText replaces what it finds invalid, IsDestination refuses the whole
 * text. IsPlainHostName needs no decoder, as it admits ASCII only. SshDestination just builds a
 * string and checks nothing; TRowWriter::Add puts the result through IsDestination.
 */
#include "CleanText.h"

#include "Limits.h"

namespace browser {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 sequence at Text[i], or 0 when invalid
// (overlong forms, surrogates and values above U+10FFFF included).
size_t SequenceLength(std::string_view Text, size_t i, char32_t& Code)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(Text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        Code = c;
        return 1;
    }
    // Lead bytes 0x80 to 0xC1 give 0: they are continuation bytes or could only begin an overlong
    // two-byte form, so the range tests below need no case for n == 2.
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || c > 0xF4 || i + n > Text.size())
        return 0;
    // Keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and 0xE2 & 0x0F is 2; the loop
    // then makes 0x82 and 0x20AC.
    char32_t code = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    Code = code;
    return n;
}

// Unlike IsBlankOrControl this lets spaces through, since a field such as "Known hosts" holds
// them.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The blanks and invisible separators ssh destinations may not hold; the
// action plug-in refuses the same.
bool IsBlankOrControl(char32_t c)
{
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

} // namespace

std::string CleanText(std::string_view Text, size_t iMaxBytes)
{
    std::string sClean;
    sClean.reserve(std::min(Text.size(), iMaxBytes));
    for (size_t i = 0; i < Text.size();) {
        char32_t code = 0;
        const size_t n = SequenceLength(Text, i, code);
        std::string_view piece = n ? Text.substr(i, n) : std::string_view(kReplacement);
        // After an invalid sequence only one byte is passed over, so a good character right behind
        // a broken lead byte survives.
        i += n ? n : 1;
        if (n && (IsControl(code) || code == ','))
            continue;
        // Stops at the first piece that does not fit, so nothing later slips in behind a gap: with
        // 254 of 255 bytes used, a two-byte character ends the text.
        if (sClean.size() + piece.size() > iMaxBytes)
            break;
        sClean.append(piece);
    }
    return sClean;
}

bool IsDestination(std::string_view Text)
{
    if (Text.empty() || Text.size() > kMaxComputerBytes || Text.front() == '-')
        return false;
    for (size_t i = 0; i < Text.size();) {
        char32_t code = 0;
        const size_t n = SequenceLength(Text, i, code);
        if (n == 0 || IsBlankOrControl(code) || code == ',')
            return false;
        i += n;
    }
    return true;
}

bool IsPlainHostName(std::string_view Name)
{
    if (Name.empty() || Name.size() > kMaxComputerBytes || Name.front() == '-')
        return false;
    for (const char c : Name) {
        const bool bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!bPlain)
            return false;
    }
    return true;
}

std::string SshDestination(std::string_view Host, uint16_t iPort)
{
    if (iPort == 22)
        return std::string(Host);
    const bool bIpv6 = Host.find(':') != std::string_view::npos;
    std::string sUri = "ssh://";
    sUri += bIpv6 ? "[" : "";
    sUri += Host;
    sUri += bIpv6 ? "]:" : ":";
    sUri += std::to_string(iPort);
    return sUri;
}

} // namespace browser

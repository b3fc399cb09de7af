/*
 * Converts text between UTF-8 and UTF-16. The appending functions do the work and keep what the
 * target already holds; Utf8ToUtf16 and Utf16ToUtf8 wrap them around a fresh string. Multi-byte
 * UTF-8 is decoded by sshlink::NextCodePoint, while surrogates are paired here. No state is kept
 * between calls.
 */
#include "Utf.h"

#include "sshlink/Utf8.h"

namespace vantor {

void AppendCodePointAsUtf16(std::u16string& Out, char32_t c)
{
    if (c < 0x10000) {
        Out.push_back(static_cast<char16_t>(c));
    } else {
        // Leaves 20 bits, split ten and ten: U+1F600 becomes 0xF600, then the pair D83D DE00.
        c -= 0x10000;
        Out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        Out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

namespace {

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }

} // namespace

void AppendUtf8AsUtf16(std::u16string& Out, std::string_view Text)
{
    for (size_t i = 0; i < Text.size();) {
        const unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c < 0x80) {
            Out.push_back(c);
            ++i;
            continue;
        }
        char32_t code = 0;
        // Moves i past the sequence; the loop has no other step for bytes from 0x80 up.
        sshlink::NextCodePoint(Text, i, code); // U+FFFD for a malformed sequence
        AppendCodePointAsUtf16(Out, code);
    }
}

std::u16string Utf8ToUtf16(std::string_view Text)
{
    std::u16string out;
    // Enough for well-formed text: a sequence of up to three bytes gives one unit, one of four
    // bytes gives two.
    out.reserve(Text.size());
    AppendUtf8AsUtf16(out, Text);
    return out;
}

void AppendCodePointAsUtf8(std::string& Out, char32_t c)
{
    if (c < 0x80) {
        Out.push_back(static_cast<char>(c));
        return;
    }
    if (c < 0x800) {
        Out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
        Out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
        Out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        Out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    // The last byte is the same for every multi-byte length: U+20AC goes out as E2 82, then AC
    // here.
    Out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

void AppendUtf16AsUtf8(std::string& Out, std::u16string_view Text)
{
    // Measured first, then written through a pointer: a listing of megabytes
    // goes out here at every action.
    size_t bytes = 0;
    // This pass must sort the units exactly as the writing pass below does, since the writes
    // through the pointer are not bounds-checked.
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        if (c < 0x80) {
            ++bytes;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
                   Text[i + 1] <= 0xDFFF) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // a lone surrogate goes out as U+FFFD
        }
    }
    // The pointer is taken after the resize, which may move the buffer. TSecretText::AssignUtf16
    // reserves three bytes a unit beforehand, the most this can need, so a password's buffer stays
    // in place.
    const size_t start = Out.size();
    Out.resize(start + bytes);
    char* out = Out.data() + start;
    for (size_t i = 0; i < Text.size(); ++i) {
        char32_t c = Text[i];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
            Text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = sshlink::kReplacementCharacter; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    Out.resize(static_cast<size_t>(out - Out.data()));
}

std::string Utf16ToUtf8(std::u16string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    AppendUtf16AsUtf8(out, Text);
    return out;
}

// Widens without decoding: the two UTF-8 bytes C3 A9 become two characters, not one.
std::u16string BytesToUtf16(std::string_view Text)
{
    std::u16string out;
    out.reserve(Text.size());
    for (char c : Text)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

bool SameTextIgnoringCase(std::u16string_view A, std::u16string_view B)
{
    // Also keeps B[i] within range in the loop below.
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (FoldAscii(A[i]) != FoldAscii(B[i]))
            return false;
    return true;
}

} // namespace vantor

/*
 * Decodes UTF-8 strictly, one code point per call, and moves past at least one byte even on
 * malformed text, so that a caller's loop always advances.
 */
#include "sshlink/Utf8.h"

namespace sshlink {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

// Pos must be below Text.size(), since the first byte is read unchecked. False goes with the
// replacement character in Code.
bool NextCodePoint(std::string_view Text, size_t& Pos, char32_t& Code)
{
    const auto* p = reinterpret_cast<const unsigned char*>(Text.data()) + Pos;
    const size_t left = Text.size() - Pos;
    const unsigned char c = p[0];
    if (c < 0x80) {
        Code = c;
        ++Pos;
        return true;
    }
    size_t length;
    char32_t code;
    char32_t minimum;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
        minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
        minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
        minimum = 0x10000;
    } else {
        Code = kReplacementCharacter;
        ++Pos;
        return false;
    }
    size_t taken = 1;
    while (taken < length) {
        if (taken >= left || !IsContinuation(p[taken])) {
            Code = kReplacementCharacter;
            // Only the bytes that fitted are skipped: E2 82 41 gives one replacement for two
            // bytes, and 41 is decoded by the next call.
            Pos += taken;
            return false;
        }
        char32_t next = (code << 6) | (p[taken] & 0x3F);
        if (taken == 1) {
            // Overlong, surrogate and beyond-U+10FFFF forms show at the
            // second byte already.
            char32_t top = next << (6 * (length - 2));
            // ED A0 makes next 0x360 and top 0xD800, a surrogate; F4 90 makes top 0x110000, past
            // the limit; E0 80 makes top 0, below the minimum 0x800.
            if (top < minimum || (top >= 0xD800 && top <= 0xDFFF) || top > 0x10FFFF) {
                Code = kReplacementCharacter;
                Pos += taken;
                return false;
            }
        }
        code = next;
        ++taken;
    }
    Code = code;
    Pos += length;
    return true;
}

} // namespace sshlink

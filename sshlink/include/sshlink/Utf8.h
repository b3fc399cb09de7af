#pragma once
// The one UTF-8 decoder of the tree's plain C++ (Qt has its own).

#include <cstddef>
#include <string_view>

namespace sshlink {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at Text[Pos] and moves Pos past it. A malformed
// sequence (a stray or invalid byte, a truncated, overlong or surrogate form,
// beyond U+10FFFF) gives false and U+FFFD, and Pos moves past its longest
// valid beginning, at least one byte: one replacement per bad sequence.
bool NextCodePoint(std::string_view Text, size_t& Pos, char32_t& Code);

} // namespace sshlink

#pragma once
// Id texts as the manager sends them: "42", " 42 ", "3.0", "1,234", "-1".

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantor {

// The number of Text as a 32-bit signed value, read from its digits and
// minus signs before the first full stop. Empty text or no digit gives 0.
// Returns nothing when the number does not fit in 32 bits, signed or
// unsigned: such an id must never be acted on in a wrapped form.
std::optional<int32_t> TextToInt(std::u16string_view Text);

// The id that a command acts on: -1 is 0xFFFFFFFF, 3000000000 stays itself.
inline uint32_t IdFromInt(int32_t Value) { return static_cast<uint32_t>(Value); }

} // namespace vantor

#pragma once
// How long a process or user name may be when it is passed on.

#include <cstddef>
#include <string_view>

namespace ts {

// In UTF-8 bytes. Linux keeps login names below LOGIN_NAME_MAX (256) and
// process names at 15 bytes: nothing longer is real, and a longer one would
// be repeated in every row of its session.
inline constexpr size_t kMaxNameBytes = 256;

// Name cut to at most kMaxNameBytes, never inside a UTF-8 sequence.
std::string_view LimitName(std::string_view Name);

} // namespace ts

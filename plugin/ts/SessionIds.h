#pragma once
// The numbers of sessions that have no audit session id, the same from both
// providers. An audit id counts logins from 1, so the top of the 32-bit range
// is free for them:
//   logind's "cN" sessions        0xC0000000 + N   (1 <= N < 2^28)
//   xrdp desktops without logind  0xD0000000 + the pid of the session's
//                                 process of xrdp-sesman (pids < 2^22)
// A numeric logind session is its own number, below 0xC0000000.

#include "ts/ScriptNumbers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ts {

inline constexpr uint32_t kLogindNamedBase = ScriptNumber("logindbase");
inline constexpr uint32_t kXrdpTreeBase = ScriptNumber("xrdpbase");
inline constexpr uint32_t kLogindNamedLimit = 1u << 28;
// The kernel's highest pid_max (PID_MAX_LIMIT).
inline constexpr uint32_t kPidLimit = 1u << 22;

// The id of a logind session name: "N" (no leading zero, 1 to 0xBFFFFFFF)
// or "cN"; none for any other name.
std::optional<uint32_t> LogindSessionId(std::string_view Name);
// The logind name of an id: "N" below 0xC0000000, "cN" in its range; empty
// for an xrdp desktop and for 0.
std::string LogindSessionName(uint32_t SessionId);

inline bool IsXrdpTreeSession(uint32_t SessionId)
{
    return SessionId > kXrdpTreeBase && SessionId < kXrdpTreeBase + kPidLimit;
}
inline uint32_t XrdpTreeSession(uint32_t SessionProcess) { return kXrdpTreeBase + SessionProcess; }

} // namespace ts

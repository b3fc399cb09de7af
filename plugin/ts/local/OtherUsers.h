#pragma once
// What the polkit helper may act on: other users' processes and login
// sessions, never a process that runs as root, the system session, or a
// session of root's. The rules are pure; the reader takes a process's
// owner through its open /proc directory.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ts {

// A login session of a user other than root: not the system session, and
// neither its login uid nor logind's record (when there is one) says root.
// A session whose user nobody knows is no user's.
bool IsOtherUsersSession(uint32_t SessionId, uint32_t LoginUid, std::optional<uint32_t> LogindUid);

// A process that does not run as root (real uid), in another user's session.
bool IsOtherUsersProcess(uint32_t RealUid, uint32_t SessionId, uint32_t LoginUid,
                         std::optional<uint32_t> LogindUid);

namespace proc {

// The real uid: the first number of the "Uid:" line of /proc/PID/status.
bool ParseRealUid(std::string_view StatusText, uint32_t& Uid);

// The real uid and the login uid of the process whose directory is DirFd;
// false when either cannot be read.
bool ReadProcessOwner(int DirFd, uint32_t& RealUid, uint32_t& LoginUid);

} // namespace proc

} // namespace ts

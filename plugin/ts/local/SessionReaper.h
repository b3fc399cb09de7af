#pragma once
// The second half of a log-off: after a grace period, SIGKILL whatever of a
// session is still there. Runs in a detached process so the caller never waits.

#include <cstdint>

namespace ts {

// Starts the reaper for SessionId, read from the procfs at ProcRoot (which
// must stay valid only until this returns). False with Error when it cannot start.
bool StartSessionReaper(const char* ProcRoot, uint32_t SessionId, unsigned GraceMilliseconds,
                        int& Error);

} // namespace ts

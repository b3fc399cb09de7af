#pragma once
// The second half of a log-off: after a grace period, SIGKILL whatever of a
// session is still there. Runs in a detached process so the caller never waits.

#include <cstdint>
#include <vector>

namespace ts {

// A process as it was when the log-off began: the same pid with another
// start time is another process.
struct TReapedProcess {
    uint32_t ProcessId = 0;
    uint64_t StartTime = 0;
};

// Starts the reaper for SessionId, read from the procfs at ProcRoot (which
// must stay valid only until this returns): it ends the processes of
// Members that are still the same, and every process then in the session
// (with bXrdpTrees by the rule without logind). Members counts because a
// desktop's process whose parent ended leaves the desktop's tree. False
// with Error when it cannot start.
bool StartSessionReaper(const char* ProcRoot, uint32_t SessionId, bool bXrdpTrees,
                        const std::vector<TReapedProcess>& Members, unsigned GraceMilliseconds,
                        int& Error);

} // namespace ts

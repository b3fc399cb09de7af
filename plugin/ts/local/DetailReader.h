#pragma once
// The details of a local snapshot: of each process its owner, load and age;
// of each session the facts (its members, logind's record, a member's
// SSH_CONNECTION, its terminals, its desktop's connection) that
// SessionDetails turns into kind, state, client and times.

#include "ts/TerminalServices.h"
#include "ts/local/Logind.h"
#include "ts/local/ProcSnapshot.h"
#include "ts/local/UserNames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts {

// The server's clock as of one snapshot.
struct TDetailClock {
    uint64_t UptimeMs = 0;
    int64_t BootTime = -1; // seconds since the epoch; -1 unknown
    int64_t Now = 0;       // seconds since the epoch
    uint64_t TicksPerSecond = 100;
    uint64_t PageBytes = 4096;
};

// Reads /proc/uptime and the boot time of /proc/stat below ProcRoot.
TDetailClock ReadDetailClock(const std::string& ProcRoot);

// The owner's name, CPU time, resident memory and age of Entry.
void FillProcessDetails(const proc::TProcEntry& Entry, const TDetailClock& Clock, TUserNames& Names,
                        TProcessRecord& Process);

// The details of Sessions (each a session of Table or of logind) from the
// table and what lies beside it: logind, the environments and sockets
// below ProcRoot, and the terminals' device files below DevRoot ("/dev").
void FillSessionDetails(const proc::TProcSnapshot& Table, const TLogind& Logind,
                        const std::string& ProcRoot, const std::string& DevRoot,
                        const TDetailClock& Clock, std::vector<TSessionRecord>& Sessions);

} // namespace ts

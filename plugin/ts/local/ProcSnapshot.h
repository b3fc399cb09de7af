#pragma once
// One pass over /proc: every process with its session, terminal and name,
// and the login uid of each session's first process.

#include <cstdint>
#include <string>
#include <vector>

namespace ts::proc {

struct TProcEntry {
    uint32_t ProcessId = 0;
    uint32_t SessionId = 0;
    uint32_t TtyNr = 0;
    std::string Comm; // raw bytes as the kernel keeps them
};

struct TSessionEntry {
    uint32_t SessionId = 0;
    uint32_t LoginUid = 0xFFFFFFFFu;
};

struct TProcSnapshot {
    std::vector<TProcEntry> Processes;   // in directory order
    std::vector<TSessionEntry> Sessions; // sessions other than 0, first seen first
};

// False with Error set when the procfs cannot be read at all.
bool TakeSnapshot(const char* ProcRoot, TProcSnapshot& Snapshot, int& Error);

} // namespace ts::proc

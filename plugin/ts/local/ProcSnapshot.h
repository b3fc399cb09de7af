#pragma once
// One pass over /proc: every process with its session, terminal and name,
// and of each session the login uid and the user its processes run as.

#include <cstdint>
#include <string>
#include <vector>

namespace ts::proc {

struct TProcEntry {
    uint32_t ProcessId = 0;
    uint32_t SessionId = 0;
    uint32_t TtyNr = 0;
    uint32_t Ppid = 0;
    std::string Comm; // raw bytes as the kernel keeps them
    // A process of xrdp's session manager (xrdp-sesman, xrdp-sesexec) that
    // runs as root: only those start desktops.
    bool bRootManager = false;

    // Read only for a snapshot with details.
    uint32_t OwnerUid = 0xFFFFFFFFu; // see TakeSnapshot; unset: unreadable
    uint64_t StartTime = 0;          // clock ticks after boot
    uint64_t CpuTicks = 0;           // user and system time
    uint64_t RssPages = 0;
};

struct TSessionEntry {
    uint32_t SessionId = 0;
    // The audit login uid of the session's first process.
    uint32_t LoginUid = 0xFFFFFFFFu;
    // The account the session runs as: the login uid; for a logind scope
    // its user; for an xrdp desktop the real uid of its lowest-numbered
    // process that is not root's (root when all are). Unset: none.
    uint32_t UserUid = 0xFFFFFFFFu;
};

struct TProcSnapshot {
    std::vector<TProcEntry> Processes;   // in directory order
    std::vector<TSessionEntry> Sessions; // sessions other than 0, first seen first
};

// With bXrdpTrees (logind does not run), a process without a session of its
// own belongs to the xrdp desktop it descends from. False with Error set
// when the procfs cannot be read at all.
//   With bDetails each process's load, start and owner are read too. The
// owner is its real uid, read from its status only where the owner of its
// directory (its effective uid, no read) is root: a process whose uid
// changed may not be dumped (sshd's session process, an agent), and its
// directory is root's; so is a setuid program's. A kernel thread is root's.
bool TakeSnapshot(const char* ProcRoot, bool bXrdpTrees, TProcSnapshot& Snapshot, int& Error,
                  bool bDetails = false);

} // namespace ts::proc

#pragma once
// Walks the process directories of a procfs with plain system calls only
// (no allocation), so it serves both the listing and a forked child.

#include "ts/local/ProcText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ts::proc {

// Reads up to Size - 1 bytes of Name below DirFd into Buffer; the text, or
// an empty view with ok false when the file cannot be read (the process ended).
std::string_view ReadSmallFile(int DirFd, const char* Name, char* Buffer, size_t Size, bool& Ok);

// The session a process names itself: its audit session id, else the
// logind scope of its cgroup when it runs as that scope's user (Uid is then
// the real uid read). Found is false when neither names one.
struct TOwnSession {
    bool bFound = false;
    uint32_t SessionId = 0;
    uint32_t Uid = kUnsetAuditId;
};
bool ReadOwnSession(int DirFd, TOwnSession& Session);

// The stat fields of process Pid below the procfs RootFd, the text in
// Buffer. The name of a process named kSesmanName that does not run as root
// reads as empty: anybody may give a process that name.
bool ReadStatOf(int RootFd, uint32_t Pid, char* Buffer, size_t Size, TStatFields& Fields);

// The start time of process Pid below the procfs RootFd (ParseStartTime).
bool ReadStartTime(int RootFd, uint32_t Pid, uint64_t& StartTime);

// The real uid of the process in DirFd; false when it cannot be read.
bool ReadRealUid(int DirFd, uint32_t& Uid);

// The xrdp desktop (XrdpTreeSession) that process Pid, whose parent is
// Ppid, descends from, read below the procfs RootFd; 0 when none. A
// desktop's first process is a child of the daemon: a process named
// kSesmanName that runs as root and whose parent is no such process.
uint32_t ReadXrdpTreeSession(int RootFd, uint32_t Pid, uint32_t Ppid);

// The session of process Pid, whose directory is DirFd below the procfs
// RootFd: its own session, else, with bXrdpTrees (logind does not run), the
// xrdp desktop it descends from, else 0. False when the process is gone.
bool ReadProcessSession(int RootFd, uint32_t Pid, int DirFd, bool bXrdpTrees, uint32_t& SessionId);

// How deep below a desktop's first process the tree is followed.
inline constexpr int kMaxTreeDepth = 128;

// Sends Signal to the process whose /proc directory DirFd is open: the
// process that was read through it, whatever its number names by now. False
// with errno; ESRCH as well when DirFd is no process directory.
bool SignalProcessDir(int DirFd, uint32_t ProcessId, int Signal);

// Sends Signal to process Pid below the procfs RootFd only while it is the
// process that started at StartTime, through the directory its start time
// was read from. Allocates nothing (the session reaper calls it).
bool SignalIfStartedAt(int RootFd, uint32_t Pid, uint64_t StartTime, int Signal);

class TProcWalker {
public:
    // Root is the procfs mount ("/proc"; tests may pass a fixture tree).
    explicit TProcWalker(const char* Root);
    ~TProcWalker();
    TProcWalker(const TProcWalker&) = delete;
    TProcWalker& operator=(const TProcWalker&) = delete;

    bool Opened() const { return RootFd >= 0; }
    int RootDescriptor() const { return RootFd; }
    int Error() const { return iError; }
    // The next process: its id and an open directory descriptor that stays
    // valid until the next call. False at the end.
    bool Next(uint32_t& ProcessId, int& DirFd);

private:
    bool Refill();

    int RootFd = -1;
    int CurrentFd = -1;
    int iError = 0;
    long Filled = 0;
    long Offset = 0;
    alignas(8) char Buffer[16384];
};

} // namespace ts::proc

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

// The session of the process whose directory is DirFd: audit session id,
// else cgroup scope, else 0. False when the process is gone.
bool ReadProcessSession(int DirFd, uint32_t& SessionId);

// Sends Signal to the process whose /proc directory DirFd is open: the
// process that was read through it, whatever its number names by now. False
// with errno; ESRCH as well when DirFd is no process directory.
bool SignalProcessDir(int DirFd, uint32_t ProcessId, int Signal);

class TProcWalker {
public:
    // Root is the procfs mount ("/proc"; tests may pass a fixture tree).
    explicit TProcWalker(const char* Root);
    ~TProcWalker();
    TProcWalker(const TProcWalker&) = delete;
    TProcWalker& operator=(const TProcWalker&) = delete;

    bool Opened() const { return RootFd >= 0; }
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

#pragma once
// Starts a message tool as another user without waiting for anybody to read
// the message: a watcher process starts the tool with the user's ids and
// groups, waits a short while to see whether it fails at once, reports, and
// leaves. The tool lives on by itself until the user closes it.

#include "sshlink/FileDescriptor.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ts::desktop {

struct TLaunch {
    std::string Path; // the tool, by absolute path
    std::vector<std::string> Arguments;
    std::vector<std::string> Environment; // the whole of it
    std::string Input;                    // its standard input
    std::string Directory = "/";
    // Change to these ids first; a caller that is not root can only keep its own.
    bool bDrop = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::vector<gid_t> Groups;
    // A notification ends by itself: its end is awaited (bounded), its
    // status is the result. A dialog counts as shown once it has lasted
    // WindowMs without failing.
    bool bAwaitEnd = false;
    int WindowMs = 1000;
};

class TStartedTool {
public:
    TStartedTool() = default;
    TStartedTool(TStartedTool&& Other) noexcept;
    TStartedTool& operator=(TStartedTool&& Other) noexcept;
    ~TStartedTool();

    // 0 when shown, else the errno-style code; waits for the watcher's
    // report, at most LimitMs when that is not negative (ETIMEDOUT then).
    uint32_t Await(int LimitMs = -1);

private:
    friend bool StartTool(const TLaunch&, TStartedTool&, int&);
    pid_t Watcher = -1;
    int iWindowMs = 0;
    sshlink::TFileDescriptor Report;
};

// False with Error when not even the watcher could start.
bool StartTool(const TLaunch& Launch, TStartedTool& Started, int& Error);

// An account as a tool runs as it: name, home, primary and all groups.
struct TAccount {
    std::string Name, Home;
    gid_t Gid = 0;
    std::vector<gid_t> Groups;
};
bool LookUpAccount(uid_t Uid, TAccount& Account);

} // namespace ts::desktop

#pragma once
// The local provider: the computer the plug-in runs on, read from /proc.

#include "ts/TerminalServices.h"
#include "ts/local/DesktopMessage.h"

#include <string>

namespace ts {

struct TLocalConfig {
    std::string ProcRoot = "/proc";
    std::string LogindRoot = "/run/systemd";
    // Where the terminals' device files are (a session's idle time).
    std::string DevRoot = "/dev";
    // How long a log-off leaves the session's processes to end on SIGTERM.
    unsigned LogoffGraceMilliseconds = 2000;
    // A kill in a named session only through a process descriptor, never by
    // id, so that the check and the signal cannot come apart (the helper).
    bool bKillByDescriptorOnly = false;
    // Only other users' processes and sessions (ts/local/OtherUsers.h),
    // checked right before acting: EPERM for anything of root's (the helper).
    bool bOtherUsersOnly = false;
    // Where a message to a desktop finds its tools, and how long it waits.
    desktop::TDesktopConfig Desktop;
};

std::unique_ptr<TServer> OpenLocalServer(uint32_t& Error);
std::unique_ptr<TServer> OpenLocalServer(const TLocalConfig& Config, uint32_t& Error);

// Only positive ids are signalled: kill() reads 0 and negative numbers as
// process groups (-1: every process).
bool IsSignallableProcessId(uint32_t ProcessId);

// The system session is never hung up or logged off from here.
bool IsEndableSession(uint32_t SessionId);

} // namespace ts

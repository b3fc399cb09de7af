#pragma once
// Pure readers of /proc and logind text. They never allocate, so the log-off
// reaper may call them in a forked child.

#include <cstdint>
#include <string_view>

namespace ts::proc {

// The audit value of "no login session" and "no login uid".
inline constexpr uint32_t kUnsetAuditId = 0xFFFFFFFFu;

struct TStatFields {
    std::string_view Comm;
    char State = '?';   // R, S, D, Z (zombie), X (dead), ...
    uint32_t TtyNr = 0; // controlling terminal as the kernel encodes it; 0 = none
};

// A zombie (Z) or dead (X) process has ended: nothing can act on it, so no
// listing shows it.
inline bool HasEnded(const TStatFields& Fields)
{
    return Fields.State == 'Z' || Fields.State == 'X';
}

// /proc/PID/stat: "pid (comm) state ppid pgrp session tty_nr ...". The name
// may hold blanks and ")" itself, so it ends at the LAST ")".
bool ParseStat(std::string_view Text, TStatFields& Fields);

// A decimal 32-bit number with optional trailing white space
// (/proc/PID/sessionid, /proc/PID/loginuid).
bool ParseDecimal(std::string_view Text, uint32_t& Value);

// The N of a "session-N.scope" component of a cgroup path, from the text
// of /proc/PID/cgroup; 0 when no line names one.
uint32_t ParseCgroupSession(std::string_view Text);

// The session a process belongs to: its audit session id, else the cgroup
// scope's, else 0 (the system session).
uint32_t SessionFromAudit(std::string_view SessionIdText, bool& NeedCgroup);

// The value of "KEY=" in a logind session file; empty when absent.
std::string_view ParseKeyValue(std::string_view Text, std::string_view Key);

struct TTtyDevice {
    uint32_t Major = 0;
    uint32_t Minor = 0;
};
TTtyDevice DecodeTtyNr(uint32_t TtyNr);

} // namespace ts::proc

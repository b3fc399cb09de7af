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
    char State = '?'; // R, S, D, Z (zombie), X (dead), ...
    uint32_t Ppid = 0;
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

// The start time of /proc/PID/stat (its 22nd field, clock ticks after boot):
// with the pid it names one process, whose number another may take later.
bool ParseStartTime(std::string_view Text, uint64_t& StartTime);

// The real uid of /proc/PID/status (the first of its "Uid:" values).
bool ParseStatusRealUid(std::string_view Text, uint32_t& Uid);

// A decimal 32-bit number with optional trailing white space
// (/proc/PID/sessionid, /proc/PID/loginuid).
bool ParseDecimal(std::string_view Text, uint32_t& Value);

// The logind session scope that /proc/PID/cgroup places a process in: the
// first line of the unified hierarchy ("0::") or of systemd's own
// ("N:name=systemd:") whose path is exactly
// /user.slice/user-UID.slice/session-NAME.scope, NAME a logind session name
// (SessionIds.h). Anything else, a scope below a user's own service
// manager among them, is none. The process belongs to it only when it runs
// as UID, which the caller checks.
struct TCgroupScope {
    uint32_t Uid = 0;
    uint32_t SessionId = 0;
};
bool ParseCgroupScope(std::string_view Text, TCgroupScope& Scope);

// The audit session id of /proc/PID/sessionid; NeedCgroup when it is unset
// or unreadable, and the other rules decide.
uint32_t SessionFromAudit(std::string_view SessionIdText, bool& NeedCgroup);

// The name xrdp's session manager runs under. Its first process (root, its
// parent not of that name) is the daemon; each child of the daemon is one
// desktop, with everything it starts.
inline constexpr std::string_view kSesmanName = "xrdp-sesman";
// The per-session process of newer xrdp versions, the daemon's child.
inline constexpr std::string_view kSesexecName = "xrdp-sesexec";

// The value of "KEY=" in a logind session file; empty when absent.
std::string_view ParseKeyValue(std::string_view Text, std::string_view Key);

struct TTtyDevice {
    uint32_t Major = 0;
    uint32_t Minor = 0;
};
TTtyDevice DecodeTtyNr(uint32_t TtyNr);

} // namespace ts::proc

#pragma once
// Pure readers of the texts that a listing's details come from: the load
// and start fields of /proc/PID/stat, the clock of /proc/uptime and
// /proc/stat, an environment's SSH_CONNECTION and a socket table's address.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ts::proc {

struct TStatDetails {
    uint64_t CpuTicks = 0;  // utime + stime
    uint64_t StartTime = 0; // clock ticks after boot
    uint64_t RssPages = 0;
    bool bKernelThread = false; // PF_KTHREAD in its flags: root's, no memory of its own
};

// Fields 9, 14, 15, 22 and 24 of /proc/PID/stat, counted after the name's
// last ")" as ParseStat does.
bool ParseStatDetails(std::string_view Text, TStatDetails& Details);

// The first number of /proc/uptime ("SECONDS.FRACTION IDLE"), in ms.
bool ParseUptime(std::string_view Text, uint64_t& Milliseconds);

// The "btime" line of /proc/stat: the boot, in seconds since the epoch.
bool ParseBootTime(std::string_view Text, int64_t& BootTime);

// The value of Name in a NUL-separated environment; none when unset.
std::optional<std::string_view> EnvironmentValue(std::string_view Environment,
                                                 std::string_view Name);

// Whether a client's name or address may go out as it is: letters, digits
// and ".:%_-", at most 255 bytes. Whoever starts a process chooses its
// environment, and a PAM service logind's REMOTE_HOST: anything else is
// taken for none.
bool IsPlainAddress(std::string_view Text);

// The client's address of SSH_CONNECTION ("CLIENT PORT SERVER PORT"): its
// first word, hexadecimal digits, "." and ":" only; empty for anything else.
std::string_view SshClientOf(std::string_view SshConnection);

// The text of a socket table's address (NetText: 8 or 32 hexadecimal
// digits in the kernel's word order), as inet_ntop writes it; empty for
// anything else.
std::string SocketAddressText(std::string_view Hex);

} // namespace ts::proc

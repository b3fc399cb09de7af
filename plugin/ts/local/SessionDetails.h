#pragma once
// The rules that turn what is known of a local session into its details:
// kind, state, client, logon time, idle time and since when it is
// disconnected. Pure: DetailReader gathers the facts.

#include "ts/TerminalServices.h"
#include "ts/local/ResetKind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ts::details {

// Whether a desktop's client is connected, as its sockets tell.
enum class TClientLink : uint8_t {
    Unknown,   // not a desktop, or its sockets could not be read
    Connected, // xrdp: a process serves it; X2Go: its agent holds a connection
    Absent,
};

// Times are seconds since the epoch; -1 is none.
struct TSessionFacts {
    TResetKind ResetKind = TResetKind::Terminal;
    bool bMembers = false; // any process of the session is listed

    // logind's record of the session, where it keeps one.
    bool bLogind = false;
    std::string LogindState;   // STATE=: online, active, closing
    std::string LogindService; // SERVICE=: the PAM service, e.g. sshd
    std::string RemoteHost;    // REMOTE_HOST=
    bool bLogindSeat = false;  // SEAT= or VTNR= set

    bool bSshd = false;                       // a member named sshd (or sshd-session)
    bool bLogin = false;                      // a member named login
    bool bConsoleTty = false;                 // a member whose terminal is a virtual console
    bool bTerminal = false;                   // a member with a controlling terminal
    std::optional<std::string> SshConnection; // SSH_CONNECTION of a member

    TClientLink Link = TClientLink::Unknown;
    std::string LinkClient; // the address of the serving connection's peer

    int64_t FirstStart = -1;  // the earliest member's start
    int64_t NewestStart = -1; // the latest member's start
    int64_t LastInput = -1;   // the latest access of a member's terminal
};

// Fills Kind, State, Client, LogonTime, DisconnectedSince and IdleSeconds
// of Session from Facts as of Now. The system session (0) stays unknown.
void DecideDetails(uint32_t SessionId, const TSessionFacts& Facts, int64_t Now,
                   TSessionRecord& Session);

// The kind of a session's facts alone (DecideDetails uses it).
TSessionKind KindOf(const TSessionFacts& Facts);

} // namespace ts::details

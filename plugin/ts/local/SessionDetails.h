#pragma once
// The rules that turn what is known of a local session into its details:
// kind, state, client, logon time, idle time and since when it is
// disconnected. Pure: DetailReader gathers the facts. The remote program
// follows the same rules (snapshot.awk, above details_of_sessions).

#include "ts/TerminalServices.h"
#include "ts/local/ResetKind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ts::details {

// Whether an xrdp desktop's client is connected, as the sockets tell.
enum class TClientLink : uint8_t {
    Unknown,   // the sockets could not be read
    Connected, // an xrdp process serves it
    Absent,
};

// Times are seconds since the epoch; -1 is none.
struct TSessionFacts {
    TResetKind ResetKind = TResetKind::Terminal;
    bool bMembers = false; // any process of the session is listed

    // logind's record of the session, where it keeps one.
    std::string LogindState;   // STATE=: online, active, closing
    std::string LogindService; // SERVICE=: the PAM service, e.g. sshd
    std::string RemoteHost;    // REMOTE_HOST=
    bool bLogindSeat = false;  // SEAT= or a VTNR= above 0

    bool bSshd = false;       // a member named sshd or sshd-...
    bool bLogin = false;      // a member named login
    bool bConsoleTty = false; // a member whose terminal is a virtual console
    bool bTerminal = false;   // a member with a controlling terminal
    // The client of SSH_CONNECTION of a member (SshClientOf), read where the
    // kind is ssh or X2Go, or would be other without it.
    std::optional<std::string> SshClient;

    TClientLink Link = TClientLink::Unknown;
    std::string LinkClient; // the peer of the serving xrdp process's other connection

    int64_t FirstStart = -1;  // the earliest member's start
    int64_t NewestStart = -1; // the latest member's start
    int64_t LastInput = -1;   // the latest access of a member's terminal
};

// The kind by the facts; with bEnvironment false as if SshClient were
// unread, which tells the reader whether to read it.
TSessionKind KindOf(const TSessionFacts& Facts, bool bEnvironment = true);

// Whether the kind the facts give without an environment needs one: for
// the kind itself (other), or for the client (ssh, X2Go without logind's).
bool NeedsEnvironment(const TSessionFacts& Facts);

// Fills Kind, State, Client, LogonTime, DisconnectedSince and IdleSeconds
// of Session from Facts as of Now. The system session (0) stays unknown.
void DecideDetails(uint32_t SessionId, const TSessionFacts& Facts, int64_t Now,
                   TSessionRecord& Session);

} // namespace ts::details

#pragma once
// The xrdp process that serves a desktop's client: the one connected (by
// TCP, as to Xvnc, or by a unix socket, as to xorgxrdp) to a socket that a
// process of the session holds. Ending it drops the client (Reset); the
// session runs on, and the user's next login reconnects to it.

#include "ts/local/SocketTables.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace ts::xrdp {

// The name of xrdp's connection processes: the listener and one child per
// client.
inline constexpr char kConnectionName[] = "xrdp";

struct TServing {
    uint32_t ProcessId = 0;
    // The address of its client: the peer of its TCP connection that is not
    // to the desktop; empty when it has none.
    std::string Client;
};

// What the candidates, processes named kConnectionName, hold: read once,
// then asked for each session.
class TServers {
public:
    TServers(std::string ProcRoot, const std::vector<uint32_t>& Candidates);

    // The candidates connected to a socket of one of Members. False with
    // Error when the sockets of the members could not be read (EACCES
    // without rights; ESRCH when every member ended).
    bool Serving(const std::vector<uint32_t>& Members, std::vector<TServing>& Out, int& Error);
    // EACCES or EPERM when a candidate could not be read for lack of
    // rights; else 0.
    int Refused() const { return iRefused; }

private:
    struct TCandidate {
        uint32_t ProcessId = 0;
        std::string Namespace;
        std::unordered_set<uint64_t> Peers; // of its unix sockets
        std::vector<std::string> Ends;      // its TCP connections, "local remote"
    };

    std::string ProcRoot;
    proc::TTcpTables Tables;
    std::vector<TCandidate> Candidates;
    int iRefused = 0;
};

// Sends SIGTERM to each of Candidates that, checked right after its process
// descriptor was taken, serves the session of Members; Ended counts them.
// False with Error when the sockets of the session, or of a candidate while
// none was ended, could not be read (EACCES without rights).
bool EndServingConnections(const std::string& ProcRoot, const std::vector<uint32_t>& Members,
                           const std::vector<uint32_t>& Candidates, unsigned& Ended, int& Error);

} // namespace ts::xrdp

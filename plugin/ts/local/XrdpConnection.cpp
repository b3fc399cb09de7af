/*
 * Finds which xrdp processes are connected to a desktop session, and ends them on request. The
 * constructor reads the candidates' sockets once; each call of Serving then reads the session
 * members' sockets and matches the two sides, by unix socket peer or by TCP connection within one
 * network namespace. EndServingConnections puts process descriptors around this, so that what was
 * matched is what gets the signal.
 */
#include "ts/local/XrdpConnection.h"

#include "sshlink/FileDescriptor.h"
#include "ts/local/DetailText.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace ts::xrdp {

// The parameter has been moved from by the time Tables is built, so Tables takes the member. That
// relies on ProcRoot being declared before Tables in the class.
TServers::TServers(std::string ProcRoot, const std::vector<uint32_t>& Pids)
    : ProcRoot(std::move(ProcRoot)), Tables(this->ProcRoot)
{
    if (Pids.empty())
        return;
    std::unordered_map<uint64_t, uint64_t> peers;
    int error = 0;
    proc::ReadUnixPeers(peers, error); // without it, TCP alone decides
    for (uint32_t pid : Pids) {
        proc::TProcessSockets sockets;
        error = 0;
        if (!proc::ReadProcessSockets(this->ProcRoot, pid, sockets, error)) {
            // Lack of rights is remembered but does not stop the scan; a candidate that failed for
            // another reason, such as having ended, is passed over.
            if (error == EACCES || error == EPERM)
                iRefused = error;
            continue;
        }
        TCandidate candidate;
        candidate.ProcessId = pid;
        for (uint64_t inode : sockets.Inodes)
            if (auto peer = peers.find(inode); peer != peers.end())
                candidate.Peers.insert(peer->second);
        if (!sockets.Inodes.empty()) {
            const auto& table = Tables.Of(sockets.Namespace, pid);
            candidate.Ends = proc::EstablishedEnds(table, sockets.Inodes, false);
        }
        candidate.Namespace = std::move(sockets.Namespace);
        Candidates.push_back(std::move(candidate));
    }
}

// Appends to Out without clearing it. Unlike a candidate, a member that may not be read fails the
// whole call, since a missing member could hide a connection.
bool TServers::Serving(const std::vector<uint32_t>& Members, std::vector<TServing>& Out, int& Error)
{
    // What the members hold: their socket inodes, and their TCP connections
    // per network namespace as the other end sees them.
    std::unordered_set<uint64_t> inodes;
    std::unordered_map<std::string, std::unordered_set<std::string>> connections;
    bool readAny = false;
    for (uint32_t pid : Members) {
        proc::TProcessSockets sockets;
        int error = 0;
        if (!proc::ReadProcessSockets(ProcRoot, pid, sockets, error)) {
            if (error == EACCES || error == EPERM) {
                Error = error;
                return false;
            }
            continue; // ended meanwhile
        }
        readAny = true;
        if (sockets.Inodes.empty())
            continue;
        inodes.insert(sockets.Inodes.begin(), sockets.Inodes.end());
        // Turned round, a member's connection from A to B reads "B A", the very text that the
        // candidate at B has for its own end.
        for (std::string& end :
             proc::EstablishedEnds(Tables.Of(sockets.Namespace, pid), sockets.Inodes, true))
            connections[sockets.Namespace].insert(std::move(end));
    }
    // An empty Members is no error: it matches no candidate.
    if (!readAny && !Members.empty()) {
        Error = ESRCH;
        return false;
    }
    for (const TCandidate& candidate : Candidates) {
        bool serves = std::any_of(candidate.Peers.begin(), candidate.Peers.end(),
                                  [&](uint64_t peer) { return inodes.count(peer) > 0; });
        // Looked up by namespace, because the same pair of addresses can exist in two namespaces
        // without being one connection.
        auto ends = connections.find(candidate.Namespace);
        serves = serves ||
                 (ends != connections.end() &&
                  std::any_of(candidate.Ends.begin(), candidate.Ends.end(),
                              [&](const std::string& end) { return ends->second.count(end) > 0; }));
        if (!serves)
            continue;
        // Its client: the peer of its other connection, the one not to the desktop.
        std::string client;
        for (const std::string& end : candidate.Ends)
            if (ends == connections.end() || !ends->second.count(end)) {
                // An end "A:1 B:2" gives the remote "B:2", and cutting at the colon leaves "B".
                const std::string remote = end.substr(end.find(' ') + 1);
                client = proc::SocketAddressText(remote.substr(0, remote.find(':')));
                break;
            }
        Out.push_back({candidate.ProcessId, client});
    }
    return true;
}

bool EndServingConnections(const std::string& ProcRoot, const std::vector<uint32_t>& Members,
                           const std::vector<uint32_t>& Candidates, unsigned& Ended, int& Error)
{
    Ended = 0;
    // The descriptors first: whatever the ids name later, the signal
    // reaches the process whose sockets were read after it.
    std::unordered_map<uint32_t, sshlink::TFileDescriptor> processes;
    std::vector<uint32_t> held;
    for (uint32_t pid : Candidates) {
        sshlink::TFileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        // A pid listed twice is held once, so it is signalled once. Serving reports only pids from
        // held, which is why the lookup with at() below finds each of them.
        if (process.Valid() && processes.emplace(pid, std::move(process)).second)
            held.push_back(pid);
    }
    TServers servers(ProcRoot, held);
    std::vector<TServing> serving;
    if (!servers.Serving(Members, serving, Error))
        return false;
    int refused = servers.Refused();
    for (const TServing& server : serving) {
        if (::syscall(SYS_pidfd_send_signal, processes.at(server.ProcessId).Get(), SIGTERM, nullptr,
                      0) == 0)
            ++Ended;
        else
            refused = errno;
    }
    // A refusal counts only if nothing was ended. With no refusal either, the result is true with
    // Ended at 0: no candidate served the session.
    if (Ended == 0 && refused != 0) {
        Error = refused;
        return false;
    }
    return true;
}

} // namespace ts::xrdp

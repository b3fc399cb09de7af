#pragma once
// The sockets of local processes, read from /proc and the kernel: the socket
// inodes a process holds and its network namespace, each namespace's TCP
// table read once, and the peers of unix sockets (sock_diag).

#include "ts/local/NetText.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ts::proc {

struct TProcessSockets {
    std::string Namespace; // the network namespace's link, or the pid when unreadable
    std::unordered_set<uint64_t> Inodes;
};

// The socket inodes of process Pid's descriptors and its network namespace;
// false with Error when its descriptors cannot be read (EACCES without
// rights, ENOENT when it ended).
bool ReadProcessSockets(const std::string& ProcRoot, uint32_t Pid, TProcessSockets& Sockets,
                        int& Error);

// The TCP sockets (tcp and tcp6) of each network namespace, read once
// through a process in it.
class TTcpTables {
public:
    explicit TTcpTables(std::string ProcRoot) : ProcRoot(std::move(ProcRoot)) {}
    const std::vector<TTcpSocket>& Of(const std::string& Namespace, uint32_t Pid);

private:
    std::string ProcRoot;
    std::unordered_map<std::string, std::vector<TTcpSocket>> Tables;
};

// The established connections among Sockets, in order: each as "local
// remote", or with Reversed as "remote local", the way the other end sees it.
std::vector<std::string> EstablishedEnds(const std::vector<TTcpSocket>& Table,
                                         const std::unordered_set<uint64_t>& Inodes, bool Reversed);

// The peer of every connected unix socket of our network namespace.
bool ReadUnixPeers(std::unordered_map<uint64_t, uint64_t>& Peers, int& Error);

} // namespace ts::proc

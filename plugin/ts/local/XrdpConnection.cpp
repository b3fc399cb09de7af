#include "ts/local/XrdpConnection.h"

#include "sshlink/FileDescriptor.h"
#include "ts/local/NetText.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace ts::xrdp {

namespace {

// Bounds on what one process, and one socket table, may make us read.
constexpr size_t kMaxDescriptors = 65536;
constexpr size_t kMaxTableBytes = 64u << 20;
constexpr size_t kMaxUnixSockets = 1u << 20;

struct TProcessSockets {
    std::string Namespace; // the network namespace's link, or the pid when unreadable
    std::unordered_set<uint64_t> Inodes;
};

// The socket inodes of process Pid's descriptors and its network namespace.
bool ReadProcessSockets(const std::string& ProcRoot, uint32_t Pid, TProcessSockets& Sockets,
                        int& Error)
{
    const std::string dir = ProcRoot + "/" + std::to_string(Pid);
    DIR* fds = ::opendir((dir + "/fd").c_str());
    if (!fds) {
        Error = errno;
        return false;
    }
    size_t seen = 0;
    char link[64];
    while (dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        if (++seen > kMaxDescriptors)
            break;
        const ssize_t n = ::readlinkat(::dirfd(fds), entry->d_name, link, sizeof(link) - 1);
        uint64_t inode = 0;
        if (n > 0 && proc::ParseSocketLink(std::string_view(link, static_cast<size_t>(n)), inode))
            Sockets.Inodes.insert(inode);
    }
    ::closedir(fds);
    char ns[64];
    const ssize_t n = ::readlink((dir + "/ns/net").c_str(), ns, sizeof(ns) - 1);
    Sockets.Namespace = n > 0 ? std::string(ns, static_cast<size_t>(n)) : "pid " + dir;
    return true;
}

// The established TCP connections of Pid's network namespace whose socket is
// one of Inodes, as "local remote" ends; Reversed gives "remote local".
void ReadConnections(const std::string& ProcRoot, uint32_t Pid,
                     const std::unordered_set<uint64_t>& Inodes, bool Reversed,
                     std::unordered_set<std::string>& Ends)
{
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        sshlink::TFileDescriptor file(
            ::open((ProcRoot + "/" + std::to_string(Pid) + table).c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.Valid())
            continue;
        std::string text;
        char buffer[16384];
        ssize_t n = 0;
        while (text.size() < kMaxTableBytes &&
               ((n = ::read(file.Get(), buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR)))
            if (n > 0)
                text.append(buffer, static_cast<size_t>(n));
        size_t pos = text.find('\n'); // the heading
        while (pos != std::string::npos && pos + 1 < text.size()) {
            const size_t end = text.find('\n', pos + 1);
            proc::TTcpSocket socket;
            if (proc::ParseTcpLine(std::string_view(text).substr(pos + 1, end - pos - 1), socket) &&
                socket.State == proc::kTcpEstablished && Inodes.count(socket.Inode)) {
                const std::string local =
                    socket.LocalAddress + ":" + std::to_string(socket.LocalPort);
                const std::string remote =
                    socket.RemoteAddress + ":" + std::to_string(socket.RemotePort);
                Ends.insert(Reversed ? remote + " " + local : local + " " + remote);
            }
            pos = end;
        }
    }
}

// The peer of every connected unix socket of our network namespace.
bool ReadUnixPeers(std::unordered_map<uint64_t, uint64_t>& Peers, int& Error)
{
    sshlink::TFileDescriptor netlink(
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!netlink.Valid()) {
        Error = errno;
        return false;
    }
    struct {
        nlmsghdr Header;
        unix_diag_req Request;
    } request{};
    request.Header.nlmsg_len = sizeof(request);
    request.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.Request.sdiag_family = AF_UNIX;
    request.Request.udiag_states = ~0u;
    request.Request.udiag_show = UDIAG_SHOW_PEER;
    if (::send(netlink.Get(), &request, sizeof(request), 0) != sizeof(request)) {
        Error = errno;
        return false;
    }
    alignas(nlmsghdr) char buffer[32768];
    size_t sockets = 0;
    for (;;) {
        const ssize_t n = ::recv(netlink.Get(), buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Error = n < 0 ? errno : EIO;
            return false;
        }
        int left = static_cast<int>(n);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return true;
            if (header->nlmsg_type == NLMSG_ERROR) {
                Error = EIO;
                return false;
            }
            if (++sockets > kMaxUnixSockets) {
                Error = EMSGSIZE;
                return false;
            }
            const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
            int length = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(*message)));
            for (auto* attribute =
                     reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(message) + 1);
                 RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length))
                if (attribute->rta_type == UNIX_DIAG_PEER &&
                    RTA_PAYLOAD(attribute) >= sizeof(uint32_t))
                    Peers[message->udiag_ino] = *static_cast<const uint32_t*>(RTA_DATA(attribute));
        }
    }
}

// What the session's processes hold: their socket inodes, and their TCP
// connections per network namespace as "remote local", the way the other
// end sees them.
struct TSessionSockets {
    std::unordered_set<uint64_t> Inodes;
    std::unordered_map<std::string, std::unordered_set<std::string>> Connections;
};

bool ReadSessionSockets(const std::string& ProcRoot, const std::vector<uint32_t>& Members,
                        TSessionSockets& Session, int& Error)
{
    std::unordered_map<std::string, std::pair<uint32_t, std::unordered_set<uint64_t>>> byNamespace;
    bool readAny = false;
    for (uint32_t pid : Members) {
        TProcessSockets sockets;
        int error = 0;
        if (!ReadProcessSockets(ProcRoot, pid, sockets, error)) {
            if (error == EACCES || error == EPERM) {
                Error = error;
                return false;
            }
            continue; // ended meanwhile
        }
        readAny = true;
        if (sockets.Inodes.empty())
            continue;
        auto& place = byNamespace[sockets.Namespace];
        place.first = pid;
        for (uint64_t inode : sockets.Inodes) {
            place.second.insert(inode);
            Session.Inodes.insert(inode);
        }
    }
    for (const auto& [ns, place] : byNamespace)
        ReadConnections(ProcRoot, place.first, place.second, true, Session.Connections[ns]);
    if (!readAny && !Members.empty()) {
        Error = ESRCH;
        return false;
    }
    return true;
}

// Whether process Pid is connected to one of the session's sockets.
bool Serves(const std::string& ProcRoot, uint32_t Pid, const TSessionSockets& Session,
            const std::unordered_map<uint64_t, uint64_t>& UnixPeers, int& Error)
{
    TProcessSockets sockets;
    if (!ReadProcessSockets(ProcRoot, Pid, sockets, Error))
        return false;
    for (uint64_t inode : sockets.Inodes) {
        auto peer = UnixPeers.find(inode);
        if (peer != UnixPeers.end() && Session.Inodes.count(peer->second))
            return true;
    }
    auto connections = Session.Connections.find(sockets.Namespace);
    if (connections == Session.Connections.end())
        return false;
    std::unordered_set<std::string> ends;
    ReadConnections(ProcRoot, Pid, sockets.Inodes, false, ends);
    for (const std::string& end : ends)
        if (connections->second.count(end))
            return true;
    return false;
}

} // namespace

bool EndServingConnections(const std::string& ProcRoot, const std::vector<uint32_t>& Members,
                           const std::vector<uint32_t>& Candidates, unsigned& Ended, int& Error)
{
    Ended = 0;
    TSessionSockets session;
    if (!ReadSessionSockets(ProcRoot, Members, session, Error))
        return false;
    int refused = 0;
    for (uint32_t pid : Candidates) {
        // The descriptor first: whatever the id names later, the signal
        // reaches the process whose sockets were read after it.
        sshlink::TFileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (!process.Valid())
            continue;
        std::unordered_map<uint64_t, uint64_t> peers;
        int error = 0;
        ReadUnixPeers(peers, error); // without it, TCP alone decides
        error = 0;
        if (!Serves(ProcRoot, pid, session, peers, error)) {
            if (error == EACCES || error == EPERM)
                refused = error;
            continue;
        }
        if (::syscall(SYS_pidfd_send_signal, process.Get(), SIGTERM, nullptr, 0) == 0)
            ++Ended;
        else
            refused = errno;
    }
    if (Ended == 0 && refused != 0) {
        Error = refused;
        return false;
    }
    return true;
}

} // namespace ts::xrdp

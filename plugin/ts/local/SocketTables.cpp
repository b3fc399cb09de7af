/*
 * Collects what is needed to match sockets to processes: the inodes a process holds, the TCP table
 * of its network namespace and the peers of unix sockets. ReadProcessSockets supplies the
 * namespace key for TTcpTables::Of and the inodes by which EstablishedEnds filters that table.
 * ReadUnixPeers stands apart and asks the kernel over netlink.
 */
#include "ts/local/SocketTables.h"

#include "sshlink/FileDescriptor.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ts::proc {

namespace {

// Bounds on what one process, and one socket table, may make us read.
constexpr size_t kMaxDescriptors = 65536;
// 64 MiB of text; it is tested before each read, so the last read may pass it by up to one buffer.
constexpr size_t kMaxTableBytes = 64u << 20;
constexpr size_t kMaxUnixSockets = 1u << 20;

// A table that cannot be opened adds nothing, and a read error other than EINTR keeps the text
// gathered so far.
void ReadTable(const std::string& Path, std::vector<TTcpSocket>& Sockets)
{
    sshlink::TFileDescriptor file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid())
        return;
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
        TTcpSocket socket;
        // On a last line without a newline, end is npos: substr then takes the rest of the text
        // and pos = end stops the loop.
        if (ParseTcpLine(std::string_view(text).substr(pos + 1, end - pos - 1), socket))
            Sockets.push_back(std::move(socket));
        pos = end;
    }
}

} // namespace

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
        // readlinkat writes no NUL, so the length travels with the text. A descriptor closed since
        // it was listed gives a negative n and is skipped.
        const ssize_t n = ::readlinkat(::dirfd(fds), entry->d_name, link, sizeof(link) - 1);
        uint64_t inode = 0;
        if (n > 0 && ParseSocketLink(std::string_view(link, static_cast<size_t>(n)), inode))
            Sockets.Inodes.insert(inode);
    }
    ::closedir(fds);
    char ns[64];
    const ssize_t n = ::readlink((dir + "/ns/net").c_str(), ns, sizeof(ns) - 1);
    // The fallback contains the process's own directory, such as "pid /proc/42", so processes with
    // unreadable namespaces do not share a cached table.
    Sockets.Namespace = n > 0 ? std::string(ns, static_cast<size_t>(n)) : "pid " + dir;
    return true;
}

// Pid matters just for the first call with a given Namespace; later calls return the stored table,
// even an empty one. The reference stays valid as more namespaces are added, because unordered_map
// does not move its elements.
const std::vector<TTcpSocket>& TTcpTables::Of(const std::string& Namespace, uint32_t Pid)
{
    auto [table, made] = Tables.try_emplace(Namespace);
    if (made)
        for (const char* name : {"/net/tcp", "/net/tcp6"})
            ReadTable(ProcRoot + "/" + std::to_string(Pid) + name, table->second);
    return table->second;
}

std::vector<std::string> EstablishedEnds(const std::vector<TTcpSocket>& Table,
                                         const std::unordered_set<uint64_t>& Inodes, bool Reversed)
{
    std::vector<std::string> ends;
    for (const TTcpSocket& socket : Table) {
        if (socket.State != kTcpEstablished || !Inodes.count(socket.Inode))
            continue;
        const std::string local = socket.LocalAddress + ":" + std::to_string(socket.LocalPort);
        const std::string remote = socket.RemoteAddress + ":" + std::to_string(socket.RemotePort);
        // A socket from A:22 to B:5000 gives "A:22 B:5000", or "B:5000 A:22" reversed, so one
        // end's reversed text equals the other end's plain text.
        ends.push_back(Reversed ? remote + " " + local : local + " " + remote);
    }
    return ends;
}

// Peers is filled as messages arrive, so after a false return it may hold part of the answer.
// Sockets without a peer attribute get no entry.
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
    // All bits set asks for sockets in every state.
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
        // One datagram can carry several messages, and the dump can span several datagrams;
        // NLMSG_DONE, not an empty read, marks its end.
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
            // The bytes left after the fixed part of the message are its attributes; RTA_NEXT
            // reduces this count until RTA_OK stops the walk.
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

} // namespace ts::proc

#pragma once
// Pure readers of the kernel's socket tables (/proc/PID/net/tcp, tcp6) and
// of a process's descriptor links.

#include <cstdint>
#include <string>
#include <string_view>

namespace ts::proc {

inline constexpr uint8_t kTcpEstablished = 0x01;
inline constexpr uint8_t kTcpListen = 0x0A;

// One socket of a table. Addresses are the table's hexadecimal text, an
// IPv4-mapped IPv6 address written as the IPv4 one, so that an end seen
// through tcp6 compares with the same end seen through tcp.
struct TTcpSocket {
    std::string LocalAddress, RemoteAddress;
    uint16_t LocalPort = 0, RemotePort = 0;
    uint8_t State = 0;
    uint64_t Inode = 0;
};

// One line of the table (not its heading); false for anything else.
bool ParseTcpLine(std::string_view Line, TTcpSocket& Socket);

// The inode of a descriptor link "socket:[N]"; false for any other link.
bool ParseSocketLink(std::string_view Link, uint64_t& Inode);

} // namespace ts::proc

// The pure parts of a reset: the kernel's socket tables and descriptor links
// that tell which xrdp process serves a desktop, the X2Go session name of
// an agent, and what kind a session is.

#include "ts/local/NetText.h"
#include "ts/local/SessionKind.h"
#include "ts/local/X2GoSuspend.h"

#include <gtest/gtest.h>

#include <string>

namespace ts {
namespace {

TEST(DesktopReset, TcpTableLines)
{
    struct {
        const char* sName;
        std::string_view Line;
        bool bOk;
        const char* sLocal = "";
        uint16_t LocalPort = 0;
        const char* sRemote = "";
        uint16_t RemotePort = 0;
        uint8_t State = 0;
        uint64_t Inode = 0;
    } const cases[] = {
        {"listening-v4",
         "   0: 0100007F:1716 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        "
         "0 148522 1 0000000000000000 100 0 0 10 0",
         true, "0100007F", 5910, "00000000", 0, proc::kTcpListen, 148522},
        {"established-v4-mapped-v6",
         "   3: 0000000000000000FFFF00000100007F:9FCA 0000000000000000FFFF00000100007F:1716 01 "
         "00000000:00000000 02:000A7A6C 00000000     0        0 157271 2 0000000000000000 20 4 "
         "29 10 -1",
         true, "0100007F", 0x9FCA, "0100007F", 5910, proc::kTcpEstablished, 157271},
        {"loopback-v6",
         "   1: 00000000000000000000000001000000:1716 00000000000000000000000000000000:0000 0A "
         "00000000:00000000 00:00000000 00000000  1001        0 148523 1 0000000000000000 100 0 0 "
         "10 0",
         true, "00000000000000000000000001000000", 5910, "00000000000000000000000000000000", 0,
         proc::kTcpListen, 148523},
        {"heading",
         "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
         "timeout inode",
         false},
        {"lower-case-hex",
         "   0: 0100007f:1716 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 1 1",
         false},
        {"short-address",
         "   0: 100007F:1716 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 1 1",
         false},
        {"inode-missing", "   0: 0100007F:1716 00000000:0000 0A 00000000:00000000 00:00000000",
         false},
        {"inode-not-a-number",
         "   0: 0100007F:1716 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 x1 1",
         false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        proc::TTcpSocket socket;
        ASSERT_EQ(proc::ParseTcpLine(c.Line, socket), c.bOk) << c.sName;
        if (!c.bOk)
            continue;
        EXPECT_EQ(socket.LocalAddress, c.sLocal) << c.sName;
        EXPECT_EQ(socket.LocalPort, c.LocalPort) << c.sName;
        EXPECT_EQ(socket.RemoteAddress, c.sRemote) << c.sName;
        EXPECT_EQ(socket.RemotePort, c.RemotePort) << c.sName;
        EXPECT_EQ(socket.State, c.State) << c.sName;
        EXPECT_EQ(socket.Inode, c.Inode) << c.sName;
    }
}

TEST(DesktopReset, SocketLinks)
{
    uint64_t inode = 0;
    EXPECT_TRUE(proc::ParseSocketLink("socket:[157271]", inode));
    EXPECT_EQ(inode, 157271u);
    for (const char* link : {"pipe:[157271]", "socket:[]", "socket:[12", "socket:[1x]",
                             "/run/xrdp/sockdir/xrdp_display_10", "socket:[12345678901234567890]"})
        EXPECT_FALSE(proc::ParseSocketLink(link, inode)) << link;
}

TEST(DesktopReset, X2GoSessionNameFromTheAgentsCommandLine)
{
    using namespace std::string_literals;
    struct {
        const char* sName;
        std::string CommandLine;
        const char* sSession;
    } const cases[] = {
        {"as-x2gostartagent-starts-it",
         "x2goagent\0-nolisten\0tcp\0-D\0-auth\0/home/u/.Xauthority\0-name\0"
         "X2GO-u-50-1700000000_stDMATE_dp24\0:50\0"s,
         "u-50-1700000000_stDMATE_dp24"},
        {"mail-style-user", "x2goagent\0-name\0X2GO-a@b.c-51-1_stR_dp32\0"s, "a@b.c-51-1_stR_dp32"},
        {"no-name", "x2goagent\0-D\0:50\0"s, ""},
        {"name-last", "x2goagent\0-name\0"s, ""},
        {"not-x2go", "x2goagent\0-name\0Desktop\0"s, ""},
        {"shell-characters", "x2goagent\0-name\0X2GO-u;id\0"s, ""},
        {"blank", "x2goagent\0-name\0X2GO-u 50\0"s, ""},
        {"empty-name", "x2goagent\0-name\0X2GO-\0"s, ""},
        {"option-looking", "x2goagent\0-name\0X2GO---help\0"s, "--help"},
        {"too-long", "x2goagent\0-name\0X2GO-"s + std::string(256, 'a') + "\0"s, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::X2GoSessionName(c.CommandLine), c.sSession) << c.sName;
}

proc::TProcEntry Entry(uint32_t Pid, uint32_t Ppid, uint32_t Session, const char* Comm,
                       bool bRootManager = false)
{
    proc::TProcEntry entry;
    entry.ProcessId = Pid;
    entry.Ppid = Ppid;
    entry.SessionId = Session;
    entry.Comm = Comm;
    entry.bRootManager = bRootManager;
    return entry;
}

TEST(DesktopReset, KindsOfSessions)
{
    proc::TProcSnapshot table;
    table.Processes = {
        Entry(1, 0, 0, "init"),
        Entry(10, 1, 0, "xrdp-sesman", true),
        Entry(11, 10, 0, "xrdp-sesman", true),
        Entry(12, 11, 0xC0000001u, "Xorg"), // logind's desktop: its X server is sesman's child
        Entry(13, 12, 0xC0000001u, "bash"),
        Entry(20, 1, 0, "xrdp-sesexec", true),
        Entry(21, 20, 0xC0000002u, "Xorg"), // newer xrdp
        Entry(30, 1, 4, "sshd"),
        Entry(31, 30, 4, "bash"),
        Entry(40, 1, 5, "x2goagent"),
        Entry(41, 40, 5, "mate-session"),
        Entry(50, 1, 6, "bash"),
        Entry(51, 50, 6, "xrdp-sesman"), // a user's process of that name starts no desktop
        Entry(52, 51, 6, "child"),
    };
    struct {
        uint32_t Session;
        TSessionKind Kind;
    } const cases[] = {
        {0xC0000001u, TSessionKind::Xrdp}, {0xC0000002u, TSessionKind::Xrdp},
        {0xD0000011u, TSessionKind::Xrdp}, {4, TSessionKind::Terminal},
        {5, TSessionKind::X2Go},           {6, TSessionKind::Terminal},
        {99, TSessionKind::Terminal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionKindOf(table, c.Session), c.Kind) << c.Session;
}

} // namespace
} // namespace ts

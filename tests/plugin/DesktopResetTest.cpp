// The pure parts of a reset: the kernel's socket tables and descriptor links
// that tell which xrdp process serves a desktop, the X2Go session name of
// an agent, and what kind a session is.

#include "sshlink/SshProcess.h"
#include "ts/local/NetText.h"
#include "ts/local/ResetKind.h"
#include "ts/local/X2GoSuspend.h"
#include "ts/local/XrdpConnection.h"
#include "ts/ssh/SshScript.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ts {
namespace {

// Each accepted case spells out the fields ParseTcpLine must extract. Ports are hexadecimal in the
// table, so 1716 becomes 5910 (0x1716) and 9FCA becomes 40906. Addresses stay as the kernel's
// hexadecimal text, but an IPv4-mapped IPv6 address is cut to its last eight digits, so that
// 0100007F from the tcp6 table equals 0100007F from the tcp table. A genuine IPv6 address such as
// loopback keeps all 32 digits.
TEST(DesktopReset, TcpTableLines)
{
    struct {
        const char* sName;
        std::string_view Line;
        bool bOk;
        // The defaults let a rejected case end after bOk; its remaining fields are not compared.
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
        // A wrong verdict ends the whole test here, since the fields of a socket that was not
        // parsed say nothing.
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

// The links of /proc/PID/fd name a socket as "socket:[inode]", and that inode is what ties a
// descriptor to a line of the socket tables. The whole link has to match: an unclosed bracket, an
// empty number or a stray letter is refused.
TEST(DesktopReset, SocketLinks)
{
    uint64_t inode = 0;
    EXPECT_TRUE(proc::ParseSocketLink("socket:[157271]", inode));
    EXPECT_EQ(inode, 157271u);
    // The twenty-digit number would still fit in uint64_t, whose maximum is 18446744073709551615,
    // yet it is refused, so the parser's bound is narrower than the type.
    for (const char* link : {"pipe:[157271]", "socket:[]", "socket:[12", "socket:[1x]",
                             "/run/xrdp/sockdir/xrdp_display_10", "socket:[12345678901234567890]"})
        EXPECT_FALSE(proc::ParseSocketLink(link, inode)) << link;
}

// The session name is the argument after "-name" without its "X2GO-" prefix; an empty result means
// that no usable name was found. A leading dash does not make a name unusable: "X2GO---help" gives
// "--help".
TEST(DesktopReset, X2GoSessionNameFromTheAgentsCommandLine)
{
    using namespace std::string_literals;
    // The command lines hold NUL-separated arguments as /proc/PID/cmdline does, hence the s
    // suffix: without it the string would end at the first NUL, after "x2goagent". When adding a
    // case, put no octal digit straight after \0, as it would be read as part of the escape.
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

// The numbers come in the order process, parent, session. Whether the process counts as root's
// session manager is set by the caller and not derived from Comm, which lets a case give a user's
// process the same name.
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
    // The kind follows from who started a session's processes. Process 12 of session 0xC0000001
    // has parent 11, a root manager in session 0, so the session is Xrdp. Session 6 also has an
    // xrdp-sesman above its child, but without bRootManager, and stays Terminal.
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
    // Neither 0xD0000011 nor 99 has a process in the table. The first must still come out as Xrdp,
    // so its number alone has to settle it, while 99 falls back to Terminal.
    struct {
        uint32_t Session;
        TResetKind Kind;
    } const cases[] = {
        {0xC0000001u, TResetKind::Xrdp}, {0xC0000002u, TResetKind::Xrdp},
        {0xD0000011u, TResetKind::Xrdp}, {4, TResetKind::Terminal},
        {5, TResetKind::X2Go},           {6, TResetKind::Terminal},
        {99, TResetKind::Terminal},
    };
    // A failure prints the session in decimal: 0xC0000001 appears as 3221225473.
    for (const auto& c : cases)
        EXPECT_EQ(ResetKindOf(table, c.Session), c.Kind) << c.Session;
}

// Children of the test that hold sockets: a desktop's X server (a listener
// that accepts), the xrdp process serving it (connected to it), and an xrdp
// process of another desktop (connected to a listener of its own).
class XrdpSockets : public ::testing::Test {
protected:
    // Runs after a failed assertion too. The children never end by themselves, so each is killed
    // and then reaped before the next test starts.
    void TearDown() override
    {
        for (pid_t pid : Children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // Folder stays empty in a test that needs no unix socket, and then nothing is removed.
        if (!Folder.empty())
            std::system(("rm -rf '" + Folder + "'").c_str());
    }

    // A child that runs Body, says so, and waits to be ended.
    pid_t Child(const std::function<bool()>& Body)
    {
        // The pipe carries one byte from the child, so that Child returns only once Body has
        // finished and its sockets are in the state the test wants.
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            // Body runs in the child, and whatever sockets it opens stay open there because the
            // child never leaves this branch. A failed Body reports 'n' and the child still waits
            // to be killed.
            const char ok = Body() ? 'y' : 'n';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            // pause returns after a handled signal, hence the loop. SIGTERM keeps its default
            // action here and ends the child, which Ended relies on.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 'n';
        // The parent has closed its own write end by now, so a child that dies before reporting
        // gives end of file instead of blocking this read for good.
        const bool reported = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
        Children.push_back(pid);
        // The process is listed in Children even when its Body failed, so TearDown ends it
        // although the caller gets only -1.
        return reported ? pid : -1;
    }

    static bool Accepting(int Listener)
    {
        // The second listen on a listening socket does no harm. The accepted descriptor is not
        // kept, but it stays open until the process ends, which keeps the connection established.
        return ::listen(Listener, 4) == 0 && ::accept(Listener, nullptr, nullptr) >= 0;
    }

    // A unix listener at Path that accepts one connection; made ready for
    // the connect before the child is asked to accept.
    pid_t UnixServer(const std::string& Path, pid_t& Client)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", Path.c_str());
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener, 4) != 0)
            return -1;
        // The client must come first. With the listener already listening, connect succeeds from
        // the backlog before anyone accepts. Were the server started first, its accept would block
        // before it could report, and Child would wait for that report forever.
        Client = Child([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        });
        // The server inherits the listener through fork. The parent closes its own copy
        // afterwards, so that children forked later, such as those of the other desktop, do not
        // hold this desktop's socket as well.
        const pid_t server = Child([&] { return Accepting(listener); });
        ::close(listener);
        return server;
    }

    // A TCP listener on 127.0.0.1 that accepts one connection, the client
    // connecting through an IPv6 socket to the IPv4-mapped address, as xrdp
    // does to Xvnc.
    pid_t TcpServer(pid_t& Client)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port is left at 0, so bind picks a free one and getsockname writes it back into
        // address, where the client finds it.
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::listen(listener, 4) != 0)
            return -1;
        Client = Child([&] {
            const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
            sockaddr_in6 mapped{};
            mapped.sin6_family = AF_INET6;
            // The port is already in network byte order and is copied without conversion.
            mapped.sin6_port = address.sin_port;
            ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
            return ::connect(fd, reinterpret_cast<sockaddr*>(&mapped), sizeof(mapped)) == 0;
        });
        const pid_t server = Child([&] { return Accepting(listener); });
        ::close(listener);
        return server;
    }

    // Waits up to about two seconds, 200 rounds of 10 ms, and is true only if Signal itself ended
    // the process; an ordinary exit or another signal gives false.
    bool Ended(pid_t Pid, int Signal)
    {
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(Pid, &status, WNOHANG) == Pid) {
                // Once reaped, the number may be given to a new process, so TearDown must no
                // longer see it.
                std::erase(Children, Pid);
                return WIFSIGNALED(status) && WTERMSIG(status) == Signal;
            }
            ::usleep(10000);
        }
        return false;
    }

    std::vector<pid_t> Children;
    std::string Folder;
};

// Of the xrdp processes, the one connected to a socket of the desktop ends
// (Xvnc's TCP port, xorgxrdp's unix socket), the others are left alone; the
// local provider reads /proc and the kernel's unix peers, the root code of
// the remote program /proc and ss.
TEST_F(XrdpSockets, OnlyTheXrdpProcessServingTheDesktopEnds)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array, and
    // afterwards it holds the folder's name.
    char pattern[] = "/tmp/tslplg-sockets-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Folder = pattern;
    // The remote root code's own functions, each process taken for one of
    // the session's (the session rule has tests of its own).
    const std::string code = ts::ssh::RootCode("/proc");
    // Everything before the steps, which come as one braced block.
    const std::string helpers =
        code.substr(0, code.rfind("\n{\n", code.find("\nexec </dev/null"))) +
        "\ntsl_target() { return 0; }\n"
        "tsl_sessionsockets \"$1\"; shift\n"
        "for p in \"$@\"; do tsl_serves $p && echo $p; done\n";
    for (const bool bUnix : {true, false}) {
        SCOPED_TRACE(bUnix ? "unix" : "tcp");
        // UnixServer and TcpServer leave the client untouched when they fail early, so -1 lets the
        // assertions below catch that.
        pid_t serving = -1, other = -1;
        const pid_t desktop =
            bUnix ? UnixServer(Folder + "/xrdp_display_10", serving) : TcpServer(serving);
        const pid_t elsewhere =
            bUnix ? UnixServer(Folder + "/xrdp_display_11", other) : TcpServer(other);
        ASSERT_GT(desktop, 0);
        ASSERT_GT(serving, 0);
        ASSERT_GT(elsewhere, 0);
        ASSERT_GT(other, 0);

        sshlink::TProcessRun run;
        // After the script text, "tsl" becomes $0 and the desktop $1, whose sockets are collected
        // before the shift. The loop then asks about serving, other and elsewhere in turn. The
        // tsl_target appended to the helpers replaces the earlier definition, as the last one wins
        // in a shell.
        run.Argv = {"sh",
                    "-c",
                    helpers,
                    "tsl",
                    std::to_string(desktop),
                    std::to_string(serving),
                    std::to_string(other),
                    std::to_string(elsewhere)};
        sshlink::TProcessResult result;
        ASSERT_TRUE(sshlink::RunProcess(run, result));
        // The root code is tried first because it only prints the match; the call below ends the
        // serving process, after which there would be nothing left to find.
        EXPECT_EQ(result.Out, std::to_string(serving) + "\n") << "the root code";

        unsigned ended = 0;
        int error = 0;
        const auto id = [](pid_t Pid) { return static_cast<uint32_t>(Pid); };
        // The serving process stands second among the candidates, so taking simply the first one
        // would fail.
        ASSERT_TRUE(ts::xrdp::EndServingConnections(
            "/proc", {id(desktop)}, {id(other), id(serving), id(elsewhere)}, ended, error))
            << error;
        EXPECT_EQ(ended, 1u);
        EXPECT_TRUE(Ended(serving, SIGTERM));
        for (pid_t untouched : {desktop, other, elsewhere})
            EXPECT_EQ(::kill(untouched, 0), 0) << untouched;
    }
}

// The details name the client of a served desktop: the peer of the serving
// process's other connection (on xrdp's port), read from the kernel's own
// table, never the desktop's end.
TEST_F(XrdpSockets, TheServingProcessNamesItsClient)
{
    // Gives a listening socket on a free loopback port and fills Address with that port for the
    // clients, or returns -1.
    auto listener = [](sockaddr_in& Address) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        Address = {};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(Address);
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr*>(&Address), &length) == 0 &&
                        ::listen(fd, 4) == 0;
        return ok ? fd : -1;
    };
    sockaddr_in display{}, rdp{};
    const int displayListener = listener(display);
    const int rdpListener = listener(rdp);
    ASSERT_GE(displayListener, 0);
    ASSERT_GE(rdpListener, 0);
    const pid_t client = Child([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.7", &self.sin_addr);
        return ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(self)) == 0 &&
               ::connect(fd, reinterpret_cast<sockaddr*>(&rdp), sizeof(rdp)) == 0;
    });
    // Client, serving process and desktop must start in this order: each connect is completed from
    // a backlog, and each accept finds a connection already waiting, so no child blocks before it
    // reports.
    const pid_t serving = Child([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        return ::accept(rdpListener, nullptr, nullptr) >= 0 &&
               ::connect(fd, reinterpret_cast<sockaddr*>(&display), sizeof(display)) == 0;
    });
    const pid_t desktop = Child([&] { return ::accept(displayListener, nullptr, nullptr) >= 0; });
    ::close(displayListener);
    ::close(rdpListener);
    ASSERT_GT(client, 0);
    ASSERT_GT(serving, 0);
    ASSERT_GT(desktop, 0);

    const auto id = [](pid_t Pid) { return static_cast<uint32_t>(Pid); };
    // The client is a candidate too, but it is connected only to the rdp listener and so must not
    // be reported as serving the desktop.
    xrdp::TServers servers("/proc", {id(client), id(serving)});
    std::vector<xrdp::TServing> found;
    int error = 0;
    ASSERT_TRUE(servers.Serving({id(desktop)}, found, error)) << error;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ProcessId, id(serving));
    // The address is expected in dotted form without a port, although the kernel's table has it as
    // 0700007F on a little-endian machine.
    EXPECT_EQ(found[0].Client, "127.0.0.7");
}

} // namespace
} // namespace ts

#pragma once
// The details rule as a table on a hand-made /proc, logind folder and /dev:
// processes with their load, start, owner, environment and sockets, and
// the kind, state, client and times each session must get. Made for the
// local provider's test; a /proc any reader of it can take.

#include "ts/TerminalServices.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace detail_cases {

// Uids that no account of a test machine has: their names are the numbers.
inline constexpr char kUser[] = "3987654321";
inline constexpr char kOther[] = "3987654322";
inline constexpr char kUnset[] = "4294967295";

// The clock of every case: booted at kBootTime, up 10000.5 s. The figures
// below take 100 ticks a second and pages of 4 KiB.
inline constexpr int64_t kBootTime = 1700000000;
inline constexpr uint64_t kUptimeMs = 10000500;

struct TProcess {
    const char* sPid;
    const char* sComm;
    const char* sPpid;
    const char* sUid;      // real uid in status
    const char* sDirOwner; // owner of its /proc directory: its effective uid, or root's
    const char* sSessionId;
    const char* sCgroup;
    unsigned TtyNr = 0;
    unsigned StartTicks = 0;
    unsigned CpuTicks = 0; // utime; stime is a fifth of it on top
    unsigned RssPages = 0;
    std::string Environment = {};       // NUL-separated
    std::vector<uint64_t> Sockets = {}; // socket inodes of its descriptors
    bool bKernelThread = false;
};

struct TSession {
    uint32_t Id;
    ts::TSessionKind Kind;
    ts::TSessionState State;
    const char* sClient;
    int64_t Logon;     // -1: none
    int64_t Since;     // -1: none
    int64_t Idle = -1; // the terminals' atimes are made this long ago
};

struct TCase {
    const char* sName;
    bool bLogind;
    std::vector<std::pair<std::string, std::string>> LogindSessions = {}; // file name, text
    std::vector<TProcess> Processes = {};
    std::string TcpTable = {}; // every process's net/tcp (one network namespace)
    std::vector<std::pair<std::string, int64_t>> Terminals = {}; // below /dev, idle seconds
    std::vector<TSession> Sessions = {};
};

// An IPv4 address as a socket table writes it: the word as the host holds it.
inline std::string Hex4(const char* Address, uint16_t Port)
{
    in_addr address{};
    ::inet_pton(AF_INET, Address, &address);
    uint32_t word = 0;
    std::memcpy(&word, &address, 4);
    char text[16];
    std::snprintf(text, sizeof(text), "%08X:%04X", word, Port);
    return text;
}

inline std::string TcpLine(int Slot, const std::string& Local, const std::string& Remote,
                           const char* State, uint64_t Inode)
{
    return "   " + std::to_string(Slot) + ": " + Local + " " + Remote + " " + State +
           " 00000000:00000000 00:00000000 00000000     0        0 " + std::to_string(Inode) +
           " 1 0000000000000000 20 4 29 10 -1\n";
}

// Inodes far above any real socket's: the kernel's unix peers are real.
inline constexpr uint64_t kInode = 3900000000u;

inline std::string Ssh(const char* Client)
{
    return std::string("SSH_CONNECTION=") + Client + " 50022 10.0.0.1 22";
}

inline std::string Env(std::initializer_list<std::string> Entries)
{
    std::string environment;
    for (const std::string& entry : Entries)
        environment += entry + '\0';
    return environment;
}

// Seconds since the epoch of a start at Ticks after boot.
constexpr int64_t At(unsigned Ticks) { return kBootTime + Ticks / 100; }

inline const std::vector<TCase>& Cases()
{
    using K = ts::TSessionKind;
    using S = ts::TSessionState;
    static const std::string xvncScope = "0::/user.slice/user-1001.slice/session-c4.scope\n";
    static const std::vector<TCase> cases = {
        {"terminals-and-desktops-without-logind",
         false,
         {},
         {
             {"1", "init", "0", "0", "0", kUnset, "0::/init.scope\n", 0, 1, 50, 300},
             // An ssh login: the monitor (root), the user's sshd that may not
             // be dumped (its directory is root's), a shell on pts/3, and a
             // setuid program the user ran.
             {"100", "sshd", "1", "0", "0", "10", "0::/\n", 0, 50000, 10, 100},
             {"101", "sshd", "100", kUser, "0", "10", "0::/\n", 0, 50010, 20, 50},
             {"102", "bash", "101", kUser, kUser, "10", "0::/\n", 34819, 50100, 250, 512,
              Env({"PATH=/bin", Ssh("192.0.2.7")})},
             {"103", "sudo", "102", kUser, "0", "10", "0::/\n", 34819, 90000, 0, 10},
             // What an ssh login left behind: a sleep in a session of its own.
             {"110", "sleep", "1", kUser, kUser, "11", "0::/\n", 0, 60000, 0, 20,
              Env({"SSH_CONNECTION=2001:db8::5 50022 2001:db8::1 22", "HOME=/"})},
             // A console login on tty1.
             {"120", "login", "1", "0", "0", "12", "0::/\n", 1025, 70000, 5, 90},
             {"121", "bash", "120", kUser, kUser, "12", "0::/\n", 1025, 70050, 5, 90},
             // X2Go over ssh: the agent alone does not tell whether a
             // client is attached.
             {"130", "x2goagent", "1", kUser, kUser, "13", "0::/\n", 0, 80000, 900, 4000,
              Env({Ssh("198.51.100.20")})},
             // A cron job: no terminal, no client ever.
             {"150", "backup", "1", kUser, kUser, "15", "0::/\n", 0, 82000, 7, 7},
             // Root's by its directory outside any session: its status tells.
             {"160", "agent", "1", kOther, "0", kUnset, "0::/\n", 0, 83000, 1, 1},
             // A kernel thread: root's, no memory of its own, no status read.
             {"2", "kthreadd", "0", "0", "0", kUnset, "0::/\n", 0, 0, 31, 5, {}, {}, true},
             // xrdp: a desktop served by an xrdp process (Xvnc's port, and
             // the client's connection on xrdp's listening port), and one
             // without a client.
             {"200", "xrdp-sesman", "1", "0", "0", kUnset, "0::/\n", 0, 2000, 1, 100},
             {"201", "xrdp-sesman", "200", "0", "0", kUnset, "0::/\n", 0, 85000, 1, 100},
             {"202",
              "Xvnc",
              "201",
              kUser,
              kUser,
              kUnset,
              "0::/\n",
              0,
              85010,
              3000,
              9000,
              Env({"DISPLAY=:10"}),
              {kInode + 10, kInode + 11}},
             {"203", "xfce4-session", "202", kUser, kUser, kUnset, "0::/\n", 0, 85100, 40, 900,
              Env({"DISPLAY=:10"})},
             {"210", "xrdp", "1", "0", "0", kUnset, "0::/\n", 0, 2100, 1, 100, {}, {kInode + 20}},
             {"211",
              "xrdp",
              "210",
              "0",
              "0",
              kUnset,
              "0::/\n",
              0,
              85005,
              800,
              2000,
              {},
              {kInode + 21, kInode + 22}},
             {"301", "xrdp-sesman", "200", "0", "0", kUnset, "0::/\n", 0, 86000, 1, 100},
             {"302",
              "Xvnc",
              "301",
              kUser,
              kUser,
              kUnset,
              "0::/\n",
              0,
              86010,
              10,
              900,
              {},
              {kInode + 30}},
             {"303", "xterm", "302", kUser, kUser, kUnset, "0::/\n", 0, 87000, 10, 900},
         },
         // Xvnc :10 on 5910, xrdp connected to it; the client on 3389.
         "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
         "timeout inode\n" +
             TcpLine(2, Hex4("127.0.0.1", 5910), Hex4("0.0.0.0", 0), "0A", kInode + 10) +
             TcpLine(3, Hex4("127.0.0.1", 5910), Hex4("127.0.0.1", 42000), "01", kInode + 11) +
             TcpLine(4, Hex4("0.0.0.0", 3389), Hex4("0.0.0.0", 0), "0A", kInode + 20) +
             TcpLine(5, Hex4("127.0.0.1", 42000), Hex4("127.0.0.1", 5910), "01", kInode + 21) +
             TcpLine(6, Hex4("10.0.0.1", 3389), Hex4("198.51.100.9", 50000), "01", kInode + 22) +
             TcpLine(7, Hex4("127.0.0.1", 5911), Hex4("0.0.0.0", 0), "0A", kInode + 30),
         {{"pts/3", 120}, {"tty1", 30}},
         {
             {10, K::Ssh, S::Active, "192.0.2.7", At(50000), -1, 120},
             {11, K::Ssh, S::Disconnected, "2001:db8::5", At(60000), At(60000)},
             {12, K::Console, S::Active, "", At(70000), -1, 30},
             {13, K::X2Go, S::Unknown, "198.51.100.20", At(80000), -1},
             {15, K::Other, S::Unknown, "", At(82000), -1},
             {0xD00000C9u, K::Xrdp, S::Active, "198.51.100.9", At(85000), -1},
             {0xD000012Du, K::Xrdp, S::Disconnected, "", At(86000), At(87000)},
         }},
        {"logind-records",
         true,
         {
             {"20", "UID=1000\nUSER=alice\nSTATE=closing\nSERVICE=sshd\nREMOTE_HOST=203.0.113.1\n"},
             {"21", "USER=bob\nSTATE=active\nSERVICE=sshd\nREMOTE_HOST=host.example\n"},
             {"22", "USER=carol\nSTATE=active\nSERVICE=gdm-password\nSEAT=seat0\nVTNR=2\n"},
             {"c4", "USER=dave\nSTATE=online\nSERVICE=xrdp-sesman\n"},
             {"23", "USER=erin\nSTATE=online\nSERVICE=sshd\nREMOTE_HOST=203.0.113.3\n"},
         },
         {
             {"1", "systemd", "0", "0", "0", kUnset, "0::/init.scope\n", 0, 1, 50, 300},
             {"400", "sleep", "1", "1000", "1000", "20", "0::/\n", 0, 40000, 1, 10},
             {"410", "sshd", "1", "0", "0", "21", "0::/\n", 0, 41000, 1, 10},
             {"411", "bash", "410", "1001", "1001", "21", "0::/\n", 0, 41010, 1, 10,
              Env({Ssh("10.9.9.9")})},
             {"420", "gnome-shell", "1", "1002", "1002", "22", "0::/\n", 0, 42000, 1, 10},
             {"430", "xrdp-sesman", "1", "0", "0", kUnset, "0::/\n", 0, 2000, 1, 10},
             {"431", "xrdp-sesman", "430", "0", "0", kUnset, xvncScope.c_str(), 0, 43000, 1, 10},
             {"432",
              "Xvnc",
              "431",
              "1001",
              "1001",
              kUnset,
              xvncScope.c_str(),
              0,
              43010,
              1,
              10,
              {},
              {kInode + 40}},
         },
         "  sl  local_address rem_address   st\n" +
             TcpLine(0, Hex4("127.0.0.1", 5910), Hex4("0.0.0.0", 0), "0A", kInode + 40),
         {},
         {
             {20, K::Ssh, S::Closing, "203.0.113.1", At(40000), -1},
             {21, K::Ssh, S::Active, "host.example", At(41000), -1},
             {22, K::Console, S::Active, "", At(42000), -1},
             {23, K::Ssh, S::Unknown, "203.0.113.3", -1, -1},
             {0xC0000004u, K::Xrdp, S::Disconnected, "", At(43010), At(43010)},
         }},
    };
    return cases;
}

inline void Put(const std::filesystem::path& Path, const std::string& Text)
{
    std::ofstream(Path, std::ios::binary) << Text;
}

// Makes the case's /proc, logind folder and /dev below Root (proc, run,
// dev). Directories are given their owners only when run as root.
inline void Make(const TCase& Case, const std::filesystem::path& Root)
{
    namespace fs = std::filesystem;
    const fs::path proc = Root / "proc";
    fs::create_directories(proc);
    Put(proc / "uptime", "10000.50 1.00\n");
    fs::create_directories(proc / "net");
    Put(proc / "net" / "tcp", Case.TcpTable); // the table of our own namespace
    Put(proc / "stat",
        "cpu  1 2 3 4\nintr 9 8 7\nctxt 5\nbtime " + std::to_string(kBootTime) + "\nprocesses 7\n");
    for (const TProcess& p : Case.Processes) {
        const fs::path dir = proc / p.sPid;
        fs::create_directories(dir);
        Put(dir / "stat", std::string(p.sPid) + " (" + p.sComm + ") S " + p.sPpid + " " + p.sPid +
                              " " + p.sPid + " " + std::to_string(p.TtyNr) +
                              (p.bKernelThread ? " -1 2129984" : " -1 4194560") + " 0 0 0 0 " +
                              std::to_string(p.CpuTicks) + " " + std::to_string(p.CpuTicks / 5) +
                              " 0 0 20 0 1 0 " + std::to_string(p.StartTicks) + " 0 " +
                              std::to_string(p.RssPages) + " 18446744073709551615\n");
        Put(dir / "status", std::string("Name:\t") + p.sComm + "\nUid:\t" + p.sUid + "\t" + p.sUid +
                                "\t" + p.sUid + "\t" + p.sUid + "\nGid:\t0\t0\t0\t0\n");
        Put(dir / "sessionid", p.sSessionId);
        // Every audit session of the cases is kUser's login.
        Put(dir / "loginuid", std::string(p.sSessionId) == kUnset ? kUnset : kUser);
        Put(dir / "cgroup", p.sCgroup);
        Put(dir / "environ", p.Environment);
        fs::create_directories(dir / "fd");
        fs::create_directories(dir / "ns");
        fs::create_directories(dir / "net");
        fs::create_symlink("net:[4026531999]", dir / "ns" / "net");
        int fd = 3;
        for (uint64_t inode : p.Sockets)
            fs::create_symlink("socket:[" + std::to_string(inode) + "]",
                               dir / "fd" / std::to_string(fd++));
        fs::create_symlink("/dev/null", dir / "fd" / "0");
        Put(dir / "net" / "tcp", Case.TcpTable);
        if (::geteuid() == 0)
            ::chown(dir.c_str(), static_cast<uid_t>(std::stoul(p.sDirOwner)), 0);
    }
    fs::create_directories(Root / "run");
    if (Case.bLogind) {
        fs::create_directories(Root / "run" / "system");
        fs::create_directories(Root / "run" / "sessions");
        for (const auto& [name, text] : Case.LogindSessions)
            Put(Root / "run" / "sessions" / name, text);
    }
    const time_t now = ::time(nullptr);
    for (const auto& [path, idle] : Case.Terminals) {
        const fs::path device = Root / "dev" / path;
        fs::create_directories(device.parent_path());
        Put(device, "");
        const timespec times[2] = {{now - idle, 0}, {now - idle, 0}};
        ::utimensat(AT_FDCWD, device.c_str(), times, 0);
    }
}

} // namespace detail_cases

// The details of the remote program's snapshot (details=1), each rule on a
// /proc of the test's making, run straight from the awk's source file by
// every awk this machine has.

#include "Awks.h"
#include "FakeProc.h"
#include "sshlink/SshProcess.h"
#include "ts/ScriptNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace sshlink;

namespace {

const std::string kAwkFile = std::string(REMOTE_DIR) + "/snapshot.awk";
// The clock of every fixture: booted at kBootTime, up 1000.5 seconds, 100
// ticks a second.
constexpr long kBootTime = 1700000000;
const char kUptime[] = "1000.50 1900.00\n";
// A uid no account of a test machine has: its name is the number.
const char kUser[] = "3987654321";
const char kUnset[] = "4294967295";
constexpr unsigned kPts3 = 136 * 256 + 3, kPts4 = 136 * 256 + 4, kTty2 = 4 * 256 + 2;

struct TProc {
    std::string Pid, Comm, Ppid;
    std::string Session = kUnset; // audit session id
    std::string Uid = kUser;      // real uid; the effective one is root's
    unsigned Tty = 0;
    long Start = 0;                        // ticks after boot
    std::string Environ = "-";             // "-": none to read; NUL between variables
    std::vector<std::string> Sockets = {}; // inodes of its descriptors; none: no fd folder
    long Utime = 0, Stime = 0;
    long Pages = 0; // resident
    bool bKernelThread = false;
    bool bStatus = true;
};

std::string Environ(std::initializer_list<std::string> Variables)
{
    std::string text;
    for (const std::string& v : Variables)
        text += v + '\0';
    return text;
}

class RemoteDetails : public FakeProc {
protected:
    void SetUp() override
    {
        FakeProc::SetUp();
        Put(sRoot + "/stat", "cpu  1 2 3\nintr 1 2 3\nctxt 5\nbtime " + std::to_string(kBootTime) +
                                 "\nprocesses 9\n");
        Put(sRoot + "/uptime", kUptime);
        ::mkdir((sRoot + "/net").c_str(), 0755);
        ::mkdir((sRoot + "/run").c_str(), 0755);
        ::mkdir((sRoot + "/run/sessions").c_str(), 0755);
    }

    void Make(const TProc& P)
    {
        const std::string dir = sRoot + "/" + P.Pid;
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        std::ostringstream stat;
        stat << P.Pid << " (" << P.Comm << ") S " << P.Ppid << " " << P.Pid << " " << P.Pid << " "
             << P.Tty << " -1 " << (P.bKernelThread ? 0x00208040 : 0x400100) << " 0 0 0 0 "
             << P.Utime << " " << P.Stime << " 0 0 20 0 1 0 " << P.Start << " 1000 " << P.Pages
             << "\n";
        Put(dir + "/stat", stat.str());
        Put(dir + "/sessionid", P.Session);
        Put(dir + "/loginuid", P.Session == kUnset ? kUnset : P.Uid);
        Put(dir + "/cgroup", "0::/\n");
        if (P.bStatus)
            Put(dir + "/status", "Name:\t" + P.Comm + "\nUmask:\t0022\nState:\tS\nUid:\t" + P.Uid +
                                     "\t0\t0\t0\nGid:\t0\t0\t0\t0\nVmRSS:\t     9 kB\n");
        if (P.Environ != "-")
            Put(dir + "/environ", P.Environ);
        if (!P.Sockets.empty()) {
            ASSERT_EQ(::mkdir((dir + "/fd").c_str(), 0755), 0);
            int fd = 3;
            for (const std::string& inode : P.Sockets)
                ASSERT_EQ(::symlink(("socket:[" + inode + "]").c_str(),
                                    (dir + "/fd/" + std::to_string(fd++)).c_str()),
                          0);
        }
        Pids.push_back(P.Pid);
    }

    // A terminal device whose last input was Ago seconds before now.
    void Terminal(const std::string& Device, long Ago)
    {
        const std::string path = sRoot + "/dev" + Device;
        std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str());
        Put(path, "");
        const timespec times[2] = {{std::time(nullptr) - Ago, 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // The awk's lines for the fixture, with the given more variables.
    std::vector<std::string> Run(const std::vector<std::string>& Awk, bool bLogind,
                                 const std::vector<std::string>& Variables = {})
    {
        TProcessRun run;
        if (!sStubs.empty()) {
            const char* path = std::getenv("PATH");
            run.Argv = {"env", "PATH=" + sStubs + ":" + (path ? path : "/usr/bin:/bin")};
        }
        run.Argv.insert(run.Argv.end(), Awk.begin(), Awk.end());
        for (const ts::TScriptNumber& row : ts::kScriptNumbers)
            run.Argv.insert(run.Argv.end(),
                            {"-v", std::string(row.Name) + "=" + std::to_string(row.Value)});
        run.Argv.insert(run.Argv.end(),
                        {"-v", "procroot=" + sRoot, "-v", "details=1", "-v", "hz=100", "-v",
                         "devroot=" + sRoot, "-v", "logind=" + std::string(bLogind ? "1" : "0"),
                         "-v", "sessdir=" + sRoot + "/run/sessions/", "-v", "self="});
        for (const std::string& variable : Variables)
            run.Argv.insert(run.Argv.end(), {"-v", variable});
        run.Argv.insert(run.Argv.end(), {"-f", kAwkFile});
        std::vector<std::string> pids = Pids;
        std::sort(pids.begin(), pids.end()); // as the script's glob gives them
        for (const std::string& pid : pids)
            run.Argv.push_back(sRoot + "/" + pid);
        for (const std::string& name : LogindNames)
            run.Argv.push_back(sRoot + "/run/sessions/" + name);
        TProcessResult result;
        EXPECT_TRUE(RunProcess(run, result));
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_EQ(result.Err, "");
        std::vector<std::string> lines;
        std::istringstream in(result.Out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    void Logind(const std::string& Name, const std::string& Text)
    {
        Put(sRoot + "/run/sessions/" + Name, Text);
        LogindNames.push_back(Name);
    }

    // A program of the test's own, found before the machine's: its output.
    void Stub(const std::string& Name, const std::string& Output)
    {
        sStubs = sRoot + "/stubs";
        ::mkdir(sStubs.c_str(), 0755);
        Put(sStubs + "/" + Name, "#!/bin/sh\ncat <<'END'\n" + Output + "END\n");
        ::chmod((sStubs + "/" + Name).c_str(), 0755);
    }

    std::vector<std::string> Pids, LogindNames;
    std::string sStubs;
};

std::vector<std::string> Fields(const std::string& Line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(Line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    if (!Line.empty() && Line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// The fields of the line that begins with Start, or none.
std::vector<std::string> LineOf(const std::vector<std::string>& Lines, const std::string& Start)
{
    for (const std::string& line : Lines)
        if (line.rfind(Start, 0) == 0)
            return Fields(line);
    return {};
}

// Of each process: owner by its real uid, processor time, resident memory
// and age, by the fixture's clock of 100 ticks a second and pages of 4 KiB.
TEST_F(RemoteDetails, ProcessesCarryOwnerTimeMemoryAndAge)
{
    Make({.Pid = "1",
          .Comm = "init",
          .Ppid = "0",
          .Uid = "0",
          .Utime = 7,
          .Stime = 3,
          .Pages = 4039});
    Make({.Pid = "2",
          .Comm = "kthreadd",
          .Ppid = "0",
          .Uid = "0",
          .Start = 100,
          .Utime = 5,
          .Pages = 999,
          .bKernelThread = true,
          .bStatus = false});
    Make({.Pid = "30",
          .Comm = "setuid",
          .Ppid = "1",
          .Session = "4",
          .Start = 50000,
          .Utime = 150,
          .Stime = 50,
          .Pages = 512});
    Make({.Pid = "31",
          .Comm = "gone",
          .Ppid = "1",
          .Session = "4",
          .Start = 100051,
          .Pages = 3,
          .bStatus = false});
    struct {
        const char* Pid;
        std::vector<std::string> Details; // owner, cpu ms, KiB, age ms
    } const cases[] = {
        {"1", {"root", "100", "16156", "1000500"}},
        // A kernel thread is root's and holds no memory of its own: nothing read.
        {"2", {"root", "50", "0", "999500"}},
        // The real uid counts, not the effective one (root's here).
        {"30", {kUser, "2000", "2048", "500500"}},
        // Its status gone: no owner; started after the uptime: age 0.
        {"31", {"", "0", "12", "0"}},
    };
    const auto awks = Awks();
    ASSERT_FALSE(awks.empty());
    for (const auto& awk : awks) {
        const std::vector<std::string> lines = Run(awk, false);
        for (const auto& c : cases) {
            const std::vector<std::string> fields = LineOf(lines, std::string("P ") + c.Pid + "\t");
            ASSERT_EQ(fields.size(), 7u) << awk.back() << " " << c.Pid;
            EXPECT_EQ(std::vector<std::string>(fields.begin() + 3, fields.end()), c.Details)
                << awk.back() << " " << c.Pid;
        }
        EXPECT_EQ(LineOf(lines, "S 0\t"),
                  (std::vector<std::string>{"S 0", "", "other", "", "", "", "", ""}))
            << awk.back();
    }

    // Tick rate and page size: given, or found from the awk's own process
    // (its start in ticks against the uptime: 100, or alpha's 1024; its
    // resident KiB over its resident pages), else 100 and 4 KiB.
    ::mkdir((sRoot + "/self").c_str(), 0755);
    struct {
        const char* Name;
        const char* Variable;
        long OwnStart, OwnPages; // 0: no such files
        const char* OwnKiB;
        const char* Cpu;
        const char* KiB;
        const char* Age;
    } const rates[] = {
        {"given", "hz=250", 0, 0, "", "800", "2048", "800500"},
        {"unknown", "hz=", 0, 0, "", "2000", "2048", "500500"},
        {"found: 100", "hz=", 100040, 77, "308", "2000", "2048", "500500"},
        {"found: 1024 and 64 KiB", "hz=", 1024500, 77, "4930", "195", "32768", "951671"},
        {"found: 16 KiB", "hz=", 100040, 100, "1610", "2000", "8192", "500500"},
    };
    for (const auto& rate : rates) {
        if (rate.OwnStart > 0) {
            Put(sRoot + "/self/stat", "99 (a) b) R 1 99 99 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                          std::to_string(rate.OwnStart) + " 1000 " +
                                          std::to_string(rate.OwnPages) + "\n");
            Put(sRoot + "/self/status",
                std::string("Name:\ta\nVmHWM:\t 1 kB\nVmRSS:\t ") + rate.OwnKiB + " kB\n");
        }
        for (const auto& awk : awks) {
            const std::vector<std::string> fields =
                LineOf(Run(awk, false, {rate.Variable}), "P 30\t");
            ASSERT_EQ(fields.size(), 7u) << rate.Name;
            EXPECT_EQ(fields[4], rate.Cpu) << awk.back() << ": " << rate.Name;
            EXPECT_EQ(fields[5], rate.KiB) << awk.back() << ": " << rate.Name;
            EXPECT_EQ(fields[6], rate.Age) << awk.back() << ": " << rate.Name;
        }
    }
}

// The owners: mode=owners prints the real uid of every process from its
// status (a folder of root's says nothing of it: a process whose uid
// changed may not dump core); the snapshot takes them from that list where
// it has them, reads the status itself where it has not, and skips lines
// that are no "pid uid".
TEST_F(RemoteDetails, OwnersReadBesideTheSnapshot)
{
    Make({.Pid = "40", .Comm = "user", .Ppid = "1", .Session = "4", .Uid = "77"});
    Make({.Pid = "41", .Comm = "setuid", .Ppid = "1", .Session = "4", .Uid = "78"});
    Make({.Pid = "42", .Comm = "kworker/0:1", .Ppid = "2", .Uid = "0", .bKernelThread = true});
    Make({.Pid = "43", .Comm = "late", .Ppid = "1", .Session = "4", .Uid = "79"});
    const std::string list = sRoot + "/owners";
    const auto awks = Awks();
    ASSERT_FALSE(awks.empty());
    for (const auto& awk : awks) {
        std::vector<std::string> owners = Run(awk, false, {"mode=owners"});
        std::sort(owners.begin(), owners.end());
        EXPECT_EQ(owners, (std::vector<std::string>{"40 77", "41 78", "42 0", "43 79"}))
            << awk.back();
        // 43 started after the list was made; 41's line was cut short.
        Put(list, "40 3987654321\n41\nnot a line\n12345678901 5\n40 5 6\n");
        const std::vector<std::string> lines = Run(awk, false, {"owners=" + list});
        const struct {
            const char* Line;
            const char* Owner;
        } expected[] = {{"P 40\t", kUser}, {"P 41\t", "78"}, {"P 42\t", "root"}, {"P 43\t", "79"}};
        for (const auto& e : expected) {
            const std::vector<std::string> fields = LineOf(lines, e.Line);
            ASSERT_EQ(fields.size(), 7u) << awk.back() << " " << e.Line;
            EXPECT_EQ(fields[3], e.Owner) << awk.back() << " " << e.Line;
        }
    }
}

struct TSessionCase {
    const char* sName;
    std::vector<TProc> Processes;
    std::vector<std::pair<std::string, std::string>> Logind = {}; // name, record
    std::vector<std::pair<std::string, long>> Terminals = {};     // device, last input ago
    std::string Tcp = {};                                         // the table of net/tcp
    // Session 7's details: kind, state, client, logon (exact), disconnected
    // since (exact, or SinceAgo seconds before now), idle seconds (-1: empty).
    std::string Kind, State, Client, Logon;
    std::string Since = {};
    long SinceAgo = -1;
    long Idle = -1;
    // SSH_CONNECTION is not the first variable: an awk that ends a line at
    // NUL (the original awk) never sees it.
    bool bPastFirstVariable = false;
};

const std::string kSshFrom = "SSH_CONNECTION=127.0.0.1 50000 127.0.0.2 22";
// The header of net/tcp, and one established connection (state 01) with
// its socket's inode. Addresses as the kernel writes them on a little-endian
// machine: 127.0.0.1 is 0100007F.
const std::string kTcpHead =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";
const std::string kSsHead =
    "Netid State  Recv-Q Send-Q Local Address:Port  Peer Address:Port Process\n";
std::string Tcp(const std::string& Local, const std::string& Remote, const std::string& Inode)
{
    return "   0: " + Local + " " + Remote +
           " 01 00000000:00000000 00:00000000 00000000     0 "
           "       0 " +
           Inode + " 1 0000000000000000 20 4 30 10 -1\n";
}

// An xrdp desktop of xrdp's own tree (no logind): the session manager of
// root (50), its process for the desktop (51, root), the desktop's X server
// (52) and window manager (53). Its id: xrdpbase + 51.
std::vector<TProc> Desktop(std::vector<std::string> XSockets, std::vector<TProc> More)
{
    std::vector<TProc> all = {
        {.Pid = "50", .Comm = "xrdp-sesman", .Ppid = "1", .Uid = "0"},
        {.Pid = "51", .Comm = "xrdp-sesman", .Ppid = "50", .Uid = "0", .Start = 100},
        {.Pid = "52", .Comm = "Xvnc", .Ppid = "51", .Start = 200, .Sockets = XSockets},
        {.Pid = "53", .Comm = "xfwm4", .Ppid = "51", .Start = 300, .Sockets = {"3003"}},
    };
    all.insert(all.end(), More.begin(), More.end());
    return all;
}
const std::string kDesktop = std::to_string(0xD0000000u + 51);

const std::vector<TSessionCase>& SessionCases()
{
    static const std::vector<TSessionCase> cases = {
        {"ssh-connected",
         {{.Pid = "70", .Comm = "sshd", .Ppid = "1", .Session = "7", .Uid = "0", .Start = 100},
          {.Pid = "71", .Comm = "sshd", .Ppid = "70", .Session = "7", .Start = 150},
          {.Pid = "72",
           .Comm = "bash",
           .Ppid = "71",
           .Session = "7",
           .Tty = kPts3,
           .Start = 200,
           .Environ = Environ({"HOME=/x", kSshFrom})}},
         {},
         {{"/pts/3", 300}},
         {},
         "ssh",
         "active",
         "127.0.0.1",
         "1700000001",
         {},
         -1,
         300,
         true},
        {"ssh-left-behind-by-setsid",
         {{.Pid = "75",
           .Comm = "sleep",
           .Ppid = "1",
           .Session = "7",
           .Start = 4000,
           .Environ = Environ({kSshFrom, "TERM=xterm"})}},
         {},
         {},
         {},
         "ssh",
         "disconnected",
         "127.0.0.1",
         "1700000040",
         "1700000040"},
        {"ssh-newer-sshd-names",
         {{.Pid = "70", .Comm = "sshd-session", .Ppid = "1", .Session = "7", .Start = 100},
          {.Pid = "72", .Comm = "sh", .Ppid = "70", .Session = "7", .Start = 200}},
         {},
         {},
         {},
         "ssh",
         "active",
         "",
         "1700000001"},
        {"ssh-by-logind",
         {{.Pid = "71", .Comm = "sshd", .Ppid = "1", .Session = "7", .Start = 150},
          {.Pid = "72",
           .Comm = "bash",
           .Ppid = "71",
           .Session = "7",
           .Start = 200,
           .Environ = Environ({"SSH_CONNECTION=10.9.9.9 1 2 3"})}},
         {{"7", "UID=1\nUSER=al\nSTATE=active\nREMOTE=1\nSERVICE=sshd\nREMOTE_HOST=ws1.example\n"}},
         {},
         {},
         "ssh",
         "active",
         "ws1.example",
         "1700000001"},
        {"logind-remote-host-of-odd-characters-is-passed-over",
         {{.Pid = "72",
           .Comm = "bash",
           .Ppid = "1",
           .Session = "7",
           .Start = 200,
           .Environ = Environ({kSshFrom})}},
         {{"7", "USER=al\nSTATE=online\nSERVICE=sshd\nREMOTE_HOST=a b;c\n"}},
         {},
         {},
         "ssh",
         "disconnected",
         "127.0.0.1",
         "1700000002",
         "1700000002"},
        {"closing-as-logind-says",
         {{.Pid = "70", .Comm = "sshd", .Ppid = "1", .Session = "7", .Start = 100}},
         {{"7", "USER=al\nSTATE=closing\nSERVICE=sshd\n"}},
         {},
         {},
         "ssh",
         "closing",
         "",
         "1700000001"},
        {"console-login",
         {{.Pid = "70",
           .Comm = "login",
           .Ppid = "1",
           .Session = "7",
           .Uid = "0",
           .Tty = kTty2,
           .Start = 100},
          {.Pid = "71", .Comm = "bash", .Ppid = "70", .Session = "7", .Tty = kTty2, .Start = 200}},
         {},
         {{"/tty2", 42}},
         {},
         "console",
         "active",
         "",
         "1700000001",
         {},
         -1,
         42},
        {"console-without-its-login",
         {{.Pid = "71", .Comm = "bash", .Ppid = "1", .Session = "7", .Tty = kTty2, .Start = 200}},
         {},
         {{"/tty2", 4000}},
         {},
         "console",
         "disconnected",
         "",
         "1700000002",
         {},
         4000,
         4000},
        {"console-of-a-seat",
         {{.Pid = "71", .Comm = "gnome-shell", .Ppid = "1", .Session = "7", .Start = 200}},
         {{"7", "USER=al\nSTATE=active\nSERVICE=gdm-password\nSEAT=seat0\nVTNR=2\n"}},
         {},
         {},
         "console",
         "active",
         "",
         "1700000002"},
        // A desktop's input reaches its X server: a terminal open on it
        // gives no idle time.
        {"x2go-by-its-agent",
         {{.Pid = "71",
           .Comm = "x2goagent",
           .Ppid = "1",
           .Session = "7",
           .Start = 200,
           .Environ = Environ({kSshFrom})},
          {.Pid = "72", .Comm = "bash", .Ppid = "71", .Session = "7", .Tty = kPts3, .Start = 300}},
         {},
         {{"/pts/3", 60}},
         {},
         "x2go",
         "",
         "127.0.0.1",
         "1700000002"},
        // The input of the most recent terminal counts for idle; for since,
        // the later of it and the newest process's start.
        {"other-with-terminals",
         {{.Pid = "71", .Comm = "su", .Ppid = "1", .Session = "7", .Tty = kPts3, .Start = 200},
          {.Pid = "72", .Comm = "sh", .Ppid = "71", .Session = "7", .Tty = kPts4, .Start = 300}},
         {},
         {{"/pts/3", 900}, {"/pts/4", 60}},
         {},
         "other",
         "active",
         "",
         "1700000002",
         {},
         -1,
         60},
        {"other-without-terminal-or-client",
         {{.Pid = "71",
           .Comm = "cron",
           .Ppid = "1",
           .Session = "7",
           .Start = 200,
           .Environ = Environ({"PATH=/bin", "XSSH_CONNECTION=1.2.3.4 1 2 3"})}},
         {},
         {},
         {},
         "other",
         "",
         "",
         "1700000002"},
        {"environment-unreadable",
         {{.Pid = "71", .Comm = "sleep", .Ppid = "1", .Session = "7", .Start = 200}},
         {},
         {},
         {},
         "other",
         "",
         "",
         "1700000002"},
        {"client-not-an-address",
         {{.Pid = "71",
           .Comm = "sleep",
           .Ppid = "1",
           .Session = "7",
           .Start = 200,
           .Environ = Environ({"SSH_CONNECTION=$(id) 1 2 3"})}},
         {},
         {},
         {},
         "other",
         "",
         "",
         "1700000002"},
    };
    return cases;
}

TEST_F(RemoteDetails, SessionRulesOfKindStateClientAndTimes)
{
    const auto awks = Awks();
    ASSERT_FALSE(awks.empty());
    for (const TSessionCase& c : SessionCases()) {
        SCOPED_TRACE(c.sName);
        TearDown();
        SetUp();
        Pids.clear();
        LogindNames.clear();
        Make({.Pid = "1", .Comm = "init", .Ppid = "0", .Uid = "0"});
        for (const TProc& p : c.Processes)
            Make(p);
        for (const auto& [name, text] : c.Logind)
            Logind(name, text);
        for (const auto& [device, ago] : c.Terminals)
            Terminal(device, ago);
        for (const auto& awk : awks) {
            if (c.bPastFirstVariable && awk.front() == "original-awk")
                continue;
            const std::vector<std::string> f = LineOf(Run(awk, !c.Logind.empty()), "S 7\t");
            ASSERT_EQ(f.size(), 8u) << awk.back();
            EXPECT_EQ(f[2], c.Kind) << awk.back();
            EXPECT_EQ(f[3], c.State) << awk.back();
            EXPECT_EQ(f[4], c.Client) << awk.back();
            EXPECT_EQ(f[5], c.Logon) << awk.back();
            const long now = std::time(nullptr);
            if (c.SinceAgo >= 0) {
                ASSERT_FALSE(f[6].empty()) << awk.back();
                EXPECT_NEAR(std::stol(f[6]), now - c.SinceAgo, 2) << awk.back();
            } else {
                EXPECT_EQ(f[6], c.Since) << awk.back();
            }
            if (c.Idle >= 0) {
                ASSERT_FALSE(f[7].empty()) << awk.back();
                EXPECT_NEAR(std::stol(f[7]), c.Idle, 2) << awk.back();
            } else {
                EXPECT_EQ(f[7], "") << awk.back();
            }
        }
    }
}

// A desktop of xrdp: active while an xrdp process holds a connection to its
// X server (by TCP, or a unix socket as ss tells), with that xrdp's other
// connection as the client; disconnected when none does, or no xrdp runs;
// unknown when a descriptor cannot be read.
TEST_F(RemoteDetails, XrdpDesktopByTheConnectionOfItsXrdp)
{
    // xrdp's connection to the X server (127.0.0.1:5910 = 1716) and the
    // client's to xrdp (port 3389 = 0D3D) from 10.0.0.7 (0700000A).
    const std::string toX = Tcp("0100007F:A000", "0100007F:1716", "1001") +
                            Tcp("0100007F:1716", "0100007F:A000", "2002");
    const std::string fromClient = Tcp("0100007F:0D3D", "0700000A:C350", "1002");
    // The same, the client by IPv6 (2001:db8::5) and xrdp's socket to the
    // X server one of IPv6 that maps the IPv4 address.
    const std::string toX6 =
        "   0: 0000000000000000FFFF00000100007F:A000 0000000000000000FFFF00000100007F:1716 01 "
        "00000000:00000000 00:00000000 00000000 0 0 1001 1\n"
        "   1: 00000000000000000000000000000000:0D3D B80D0120000000000000000005000000:C350 01 "
        "00000000:00000000 00:00000000 00000000 0 0 1002 1\n";
    struct {
        const char* Name;
        std::vector<TProc> More;
        std::vector<std::string> XSockets;
        std::string Tcp, Tcp6;
        const char* State;
        const char* Client;
        std::string Ss = kSsHead; // what ss -xn says
    } const cases[] = {
        {"served-by-tcp",
         {{.Pid = "60", .Comm = "xrdp", .Ppid = "1", .Uid = "0", .Sockets = {"9"}},
          {.Pid = "61", .Comm = "xrdp", .Ppid = "60", .Uid = "0", .Sockets = {"1002", "1001"}}},
         {"2002"},
         toX + fromClient,
         "",
         "active",
         "10.0.0.7"},
        {"served-by-tcp6",
         {{.Pid = "61", .Comm = "xrdp", .Ppid = "1", .Uid = "0", .Sockets = {"1002", "1001"}}},
         {"2002"},
         Tcp("0100007F:1716", "0100007F:A000", "2002"),
         toX6,
         "active",
         "2001:db8::5"},
        {"an-xrdp-connected-elsewhere",
         {{.Pid = "61", .Comm = "xrdp", .Ppid = "1", .Uid = "0", .Sockets = {"1002", "1001"}}},
         {"2002"},
         Tcp("0100007F:A000", "0100007F:1717", "1001") +
             Tcp("0100007F:1716", "0100007F:A001", "2002") + fromClient,
         "",
         "disconnected",
         ""},
        {"served-by-a-unix-socket",
         {{.Pid = "61", .Comm = "xrdp", .Ppid = "1", .Uid = "0", .Sockets = {"1002", "1001"}}},
         {"2002"},
         fromClient,
         "",
         "active",
         "10.0.0.7",
         kSsHead + "u_str ESTAB 0 0 * 1001 * 2002\n"
                   "u_str ESTAB 0 0 /run/xrdp/sockdir/xrdp_display_10 2002 * 1001\n"},
        {"a-unix-socket-to-another-process",
         {{.Pid = "61", .Comm = "xrdp", .Ppid = "1", .Uid = "0", .Sockets = {"1002", "1001"}}},
         {"2002"},
         fromClient,
         "",
         "disconnected",
         "",
         kSsHead + "u_str ESTAB 0 0 * 1001 * 5005\nu_str ESTAB 0 0 * 2002 * 4004\n"},
        {"no-xrdp-runs", {}, {"2002"}, toX, "", "disconnected", ""},
        {"xrdp-descriptors-unreadable",
         {{.Pid = "61", .Comm = "xrdp", .Ppid = "1", .Uid = "0"}},
         {"2002"},
         toX + fromClient,
         "",
         "",
         ""},
    };
    const auto awks = Awks();
    ASSERT_FALSE(awks.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Pids.clear();
        Make({.Pid = "1", .Comm = "init", .Ppid = "0", .Uid = "0"});
        for (const TProc& p : Desktop(c.XSockets, c.More))
            Make(p);
        Put(sRoot + "/net/tcp", kTcpHead + c.Tcp);
        Put(sRoot + "/net/tcp6", kTcpHead + c.Tcp6);
        Stub("ss", c.Ss);
        for (const auto& awk : awks) {
            const std::vector<std::string> lines = Run(awk, false);
            const std::vector<std::string> f = LineOf(lines, "S " + kDesktop + "\t");
            ASSERT_EQ(f.size(), 8u) << awk.back();
            EXPECT_EQ(f[2], "xrdp") << awk.back();
            EXPECT_EQ(f[3], c.State) << awk.back();
            EXPECT_EQ(f[4], c.Client) << awk.back();
            // The logon is the start of the desktop's first process (51).
            EXPECT_EQ(f[5], "1700000001") << awk.back();
            EXPECT_EQ(f[6], std::string(c.State) == "disconnected" ? "1700000003" : "")
                << awk.back();
            EXPECT_EQ(f[7], "") << awk.back() << ": a desktop has no terminal";
        }
    }
}

} // namespace

// The local provider over a procfs and logind tree made by the test: the
// session, user and name rules without touching a real process.

#include "ActionRequest.h"
#include "SessionRuleCases.h"
#include "sshlink/FileDescriptor.h"
#include "ts/NameLimit.h"
#include "ts/local/DesktopMessage.h"
#include "ts/local/LocalServer.h"
#include "ts/local/ProcWalk.h"
#include "ts/local/SessionReaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ts {
namespace {

namespace fs = std::filesystem;

// One process of the made-up procfs. SetUp turns each row into a directory named sPid and each
// text field into the file of that name below it; a null text leaves the file out, as a kernel
// does that lacks it.
struct TFakeProcess {
    const char* sPid;
    const char* sStat;      // null: the process ended while listed
    const char* sSessionId; // null: a kernel without audit
    const char* sLoginUid;
    const char* sCgroup;
    // The default is a process run by root. The file is left out together with stat, so a process
    // that has ended has neither.
    const char* sStatus = "Name:\tx\nUid:\t0\t0\t0\t0\n";
};

// Each row stands for one way to find a session. 200 and 201 carry audit session 7; 300 has the
// unset audit value 4294967295 and 400 has no audit file, so their cgroup scopes give 9 and 11. 1
// has neither and falls to session 0. 500 has no stat and must not be listed. 600 has brackets and
// a broken UTF-8 byte in its name. 201 has a non-zero terminal field, so session 7 has a terminal
// to try and session 9 has none.
const TFakeProcess kProcesses[] = {
    {"1", "1 (init) S 0 1 1 0 -1 4194560", "4294967295", "4294967295", "0::/init.scope\n"},
    {"200", "200 (sshd: root) S 1 200 200 0 -1 1", "7", "0",
     "0::/user.slice/user-0.slice/session-7.scope\n"},
    {"201", "201 (ba,sh) S 200 201 201 1280 201 1", "7", "0",
     "0::/user.slice/user-0.slice/session-7.scope\n"},
    {"300", "300 (agent) S 1 300 300 0 -1 1", "4294967295", "4294967295",
     "0::/user.slice/user-0.slice/session-9.scope\n"},
    {"400", "400 (noaudit) S 1 400 400 0 -1 1", nullptr, "0",
     "0::/user.slice/user-0.slice/session-11.scope\n"},
    {"500", nullptr, "7", "0", ""},
    {"600", "600 (we(ird) n\xC3\xA4me\xFF) S 1 600 600 0 -1 1", "12", "123456789", "0::/\n"},
};

// The fixture is its own provider: a TActionRequest built on it reaches the server through
// OpenServer, while tests of the server itself call Open. Both use Config, so both see the same
// tree under Root.
class LocalFixtureTest : public ::testing::Test, public TProvider {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X letters, so this has to be a writable array and
        // not a pointer to a literal.
        char root[] = "/tmp/tslplg-fixture-XXXXXX";
        ASSERT_NE(::mkdtemp(root), nullptr);
        Root = root;
        for (const TFakeProcess& p : kProcesses) {
            // The directory is made for row 500 too: its number is found in the listing, and the
            // read of its stat then fails.
            fs::create_directories(Root / "proc" / p.sPid);
            Write("proc/" + std::string(p.sPid) + "/stat", p.sStat);
            Write("proc/" + std::string(p.sPid) + "/sessionid", p.sSessionId);
            Write("proc/" + std::string(p.sPid) + "/loginuid", p.sLoginUid);
            Write("proc/" + std::string(p.sPid) + "/cgroup", p.sCgroup);
            Write("proc/" + std::string(p.sPid) + "/status", p.sStat ? p.sStatus : nullptr);
        }
        // A real procfs also holds entries that are not numbers. Neither may show up as a process;
        // self, followed as a link, would list process 1 twice.
        fs::create_directories(Root / "proc" / "sys");
        fs::create_symlink("1", Root / "proc" / "self");
        // This directory is the sign that logind runs. UnknownUidShowsAsNumberWithoutLogind
        // removes it and leaves the session files, which then no longer count.
        fs::create_directories(Root / "run" / "system");
        fs::create_directories(Root / "run" / "sessions");
        // Session 12 has a process whose login uid is 123456789, yet logind names carol, and her
        // name is the one expected. 15 and c3 have no process at all, so they can come from these
        // files alone.
        Write("run/sessions/12", "# private\nUID=1\nUSER=carol\n");
        Write("run/sessions/15", "USER=dave\n");
        Write("run/sessions/c3", "USER=erin\n");
        // Config holds just the paths. The tree is read after a server is opened, so a test may
        // still change files before it calls Open.
        Config.ProcRoot = (Root / "proc").string();
        Config.LogindRoot = (Root / "run").string();
    }

    void TearDown() override { fs::remove_all(Root); }

    // Null writes nothing, so the file stays absent. An existing file is replaced, which lets a
    // test give a session file new content after SetUp.
    void Write(const std::string& Path, const char* Text)
    {
        if (Text)
            std::ofstream(Root / Path, std::ios::binary) << Text;
    }

    // The string argument is ignored: whatever is asked for, the answer comes from the made tree.
    std::unique_ptr<TServer> OpenServer(std::string_view, uint32_t& Error) override
    {
        return OpenLocalServer(Config, Error);
    }

    // Uses EXPECT because ASSERT needs a function that returns void; on failure the caller gets a
    // null pointer and the error number is in the test's output.
    std::unique_ptr<TServer> Open()
    {
        uint32_t error = 0;
        auto server = OpenLocalServer(Config, error);
        EXPECT_TRUE(server) << error;
        return server;
    }

    // Splits the answer at its line ends and sorts all but the header, so tests do not depend on
    // the order in which the directory is read. Text must hold at least one line, and each line
    // must end in \r\n.
    static std::vector<std::string> Lines(const std::string& Text)
    {
        std::vector<std::string> lines;
        size_t pos = 0;
        while (pos < Text.size()) {
            size_t end = Text.find("\r\n", pos);
            lines.push_back(Text.substr(pos, end - pos));
            pos = end + 2;
        }
        std::sort(lines.begin() + 1, lines.end());
        return lines;
    }

    fs::path Root;
    TLocalConfig Config;
};

TEST_F(LocalFixtureTest, ListingTakesSessionsAndUsersFromAuditCgroupAndLogind)
{
    vantor::TActionRequest request("LocalHost", *this);
    const char* output = nullptr;
    ASSERT_EQ(request.Execute(u"LIST", output), 1);
    // After sorting, the quoted name comes first, since a quote sorts before letters. Just the
    // name with a comma is quoted. The stray byte FF has become U+FFFD (EF BF BD), and the name
    // runs to the last bracket of stat, so "we(ird) n" is not cut short. Process 500 is missing.
    EXPECT_EQ(Lines(output), (std::vector<std::string>{
                                 "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
                                 "LocalHost,\"ba,sh\",201,7,root",
                                 "LocalHost,agent,300,9,root",
                                 "LocalHost,init,1,0,System",
                                 "LocalHost,noaudit,400,11,root",
                                 "LocalHost,sshd: root,200,7,root",
                                 "LocalHost,we(ird) n\xC3\xA4me\xEF\xBF\xBD,600,12,carol",
                             }));
}

using TSessionList = std::vector<std::pair<uint32_t, std::string>>;

// Keeps the server's own order, so comparing the result checks the order of the sessions as well
// as their content.
TSessionList SessionsOf(TServer& Server)
{
    TSnapshot snapshot;
    EXPECT_TRUE(Server.Snapshot(snapshot));
    TSessionList sessions;
    for (const TSessionRecord& session : snapshot.Sessions)
        sessions.emplace_back(session.SessionId, session.UserName);
    return sessions;
}

TEST_F(LocalFixtureTest, SessionsAreZeroThoseInUseAndLogindsOwn)
{
    auto server = Open();
    // Ascending by number. Session 0 is listed with an empty name, which the text listing shows as
    // System. logind's c3 is not a plain number: it becomes 0xC0000000 + 3, which keeps it apart
    // from audit session 3 and puts it last.
    EXPECT_EQ(SessionsOf(*server), (TSessionList{{0, ""},
                                                 {7, "root"},
                                                 {9, "root"},
                                                 {11, "root"},
                                                 {12, "carol"},
                                                 {15, "dave"},
                                                 {0xC0000003u, "erin"}}));
}

// logind's files and the account database bound no name: the cap cuts it,
// never inside a character.
TEST_F(LocalFixtureTest, LongUserNamesAreCut)
{
    // The two-byte character starts at the last byte the cap allows. A plain cut at kMaxNameBytes
    // would keep its first half, so the whole character has to go and just the x letters remain,
    // one byte under the cap.
    const std::string name(kMaxNameBytes - 1, 'x');
    Write("run/sessions/15", ("USER=" + name + "\xC3\xA9" + std::string(3000, 'y') + "\n").c_str());
    auto server = Open();
    const TSessionList sessions = SessionsOf(*server);
    // Must hold before the next line indexes the list. Entry 5 is session 15, after 0, 7, 9, 11
    // and 12.
    ASSERT_EQ(sessions.size(), 7u);
    EXPECT_EQ(sessions[5], (std::pair<uint32_t, std::string>{15, name}));
}

TEST_F(LocalFixtureTest, UnknownUidShowsAsNumberWithoutLogind)
{
    // Without logind, sessions 15 and c3 vanish and carol's name is lost. Session 12 falls back to
    // its login uid, shown in digits as no account has it; root is still found in the account
    // database.
    fs::remove_all(Root / "run" / "system");
    auto server = Open();
    EXPECT_EQ(SessionsOf(*server),
              (TSessionList{{0, ""}, {7, "root"}, {9, "root"}, {11, "root"}, {12, "123456789"}}));
}

TEST_F(LocalFixtureTest, CommandsRefusedBeforeAnythingIsSignalled)
{
    auto server = Open();
    // EPERM stands for the system session, which may not be ended; ESRCH for a session or process
    // that is not there, or a process outside the session given (201 is in 7, not 9); ENXIO for a
    // session with no terminal that can be written to.
    struct {
        const char* sName;
        bool (*Call)(TServer&);
        int iError;
    } cases[] = {
        {"disconnect-system-session", [](TServer& s) { return s.DisconnectSession(0); }, EPERM},
        {"logoff-system-session", [](TServer& s) { return s.LogoffSession(0); }, EPERM},
        {"disconnect-unknown-session", [](TServer& s) { return s.DisconnectSession(99); }, ESRCH},
        {"logoff-unknown-session", [](TServer& s) { return s.LogoffSession(99); }, ESRCH},
        {"message-unknown-session", [](TServer& s) { return s.SendMessage(99, "t", "m"); }, ESRCH},
        {"message-session-without-terminal", [](TServer& s) { return s.SendMessage(9, "t", "m"); },
         ENXIO},
        {"message-to-unwritable-device", [](TServer& s) { return s.SendMessage(7, "t", "m"); },
         ENXIO},
        {"kill-process-zero", [](TServer& s) { return s.TerminateProcess(0, {}); }, ESRCH},
        {"kill-in-another-session", [](TServer& s) { return s.TerminateProcess(201, 9); }, ESRCH},
    };
    // One server serves all cases, so the error is read straight after its call, before the next
    // one can replace it. The numbers of the made tree may belong to real processes of the
    // machine, so a refusal has to come before any signal.
    for (const auto& c : cases) {
        EXPECT_FALSE(c.Call(*server)) << c.sName;
        EXPECT_EQ(server->LastError(), static_cast<uint32_t>(c.iError)) << c.sName;
    }
}

// The session rule of the shared table: the listing, and the check that a
// kill with a session makes, each process read on its own.
TEST(SessionRule, TheLocalProviderFollowsTheTable)
{
    // Each case gets a tree of its own, so no process or logind file of one case can leak into the
    // next.
    for (const rules::TCase& c : rules::Cases()) {
        SCOPED_TRACE(c.sName);
        char pattern[] = "/tmp/tslplg-rules-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path root = pattern;
        rules::Make(c, root);
        TLocalConfig config;
        config.ProcRoot = (root / "proc").string();
        config.LogindRoot = (root / "run").string();
        uint32_t error = 0;
        auto server = OpenLocalServer(config, error);
        ASSERT_TRUE(server) << error;
        TSnapshot snapshot;
        ASSERT_TRUE(server->Snapshot(snapshot));
        // Keyed by the number as text, since the table holds its process ids as strings.
        std::map<std::string, uint32_t> listed;
        for (const TProcessRecord& p : snapshot.Processes)
            listed[std::to_string(p.ProcessId)] = p.SessionId;
        std::vector<std::pair<uint32_t, std::string>> sessions;
        for (const TSessionRecord& session : snapshot.Sessions)
            sessions.emplace_back(session.SessionId, session.UserName);
        EXPECT_EQ(sessions, c.Sessions);

        sshlink::TFileDescriptor procfs(
            ::open(config.ProcRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // The listing sees all processes together, the check before a kill sees one. Both have to
        // arrive at the same session, or a kill with the session taken from the listing would be
        // refused.
        for (const rules::TProcess& p : c.Processes) {
            EXPECT_EQ(listed[p.sPid], p.iSession) << p.sPid << " " << p.sComm;
            sshlink::TFileDescriptor dir(
                ::openat(procfs.Get(), p.sPid, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            // A start value other than 0, so a call that reports success without setting it does
            // not pass for the system session.
            uint32_t alone = 0xFFFFFFFFu;
            EXPECT_TRUE(proc::ReadProcessSession(procfs.Get(), std::stoul(p.sPid), dir.Get(),
                                                 !c.bLogind, alone));
            EXPECT_EQ(alone, p.iSession) << "read alone: " << p.sPid << " " << p.sComm;
        }
        fs::remove_all(root);
    }
}

TEST(LocalServer, OnlyPositiveIdsAreSignalled)
{
    // As a signed pid_t, 0x80000000 and 0xFFFFFFFF are negative. kill takes 0 as the caller's own
    // process group, -1 as every process it may signal and other negative values as a group, so
    // one bad id could reach many processes. 0x7FFFFFFF is the largest positive value.
    EXPECT_FALSE(IsSignallableProcessId(0));
    EXPECT_FALSE(IsSignallableProcessId(0x80000000u));
    EXPECT_FALSE(IsSignallableProcessId(0xFFFFFFFFu));
    EXPECT_TRUE(IsSignallableProcessId(1));
    EXPECT_TRUE(IsSignallableProcessId(0x7FFFFFFFu));
}

// A process of ours: refused under any other session, ended under its own.
TEST(LocalServer, KillChecksTheSessionOfTheProcess)
{
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    uint32_t error = 0;
    // No config is passed: this server reads the real /proc, where the child can be found.
    auto server = OpenLocalServer(error);
    ASSERT_TRUE(server);
    TSnapshot snapshot;
    ASSERT_TRUE(server->Snapshot(snapshot));
    const std::vector<TProcessRecord>& processes = snapshot.Processes;
    auto mine = std::find_if(processes.begin(), processes.end(), [&](const TProcessRecord& p) {
        return p.ProcessId == static_cast<uint32_t>(child);
    });
    ASSERT_NE(mine, processes.end());
    // One more than the true session is sure to be a different one, so the call must fail without
    // touching the child.
    EXPECT_FALSE(server->TerminateProcess(mine->ProcessId, mine->SessionId + 1));
    EXPECT_EQ(server->LastError(), static_cast<uint32_t>(ESRCH));
    // Signal 0 sends nothing and just asks whether the process exists.
    EXPECT_EQ(::kill(child, 0), 0) << "not signalled";
    EXPECT_TRUE(server->TerminateProcess(mine->ProcessId, mine->SessionId));
    int status = 0;
    // The child has to be reaped before the last call: until then it stays in /proc as a zombie
    // and its number still exists.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Gone: nothing to check against.
    EXPECT_FALSE(server->TerminateProcess(mine->ProcessId, mine->SessionId));
    EXPECT_EQ(server->LastError(), static_cast<uint32_t>(ESRCH));
}

// A tool is taken only where neither its folder nor the file can be changed
// by anybody but root or the caller: root would run whatever was put there.
TEST(DesktopTools, TakenOnlyFromFoldersAndFilesNobodyElseCanChange)
{
    const fs::path root =
        fs::temp_directory_path() / ("tslplg-tools-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // "plain" has to stay the first row: its folder is the second choice in the lookups of all
    // later rows. The sticky bit keeps others from replacing a file but not from adding one, so
    // such a folder is refused as well.
    struct {
        const char* sName;
        mode_t FolderMode, FileMode;
        uid_t Owner; // of the file; 0: left as made
        bool bTaken;
    } const cases[] = {
        {"plain", 0755, 0755, 0, true},
        {"group-writable folder", 0775, 0755, 0, false},
        {"world-writable sticky folder", 01777, 0755, 0, false},
        {"group-writable file", 0755, 0775, 0, false},
        {"world-writable file", 0755, 0757, 0, false},
        {"not executable", 0755, 0644, 0, false},
        {"file of another account", 0755, 0755, 54321, false},
    };
    for (const auto& c : cases) {
        if (c.Owner != 0 && ::geteuid() != 0)
            continue; // only root can give a file away
        const fs::path folder = root / c.sName;
        fs::create_directories(folder);
        std::ofstream(folder / "zenity") << "#!/bin/sh\n";
        // The modes are set by chmod because the umask applies when files are made: under 022, a
        // file asked for as 0775 would come out as 0755 and the case would test nothing.
        ASSERT_EQ(::chmod((folder / "zenity").c_str(), c.FileMode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.FolderMode), 0);
        if (c.Owner != 0) {
            ASSERT_EQ(::chown((folder / "zenity").c_str(), c.Owner, c.Owner), 0);
        }
        // The answer is the full path of the tool, or an empty string when no folder of the list
        // will do.
        const std::string found = desktop::LookUpTool({folder.string()}, "zenity");
        EXPECT_EQ(found, c.bTaken ? (folder / "zenity").string() : std::string()) << c.sName;
        // The next folder of the order is still taken.
        EXPECT_EQ(desktop::LookUpTool({folder.string(), (root / "plain").string()}, "zenity"),
                  (c.bTaken ? folder : root / "plain") / "zenity")
            << c.sName;
    }
    fs::remove_all(root);
}

// Hang-up, log-off and the reaper signal the process they checked, through
// its open /proc directory, never a number. A directory of the test's making
// named by the number of a real child stands in for a process that ended
// after the listing, its number taken by another: the child, a stranger to
// the session, must not be signalled.
TEST(LocalServer, SignalsGoToTheProcessCheckedNotToItsNumber)
{
    // The child is real and waits for a signal. Any signal sent by number would reach it and, as
    // it has no handler, end it.
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    const fs::path root =
        fs::temp_directory_path() / ("tslplg-reuse-" + std::to_string(::getpid()));
    const std::string pid = std::to_string(child);
    // The directory bears the child's number but is an ordinary one, not the kernel's. Reading it
    // works and places the process in session 42; signalling through it cannot work.
    fs::create_directories(root / "proc" / pid);
    std::ofstream(root / "proc" / pid / "stat")
        << pid << " (gone) S 1 " << pid << " " << pid << " 0 -1 4194560";
    std::ofstream(root / "proc" / pid / "sessionid") << "42";
    std::ofstream(root / "proc" / pid / "loginuid") << "1000";
    std::ofstream(root / "proc" / pid / "cgroup") << "0::/\n";
    TLocalConfig config;
    config.ProcRoot = (root / "proc").string();
    config.LogindRoot = (root / "run").string();
    // With no grace period, a log-off that wrongly fell back to the number would strike within the
    // wait below.
    config.LogoffGraceMilliseconds = 0;
    uint32_t error = 0;
    auto server = OpenLocalServer(config, error);
    ASSERT_TRUE(server);

    // The session is found, but none of its processes can be signalled, so both calls report ESRCH
    // as if it had ended.
    EXPECT_FALSE(server->DisconnectSession(42));
    EXPECT_EQ(server->LastError(), static_cast<uint32_t>(ESRCH));
    EXPECT_FALSE(server->LogoffSession(42));
    EXPECT_EQ(server->LastError(), static_cast<uint32_t>(ESRCH));
    int reaperError = 0;
    // The reaper is also started directly. Its start succeeds although it will find nothing to
    // signal, so the result says nothing about the child; that is checked after the wait.
    EXPECT_TRUE(StartSessionReaper(config.ProcRoot.c_str(), 42, true, {}, 0, reaperError));
    ::usleep(300 * 1000); // the reapers' turn
    int status = 0;
    // With WNOHANG, 0 means the child still runs; its number would mean that it has ended. It is
    // then killed and reaped here so that it does not outlive the test.
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child was signalled";
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    fs::remove_all(root);
}

// A unix socket at Path, owned by the caller.
void MakeSocket(const fs::path& Path)
{
    const std::string path = Path.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so at least one zero byte of the cleared address is left to end the path.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind makes the socket file, and closing the descriptor leaves it there. Nobody listens on
    // it, so the check under test has to go by the file's type and owner, not by connecting.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// A place is taken only when its user owns its display's socket, a few at
// most: any process of a session can name any display in its environment.
TEST(DesktopPlaces, OnlyDisplaysWhoseSocketTheUserOwnsAFewAtMost)
{
    const fs::path root =
        fs::temp_directory_path() / ("tslplg-places-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "x11");
    fs::create_directories(root / "run");
    for (const char* name : {"x11/X0", "x11/X1", "x11/X2", "x11/X3", "x11/X4", "run/wayland-0"})
        MakeSocket(root / name);
    // X7 is a plain file and X8 a link to a real socket. Both must be refused, so the link itself
    // has to be looked at and not its target.
    std::ofstream(root / "x11" / "X7") << "";
    fs::create_symlink(root / "x11" / "X0", root / "x11" / "X8");
    const uint32_t me = ::getuid();
    const std::string run = (root / "run").string();
    desktop::TDesktopConfig config;
    config.XSocketDir = (root / "x11").string();
    // ":1.0" is screen 0 of display 1, so socket X1 decides. A Wayland name is looked up in the
    // run folder, but a full path is used as it stands, whatever the folder ("/r") says. In the
    // last row just the X display is dropped: the place stays, with Display empty.
    struct {
        const char* sName;
        desktop::TDesktopPlace Place;
        const char* sDisplay; // what is kept of it; null: nothing
    } const cases[] = {
        {"own X socket", {me, ":0", "", "", "", "", ""}, ":0"},
        {"screen of it", {me, ":1.0", "", "", "", "", ""}, ":1.0"},
        {"another user's", {me + 1, ":0", "", "", "", "", ""}, nullptr},
        {"no socket", {me, ":9", "", "", "", "", ""}, nullptr},
        {"a file", {me, ":7", "", "", "", "", ""}, nullptr},
        {"a link", {me, ":8", "", "", "", "", ""}, nullptr},
        {"own Wayland socket", {me, "", "", "wayland-0", run, "", ""}, ""},
        {"Wayland by path", {me, "", "", run + "/wayland-0", "/r", "", ""}, ""},
        {"no Wayland socket", {me, "", "", "wayland-1", run, "", ""}, nullptr},
        {"X gone, Wayland kept", {me, ":9", "", "wayland-0", run, "", ""}, ""},
    };
    for (const auto& c : cases) {
        const std::vector<desktop::TDesktopPlace> kept = desktop::UsablePlaces({c.Place}, config);
        // Has to stop the test on a mismatch, as kept[0] is read next.
        ASSERT_EQ(kept.size(), c.sDisplay ? 1u : 0u) << c.sName;
        if (c.sDisplay) {
            EXPECT_EQ(kept[0].Display, c.sDisplay) << c.sName;
        }
    }
    // Forty displays of one session, five of them real: the first few of those.
    std::vector<desktop::TDesktopPlace> many;
    // 7 and 40 share no factor, so i * 7 % 40 gives each number from 0 to 39 once, out of order:
    // 0, 7, 14, 21, 28, 35, 2 and so on. The real displays 0, 2, 4, 1 and 3 lie at positions 0, 6,
    // 12, 23 and 29. A limit applied before the socket check would keep too few of them.
    for (int i = 0; i < 40; ++i)
        many.push_back({me, ":" + std::to_string(i * 7 % 40), "", "", "", "", ""});
    const std::vector<desktop::TDesktopPlace> kept = desktop::UsablePlaces(many, config);
    // Holds while kMaxPlaces is at most five, the number of real sockets made above.
    ASSERT_EQ(kept.size(), desktop::kMaxPlaces);
    for (const desktop::TDesktopPlace& place : kept)
        EXPECT_LE(std::stoi(place.Display.substr(1)), 4) << place.Display;
    fs::remove_all(root);
}

TEST(LocalServer, MissingProcfsFailsToOpen)
{
    TLocalConfig config;
    // The failure has to show when the server is opened, with the system's error number, and not
    // later as an empty listing.
    config.ProcRoot = "/nonexistent/tslplg-proc";
    uint32_t error = 0;
    EXPECT_FALSE(OpenLocalServer(config, error));
    EXPECT_EQ(error, static_cast<uint32_t>(ENOENT));
}

} // namespace
} // namespace ts

// What the polkit helper may act on: the pure rules, and the local provider
// with the rule turned on over a /proc and logind tree made by the test, whose
// one real process is a child of the test (so a wrong "yes" would kill it).

#include "ts/local/OtherUsers.h"
#include "ts/SessionIds.h"
#include "ts/local/LocalServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace ts {
namespace {

namespace fs = std::filesystem;

// All ones, the value that stands for no uid here; the tree files below spell the same value as
// "4294967295".
constexpr uint32_t kUnset = 0xFFFFFFFFu;

// Both sources of the owner count, and a 0 from either one refuses: login uid 1000 with logind's 0
// fails just as 0 with 1000 does. An unset login uid leaves the answer to logind, and when neither
// knows a user the session is refused. Session 0 is refused even where both say 1000.
TEST(OtherUsers, SessionsOfRootTheSystemOrNobodyAreRefused)
{
    const struct {
        const char* sName;
        uint32_t SessionId;
        uint32_t LoginUid;
        std::optional<uint32_t> LogindUid;
        bool bAllowed;
    } cases[] = {
        {"users-session", 4, 1000, std::nullopt, true},
        {"users-session-logind-agrees", 4, 1000, 1000, true},
        {"logind-alone-knows-the-user", 4, kUnset, 1000, true},
        {"system-session", 0, 1000, 1000, false},
        {"roots-login-uid", 4, 0, std::nullopt, false},
        {"roots-login-uid-logind-says-user", 4, 0, 1000, false},
        {"logind-says-root", 4, 1000, 0, false},
        {"nobody-knows-the-user", 4, kUnset, std::nullopt, false},
        {"logind-uid-unset", 4, kUnset, kUnset, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOtherUsersSession(c.SessionId, c.LoginUid, c.LogindUid), c.bAllowed) << c.sName;
        // A process there that runs as a user follows its session; as root, never.
        EXPECT_EQ(IsOtherUsersProcess(1000, c.SessionId, c.LoginUid, c.LogindUid), c.bAllowed)
            << c.sName;
        // Holds for the allowed rows too: a root process inside a user's session stays out of
        // reach.
        EXPECT_FALSE(IsOtherUsersProcess(0, c.SessionId, c.LoginUid, c.LogindUid)) << c.sName;
    }
}

TEST(OtherUsers, RealUidIsTheFirstNumberOfTheUidLine)
{
    // The line lists real, effective, saved and filesystem uid, so "1000 0 0 0" is a program the
    // user started that runs with root's rights, and the answer is 1000. 4294967296 is one past
    // the 32-bit range and would wrap to 0, root, if it were cut down instead of refused. A
    // process can choose its own name, so "Uid:" counts only at the start of a line.
    const struct {
        const char* sName;
        std::string_view Text;
        bool bOk;
        uint32_t Uid;
    } cases[] = {
        {"kernel-layout", "Name:\tsleep\nUmask:\t0022\nState:\tS\nUid:\t1000\t0\t0\t0\nGid:\t1\n",
         true, 1000},
        {"root", "Uid:\t0\t1000\t1000\t1000\n", true, 0},
        {"last-line-without-end", "Name:\tx\nUid:\t42\t42\t42\t42", true, 42},
        {"blanks", "Uid:   7 7 7 7\n", true, 7},
        {"first-line-counts", "Uid:\t5\t5\t5\t5\nUid:\t0\t0\t0\t0\n", true, 5},
        {"name-is-no-line-start", "Name:\tUid:\t0\nUid:\t9\t9\t9\t9\n", true, 9},
        {"no-uid-line", "Name:\tx\nGid:\t0\n", false, 0},
        {"empty-value", "Uid:\t\n", false, 0},
        {"not-a-number", "Uid:\tx\t0\t0\t0\n", false, 0},
        {"beyond-32-bits", "Uid:\t4294967296\t0\t0\t0\n", false, 0},
        {"signed", "Uid:\t-1\t0\t0\t0\n", false, 0},
        {"empty", "", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so a parser that reports success without storing a uid is caught.
        uint32_t uid = 12345;
        EXPECT_EQ(proc::ParseRealUid(c.Text, uid), c.bOk) << c.sName;
        // After a failure the value left in uid is not part of what is checked.
        if (c.bOk) {
            EXPECT_EQ(uid, c.Uid) << c.sName;
        }
    }
}

// Owns a temporary tree that stands in for /proc and logind's folder, the config that points a
// local server at it, and at most one real child process. Tests fill the tree first and call Open
// afterwards.
class OtherUsersFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char root[] = "/tmp/tslplg-others-XXXXXX";
        ASSERT_NE(::mkdtemp(root), nullptr);
        Root = root;
        fs::create_directories(Root / "proc");
        fs::create_directories(Root / "run" / "system");
        fs::create_directories(Root / "run" / "sessions");
        Config.ProcRoot = (Root / "proc").string();
        Config.LogindRoot = (Root / "run").string();
        // Turns on the rule under test.
        Config.bOtherUsersOnly = true;
        Config.bKillByDescriptorOnly = true;
    }

    void TearDown() override
    {
        // Reached with a live child only when an assertion left the test early. The kill has to
        // come first, since the child sleeps until a signal and waitpid would otherwise block.
        if (Child > 0) {
            ::kill(Child, SIGKILL);
            ::waitpid(Child, nullptr, 0);
        }
        fs::remove_all(Root);
    }

    // Creates the folders above Path as needed and replaces what the file held, so a later row can
    // overwrite an earlier one.
    void Write(const fs::path& Path, const std::string& Text)
    {
        fs::create_directories(Path.parent_path());
        std::ofstream(Path, std::ios::binary) << Text;
    }

    // A process of the tree; an empty Status leaves the file out. Ids far
    // beyond any real process: a signal to them finds nobody.
    void Process(const std::string& Pid, const std::string& SessionId, const std::string& LoginUid,
                 const std::string& Status)
    {
        const fs::path dir = Root / "proc" / Pid;
        // The fields after the name are state S, parent 1, process group and session both equal to
        // Pid, no terminal (0), no foreground group (-1) and flags.
        Write(dir / "stat", Pid + " (tslplg) S 1 " + Pid + " " + Pid + " 0 -1 1");
        Write(dir / "sessionid", SessionId);
        Write(dir / "loginuid", LoginUid);
        // A service's cgroup, which names no session scope. A test that wants one overwrites this
        // file after calling Process.
        Write(dir / "cgroup", "0::/system.slice/tslplg.service\n");
        Write(dir / "environ", "");
        // Rows reuse one pid, so a status file from the row before must be deleted and not merely
        // left unwritten.
        if (!Status.empty())
            Write(dir / "status", Status);
        else
            fs::remove(dir / "status");
    }

    // Gives all four ids the same value, so these rows do not depend on which of them is read.
    static std::string UidLine(const std::string& Uid)
    {
        return "Name:\ttslplg\nUid:\t" + Uid + "\t" + Uid + "\t" + Uid + "\t" + Uid + "\n";
    }

    std::unique_ptr<TServer> Open()
    {
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // callers must check the pointer themselves.
        uint32_t error = 0;
        std::unique_ptr<TServer> server = OpenLocalServer(Config, error);
        EXPECT_TRUE(server) << error;
        return server;
    }

    fs::path Root;
    TLocalConfig Config;
    // Above 0 only while there is a child that TearDown must end and reap.
    pid_t Child = -1;
};

// Each case describes the test's own child in the tree: refused ones leave
// it alive, and the last one, a user's process, ends it.
TEST_F(OtherUsersFixture, AKillReachesOnlyAnotherUsersProcess)
{
    Child = ::fork();
    if (Child == 0) {
        ::pause();
        ::_exit(0);
    }
    // A failed fork gives -1, and kill with pid -1 addresses every process the caller may signal.
    ASSERT_GT(Child, 0);
    const std::string pid = std::to_string(Child);
    // SessionId is what the process's file says, Session is what the caller claims. File 5 with
    // claim 6 gives ESRCH, as does a process without a readable owner, while a known but forbidden
    // owner gives EPERM. The row that succeeds must stay last, because it uses up the child.
    const struct {
        const char* sName;
        const char* SessionId;
        uint32_t Session;
        const char* LoginUid;
        std::string Status;
        const char* LogindRecord; // null: logind knows no such session
        uint32_t Error;
    } cases[] = {
        {"runs-as-root", "5", 5, "1000", UidLine("0"), nullptr, EPERM},
        {"in-the-system-session", "4294967295", 0, "4294967295", UidLine("1000"), nullptr, EPERM},
        {"in-roots-session", "5", 5, "0", UidLine("1000"), nullptr, EPERM},
        {"logind-says-roots-session", "5", 5, "1000", UidLine("1000"), "UID=0\nUSER=root\n", EPERM},
        {"owner-unknown", "5", 5, "1000", "", nullptr, ESRCH},
        {"named-session-is-not-its-own", "5", 6, "1000", UidLine("1000"), nullptr, ESRCH},
        {"users-process", "5", 5, "1000", UidLine("1000"), "UID=1000\nUSER=alice\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        Process(pid, c.SessionId, c.LoginUid, c.Status);
        // The record written for one row would otherwise still speak for the next.
        if (c.LogindRecord)
            Write(Root / "run" / "sessions" / "5", c.LogindRecord);
        else
            fs::remove(Root / "run" / "sessions" / "5");
        // A new server for each row, opened after the tree has been changed.
        std::unique_ptr<TServer> server = Open();
        ASSERT_TRUE(server);
        const bool done = server->TerminateProcess(static_cast<uint32_t>(Child), c.Session);
        EXPECT_EQ(done, c.Error == 0);
        if (!done) {
            EXPECT_EQ(server->LastError(), c.Error);
            EXPECT_EQ(::kill(Child, 0), 0) << "signalled";
        }
    }
    int status = 0;
    // Reaps the child and shows that it died from SIGKILL rather than by leaving pause and
    // exiting.
    ASSERT_EQ(::waitpid(Child, &status, 0), Child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The pid is free for reuse once reaped, so TearDown must not signal it.
    Child = -1;
}

// Every session verb asks the same question before it reads a member. The
// members' ids name no real process, so an action that gets through fails
// only at its signal or terminal (ESRCH, ENXIO), never with EPERM.
TEST_F(OtherUsersFixture, SessionVerbsReachOnlyAnotherUsersSession)
{
    // Has neither audit session nor login uid and sits in a service's cgroup, so it counts to
    // session 0.
    Process("2000000001", "4294967295", "4294967295", UidLine("0"));
    Process("2000000002", "21", "0", UidLine("0"));
    Process("2000000003", "22", "1000", UidLine("1000"));
    Process("2000000004", "23", "1000", UidLine("1000"));
    // Session 24 has no login uid and gets no logind record below, so its owner stays unknown
    // although its process runs as 1000.
    Process("2000000005", "24", "4294967295", UidLine("1000"));
    // Session 25 also lacks a login uid, but its record names uid 1001, which is enough to allow
    // it.
    Process("2000000006", "25", "4294967295", UidLine("1000"));
    // Sessions without an audit id go by logind's name (cN) and their scope.
    Process("2000000007", "4294967295", "4294967295", UidLine("1000"));
    // Must follow the Process call, which writes the service cgroup into the same file.
    Write(Root / "proc" / "2000000007" / "cgroup",
          "0::/user.slice/user-1000.slice/session-c7.scope\n");
    Process("2000000008", "4294967295", "4294967295", UidLine("1000"));
    Write(Root / "proc" / "2000000008" / "cgroup",
          "0::/user.slice/user-1000.slice/session-c8.scope\n");
    Write(Root / "run" / "sessions" / "23", "UID=0\nUSER=root\n");
    Write(Root / "run" / "sessions" / "25", "UID=1001\nUSER=bob\n");
    Write(Root / "run" / "sessions" / "c7", "UID=0\nUSER=root\n");
    Write(Root / "run" / "sessions" / "c8", "UID=1000\nUSER=alice\n");
    // Session 26 has no process and no record, and answers ESRCH rather than EPERM. The ids built
    // on kLogindNamedBase stand for logind's names, so base + 7 is c7.
    const struct {
        const char* sName;
        uint32_t Session;
        uint32_t MessageError;
        uint32_t DisconnectError;
    } cases[] = {
        {"system-session", 0, EPERM, EPERM},
        {"roots-login-uid", 21, EPERM, EPERM},
        {"users-session", 22, ENXIO, ESRCH},
        {"logind-says-root", 23, EPERM, EPERM},
        {"nobody-knows-the-user", 24, EPERM, EPERM},
        {"logind-knows-the-user", 25, ENXIO, ESRCH},
        {"no-such-session", 26, ESRCH, ESRCH},
        {"named-logind-says-root", kLogindNamedBase + 7, EPERM, EPERM},
        {"named-users-session", kLogindNamedBase + 8, ENXIO, ESRCH},
    };
    // One server serves all rows, since the tree no longer changes.
    std::unique_ptr<TServer> server = Open();
    ASSERT_TRUE(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        EXPECT_FALSE(server->SendMessage(c.Session, "t", "m"));
        EXPECT_EQ(server->LastError(), c.MessageError);
        EXPECT_FALSE(server->DisconnectSession(c.Session));
        EXPECT_EQ(server->LastError(), c.DisconnectError);
        // Logoff is tried only on the sessions that must be refused.
        if (c.DisconnectError == EPERM) {
            EXPECT_FALSE(server->LogoffSession(c.Session));
            EXPECT_EQ(server->LastError(), c.DisconnectError);
        }
    }
}

} // namespace
} // namespace ts

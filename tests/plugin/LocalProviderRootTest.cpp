// The local provider against real login sessions (TestSession.h) of a test
// user. Needs root.

#include "ActionRequest.h"
#include "TestSession.h"
#include "ts/TerminalServices.h"
#include "ts/local/LocalServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string gUserName;
uid_t gUid = 0;
gid_t gGid = 0;

int RunCommand(const std::string& Command) { return std::system(Command.c_str()); }

// Creates the test user for this run and removes it afterwards.
class TTestUserEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        gUserName = "tslplg" + std::to_string(::getpid());
        ASSERT_EQ(RunCommand("useradd -M -N -r -s /usr/sbin/nologin " + gUserName), 0);
        passwd* entry = ::getpwnam(gUserName.c_str());
        ASSERT_NE(entry, nullptr);
        gUid = entry->pw_uid;
        gGid = entry->pw_gid;
    }
    void TearDown() override
    {
        if (!gUserName.empty())
            RunCommand("userdel " + gUserName + " 2>/dev/null");
    }
};

class LocalProviderRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: makes login sessions and a test user";
    }

    std::string Run(const char* Action,
                    std::initializer_list<std::pair<std::u16string, std::string>> Values = {})
    {
        Request.Clear();
        for (const auto& [name, value] : Values)
            Request.SetValue(name, std::u16string(value.begin(), value.end()));
        const char* output = nullptr;
        iResult = Request.Execute(std::u16string(Action, Action + std::strlen(Action)), output);
        return output;
    }

    std::string Line(pid_t Pid, uint32_t SessionId) const
    {
        // The members' name holds a comma: it goes out as one quoted value.
        return "\r\nLocalHost,\"" + std::string(kMemberName) + "\"," + std::to_string(Pid) + "," +
               std::to_string(SessionId) + "," + gUserName + "\r\n";
    }

    vantor::TActionRequest Request{"LocalHost", ts::DefaultProvider()};
    int32_t iResult = -1;
};

TEST_F(LocalProviderRootTest, ListingShowsTheFreshSessionWithItsUser)
{
    TTestSession session(gUid, gGid, {TMember::Plain, TMember::Plain});
    ASSERT_TRUE(session.Ready(2));
    std::string answer = Run("LIST");
    EXPECT_EQ(iResult, 1);
    EXPECT_NE(answer.find(Line(session.Member(0), session.SessionId)), std::string::npos) << answer;
    EXPECT_NE(answer.find(Line(session.Member(1), session.SessionId)), std::string::npos) << answer;
    // The test itself has no login session: it is listed in the system session.
    EXPECT_NE(answer.find("," + std::to_string(::getpid()) + ",0,System\r\n"), std::string::npos);
}

TEST_F(LocalProviderRootTest, KillEndsOneProcessAndLeavesItOut)
{
    TTestSession session(gUid, gGid, {TMember::Plain, TMember::Plain});
    ASSERT_TRUE(session.Ready(2));
    std::string answer = Run("KILL_PROCESS", {{u"PROCESS_ID", std::to_string(session.Member(0))}});
    EXPECT_EQ(iResult, 1);
    EXPECT_EQ(answer.find(Line(session.Member(0), session.SessionId)), std::string::npos);
    EXPECT_NE(answer.find(Line(session.Member(1), session.SessionId)), std::string::npos);
    EXPECT_TRUE(WaitUntilGone(session.Member(0)));
    EXPECT_FALSE(IsGone(session.Member(1)));
}

TEST_F(LocalProviderRootTest, DisconnectHangsUpTheSession)
{
    TTestSession session(gUid, gGid, {TMember::IgnoresHangUp, TMember::Plain});
    ASSERT_TRUE(session.Ready(2));
    std::string answer =
        Run("DISCONNECT_SESSION", {{u"SESSION_ID", std::to_string(session.SessionId)}});
    EXPECT_EQ(iResult, 1) << answer;
    EXPECT_EQ(answer.find("," + std::to_string(session.SessionId) + "," + gUserName),
              std::string::npos);
    EXPECT_TRUE(WaitUntilGone(session.Member(1)));
    EXPECT_FALSE(IsGone(session.Member(0)));
    // It lives on, still in its session, as a resumable one should.
    EXPECT_NE(Run("LIST").find(Line(session.Member(0), session.SessionId)), std::string::npos);
}

TEST_F(LocalProviderRootTest, LogoffEndsEveryProcessOfTheSession)
{
    TTestSession session(gUid, gGid,
                         {TMember::Plain, TMember::IgnoresHangUp, TMember::IgnoresTerminate});
    ASSERT_TRUE(session.Ready(3));
    std::string answer =
        Run("LOGOFF_SESSION", {{u"SESSION_ID", std::to_string(session.SessionId)}});
    EXPECT_EQ(iResult, 1) << answer;
    // The call returns before the grace period: the stubborn one is still there.
    EXPECT_FALSE(IsGone(session.Member(2)));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(WaitUntilGone(session.Member(i))) << "member " << i;
}

TEST_F(LocalProviderRootTest, MessageReachesTheSessionTerminalWithoutEscapes)
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string slave = ::ptsname(master);
    {
        TTestSession session(gUid, gGid, {TMember::HoldsTerminal, TMember::Plain}, slave);
        ASSERT_TRUE(session.Ready(2));
        std::string answer =
            Run("SEND_MESSAGE", {{u"SESSION_ID", std::to_string(session.SessionId)},
                                 {u"TITLE", "Mainten\x1b]0;pwned\x07"
                                            "ance"},
                                 {u"MESSAGE", "Save\x1b[2J your work\nnow"}});
        EXPECT_EQ(iResult, 1) << answer;
        // Nobody has read anything yet: the call did not wait for a reader.
        std::string received;
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (received.find("now") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{master, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0)
                continue;
            char buffer[512];
            ssize_t n = ::read(master, buffer, sizeof(buffer));
            if (n > 0)
                received.append(buffer, static_cast<size_t>(n));
        }
        EXPECT_NE(received.find("*** Maintenance ***"), std::string::npos) << received;
        EXPECT_NE(received.find("Save your work"), std::string::npos) << received;
        EXPECT_NE(received.find("now"), std::string::npos) << received;
        EXPECT_EQ(received.find('\x1b'), std::string::npos) << received;
        EXPECT_EQ(received.find("pwned"), std::string::npos) << received;
    }
    ::close(master);
}

TEST_F(LocalProviderRootTest, MessageToSessionWithoutTerminalFails)
{
    TTestSession session(gUid, gGid, {TMember::Plain});
    ASSERT_TRUE(session.Ready(1));
    EXPECT_EQ(Run("SEND_MESSAGE", {{u"SESSION_ID", std::to_string(session.SessionId)}}),
              " ERROR: Could not send message (" + std::to_string(ENXIO) + ")");
    EXPECT_EQ(iResult, 0);
}

// The stat fields of Pid as the kernel shows them now: name, state,
// utime + stime and rss.
bool ReadLoad(pid_t Pid, uint64_t& CpuTicks, uint64_t& RssPages, std::string& Comm, char& State)
{
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
        return false;
    Comm = text.substr(text.find('(') + 1, text.rfind(')') - text.find('(') - 1);
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> all{std::istream_iterator<std::string>(fields), {}};
    if (all.size() < 22)
        return false;
    State = all[0][0];
    CpuTicks = std::stoull(all[11]) + std::stoull(all[12]);
    RssPages = std::stoull(all[21]);
    return true;
}

// A login whose connection is gone but whose processes remain, as a `setsid
// sleep` left by ssh: through the real /proc its kind and client come from
// SSH_CONNECTION, its logon time from its first process, and a member that
// used the processor shows its time and memory as the kernel counts them.
TEST_F(LocalProviderRootTest, DetailsOfASessionLeftByAnSshLogin)
{
    const int64_t before = static_cast<int64_t>(::time(nullptr));
    TTestSession session(
        gUid, gGid, {TMember::CarriesEnvironment, TMember::RunsProgram}, {},
        {"SSH_CONNECTION=127.0.0.9 50022 127.0.0.1 22", "PATH=/usr/bin:/bin"},
        {"/bin/sh", "-c", "i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done; exec sleep 60"});
    ASSERT_TRUE(session.Ready(2));
    // The busy member has done its work once sleep sleeps in it.
    const pid_t busy = session.Member(1);
    uint64_t cpuTicks = 0, rssPages = 0;
    std::string comm;
    char state = '?';
    for (int i = 0; i < 3000 && (!ReadLoad(busy, cpuTicks, rssPages, comm, state) ||
                                 comm != "sleep" || state != 'S');
         ++i)
        ::usleep(10 * 1000);
    ASSERT_EQ(comm, "sleep");
    ASSERT_EQ(state, 'S');

    uint32_t error = 0;
    auto server = ts::OpenLocalServer(error);
    ASSERT_TRUE(server) << error;
    server->SetDetails(true);
    ts::TSnapshot snapshot;
    ASSERT_TRUE(server->Snapshot(snapshot));
    const int64_t after = static_cast<int64_t>(::time(nullptr));
    // Asleep all along: what the kernel shows now is what was listed.
    ASSERT_TRUE(ReadLoad(busy, cpuTicks, rssPages, comm, state));
    ASSERT_GT(cpuTicks, 0u) << "the loop used no processor time";

    auto record =
        std::find_if(snapshot.Sessions.begin(), snapshot.Sessions.end(),
                     [&](const ts::TSessionRecord& s) { return s.SessionId == session.SessionId; });
    ASSERT_NE(record, snapshot.Sessions.end());
    EXPECT_EQ(record->UserName, gUserName);
    EXPECT_EQ(record->Kind, ts::TSessionKind::Ssh);
    EXPECT_EQ(record->State, ts::TSessionState::Disconnected);
    // The leader, forked from this test, is the session's first process: it
    // carries our own environment, which names our client when ssh ran us.
    std::string ours;
    {
        std::ifstream environment("/proc/self/environ", std::ios::binary);
        for (std::string entry; std::getline(environment, entry, '\0');)
            if (entry.rfind("SSH_CONNECTION=", 0) == 0)
                ours = entry.substr(15, entry.find(' ', 15) - 15);
    }
    EXPECT_EQ(record->Client, ours.empty() ? "127.0.0.9" : ours);
    // Whole seconds after boot: the start may read a second early.
    EXPECT_GE(record->LogonTime, before - 1);
    EXPECT_LE(record->LogonTime, after);
    EXPECT_GE(record->DisconnectedSince, record->LogonTime);
    EXPECT_LE(record->DisconnectedSince, after);
    EXPECT_EQ(record->IdleSeconds, -1) << "no terminal";

    const long ticks = ::sysconf(_SC_CLK_TCK);
    const long page = ::sysconf(_SC_PAGESIZE);
    bool seen = false;
    for (const ts::TProcessRecord& process : snapshot.Processes) {
        if (process.SessionId != session.SessionId)
            continue;
        EXPECT_LT(process.AgeMs, static_cast<uint64_t>(after - before + 2) * 1000)
            << process.ProcessId;
        if (process.ProcessId != static_cast<uint32_t>(busy))
            continue;
        seen = true;
        EXPECT_EQ(process.Owner, gUserName);
        EXPECT_EQ(process.CpuMs, cpuTicks * 1000 / static_cast<uint64_t>(ticks));
        EXPECT_EQ(process.MemoryKiB, rssPages * static_cast<uint64_t>(page) / 1024);
        EXPECT_GT(process.MemoryKiB, 0u);
    }
    EXPECT_TRUE(seen) << "the busy member is listed";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::geteuid() == 0) {
        // Members whose leader ends come to this process and are reaped here.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        ::testing::AddGlobalTestEnvironment(new TTestUserEnvironment);
    }
    return RUN_ALL_TESTS();
}

// The local provider against real login sessions. A child that writes a
// login uid to /proc/self/loginuid gets a fresh audit session; its children
// switch to a test user and become that session's processes. Needs root.

#include "ActionRequest.h"
#include "ts/TerminalServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pwd.h>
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

enum class TMember { Plain, IgnoresHangUp, IgnoresTerminate, HoldsTerminal };

// One audit session with its member processes, all ended by pid at the end.
class TTestSession {
public:
    // Terminal is the slave path a HoldsTerminal member takes as its controlling terminal.
    explicit TTestSession(const std::vector<TMember>& Members, const std::string& Terminal = {})
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        pid_t leader = ::fork();
        if (leader == 0) {
            ::close(pipeFds[0]);
            RunLeader(Members, Terminal, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        Pids.push_back(leader);
        // The leader reports the session id, then each member's pid once ready.
        uint32_t value = 0;
        for (size_t i = 0; i <= Members.size(); ++i) {
            if (!ReadAll(pipeFds[0], &value, sizeof(value)))
                break;
            if (i == 0)
                SessionId = value;
            else
                Pids.push_back(static_cast<pid_t>(value));
        }
        ::close(pipeFds[0]);
    }

    ~TTestSession()
    {
        for (pid_t pid : Pids)
            ::kill(pid, SIGKILL);
        // Orphaned members come to us as the subreaper; reap them all.
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline && ::waitpid(-1, nullptr, WNOHANG) >= 0)
            ::usleep(1000);
    }

    bool Ready(size_t Members) const
    {
        return SessionId != 0 && SessionId != 0xFFFFFFFFu && Pids.size() == Members + 1;
    }
    pid_t Member(size_t i) const { return Pids[i + 1]; }
    uint32_t SessionId = 0;

private:
    static bool ReadAll(int Fd, void* Data, size_t Size)
    {
        auto* p = static_cast<char*>(Data);
        while (Size > 0) {
            ssize_t n = ::read(Fd, p, Size);
            if (n <= 0)
                return false;
            p += n;
            Size -= static_cast<size_t>(n);
        }
        return true;
    }

    [[noreturn]] static void RunLeader(const std::vector<TMember>& Members,
                                       const std::string& Terminal, int Report)
    {
        ::alarm(60);
        int fd = ::open("/proc/self/loginuid", O_WRONLY);
        std::string uid = std::to_string(gUid);
        if (fd < 0 || ::write(fd, uid.data(), uid.size()) != static_cast<ssize_t>(uid.size()))
            ::_exit(1);
        ::close(fd);
        uint32_t session = 0;
        std::ifstream("/proc/self/sessionid") >> session;
        if (::write(Report, &session, sizeof(session)) != sizeof(session))
            ::_exit(1);
        for (TMember member : Members) {
            int ready[2];
            if (::pipe(ready) != 0)
                ::_exit(1);
            pid_t child = ::fork();
            if (child == 0) {
                ::close(ready[0]);
                RunMember(member, Terminal, ready[1]);
            }
            ::close(ready[1]);
            char byte = 0;
            if (::read(ready[0], &byte, 1) != 1)
                ::_exit(1);
            ::close(ready[0]);
            uint32_t pid = static_cast<uint32_t>(child);
            if (::write(Report, &pid, sizeof(pid)) != sizeof(pid))
                ::_exit(1);
        }
        ::close(Report);
        for (;;)
            ::pause();
    }

    [[noreturn]] static void RunMember(TMember Member, const std::string& Terminal, int Ready)
    {
        ::alarm(60); // never outlives a crashed test for long
        ::prctl(PR_SET_NAME, "tslplg,member");
        if (Member == TMember::IgnoresHangUp)
            ::signal(SIGHUP, SIG_IGN);
        if (Member == TMember::IgnoresTerminate)
            ::signal(SIGTERM, SIG_IGN);
        if (Member == TMember::HoldsTerminal) {
            ::setsid();
            int tty = ::open(Terminal.c_str(), O_RDWR);
            if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0)
                ::_exit(1);
        }
        if (::setgid(gGid) != 0 || ::setuid(gUid) != 0)
            ::_exit(1);
        if (::write(Ready, "r", 1) != 1)
            ::_exit(1);
        ::close(Ready);
        for (;;)
            ::pause();
    }

    std::vector<pid_t> Pids;
};

// Gone: no such process, or only its zombie is left.
bool IsGone(pid_t Pid)
{
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool WaitUntilGone(pid_t Pid, std::chrono::milliseconds Limit = 15s)
{
    auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!IsGone(Pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::usleep(2000);
    }
    return true;
}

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
        return "\r\nLocalHost,\"tslplg,member\"," + std::to_string(Pid) + "," +
               std::to_string(SessionId) + "," + gUserName + "\r\n";
    }

    vantor::TActionRequest Request{u"LocalHost", ts::DefaultProvider()};
    int32_t iResult = -1;
};

TEST_F(LocalProviderRootTest, ListingShowsTheFreshSessionWithItsUser)
{
    TTestSession session({TMember::Plain, TMember::Plain});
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
    TTestSession session({TMember::Plain, TMember::Plain});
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
    TTestSession session({TMember::IgnoresHangUp, TMember::Plain});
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
    TTestSession session({TMember::Plain, TMember::IgnoresHangUp, TMember::IgnoresTerminate});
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
        TTestSession session({TMember::HoldsTerminal, TMember::Plain}, slave);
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
    TTestSession session({TMember::Plain});
    ASSERT_TRUE(session.Ready(1));
    EXPECT_EQ(Run("SEND_MESSAGE", {{u"SESSION_ID", std::to_string(session.SessionId)}}),
              " ERROR: Could not send message (" + std::to_string(ENXIO) + ")");
    EXPECT_EQ(iResult, 0);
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

// The local retry through polkit, for real: pkexec, polkitd and the helper in
// a lab of the test's own (PolkitLab.h). Accounts run the built plug-in
// through vantor-list against login sessions of a victim account; the helper
// is also fed hostile requests directly. Needs root.

#include "PolkitLab.h"
#include "TestSession.h"
#include "ts/elevate/ElevatedRequest.h"
#include "ts/local/ProcWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves the declaration of environ to the program; Environment() below walks it.
extern char** environ;

namespace {

// Points into the lab that main's callback receives, so it is valid only while that callback runs.
// The helpers below use it unchecked, which is why SetUp asserts it before each test body.
TPolkitLab* gLab = nullptr;

const char kVantorList[] = VANTOR_LIST_PATH;
const char kHelper[] = POLKIT_HELPER_PATH;
// HelperLog looks for this text anywhere in a line, because the priority in angle brackets stands
// before it.
const char kHelperIdent[] = "vantor-polkit-helper[";
// LOG_AUTHPRIV with LOG_NOTICE (done) and LOG_WARNING (refused).
const char kDonePriority[] = "<85>";
// A syslog priority is facility * 8 + severity. Authpriv is facility 10, so notice (5) makes 85
// and warning (4) makes 84.
const char kRefusedPriority[] = "<84>";

std::vector<std::string> Environment()
{
    std::vector<std::string> env;
    // The first condition covers a null environ, which is what clearenv leaves behind in glibc.
    for (char** e = environ; e && *e; ++e)
        env.emplace_back(*e);
    return env;
}

// The plug-in's answer to one action on the local computer, run by Account.
std::string RunVantor(const TLabAccount& Account, const std::string& Action,
                      const std::vector<std::string>& Values)
{
    // Values are whole NAME=value words, handed over as separate arguments with no shell between,
    // so control characters and line breaks in them arrive unchanged. The exit status is dropped:
    // a test tells failure by an ERROR: text in the answer.
    std::vector<std::string> argv = {kVantorList, "LocalHost", Action};
    argv.insert(argv.end(), Values.begin(), Values.end());
    return TPolkitLab::RunProgram(argv, Environment(), &Account).Out;
}

// Code is an errno value and appears as its number: EPERM, which is 1, gives "ERROR: Could not
// kill process (1)".
std::string KillFailure(uint32_t Code)
{
    return "ERROR: Could not kill process (" + std::to_string(Code) + ")";
}

// The helper's log lines since the last look.
std::vector<std::string> HelperLog()
{
    // Lines without the ident are thrown away, not kept for a later call. A test that needs to
    // tell two actions apart has to call this between them.
    std::vector<std::string> lines;
    for (std::string& line : gLab->TakeLog())
        if (line.find(kHelperIdent) != std::string::npos)
            lines.push_back(std::move(line));
    return lines;
}

// A terminal whose other end the test reads; its device belongs to root, so
// none of the accounts may write to it themselves.
class TTerminal {
public:
    // A step that fails leaves Slave empty, and the tests assert on that before they use the
    // terminal. The other end cannot be opened before unlockpt. O_NOCTTY keeps the terminal from
    // becoming the test's own controlling terminal, and the name is copied because ptsname may
    // return a static buffer.
    TTerminal()
    {
        Master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (Master >= 0 && ::grantpt(Master) == 0 && ::unlockpt(Master) == 0)
            Slave = ::ptsname(Master);
    }
    // Closing the master hangs up the terminal for whoever still holds the other end. The tests
    // therefore declare the terminal before the session that uses it, so that the session is
    // destroyed first.
    ~TTerminal()
    {
        if (Master >= 0)
            ::close(Master);
    }
    // What arrived until Until shows up or the time runs out, without the
    // CRs that the terminal's own line discipline adds.
    std::string Read(const std::string& Until, int TimeoutMs = 10000)
    {
        // Until must not be empty, since an empty string is found at once and nothing would be
        // read. That is why Available() passes a single NUL, which ordinary terminal text does not
        // contain, with a timeout of 0.
        std::string received;
        while (received.find(Until) == std::string::npos) {
            pollfd pfd{Master, POLLIN, 0};
            // The timeout holds for each wait, not for the whole call: output that keeps trickling
            // in starts it anew. A timeout and an error both end the loop, and the caller gets
            // what has arrived so far.
            if (::poll(&pfd, 1, TimeoutMs) <= 0)
                break;
            char buffer[512];
            ssize_t n = ::read(Master, buffer, sizeof(buffer));
            // On Linux, reading the master fails with EIO once no process has the other end open.
            // That ends the loop like an end of file, with the text received before it kept.
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
        }
        // The CRs go only after the search above, so Until has to be a piece without a line break:
        // "a\nb" arrives as "a\r\nb" and would not be found.
        std::erase(received, '\r');
        return received;
    }
    // What is there now, without waiting.
    std::string Available() { return Read(std::string(1, '\0'), 0); }
    // Stays -1 if no terminal could be opened; the destructor then closes nothing.
    int Master = -1;
    std::string Slave;
};

class PolkitRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(gLab, nullptr);
        // Drops what earlier tests left in the log, so the exact line counts asserted later hold
        // for this test alone.
        gLab->TakeLog();
    }
    const TLabAccount& Victim() const { return gLab->Victim(); }
};

// The session has two members so that one can be killed while the other shows that the session is
// still listed and that the kill hit a single process.
TEST_F(PolkitRootTest, AMemberOfTheGrantedGroupKillsAnotherUsersProcess)
{
    TTestSession session(Victim().Uid, Victim().Gid, {TMember::Plain, TMember::Plain});
    ASSERT_TRUE(session.Ready(2));
    const std::string pid = std::to_string(session.Member(0));
    const std::string sessionId = std::to_string(session.SessionId);
    std::string answer =
        RunVantor(gLab->Member(), "KILL_PROCESS", {"PROCESS_ID=" + pid, "SESSION_ID=" + sessionId});
    EXPECT_EQ(answer.find("ERROR:"), std::string::npos) << answer;
    // The answer is the fresh listing, without the killed process.
    EXPECT_NE(answer.find("," + std::to_string(session.Member(1)) + "," + sessionId + ","),
              std::string::npos)
        << answer;
    // The commas on both sides make the match whole: without them pid 123 would also be found in
    // 1234.
    EXPECT_EQ(answer.find("," + pid + ","), std::string::npos) << answer;
    // A signal takes effect some time after it is sent, so the killed member is waited for, while
    // the survivor is looked at just once, afterwards.
    EXPECT_TRUE(WaitUntilGone(session.Member(0)));
    EXPECT_FALSE(IsGone(session.Member(1)));
    // Who asked and what was done, in the system log.
    std::vector<std::string> log = HelperLog();
    // An ASSERT and not an EXPECT, because log[0] below must not be reached with an empty vector.
    ASSERT_EQ(log.size(), 1u);
    // rfind from position 0 can match at the very start only, so this tests for a prefix.
    EXPECT_EQ(log[0].rfind(kDonePriority, 0), 0u) << log[0];
    EXPECT_NE(log[0].find(gLab->Member().Name + " (uid " + std::to_string(gLab->Member().Uid) +
                          "): kill process " + pid + " of session " + sessionId + ": done"),
              std::string::npos)
        << log[0];
}

TEST_F(PolkitRootTest, AMemberReachesAnotherUsersTerminalAndEndsTheirSessions)
{
    TTerminal terminal;
    ASSERT_FALSE(terminal.Slave.empty());
    // Each of the three actions gets a session of its own, so the end of one session cannot be
    // credited to the wrong action.
    TTestSession talked(Victim().Uid, Victim().Gid, {TMember::HoldsTerminal, TMember::Plain},
                        terminal.Slave);
    TTestSession hungUp(Victim().Uid, Victim().Gid, {TMember::Plain, TMember::Plain});
    TTestSession loggedOff(Victim().Uid, Victim().Gid,
                           {TMember::IgnoresHangUp, TMember::IgnoresTerminate});
    ASSERT_TRUE(talked.Ready(2) && hungUp.Ready(2) && loggedOff.Ready(2));

    // The title's literal is split after \x07 because a hex escape swallows every hex digit that
    // follows, and the "a" of "ance" is one. Both texts carry a terminal sequence in their middle:
    // one that sets the window title, ended by BEL, and one that clears the screen.
    std::string answer = RunVantor(gLab->Member(), "SEND_MESSAGE",
                                   {"SESSION_ID=" + std::to_string(talked.SessionId),
                                    "TITLE=Mainten\x1b]0;pwned\x07"
                                    "ance",
                                    "MESSAGE=Save\x1b[2J your work\nnow"});
    EXPECT_EQ(answer.find("ERROR:"), std::string::npos) << answer;
    // Waiting for the last word of the message makes sure that the title and the lines before it
    // have arrived too.
    std::string received = terminal.Read("now");
    // The halves around the sequence have to join without a gap: "Mainten" and "ance" become
    // "Maintenance".
    EXPECT_NE(received.find("*** Maintenance ***"), std::string::npos) << received;
    EXPECT_NE(received.find("Save your work\nnow"), std::string::npos) << received;
    EXPECT_EQ(received.find('\x1b'), std::string::npos) << received;
    // Dropping the escape character alone would not do: "]0;pwned" would then stand in the title
    // as plain text. The sequence has to go with its contents.
    EXPECT_EQ(received.find("pwned"), std::string::npos) << received;

    answer = RunVantor(gLab->Member(), "DISCONNECT_SESSION",
                       {"SESSION_ID=" + std::to_string(hungUp.SessionId)});
    EXPECT_EQ(answer.find("ERROR:"), std::string::npos) << answer;
    EXPECT_TRUE(WaitUntilGone(hungUp.Member(0)) && WaitUntilGone(hungUp.Member(1)));

    answer = RunVantor(gLab->Member(), "LOGOFF_SESSION",
                       {"SESSION_ID=" + std::to_string(loggedOff.SessionId)});
    EXPECT_EQ(answer.find("ERROR:"), std::string::npos) << answer;
    EXPECT_TRUE(WaitUntilGone(loggedOff.Member(0)) && WaitUntilGone(loggedOff.Member(1)));

    std::vector<std::string> log = HelperLog();
    // One helper run per action, each with one line, in the order of the actions above; the
    // indexes below rely on that order.
    ASSERT_EQ(log.size(), 3u);
    const std::string caller =
        gLab->Member().Name + " (uid " + std::to_string(gLab->Member().Uid) + "): ";
    EXPECT_NE(log[0].find(caller + "send a message"), std::string::npos) << log[0];
    // The text itself stays out of the log.
    EXPECT_EQ(log[0].find("Save"), std::string::npos) << log[0];
    EXPECT_NE(
        log[1].find(caller + "hang up session " + std::to_string(hungUp.SessionId) + ": done"),
        std::string::npos)
        << log[1];
    EXPECT_NE(
        log[2].find(caller + "log off session " + std::to_string(loggedOff.SessionId) + ": done"),
        std::string::npos)
        << log[2];
}

// Another user's environments cannot be read by the member: the retry lets
// the helper find the display and run the tool as that user. The display
// here refuses every window, so the tool's failure is the answer that shows
// how far it came: its socket is the user's, but nothing listens there.
TEST_F(PolkitRootTest, AMembersMessageReachesAnotherUsersDesktopThroughTheHelper)
{
    // By X11 convention display :65000 is the socket X65000 in this folder. The number has to
    // agree with the DISPLAY that the session's member carries below.
    const std::string socketPath = "/tmp/.X11-unix/X65000";
    ::mkdir("/tmp/.X11-unix", 01777);
    ::unlink(socketPath.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the 21 characters without a NUL. The zeroed address supplies the NUL, and sun_path
    // has 108 bytes on Linux.
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file, and closing the descriptor does not remove it. Without a
    // listen, a connection to that file is refused, which is the failure this test wants.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(socketFd);
    // The file was created by root; without the change of owner it would not count as the victim's
    // display.
    ASSERT_EQ(::chown(socketPath.c_str(), Victim().Uid, Victim().Gid), 0);
    TTestSession session(Victim().Uid, Victim().Gid, {TMember::CarriesEnvironment}, {},
                         {"DISPLAY=:65000", "XAUTHORITY=/nonexistent"});
    ASSERT_TRUE(session.Ready(1));
    const std::string answer =
        RunVantor(gLab->Member(), "SEND_MESSAGE",
                  {"SESSION_ID=" + std::to_string(session.SessionId), "MESSAGE=Restart"});
    // The answer is the tool's failure to reach the display, not a refusal: the helper got as far
    // as finding the display and trying it.
    EXPECT_NE(answer.find("ERROR: Could not send message (" + std::to_string(EHOSTDOWN) + ")"),
              std::string::npos)
        << answer;
    ::unlink(socketPath.c_str());
    const std::vector<std::string> log = HelperLog();
    // The helper logs its run although the message failed. The line shows that it was started, so
    // the answer is not merely that of the member's own first try.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("send a message"), std::string::npos) << log[0];
}

TEST_F(PolkitRootTest, AnOutsiderIsNotAuthorisedAndNothingHappens)
{
    TTestSession session(Victim().Uid, Victim().Gid, {TMember::Plain});
    ASSERT_TRUE(session.Ready(1));
    std::string answer = RunVantor(gLab->Outsider(), "KILL_PROCESS",
                                   {"PROCESS_ID=" + std::to_string(session.Member(0)),
                                    "SESSION_ID=" + std::to_string(session.SessionId)});
    // An account that polkit does not authorise gets EKEYREVOKED, which sets this case apart from
    // the EPERM of a helper that ran and refused.
    EXPECT_NE(answer.find(KillFailure(EKEYREVOKED)), std::string::npos) << answer;
    EXPECT_FALSE(IsGone(session.Member(0)));
    // An empty log means that the helper was never started: the refusal came before it.
    EXPECT_TRUE(HelperLog().empty());
}

TEST_F(PolkitRootTest, WithoutThePolkitDaemonTheErrorSaysSo)
{
    TTestSession session(Victim().Uid, Victim().Gid, {TMember::Plain});
    ASSERT_TRUE(session.Ready(1));
    // The session is set up first, so only the action itself meets the missing daemon.
    ASSERT_TRUE(gLab->StopPolkit());
    std::string answer = RunVantor(gLab->Member(), "KILL_PROCESS",
                                   {"PROCESS_ID=" + std::to_string(session.Member(0)),
                                    "SESSION_ID=" + std::to_string(session.SessionId)});
    // The daemon is started again before the answer is checked, because the other tests share this
    // lab and a failed check must not leave it without polkit.
    ASSERT_TRUE(gLab->StartPolkit());
    // ENOPKG tells a missing daemon from a refusal, which would be EKEYREVOKED.
    EXPECT_NE(answer.find(KillFailure(ENOPKG)), std::string::npos) << answer;
    EXPECT_FALSE(IsGone(session.Member(0)));
    EXPECT_TRUE(HelperLog().empty());
}

// The request as a file the helper reads to its end.
int RequestFile(const std::string& Text)
{
    // Returns -1 if a step fails; otherwise the caller closes the descriptor after the run. The
    // seek back to 0 is needed because a child shares the file offset, which the write left at the
    // end: it would read an empty request.
    int fd = ::memfd_create("request", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, Text.data(), Text.size()) != static_cast<ssize_t>(Text.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0)
        return -1;
    return fd;
}

TEST_F(PolkitRootTest, TheHelperRefusesHostileRequestsAndChangesNothing)
{
    TTerminal terminal;
    ASSERT_FALSE(terminal.Slave.empty());
    TTestSession session(Victim().Uid, Victim().Gid, {TMember::HoldsTerminal, TMember::Plain},
                         terminal.Slave);
    // A second session of the same user, so that a pid can be paired with a session that exists
    // but is not its own.
    TTestSession other(Victim().Uid, Victim().Gid, {TMember::Plain});
    ASSERT_TRUE(session.Ready(2) && other.Ready(1));
    const std::string pid = std::to_string(session.Member(1));
    const std::string sessionId = std::to_string(session.SessionId);
    // pkexec tells a program who called it through PKEXEC_UID. The helper is started directly
    // here, so the test sets the variable itself and can also leave it out or spoil it.
    const std::string caller = "PKEXEC_UID=" + std::to_string(gLab->Member().Uid);
    // Everything but the two values is well formed, so a case built with this is refused for its
    // value and not for its shape.
    auto kill = [](const std::string& Pid, const std::string& Session) {
        return "tessaline-elevate 1\nverb kill\npid " + Pid + "\nsession " + Session + "\nend\n";
    };
    // Env is what the helper gets as its environment, and Code the errno it has to answer. The
    // helper runs as root, like the test, unless bAsMember is set.
    const struct {
        const char* Name;
        // Several numbers sit just past a limit. 2147483648 is 2^31, one more than a pid can be;
        // 4294967296 is 2^32, which cut to 32 bits would become 0: the system session, or root as
        // the caller. A pid of -1 given to kill would mean every process.
        std::string Request;
        std::vector<std::string> Env;
        // EINVAL stands for a malformed request, ESRCH for a process that is not in the named
        // session, EMSGSIZE for too much text and EPERM for a caller or target that is not
        // allowed. 3489660929 is 0xD0000001: accepted as a session number, it fails with ESRCH
        // because the process is not in it.
        uint32_t Code;
        bool bAsMember = false;
    } cases[] = {
        {"negative-pid", kill("-" + pid, sessionId), {caller}, EINVAL},
        {"pid-every-process", kill("-1", sessionId), {caller}, EINVAL},
        {"pid-2^31", kill("2147483648", sessionId), {caller}, EINVAL},
        {"pid-option", kill("--all", sessionId), {caller}, EINVAL},
        {"process-of-another-session", kill(pid, std::to_string(other.SessionId)), {caller}, ESRCH},
        {"session-2^32", kill(pid, "4294967296"), {caller}, EINVAL},
        {"session-unset", kill(pid, "4294967295"), {caller}, EINVAL},
        // Ids of desktops without an audit id are sessions like any other.
        {"process-outside-a-desktop", kill(pid, "3489660929"), {caller}, ESRCH},
        {"system-session-hang-up",
         "tessaline-elevate 1\nverb disconnect\nsession 0\nend\n",
         {caller},
         EPERM},
        {"garbage-fields",
         "tessaline-elevate 1\nverb kill\nuser root\npid " + pid + "\nend\n",
         {caller},
         EINVAL},
        {"missing-session",
         "tessaline-elevate 1\nverb kill\npid " + pid + "\nend\n",
         {caller},
         EINVAL},
        {"missing-end",
         "tessaline-elevate 1\nverb kill\npid " + pid + "\nsession " + sessionId + "\n",
         {caller},
         EINVAL},
        {"shell-text", "$(kill -9 " + pid + ")\n", {caller}, EINVAL},
        {"over-long",
         kill(pid, sessionId) + std::string(4 * ts::kMaxElevatedRequestBytes, 'x'),
         {caller},
         EMSGSIZE},
        {"over-long-message",
         "tessaline-elevate 1\nverb message\nsession " + sessionId + "\ntitle 0\n\nmessage " +
             std::to_string(ts::kMaxElevatedMessageBytes + 1) + "\n" +
             std::string(ts::kMaxElevatedMessageBytes + 1, 'm') + "\nend\n",
         {caller},
         EMSGSIZE},
        {"no-caller", kill(pid, sessionId), {}, EPERM},
        {"caller-not-a-number", kill(pid, sessionId), {caller + "x"}, EPERM},
        {"caller-negative", kill(pid, sessionId), {"PKEXEC_UID=-1"}, EPERM},
        {"caller-beyond-32-bits", kill(pid, sessionId), {"PKEXEC_UID=4294967296"}, EPERM},
        {"caller-without-account", kill(pid, sessionId), {"PKEXEC_UID=3999999999"}, EPERM},
        {"not-run-as-root", kill(pid, sessionId), {caller}, EPERM, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int request = RequestFile(c.Request);
        ASSERT_GE(request, 0);
        // Runs the helper without pkexec or polkit in between, so its own checks are all that
        // stands before the action.
        TLabRun run = TPolkitLab::RunProgram({kHelper}, c.Env,
                                             c.bAsMember ? &gLab->Member() : nullptr, request);
        ::close(request);
        EXPECT_EQ(run.Out, ts::FormatElevatedAnswer(c.Code));
        EXPECT_EQ(run.ExitCode(), 1);
        std::vector<std::string> log = HelperLog();
        // Each refusal leaves exactly one line, also when the request could not be parsed or the
        // caller is unknown.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind(kRefusedPriority, 0), 0u) << log[0];
        EXPECT_NE(log[0].find("refused"), std::string::npos) << log[0];
    }
    // A caller that keeps standard input open gets a bounded wait, no more.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    // Nothing is written to the pipe and its write end stays open until the run is over, so the
    // helper sees neither data nor an end of file and has to give up by itself.
    TLabRun run = TPolkitLab::RunProgram({kHelper}, {caller}, nullptr, input[0]);
    ::close(input[0]);
    ::close(input[1]);
    EXPECT_EQ(run.Out, ts::FormatElevatedAnswer(ETIMEDOUT));

    // One look after all the cases is enough: a process killed by any of them would still be gone
    // now.
    EXPECT_FALSE(IsGone(session.Member(0)));
    EXPECT_FALSE(IsGone(session.Member(1)));
    EXPECT_FALSE(IsGone(other.Member(0)));
    EXPECT_EQ(terminal.Available(), "");
}

// A process of the system session: its login uid (and with it the audit
// session) unset, running as Uid.
class TSystemProcess {
public:
    // Returns only when the child has finished changing its identity, which it reports by one byte
    // through the pipe. If anything fails, Pid ends up as -1 and InSystemSession() answers false.
    explicit TSystemProcess(uid_t Uid, gid_t Gid)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        Pid = ::fork();
        if (Pid == 0) {
            ::close(ready[0]);
            ::alarm(60);
            // This is 2^32 - 1, the value that marks a login uid as unset. It is written while the
            // child is still root, before the change of user below.
            const char unset[] = "4294967295";
            int fd = ::open("/proc/self/loginuid", O_WRONLY);
            if (fd >= 0) {
                // Fails where it was never set: then it is unset already.
                (void)!::write(fd, unset, sizeof(unset) - 1);
                ::close(fd);
            }
            // The order matters: groups first, the user last, because after setuid the process may
            // no longer change its groups. A child that could not change would run as root under a
            // false label, so it exits instead.
            if (Uid != 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(Gid) != 0 || ::setuid(Uid) != 0))
                ::_exit(1);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        // The parent's copy of the write end is closed by now. If the child exits early, the read
        // therefore returns 0 at once instead of waiting for ever.
        char byte = 0;
        if (Pid < 0 || ::read(ready[0], &byte, 1) != 1)
            Pid = -1;
        ::close(ready[0]);
    }
    ~TSystemProcess()
    {
        // The check is vital: kill with a pid of -1 would send SIGKILL to every process root can
        // reach. The waitpid removes the zombie.
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    // A copy would kill and reap the same pid a second time, when the number may already belong to
    // another process.
    TSystemProcess(const TSystemProcess&) = delete;
    TSystemProcess& operator=(const TSystemProcess&) = delete;

    // In the system session as the plug-in reads sessions; a test run
    // inside a login session's cgroup scope has none to offer.
    bool InSystemSession() const
    {
        int root = ::open("/proc", O_RDONLY | O_DIRECTORY);
        int dir = ::open(("/proc/" + std::to_string(Pid)).c_str(), O_RDONLY | O_DIRECTORY);
        // Starts at 1 so that a value that was never filled in cannot pass for session 0.
        uint32_t session = 1;
        const bool read =
            root >= 0 && dir >= 0 &&
            ts::proc::ReadProcessSession(root, static_cast<uint32_t>(Pid), dir, true, session);
        if (dir >= 0)
            ::close(dir);
        if (root >= 0)
            ::close(root);
        return Pid > 0 && read && session == 0;
    }
    pid_t Pid = -1;
};

// The action reaches other users only: nothing that runs as root, nothing of
// the system session and nothing of root's own sessions, whatever polkit
// allowed. Fed to the helper as pkexec would start it for a granted member.
TEST_F(PolkitRootTest, TheHelperLeavesRootAndTheSystemAlone)
{
    TTerminal terminal;
    ASSERT_FALSE(terminal.Slave.empty());
    TTestSession users(Victim().Uid, Victim().Gid, {TMember::StaysRoot, TMember::Plain});
    // Root's own session holds the terminal, so a message that got through to it would show up at
    // the end of this test.
    TTestSession roots(0, 0, {TMember::HoldsTerminal, TMember::Plain}, terminal.Slave);
    TSystemProcess daemon(0, 0);
    TSystemProcess usersDaemon(Victim().Uid, Victim().Gid);
    ASSERT_TRUE(users.Ready(2) && roots.Ready(2));
    // Without a process in session 0 the first two cases below would test something else, so the
    // whole test is skipped.
    if (!daemon.InSystemSession() || !usersDaemon.InSystemSession())
        GTEST_SKIP() << "the test runs inside a login session's cgroup scope";
    const std::string caller = "PKEXEC_UID=" + std::to_string(gLab->Member().Uid);
    auto kill = [](pid_t Pid, uint32_t Session) {
        return "tessaline-elevate 1\nverb kill\npid " + std::to_string(Pid) + "\nsession " +
               std::to_string(Session) + "\nend\n";
    };
    auto onSession = [](const char* Verb, uint32_t Session) {
        return std::string("tessaline-elevate 1\nverb ") + Verb + "\nsession " +
               std::to_string(Session) + "\nend\n";
    };
    // The number after title and after message is the length in bytes of the text on the next
    // line: 1 for "T", 4 for "Text". Both have to change with the text.
    auto message = [](uint32_t Session) {
        return "tessaline-elevate 1\nverb message\nsession " + std::to_string(Session) +
               "\ntitle 1\nT\nmessage 4\nText\nend\n";
    };
    // These requests are well formed and name targets that exist, so EPERM is about whose they are
    // and not about how the request is written.
    const struct {
        const char* Name;
        std::string Request;
    } cases[] = {
        {"root-daemon-in-the-system-session", kill(daemon.Pid, 0)},
        {"users-process-in-the-system-session", kill(usersDaemon.Pid, 0)},
        {"root-process-in-a-users-session", kill(users.Member(0), users.SessionId)},
        {"process-of-roots-session", kill(roots.Member(1), roots.SessionId)},
        {"message-to-the-system-session", message(0)},
        {"message-to-roots-session", message(roots.SessionId)},
        {"hang-up-roots-session", onSession("disconnect", roots.SessionId)},
        {"log-off-roots-session", onSession("logoff", roots.SessionId)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int request = RequestFile(c.Request);
        ASSERT_GE(request, 0);
        TLabRun run = TPolkitLab::RunProgram({kHelper}, {caller}, nullptr, request);
        ::close(request);
        EXPECT_EQ(run.Out, ts::FormatElevatedAnswer(EPERM));
        std::vector<std::string> log = HelperLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind(kRefusedPriority, 0), 0u) << log[0];
    }
    // Includes the victim's plain process, which no request named: a refusal must not touch its
    // neighbours either.
    for (pid_t pid : {daemon.Pid, usersDaemon.Pid, users.Member(0), users.Member(1),
                      roots.Member(0), roots.Member(1)})
        EXPECT_FALSE(IsGone(pid)) << pid;
    EXPECT_EQ(terminal.Available(), "");
}

// Through the plug-in as the member runs it: the kill of the root process in
// the victim's session goes to the helper, which refuses it; one in the
// system session never asks polkit at all.
TEST_F(PolkitRootTest, AMemberCannotKillRootsProcesses)
{
    TTestSession users(Victim().Uid, Victim().Gid, {TMember::StaysRoot});
    TSystemProcess daemon(0, 0);
    ASSERT_TRUE(users.Ready(1));
    std::string answer = RunVantor(gLab->Member(), "KILL_PROCESS",
                                   {"PROCESS_ID=" + std::to_string(users.Member(0)),
                                    "SESSION_ID=" + std::to_string(users.SessionId)});
    EXPECT_NE(answer.find(KillFailure(EPERM)), std::string::npos) << answer;
    std::vector<std::string> log = HelperLog();
    // The line shows that polkit let the member through and that it was the helper that said no.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("kill process " + std::to_string(users.Member(0)) + " of session " +
                          std::to_string(users.SessionId) + ": refused"),
              std::string::npos)
        << log[0];
    // Leaves out just this part inside a login session's scope; the checks around it hold either
    // way.
    if (daemon.InSystemSession()) {
        answer = RunVantor(gLab->Member(), "KILL_PROCESS",
                           {"PROCESS_ID=" + std::to_string(daemon.Pid), "SESSION_ID=0"});
        EXPECT_NE(answer.find(KillFailure(EPERM)), std::string::npos) << answer;
        // HelperLog() above already took the line of the first kill, so an empty log here means
        // that the second never started the helper.
        EXPECT_TRUE(HelperLog().empty());
    }
    EXPECT_FALSE(IsGone(users.Member(0)));
    EXPECT_FALSE(IsGone(daemon.Pid));
}

TEST_F(PolkitRootTest, TheHelperWritesOnlyFilteredTextToTheSessionsTerminal)
{
    TTerminal terminal;
    ASSERT_FALSE(terminal.Slave.empty());
    TTestSession session(Victim().Uid, Victim().Gid, {TMember::HoldsTerminal}, terminal.Slave);
    ASSERT_TRUE(session.Ready(1));
    std::string text;
    int error = 0;
    // The title has two colour sequences, the second opened by U+009B (\xc2\x9b in UTF-8) instead
    // of ESC [. Its literal is split because the "1" would be taken into the hex escape. The
    // message adds a clipboard sequence, a CR, a lone BEL and a device control string.
    ASSERT_TRUE(
        ts::FormatElevatedRequest({ts::TElevatedVerb::Message, 0, session.SessionId,
                                   "\x1b[31mRed\xc2\x9b"
                                   "1mTitle",
                                   "line\x1b]52;c;cHduZWQ=\x07one\r\nline\x07two\x1bPdcs\x1b\\"},
                                  text, error));
    int request = RequestFile(text);
    TLabRun run = TPolkitLab::RunProgram(
        {kHelper}, {"PKEXEC_UID=" + std::to_string(gLab->Member().Uid)}, nullptr, request);
    ::close(request);
    EXPECT_EQ(run.Out, "done\n");
    std::string received = terminal.Read("two");
    // What is left of "line", sequence, "one", CR LF, "line", BEL, "two" is "lineone" and
    // "linetwo": sequences vanish whole, the lone BEL vanishes, and the line break stays.
    EXPECT_NE(received.find("*** RedTitle ***\nlineone\nlinetwo"), std::string::npos) << received;
    EXPECT_EQ(received.find('\x1b'), std::string::npos) << received;
    EXPECT_EQ(received.find('\x07'), std::string::npos) << received;
    // The contents of the clipboard sequence have to go with it, not turn up as text.
    EXPECT_EQ(received.find("cHduZWQ"), std::string::npos) << received;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const TLabPaths paths{POLKIT_BUILD_POLICY, POLKIT_ACTION, {kVantorList, kHelper, VANTOR_PATH}};
    // The lab is handed out only inside this callback, so gLab is set and all tests run there.
    // Their result is what the callback returns to the lab.
    return TPolkitLab::Run(paths, [](TPolkitLab& Lab) {
        gLab = &Lab;
        return RUN_ALL_TESTS();
    });
}

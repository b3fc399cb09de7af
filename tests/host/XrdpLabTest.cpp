// An xrdp desktop for real (XrdpLab.h), through the built plug-in: one
// session of its user from the local provider and over the fleet's ssh with
// its sudo account; a message window on its display; a kill checked against
// it; Reset Session drops the client while the desktop lives on, and the
// client's next login reconnects to it; Log Off ends it. A process of
// another session is never touched. Needs root; the steps over ssh run
// inside the fleet as its client (XrdpFleet.Step) when the fleet is there.

#include "XrdpLab.h"
#include "Fleet.h"
#include "FleetClient.h"
#include "TestSession.h"
#include "sshlink/SshProcess.h"
#include "ts/ssh/SshAnswer.h"
#include "ts/ssh/SshScript.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tslssh;

TXrdpLab* gLab = nullptr;
TTestSession* gOther = nullptr;
TFleet gFleet;
bool gHaveFleet = false;

constexpr uint32_t kXrdpBase = 0xD0000000u;
constexpr int kWaitMs = 20000;

std::string Output(const std::string& Command)
{
    std::string text;
    if (FILE* pipe = ::popen(Command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            text.append(buffer.data(), n);
        ::pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool Alive(pid_t Pid) { return Pid > 0 && ::kill(Pid, 0) == 0 && !IsGone(Pid); }

// The session of the desktop in a local listing: that of the user's X server.
std::string LocalSession(std::vector<TRow>* All = nullptr)
{
    TVantor vantor;
    EXPECT_TRUE(vantor.Loaded());
    const std::string listing = vantor.Run("LocalHost", "LIST");
    EXPECT_TRUE(IsListing(listing)) << listing.substr(0, 300);
    const std::vector<TRow> rows = Rows(listing);
    if (All)
        *All = rows;
    const TRow* server = FindPid(rows, std::to_string(gLab->UserProcess("Xvnc")));
    return server ? server->Session : std::string();
}

std::string LocalCommand(const std::string& Action,
                         const std::vector<std::pair<std::string, std::string>>& Values)
{
    TVantor vantor;
    return vantor.Run("LocalHost", Action, Values);
}

// The per-session process of xrdp-sesman that the desktop's X server runs below.
pid_t SessionProcess()
{
    std::istringstream stat(
        ReadWhole("/proc/" + std::to_string(gLab->UserProcess("Xvnc")) + "/stat"));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    std::istringstream fields(close == std::string::npos ? "" : text.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    return ppid;
}

// Runs XrdpFleet.Step inside the fleet as its client with these values in
// its environment; its exit status (0 passed), or -1 without a fleet.
int RunInFleet(const std::string& Step, const std::map<std::string, std::string>& Values)
{
    if (!gHaveFleet)
        return -1;
    const std::string self = ProgramFolder() + "/host_xrdp_lab_test";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("TSL_XRDP_STEP", Step.c_str(), 1);
        for (const auto& [name, value] : Values)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execl(TSLSSH_FLEET_SCRIPT, TSLSSH_FLEET_SCRIPT, "run", gFleet.State.c_str(), "--",
                self.c_str(), "--gtest_filter=XrdpFleet.Step", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

class XrdpLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gLab);
        ASSERT_TRUE(gOther && gOther->Ready(1));
    }
    void TearDown() override
    {
        EXPECT_TRUE(Alive(gOther->Member(0))) << "a process of another session was touched";
    }
};

TEST_F(XrdpLab, TheDesktopIsOneSessionOfItsUser)
{
    std::vector<TRow> rows;
    const std::string session = LocalSession(&rows);
    const pid_t manager = SessionProcess();
    EXPECT_EQ(session, std::to_string(kXrdpBase + uint32_t(manager)));
    for (const auto& [pid, name] : gLab->UserProcesses()) {
        const TRow* row = FindPid(rows, std::to_string(pid));
        if (!row)
            continue; // come and gone since
        EXPECT_EQ(row->Session, session) << name;
        EXPECT_EQ(row->User, gLab->User()) << name;
    }
    // The X server, the window manager, what runs below it and the channel
    // server: the processes that stay.
    std::string members = std::to_string(manager) + " ";
    for (const char* name : {"Xvnc", "openbox", "xrdp-chansrv", "sleep"}) {
        const pid_t pid = gLab->UserProcess(name);
        EXPECT_NE(pid, 0) << name;
        members += std::to_string(pid) + " ";
    }
    const TRow* first = FindPid(rows, std::to_string(manager));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Session, session) << "the per-session process of xrdp-sesman";
    EXPECT_EQ(first->User, gLab->User());
    // The server's own processes are the system's.
    for (const TRow& row : rows) {
        if (row.Name == "xrdp") {
            EXPECT_EQ(row.Session, "0") << row.Pid;
        }
    }
    const TRow* other = FindPid(rows, std::to_string(gOther->Member(0)));
    ASSERT_TRUE(other);
    EXPECT_NE(other->Session, session);

    const int remote = RunInFleet("list", {{"TSL_XRDP_SESSION", session},
                                           {"TSL_XRDP_USER", gLab->User()},
                                           {"TSL_XRDP_PIDS", members}});
    if (remote >= 0) {
        EXPECT_EQ(remote, 0) << "the listing over ssh";
    }
}

// Awaits a window whose name holds Token on the desktop's display; its pid.
pid_t AwaitWindow(const std::string& Token)
{
    const std::string display =
        "DISPLAY=" + gLab->Display() + " XAUTHORITY=" + gLab->XAuthority() + " ";
    const std::string id = Output(display + "timeout 20 xdotool search --sync --name '" + Token +
                                  "' 2>/dev/null | head -n 1");
    if (id.empty())
        return 0;
    return std::atoi(Output(display + "xdotool getwindowpid " + id + " 2>/dev/null").c_str());
}

uid_t RealUid(pid_t Pid)
{
    std::istringstream status(ReadWhole("/proc/" + std::to_string(Pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Uid:\t", 0) == 0)
            return static_cast<uid_t>(std::strtoul(line.c_str() + 5, nullptr, 10));
    return static_cast<uid_t>(-1);
}

TEST_F(XrdpLab, AMessageWindowOpensOnTheDesktopsDisplayAsItsUser)
{
    const std::string session = LocalSession();
    ASSERT_FALSE(session.empty());
    const std::string token = "tsl-xrdp-local-" + std::to_string(::getpid());
    const std::string answer = LocalCommand(
        "SEND_MESSAGE", {{"SESSION_ID", session}, {"TITLE", token}, {"MESSAGE", "Restart at ten"}});
    EXPECT_TRUE(IsListing(answer)) << answer.substr(0, 300);
    const pid_t window = AwaitWindow(token);
    ASSERT_GT(window, 0) << "no window on " << gLab->Display();
    EXPECT_EQ(RealUid(window), gLab->Uid());
    // Its watcher left it to us, the subreaper.
    ::kill(window, SIGKILL);
    ::waitpid(window, nullptr, 0);

    const std::string remoteToken = "tsl-xrdp-remote-" + std::to_string(::getpid());
    const int remote =
        RunInFleet("message", {{"TSL_XRDP_SESSION", session}, {"TSL_XRDP_TOKEN", remoteToken}});
    if (remote < 0)
        return;
    EXPECT_EQ(remote, 0) << "the message over ssh";
    const pid_t remoteWindow = AwaitWindow(remoteToken);
    ASSERT_GT(remoteWindow, 0) << "no window over ssh on " << gLab->Display();
    EXPECT_EQ(RealUid(remoteWindow), gLab->Uid());
    ::kill(remoteWindow, SIGKILL);
}

TEST_F(XrdpLab, AKillNamesTheDesktopsSession)
{
    const std::string session = LocalSession();
    ASSERT_FALSE(session.empty()) << "no desktop in the listing";
    const pid_t below = gLab->UserProcess("sleep");
    ASSERT_GT(below, 0);
    const std::string wrong = std::to_string(std::stoul(session) + 1);
    const std::string refused = LocalCommand(
        "KILL_PROCESS", {{"PROCESS_ID", std::to_string(below)}, {"SESSION_ID", wrong}});
    EXPECT_FALSE(IsListing(refused)) << refused.substr(0, 300);
    EXPECT_TRUE(Alive(below));
    const std::string done = LocalCommand(
        "KILL_PROCESS", {{"PROCESS_ID", std::to_string(below)}, {"SESSION_ID", session}});
    EXPECT_TRUE(IsListing(done)) << done.substr(0, 300);
    EXPECT_TRUE(WaitUntilGone(below));
}

// The details of the desktop's session as the remote program computes them
// on this machine, run by its sh as root, who may read every descriptor.
ts::TSessionRecord ScriptDetails(const std::string& Session)
{
    sshlink::TProcessRun run;
    run.Argv = {"sh", "-c", ts::ssh::kRemoteCommand};
    run.Input = ts::ssh::BuildScript(ts::ssh::TVerb::Snapshot, 0, {.bDetails = true});
    sshlink::TProcessResult result;
    EXPECT_TRUE(sshlink::RunProcess(run, result));
    ts::ssh::TAnswer answer;
    EXPECT_EQ(ts::ssh::ParseAnswer(result.Out, answer), ts::ssh::TParse::Answer) << result.Err;
    EXPECT_TRUE(answer.bHasDetails);
    for (const ts::TSessionRecord& record : answer.Sessions)
        if (std::to_string(record.SessionId) == Session)
            return record;
    ADD_FAILURE() << "no session " << Session;
    return {};
}

// Kind, state and client ("xrdp active 127.0.0.1") of a session in the
// local provider's listing with details, through the built plug-in: the
// columns of the session's first row.
std::string LocalDetails(const std::string& Session)
{
    TVantor vantor;
    std::istringstream rows(
        vantor.Run("LocalHost", "LIST", {{VANTOR_VALUE_DETAILS, VANTOR_DETAILS_YES}}));
    std::string line;
    while (std::getline(rows, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() == 15 && fields[3] == Session && !fields[9].empty())
            return fields[9] + " " + fields[10] + " " + fields[11];
    }
    return "no row of " + Session;
}

// The details follow the client: active from the client's address while it
// is connected, disconnected once a reset drops it, active again when it
// comes back. Over ssh as an account that is not root, which may read
// neither xrdp's descriptors nor the desktop's: an xrdp desktop, state unknown.
// The local provider says the same at each step.
TEST_F(XrdpLab, TheDetailsFollowTheClient)
{
    const std::string session = LocalSession();
    ASSERT_FALSE(session.empty());
    ASSERT_TRUE(gLab->ClientRuns());
    ts::TSessionRecord details = ScriptDetails(session);
    EXPECT_EQ(details.Kind, ts::TSessionKind::Xrdp);
    EXPECT_EQ(details.State, ts::TSessionState::Active);
    EXPECT_EQ(details.Client, "127.0.0.1");
    EXPECT_GT(details.LogonTime, 0);
    EXPECT_EQ(details.IdleSeconds, -1) << "a desktop";
    EXPECT_EQ(LocalDetails(session), "xrdp active 127.0.0.1");
    const int remote = RunInFleet("details", {{"TSL_XRDP_SESSION", session}});
    if (remote >= 0) {
        EXPECT_EQ(remote, 0) << "the details over ssh";
    }

    const size_t reconnections = gLab->Reconnections();
    const time_t before = ::time(nullptr);
    const std::string answer = LocalCommand("DISCONNECT_SESSION", {{"SESSION_ID", session}});
    EXPECT_TRUE(IsListing(answer)) << answer.substr(0, 300);
    ASSERT_TRUE(gLab->AwaitClientEnd(kWaitMs));
    EXPECT_TRUE(SpinUntil(
        [&] { return ScriptDetails(session).State == ts::TSessionState::Disconnected; }, kWaitMs));
    details = ScriptDetails(session);
    EXPECT_EQ(details.Client, "");
    EXPECT_GT(details.DisconnectedSince, 0);
    EXPECT_LE(details.DisconnectedSince, before + 2);
    EXPECT_EQ(LocalDetails(session), "xrdp disconnected ");

    ASSERT_TRUE(gLab->Connect());
    ASSERT_TRUE(SpinUntil([&] { return gLab->Reconnections() > reconnections; }, kWaitMs));
    EXPECT_TRUE(SpinUntil([&] { return ScriptDetails(session).State == ts::TSessionState::Active; },
                          kWaitMs));
    EXPECT_EQ(LocalDetails(session), "xrdp active 127.0.0.1");
}

// Reset drops the client; the desktop runs on, and the client's next login
// reconnects to it: the same X server in the same session.
void ExpectResetKeepsTheDesktop(const std::function<void(const std::string&)>& Reset)
{
    const std::string session = LocalSession();
    const pid_t server = gLab->UserProcess("Xvnc"), manager = SessionProcess();
    ASSERT_GT(server, 0);
    ASSERT_TRUE(gLab->ClientRuns());
    const size_t reconnections = gLab->Reconnections();
    Reset(session);
    EXPECT_TRUE(gLab->AwaitClientEnd(kWaitMs)) << "the client is still connected";
    EXPECT_TRUE(Alive(server));
    EXPECT_TRUE(Alive(manager));
    ASSERT_TRUE(gLab->Connect());
    EXPECT_TRUE(SpinUntil([&] { return gLab->Reconnections() > reconnections; }, kWaitMs))
        << "the client did not reconnect to the desktop";
    EXPECT_EQ(gLab->UserProcess("Xvnc"), server);
    EXPECT_EQ(LocalSession(), session);
}

TEST_F(XrdpLab, ResetDropsTheClientAndTheDesktopLivesOn)
{
    ExpectResetKeepsTheDesktop([](const std::string& Session) {
        const std::string answer = LocalCommand("DISCONNECT_SESSION", {{"SESSION_ID", Session}});
        EXPECT_TRUE(IsListing(answer)) << answer.substr(0, 300);
    });
    if (!gHaveFleet)
        return;
    ExpectResetKeepsTheDesktop([](const std::string& Session) {
        EXPECT_EQ(RunInFleet("reset", {{"TSL_XRDP_SESSION", Session}}), 0) << "the reset over ssh";
        // The root step checked and ended the xrdp process: the account is not root.
        EXPECT_EQ(gFleet.CountInSudoLog(" tsl xrdpreset " + Session + " "), 1u) << gFleet.SudoLog();
    });
    // In a run after a request that needed root: the run's one loop of the
    // root code finds the desktop and its xrdp process itself.
    ExpectResetKeepsTheDesktop([](const std::string& Session) {
        const size_t loops = gFleet.CountInSudoLog(" tsl loop");
        EXPECT_EQ(RunInFleet("reset-run", {{"TSL_XRDP_SESSION", Session}}), 0)
            << "the reset in a run over ssh";
        EXPECT_EQ(gFleet.CountInSudoLog(" tsl xrdpreset " + Session + " "), 1u) << gFleet.SudoLog();
        EXPECT_EQ(gFleet.CountInSudoLog(" tsl loop"), loops + 1) << gFleet.SudoLog();
    });
}

// Log Off ends every process of the desktop, its X server included.
void ExpectLogoffEndsTheDesktop(const std::function<void(const std::string&)>& Logoff)
{
    const std::string session = LocalSession();
    ASSERT_FALSE(session.empty());
    const auto processes = gLab->UserProcesses();
    const pid_t manager = SessionProcess();
    Logoff(session);
    for (const auto& [pid, name] : processes)
        EXPECT_TRUE(WaitUntilGone(pid)) << name;
    EXPECT_TRUE(WaitUntilGone(manager)) << "the per-session process";
}

TEST_F(XrdpLab, LogOffEndsTheDesktop)
{
    ExpectLogoffEndsTheDesktop([](const std::string& Session) {
        const std::string answer = LocalCommand("LOGOFF_SESSION", {{"SESSION_ID", Session}});
        EXPECT_TRUE(IsListing(answer)) << answer.substr(0, 300);
    });
    if (!gHaveFleet)
        return;
    // A new login makes a new desktop; over ssh, a kill in it and its log-off.
    ASSERT_TRUE(gLab->Connect());
    ASSERT_GT(gLab->AwaitUserProcess("sleep", kWaitMs), 0) << "no new desktop";
    const pid_t below = gLab->UserProcess("sleep");
    EXPECT_EQ(RunInFleet("kill", {{"TSL_XRDP_SESSION", LocalSession()},
                                  {"TSL_XRDP_PID", std::to_string(below)}}),
              0)
        << "the kill over ssh";
    EXPECT_TRUE(WaitUntilGone(below));
    ExpectLogoffEndsTheDesktop([](const std::string& Session) {
        EXPECT_EQ(RunInFleet("logoff", {{"TSL_XRDP_SESSION", Session}}), 0)
            << "the log-off over ssh";
    });
    // And one more, logged off through the loop of a run.
    ASSERT_TRUE(gLab->Connect());
    ASSERT_GT(gLab->AwaitUserProcess("sleep", kWaitMs), 0) << "no new desktop";
    ExpectLogoffEndsTheDesktop([](const std::string& Session) {
        const size_t loops = gFleet.CountInSudoLog(" tsl loop");
        EXPECT_EQ(RunInFleet("logoff-run", {{"TSL_XRDP_SESSION", Session}}), 0)
            << "the log-off in a run over ssh";
        EXPECT_EQ(gFleet.CountInSudoLog(" tsl loop"), loops + 1) << gFleet.SudoLog();
    });
}

// Inside the fleet as its client: one step through the worker, as the
// fleet's account with a sudo rule, on SRV1 (this machine).
TEST(XrdpFleet, Step)
{
    const char* step = std::getenv("TSL_XRDP_STEP");
    if (!step || !gFleet.Load() || !gFleet.bSudo)
        GTEST_SKIP() << "run by the xrdp lab inside the ssh test fleet";
    const std::string session = std::getenv("TSL_XRDP_SESSION");
    const auto run = [&](const char* Action, const TValues& Values) {
        const std::vector<std::string> answers = RunThroughWorker(
            "SRV1", gFleet.SudoNoPasswordUser, gFleet.SudoNoPasswordPassword, Action, {Values});
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? std::string() : answers[0];
    };
    const QString id = QString::fromStdString(session);
    std::string answer;
    if (std::string(step) == "list") {
        answer = run("LIST", {});
        const std::vector<TRow> rows = Rows(answer);
        std::istringstream pids(std::getenv("TSL_XRDP_PIDS"));
        for (std::string pid; pids >> pid;) {
            const TRow* row = FindPid(rows, pid);
            ASSERT_TRUE(row) << pid;
            EXPECT_EQ(row->Session, session) << pid << " " << row->Name;
            EXPECT_EQ(row->User, std::getenv("TSL_XRDP_USER")) << pid << " " << row->Name;
        }
    } else if (std::string(step) == "message") {
        answer = run("SEND_MESSAGE", {{"SESSION_ID", id},
                                      {"TITLE", QString::fromUtf8(std::getenv("TSL_XRDP_TOKEN"))},
                                      {"MESSAGE", "Back in five minutes"}});
    } else if (std::string(step) == "kill") {
        answer =
            run("KILL_PROCESS", {{"PROCESS_ID", QString::fromUtf8(std::getenv("TSL_XRDP_PID"))},
                                 {"SESSION_ID", id}});
    } else if (std::string(step) == "details") {
        answer = run("LIST", {{VANTOR_VALUE_DETAILS, VANTOR_DETAILS_YES}});
        EXPECT_EQ(answer.rfind(VANTOR_DETAILS_HEADER, 0), 0u) << answer.substr(0, 300);
        std::istringstream lines(answer);
        std::string line;
        std::vector<std::string> first;
        while (first.empty() && std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::vector<std::string> f = Fields(line);
            if (f.size() == 15 && f[3] == session)
                first = f;
        }
        ASSERT_EQ(first.size(), 15u) << "no row of " << session;
        EXPECT_EQ(first[9], VANTOR_KIND_XRDP);
        EXPECT_EQ(first[10], "") << "unknown to an account that is not root";
        EXPECT_EQ(first[11], "");
        EXPECT_FALSE(first[12].empty()) << "the logon time";
        return;
    } else if (std::string(step) == "reset-run" || std::string(step) == "logoff-run") {
        // A login of this client first: it needs root, which opens the loop
        // for the desktop after it.
        TRemoteCommand login("echo $(cat /proc/self/sessionid) ready; exec sleep 600", false);
        ASSERT_TRUE(login.ReadUntil("ready"));
        const std::vector<std::string> answers = RunThroughWorker(
            "SRV1", gFleet.SudoNoPasswordUser, gFleet.SudoNoPasswordPassword,
            std::string(step) == "reset-run" ? "DISCONNECT_SESSION" : "LOGOFF_SESSION",
            {{{"SESSION_ID", QString::fromStdString(login.Word(0))}}, {{"SESSION_ID", id}}});
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0], "OK");
        EXPECT_TRUE(login.Ended(10000));
        answer = answers[1];
    } else if (std::string(step) == "reset") {
        answer = run("DISCONNECT_SESSION", {{"SESSION_ID", id}});
    } else if (std::string(step) == "logoff") {
        answer = run("LOGOFF_SESSION", {{"SESSION_ID", id}});
    }
    EXPECT_TRUE(IsListing(answer)) << step << ": " << answer.substr(0, 400);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("TSL_XRDP_STEP"))
        return RUN_ALL_TESTS();
    if (std::string why = TXrdpLab::WhyNotHere(); !why.empty()) {
        std::cout << "xrdp lab: skipped: " << why << std::endl;
        return 77;
    }
    // Members of the other session whose leader ends come to this process.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    gHaveFleet = gFleet.Load() && gFleet.bSudo;
    if (!gHaveFleet)
        std::cout << "xrdp lab: no ssh test fleet with sudo: the local provider only" << std::endl;
    int status = 1;
    {
        TXrdpLab lab;
        const std::string error = lab.Start();
        if (!error.empty()) {
            std::cerr << "xrdp lab: " << error << std::endl;
            return 1;
        }
        gLab = &lab;
        TTestSession other(65534, 65534, {TMember::Plain});
        gOther = &other;
        status = RUN_ALL_TESTS();
        gOther = nullptr;
        gLab = nullptr;
    }
    return status;
}

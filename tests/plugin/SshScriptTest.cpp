// The remote script run by this machine's own sh, and the ssh provider
// driven through a stand-in ssh: what goes on the command line, what goes on
// standard input, and how a cut-off answer ends.

#include "ts/ssh/SshScript.h"
#include "ActionRequest.h"
#include "FakeProc.h"
#include "SessionRuleCases.h"
#include "sshlink/SshCommand.h"
#include "sshlink/SshProcess.h"
#include "ts/ScriptNumbers.h"
#include "ts/local/LocalServer.h"
#include "ts/ssh/SshAnswer.h"
#include "ts/ssh/SshServer.h"
#include "vantor/ActionPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ts::ssh;
using namespace sshlink;

namespace {

TAnswer RunLocally(TVerb Verb, uint32_t Id, const TScriptOptions& Options = {})
{
    TProcessRun run;
    run.Argv = {"sh", "-c", kRemoteCommand};
    run.Input = BuildScript(Verb, Id, Options);
    TProcessResult result;
    EXPECT_TRUE(RunProcess(run, result));
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    TAnswer answer;
    EXPECT_EQ(ParseAnswer(result.Out, answer), TParse::Answer) << result.Out.substr(0, 400);
    return answer;
}

TEST(RemoteScript, AgreesWithTheLocalProviderOnThisMachine)
{
    TAnswer remote = RunLocally(TVerb::Snapshot, 0);
    ASSERT_TRUE(remote.bHasSnapshot);
    uint32_t error = 0;
    auto local = ts::OpenLocalServer(error);
    ASSERT_TRUE(local);
    ts::TSnapshot snapshot;
    ASSERT_TRUE(local->Snapshot(snapshot));
    std::map<uint32_t, std::string> localUsers;
    for (const ts::TSessionRecord& s : snapshot.Sessions)
        localUsers[s.SessionId] = s.UserName;

    // Names are left to the /proc of the test's making: a kernel worker
    // renames itself as it picks up work.
    std::map<uint32_t, uint32_t> localSessions;
    for (const auto& p : snapshot.Processes)
        localSessions[p.ProcessId] = p.SessionId;
    size_t compared = 0;
    for (const TRemoteProcess& p : remote.Processes) {
        auto found = localSessions.find(p.ProcessId);
        if (found == localSessions.end())
            continue; // came and went between the two reads
        ++compared;
        EXPECT_EQ(found->second, p.SessionId) << p.ProcessId << " " << p.ProcessName;
    }
    EXPECT_GT(compared, 0u);
    for (const TRemoteSession& s : remote.Sessions) {
        auto user = localUsers.find(s.SessionId);
        if (user != localUsers.end()) {
            EXPECT_EQ(user->second, s.UserName) << s.SessionId;
        }
    }
    EXPECT_EQ(remote.Sessions.front().SessionId, 0u);
    EXPECT_EQ(remote.Sessions.front().UserName, "");
}

// The script and the local provider on one /proc of the test's own making:
// both must compute the same sessions, users and names.
TEST_F(FakeProc, ScriptAndLocalProviderComputeTheSame)
{
    MakeVariedTable();
    TAnswer remote;
    ASSERT_NO_FATAL_FAILURE(ScriptSnapshot(remote));

    ts::TLocalConfig config;
    config.ProcRoot = sRoot;
    config.LogindRoot = sRoot + "/no-logind";
    uint32_t error = 0;
    auto local = ts::OpenLocalServer(config, error);
    ASSERT_TRUE(local);
    ts::TSnapshot snapshot;
    ASSERT_TRUE(local->Snapshot(snapshot));

    std::map<uint32_t, std::pair<uint32_t, std::string>> localByPid, remoteByPid;
    for (const auto& p : snapshot.Processes)
        localByPid[p.ProcessId] = {p.SessionId, p.ProcessName};
    for (const auto& p : remote.Processes)
        remoteByPid[p.ProcessId] = {p.SessionId, p.ProcessName};
    EXPECT_EQ(remoteByPid, localByPid);
    EXPECT_EQ(remoteByPid[102].first, 7u);
    EXPECT_EQ(remoteByPid[103].first, 3000000000u);
    EXPECT_EQ(remoteByPid[104].first, 0u) << "a scope of no exact form";
    EXPECT_EQ(remoteByPid[115].first, 0xC0000003u);
    EXPECT_EQ(remoteByPid[107].second, "two\nlines");
    for (uint32_t ended : {109u, 110u, 111u})
        EXPECT_EQ(remoteByPid.count(ended), 0u) << ended;

    std::vector<std::pair<uint32_t, std::string>> remoteSessions, localSessions;
    for (const TRemoteSession& session : remote.Sessions)
        remoteSessions.emplace_back(session.SessionId, session.UserName);
    for (const ts::TSessionRecord& session : snapshot.Sessions)
        localSessions.emplace_back(session.SessionId, session.UserName);
    std::sort(remoteSessions.begin(), remoteSessions.end());
    EXPECT_EQ(remoteSessions, localSessions);
}

std::string RunShell(const std::string& Program, const std::vector<std::string>& Arguments)
{
    TProcessRun run;
    run.Argv = {Program};
    run.Argv.insert(run.Argv.end(), Arguments.begin(), Arguments.end());
    TProcessResult result;
    EXPECT_TRUE(RunProcess(run, result));
    return result.Out;
}

// The session rule of the shared table, as the remote program reads it in
// each of its three places: the listing, the check of one process before a
// kill (the awk given that process alone), and the root code's own check.
TEST(SessionRule, TheRemoteProgramFollowsTheTable)
{
    for (const rules::TCase& c : rules::Cases()) {
        SCOPED_TRACE(c.sName);
        char pattern[] = "/tmp/tslssh-rules-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::string root = pattern;
        rules::Make(c, root);
        const std::string proc = root + "/proc", logind = root + "/run";
        TAnswer answer = RunLocally(TVerb::Snapshot, 0, {.ProcRoot = proc, .LogindRoot = logind});
        ASSERT_TRUE(answer.bHasSnapshot);
        std::map<std::string, uint32_t> listed;
        for (const TRemoteProcess& p : answer.Processes)
            listed[std::to_string(p.ProcessId)] = p.SessionId;
        std::vector<std::pair<uint32_t, std::string>> sessions;
        for (const TRemoteSession& session : answer.Sessions)
            sessions.emplace_back(session.SessionId, session.UserName);
        std::sort(sessions.begin(), sessions.end());
        EXPECT_EQ(sessions, c.Sessions);

        const std::string script = BuildScript(TVerb::Snapshot, 0, {.ProcRoot = proc});
        const size_t from = script.find("tsl_awk='") + 9;
        const std::string awk = script.substr(from, script.find("'\n", from) - from);
        std::string checks = RootChecks(proc, logind) + "\n";
        for (const rules::TProcess& p : c.Processes)
            checks += std::string("tsl_sid ") + p.sPid + " && echo " + p.sPid + " $tsl_s\n";
        std::istringstream rootLines(RunShell("sh", {"-c", checks}));
        std::map<std::string, std::string> byRoot;
        for (std::string pid, session; rootLines >> pid >> session;)
            byRoot[pid] = session;

        for (const rules::TProcess& p : c.Processes) {
            EXPECT_EQ(listed[p.sPid], p.iSession) << "listed: " << p.sPid << " " << p.sComm;
            EXPECT_EQ(byRoot[p.sPid], std::to_string(p.iSession))
                << "root code: " << p.sPid << " " << p.sComm;
            for (uint32_t target : {p.iSession, p.iSession + 1}) {
                std::vector<std::string> arguments = {
                    "-v", "mode=targets",
                    "-v", "target=" + std::to_string(target),
                    "-v", "logind=" + std::string(c.bLogind ? "1" : "0"),
                    "-v", "procroot=" + proc};
                for (const ts::TScriptNumber& row : ts::kScriptNumbers)
                    arguments.insert(arguments.end(), {"-v", std::string(row.Name) + "=" +
                                                                 std::to_string(row.Value)});
                arguments.insert(arguments.end(), {awk, proc + "/" + p.sPid});
                const std::string alone = RunShell("awk", arguments);
                EXPECT_EQ(alone.rfind(std::string(p.sPid) + ":", 0) == 0, target == p.iSession)
                    << "alone: " << p.sPid << " " << p.sComm << " in " << target << ": " << alone;
            }
        }
        std::system(("rm -rf '" + root + "'").c_str());
    }
}

// The session our own connection made (the script runs below sshd processes
// of its session, the topmost of them started it) is no session of the
// server: no listing shows it and no command acts on it.
TEST_F(FakeProc, OwnConnectionsSessionIsLeftOutAndNeverActedOn)
{
    const unsigned long kUser = 0x400100;
    const char* unset = "4294967295";
    struct TProc {
        const char* sPid;
        const char* sComm;
        const char* sSession;
        const char* sPpid;
    };
    // The listener and a user's interactive login, on every server.
    const std::vector<TProc> kBase = {
        {"1", "init", unset, "0"}, {"10", "sshd", unset, "1"}, {"40", "sshd", "4", "10"},
        {"41", "sshd", "4", "40"}, {"42", "bash", "4", "41"},
    };
    struct {
        const char* sName;
        std::vector<TProc> Extra;
        uint32_t iSelf;
        std::vector<uint32_t> Sessions; // listed, besides 0 and 4
    } const cases[] = {
        {"our-connection",
         {{"20", "sshd", "7", "10"},
          {"21", "sshd", "7", "20"},
          {"22", "sh", "7", "21"},
          {"23", "awk", "7", "22"}},
         22,
         {}},
        {"kept-master-with-other-channels-and-a-leftover",
         {{"20", "sshd", "7", "10"},
          {"21", "sshd", "7", "20"},
          {"22", "sh", "7", "21"},
          {"24", "sh", "7", "21"},
          {"25", "sleep", "7", "1"}},
         22,
         {}},
        {"newer-sshd-names",
         {{"20", "sshd-session", "7", "10"},
          {"21", "sshd-session", "7", "20"},
          {"22", "awk", "7", "21"}},
         22,
         {}},
        {"a-shell-between-sshd-and-us", // a user's own sshd, started from a login
         {{"50", "sshd", "4", "42"}, {"51", "sshd", "4", "50"}, {"52", "sh", "4", "51"}},
         52,
         {}},
        {"no-sshd-above-us", {{"60", "cron", "8", "1"}, {"61", "sh", "8", "60"}}, 61, {8}},
        {"the-system-session", {{"70", "sh", unset, "10"}}, 70, {}},
        {"self-not-found", {{"20", "sshd", "7", "10"}, {"22", "sh", "7", "20"}}, 99, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        std::system(("rm -rf '" + sRoot + "'/[0-9]*").c_str());
        std::vector<TProc> all = kBase;
        all.insert(all.end(), c.Extra.begin(), c.Extra.end());
        for (const TProc& p : all)
            Process(p.sPid, p.sComm, kUser, p.sSession, "0::/\n", "1000", 'S', p.sPpid);

        TAnswer answer = RunLocally(TVerb::Snapshot, 0, {.ProcRoot = sRoot, .SelfPid = c.iSelf});
        ASSERT_TRUE(answer.bHasSnapshot);
        std::vector<uint32_t> sessions;
        for (const TRemoteSession& session : answer.Sessions)
            sessions.push_back(session.SessionId);
        std::vector<uint32_t> expected{0, 4};
        expected.insert(expected.end(), c.Sessions.begin(), c.Sessions.end());
        std::sort(sessions.begin(), sessions.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sessions, expected);
        for (const TRemoteProcess& process : answer.Processes)
            EXPECT_TRUE(std::count(expected.begin(), expected.end(), process.SessionId))
                << process.ProcessId;
    }

    // With our connection's session in place, what would act on it is refused.
    std::system(("rm -rf '" + sRoot + "'/[0-9]*").c_str());
    for (const TProc& p : kBase)
        Process(p.sPid, p.sComm, kUser, p.sSession, "0::/\n", "1000", 'S', p.sPpid);
    for (const TProc& p : std::vector<TProc>{
             {"20", "sshd", "7", "10"}, {"21", "sshd", "7", "20"}, {"22", "sh", "7", "21"}})
        Process(p.sPid, p.sComm, kUser, p.sSession, "0::/\n", "1000", 'S', p.sPpid);
    struct {
        TVerb Verb;
        uint32_t Id;
    } const refused[] = {{TVerb::Disconnect, 7}, {TVerb::Logoff, 7}, {TVerb::Message, 7},
                         {TVerb::Kill, 22},      {TVerb::Kill, 21},  {TVerb::Kill, 20}};
    for (const auto& r : refused) {
        TAnswer answer =
            RunLocally(r.Verb, r.Id,
                       {.Text = "hi", .bSnapshotAfter = false, .ProcRoot = sRoot, .SelfPid = 22});
        EXPECT_TRUE(answer.bHasResult);
        EXPECT_EQ(answer.Result, uint32_t(EDEADLK)) << static_cast<int>(r.Verb) << " " << r.Id;
        EXPECT_FALSE(answer.bHasSnapshot);
    }

    // A command on another session (here a real child of the test) answers
    // with a table that leaves ours out as well.
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    Process(std::to_string(child), "sleep", kUser, "9", "0::/\n", "1000", 'S', "1");
    TAnswer answer = RunLocally(TVerb::Disconnect, 9, {.ProcRoot = sRoot, .SelfPid = 22});
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);
    EXPECT_EQ(answer.Result, 0u);
    ASSERT_TRUE(answer.bHasSnapshot);
    for (const TRemoteProcess& process : answer.Processes)
        EXPECT_NE(process.SessionId, 7u) << process.ProcessId;
}

// A process that ended and waits for its parent to reap it is left out by
// the script and by the local provider alike.
TEST(RemoteScript, BothProvidersLeaveARealZombieOut)
{
    pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    ASSERT_GT(zombie, 0);
    // Not reaped: it stays a zombie until waitpid below. Await the state.
    const std::string stat = "/proc/" + std::to_string(zombie) + "/stat";
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(zombie), &info, WEXITED | WNOWAIT), 0);
    EXPECT_NE(ReadFile(stat).find(") Z "), std::string::npos);

    TAnswer remote = RunLocally(TVerb::Snapshot, 0);
    uint32_t error = 0;
    auto local = ts::OpenLocalServer(error);
    ASSERT_TRUE(local);
    ts::TSnapshot snapshot;
    ASSERT_TRUE(local->Snapshot(snapshot));
    ASSERT_FALSE(snapshot.Processes.empty());
    for (const auto& p : snapshot.Processes)
        EXPECT_NE(p.ProcessId, uint32_t(zombie));
    for (const auto& p : remote.Processes)
        EXPECT_NE(p.ProcessId, uint32_t(zombie));
    EXPECT_EQ(::waitpid(zombie, nullptr, 0), zombie);
}

TEST(RemoteScript, RefusesProcessZeroAndTheSystemSession)
{
    struct {
        TVerb Verb;
        uint32_t Id;
        uint32_t Result;
    } const cases[] = {
        {TVerb::Kill, 0, ESRCH},           {TVerb::Kill, 0xFFFFFFFFu, ESRCH}, // never kill(-1)
        {TVerb::Kill, 0x80000000u, ESRCH}, {TVerb::Disconnect, 0, EPERM},
        {TVerb::Logoff, 0, EPERM},         {TVerb::Disconnect, 0xFFFFFFF0u, ESRCH},
    };
    for (const auto& c : cases) {
        TAnswer answer = RunLocally(c.Verb, c.Id);
        EXPECT_TRUE(answer.bHasResult);
        EXPECT_EQ(answer.Result, c.Result) << static_cast<int>(c.Verb) << " " << c.Id;
        EXPECT_TRUE(answer.bHasSnapshot);
    }
}

TEST(RemoteScript, KillsAProcessAndAnswersWithAFreshSnapshot)
{
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    // Under another session than its own the process is left alone.
    TAnswer before = RunLocally(TVerb::Snapshot, 0);
    auto listed =
        std::find_if(before.Processes.begin(), before.Processes.end(),
                     [&](const TRemoteProcess& p) { return p.ProcessId == uint32_t(child); });
    ASSERT_NE(listed, before.Processes.end());
    TAnswer refused = RunLocally(TVerb::Kill, uint32_t(child), {.Session = listed->SessionId + 1});
    EXPECT_EQ(refused.Result, uint32_t(ESRCH));
    EXPECT_EQ(::kill(child, 0), 0);
    TAnswer answer =
        RunLocally(TVerb::Kill, static_cast<uint32_t>(child), {.Session = listed->SessionId});
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(answer.Result, 0u);
    EXPECT_TRUE(answer.bHasSnapshot);
}

// The details come only when asked for, after a command as well, with the
// tick rate of this machine: this test's own process is root's (or its
// user's), holds memory and has run for a while.
TEST(RemoteScript, DetailsOnlyWhenAskedFor)
{
    TAnswer plain = RunLocally(TVerb::Snapshot, 0);
    ASSERT_TRUE(plain.bHasSnapshot);
    EXPECT_FALSE(plain.bHasDetails);

    const auto own = [](const TAnswer& Answer) {
        return std::find_if(
            Answer.Processes.begin(), Answer.Processes.end(),
            [](const TRemoteProcess& p) { return p.ProcessId == uint32_t(::getpid()); });
    };
    TAnswer detailed = RunLocally(TVerb::Snapshot, 0, {.bDetails = true});
    ASSERT_TRUE(detailed.bHasSnapshot);
    EXPECT_TRUE(detailed.bHasDetails);
    auto me = own(detailed);
    ASSERT_NE(me, detailed.Processes.end());
    const std::string owner = me->Owner;
    EXPECT_FALSE(owner.empty());
    EXPECT_EQ(owner.find_first_of("\t\n"), std::string::npos);
    EXPECT_GT(me->MemoryKiB, 0u);
    EXPECT_GT(me->AgeMs, 0u);
    EXPECT_LT(me->AgeMs, 24ull * 3600 * 1000);

    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    TAnswer after = RunLocally(TVerb::Kill, uint32_t(child), {.bDetails = true});
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(after.Result, 0u);
    EXPECT_TRUE(after.bHasSnapshot);
    EXPECT_TRUE(after.bHasDetails);
    me = own(after);
    ASSERT_NE(me, after.Processes.end());
    EXPECT_EQ(me->Owner, owner);
}

TEST(RemoteScript, KillWithoutASnapshotWhenMoreFollow)
{
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    TAnswer answer =
        RunLocally(TVerb::Kill, static_cast<uint32_t>(child), {.bSnapshotAfter = false});
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(answer.bHasResult);
    EXPECT_EQ(answer.Result, 0u);
    EXPECT_FALSE(answer.bHasSnapshot);
    EXPECT_TRUE(answer.Processes.empty());
}

TEST(RemoteScript, TextIsDataNotCode)
{
    std::string text = "$(touch /tmp/tslssh-x) `id` '\"; rm -rf / ; \\ %s %n\n\x01\xff";
    std::string escaped = OctalEscape(text);
    EXPECT_EQ(escaped.find_first_not_of("\\01234567"), std::string::npos);
    // printf %b turns it back into the very bytes.
    TProcessRun run;
    run.Argv = {"sh", "-c", "IFS= read -r t; printf '%b' \"$t\""};
    run.Input = escaped + "\n";
    TProcessResult result;
    ASSERT_TRUE(RunProcess(run, result));
    EXPECT_EQ(result.Out, text);
}

// A stand-in for ssh, run in its place.
class StandInSsh : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tslssh-standin-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sDir = pattern;
        OverrideSshProgram(sDir + "/ssh");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime)
            sRuntime = runtime;
        bHadRuntime = runtime != nullptr;
        ::mkdir((sDir + "/run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (sDir + "/run").c_str(), 1);
    }
    void TearDown() override
    {
        OverrideSshProgram({});
        if (bHadRuntime)
            ::setenv("XDG_RUNTIME_DIR", sRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + sDir + "'").c_str());
    }
    // Body runs with the arguments saved in $D/args and standard input in $D/input.
    void Write(const std::string& Body)
    {
        std::ofstream out(sDir + "/ssh");
        out << "#!/bin/sh\nD='" << sDir
            << "'\nprintf '%s\\n' \"$@\" > \"$D/args\"\ncat > \"$D/input\"\n"
            << Body;
        out.close();
        ::chmod((sDir + "/ssh").c_str(), 0755);
    }
    std::string sDir, sRuntime;
    bool bHadRuntime = false;
};

const char kGoodAnswer[] = "printf 'TSL1\\nR 0\\nS 0\\t\\nS 4\\tu\\nP 10\\t4\\tsh\\nE\\n'\n";

// Answers with details when the script asks for them, and counts the calls.
const char kDetailsAnswer[] =
    "n=$(cat \"$D/count\" 2>/dev/null || echo 0); echo $((n + 1)) > \"$D/count\"\n"
    "if grep -q '^tsl_details=1$' \"$D/input\"; then\n"
    "printf 'TSL1\\nR 0\\nS 0\\t\\tother\\t\\t\\t\\t\\t\\nS "
    "4\\tu\\tssh\\tdisconnected\\t10.1.1.1\\t1700000000\\t"
    "1700000300\\t5\\nP 10\\t4\\tsh\\tu\\t120\\t2048\\t5000\\nE\\n'\n"
    "else printf 'TSL1\\nR 0\\nS 0\\t\\nS 4\\tu\\nP 10\\t4\\tsh\\nE\\n'; fi\n";

// A server opened for details reads its first snapshot with them, in one
// round trip; one opened without asks anew once they are wanted; and the
// listing of a request with DETAILS carries them under its own header.
TEST_F(StandInSsh, DetailsCostNoSecondRoundTrip)
{
    Write(kDetailsAnswer);
    const auto calls = [&] { return std::stoi(ReadFile(sDir + "/count")); };
    uint32_t error = 0;
    auto server = ts::OpenSshServer("SRVX", {}, error, true);
    ASSERT_TRUE(server) << error;
    EXPECT_NE(ReadFile(sDir + "/input").find("\ntsl_details=1\n"), std::string::npos);
    server->SetDetails(true);
    ts::TSnapshot snapshot;
    ASSERT_TRUE(server->Snapshot(snapshot));
    EXPECT_EQ(calls(), 1);
    ASSERT_EQ(snapshot.Sessions.size(), 2u);
    EXPECT_EQ(snapshot.Sessions[1].Kind, ts::TSessionKind::Ssh);
    EXPECT_EQ(snapshot.Sessions[1].DisconnectedSince, 1700000300);
    ASSERT_EQ(snapshot.Processes.size(), 1u);
    EXPECT_EQ(snapshot.Processes[0].MemoryKiB, 2048u);

    ::unlink((sDir + "/count").c_str());
    server = ts::OpenSshServer("SRVX", {}, error);
    ASSERT_TRUE(server) << error;
    EXPECT_NE(ReadFile(sDir + "/input").find("\ntsl_details=\n"), std::string::npos);
    server->SetDetails(true);
    ASSERT_TRUE(server->Snapshot(snapshot));
    EXPECT_EQ(calls(), 2) << "the opening's table lacked the details";
    EXPECT_EQ(snapshot.Processes[0].Owner, "u");
    // Once there, a table with details serves a listing without them too.
    ASSERT_TRUE(server->TerminateProcess(10, {}));
    server->SetDetails(false);
    ASSERT_TRUE(server->Snapshot(snapshot));
    EXPECT_EQ(calls(), 3);

    ::unlink((sDir + "/count").c_str());
    vantor::TActionRequest request("SRVX", ts::DefaultProvider());
    request.SetValueUtf8("DETAILS", "1");
    const char* output = nullptr;
    ASSERT_EQ(request.Execute(u"LIST", output), 1) << output;
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(std::string(output),
              std::string(VANTOR_DETAILS_HEADER) +
                  "SRVX,sh,10,4,u,u,120,2048,5000,ssh,disconnected,10.1.1.1,1700000000,1700000300,"
                  "5\r\n");
    request.Clear();
    ASSERT_EQ(request.Execute(u"LIST", output), 1) << output;
    EXPECT_EQ(std::string(output), std::string(VANTOR_LISTING_HEADER) + "SRVX,sh,10,4,u\r\n");
}

TEST_F(StandInSsh, MessageTravelsOnStandardInputOnly)
{
    Write(kGoodAnswer);
    uint32_t error = 0;
    auto server = ts::OpenSshServer("SRVX", {}, error);
    ASSERT_TRUE(server) << error;
    const std::string message = "$(touch /tmp/tslssh-x); `id` 'quoted' \"double\"\nsecond line";
    ASSERT_TRUE(server->SendMessage(4, "Title; $(id)", message));
    std::string args = ReadFile(sDir + "/args");
    EXPECT_EQ(args.find("touch"), std::string::npos);
    EXPECT_EQ(args.find("Title"), std::string::npos);
    EXPECT_NE(args.find(std::string("--\nSRVX\n") + kRemoteCommand + "\n"), std::string::npos)
        << args;
    std::string input = ReadFile(sDir + "/input");
    EXPECT_NE(input.find(OctalEscape("$(touch /tmp/tslssh-x)")), std::string::npos);
    EXPECT_EQ(input.find("touch /tmp/tslssh-x"), std::string::npos);
    // The command's answer carries the fresh snapshot: no second round trip.
    const std::string before = ReadFile(sDir + "/input");
    ts::TSnapshot snapshot;
    ASSERT_TRUE(server->Snapshot(snapshot));
    ASSERT_EQ(snapshot.Processes.size(), 1u);
    EXPECT_EQ(snapshot.Processes[0].ProcessName, "sh");
    ASSERT_EQ(snapshot.Sessions.size(), 2u);
    EXPECT_EQ(snapshot.Sessions[1].UserName, "u");
    EXPECT_EQ(ReadFile(sDir + "/input"), before);
}

// The sudo password travels inside the script of a command only, as octal
// escapes on standard input: never on the command line, never in the
// script of a listing, never in an answer.
TEST_F(StandInSsh, TheSudoPasswordTravelsOnlyInsideTheScriptOfACommand)
{
    Write(kGoodAnswer);
    const std::string password = "s3cr'et \"$x";
    vantor::TActionRequest request("SRVX", ts::DefaultProvider());
    const char* output = nullptr;
    request.SetValueUtf8("SUDO_PASSWORD", password);
    ASSERT_EQ(request.Execute(u"LIST", output), 1) << output;
    std::string input = ReadFile(sDir + "/input");
    EXPECT_EQ(input.find("tsl_pw="), std::string::npos);
    EXPECT_EQ(input.find("tsl_rootcode="), std::string::npos);
    EXPECT_EQ(input.find(OctalEscape(password)), std::string::npos);

    request.Clear();
    request.SetValueUtf8("SUDO_PASSWORD", password);
    request.SetValueUtf8("PROCESS_ID", "10");
    ASSERT_EQ(request.Execute(u"KILL_PROCESS", output), 1) << output;
    input = ReadFile(sDir + "/input");
    EXPECT_NE(input.find("tsl_pw='" + OctalEscape(password) + "'\n"), std::string::npos);
    EXPECT_EQ(input.find(password), std::string::npos);
    EXPECT_EQ(ReadFile(sDir + "/args").find("s3cr"), std::string::npos);
    EXPECT_EQ(std::string(output).find("s3cr"), std::string::npos);

    request.Clear();
    request.SetValueUtf8("PROCESS_ID", "10");
    ASSERT_EQ(request.Execute(u"KILL_PROCESS", output), 1) << output;
    EXPECT_NE(ReadFile(sDir + "/input").find("tsl_pw=''\n"), std::string::npos);
}

TEST_F(StandInSsh, BadNamesNeverReachSsh)
{
    Write(kGoodAnswer);
    for (const char* name : {"-oProxyCommand=touch /tmp/tslssh-x", "a b", "a\u0007b"}) {
        uint32_t error = 0;
        EXPECT_FALSE(ts::OpenSshServer(name, {}, error));
        EXPECT_EQ(error, uint32_t(EINVAL));
    }
    EXPECT_NE(::access((sDir + "/args").c_str(), F_OK), 0);
}

// Without a master we checked (none, or a control folder that is not safe)
// ssh connects by itself, as the account asked for, and is never handed the
// socket: its own client would ride on whatever master sits there.
TEST_F(StandInSsh, WithoutACheckedMasterSshConnectsAsTheAccountAskedFor)
{
    Write(kGoodAnswer);
    const std::string folder = sDir + "/run/tessaline";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const char* account : {"", "CORP\\alice"}) {
        for (mode_t mode : {0755, 0700}) {
            SCOPED_TRACE(std::string(account) + " " + std::to_string(mode));
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
            vantor::TActionRequest request("SRVX", ts::DefaultProvider());
            if (*account)
                request.SetValueUtf8("REMOTE_ACCOUNT", account);
            const char* output = nullptr;
            ASSERT_EQ(request.Execute(u"LIST", output), 1) << output;
            const std::string args = ReadFile(sDir + "/args");
            EXPECT_NE(args.find("ControlPath=none\n"), std::string::npos) << args;
            EXPECT_EQ(args.find(folder), std::string::npos) << args;
            const std::string destination = *account ? "-l\n" + std::string(account) + "\n" : "";
            EXPECT_NE(args.find("ControlMaster=no\n" + destination + "--\nSRVX\n"),
                      std::string::npos)
                << args;
        }
    }
}

TEST_F(StandInSsh, SnapshotIsAskedAgainWhenAwkGaveUpButACommandNever)
{
    // The first call fails as mawk does on a vanished file; later ones answer.
    Write("n=$(cat \"$D/count\" 2>/dev/null || echo 0); echo $((n + 1)) > \"$D/count\"\n"
          "if [ \"$n\" = 0 ]; then printf 'TSL1\\n'; echo 'awk: read error' >&2; exit 2; fi\n" +
          std::string(kGoodAnswer));
    uint32_t error = 0;
    auto server = ts::OpenSshServer("SRVX", {}, error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(ReadFile(sDir + "/count"), "2\n");

    // A command whose snapshot was cut off: its result stands, it is not sent again.
    Write("n=$(cat \"$D/count\"); echo $((n + 1)) > \"$D/count\"\n"
          "printf 'TSL1\\nR 0\\n'; exit 2\n");
    EXPECT_TRUE(server->TerminateProcess(10, {}));
    EXPECT_EQ(ReadFile(sDir + "/count"), "3\n");
}

TEST_F(StandInSsh, AnswerCutOffIsAFailureNeverASuccess)
{
    struct {
        const char* Body;
        uint32_t Code;
    } const cases[] = {
        {"printf 'TSL1\\nS 0\\t\\nP 1\\t0\\tin'; kill -9 $$\n", ECONNABORTED},
        {"printf 'TSL1\\nS 0\\t\\n'; echo 'Connection closed by 127.0.0.2 port 22' >&2; exit 255\n",
         ECONNRESET},
        {"printf 'TSL1\\nS 0\\t\\n'; exit 0\n", ECONNRESET},
        {"echo 'something else entirely'; exit 0\n", EPROTO},
    };
    for (const auto& c : cases) {
        Write(c.Body);
        uint32_t error = 0;
        EXPECT_FALSE(ts::OpenSshServer("SRVX", {}, error)) << c.Body;
        EXPECT_EQ(error, c.Code) << c.Body;
    }
}

// A hostile server can exhaust neither the memory nor the listing.
TEST_F(StandInSsh, AnswersBeyondTheCapsAreRefusedOrCut)
{
    Write("head -c 70000000 /dev/zero\n");
    uint32_t error = 0;
    EXPECT_FALSE(ts::OpenSshServer("SRVX", {}, error));
    EXPECT_EQ(error, uint32_t(EMSGSIZE));

    // One long user name for a session of 2,000 processes: cut once, not
    // repeated at full length in every row.
    std::ofstream answer(sDir + "/answer");
    answer << "TSL1\nS 0\t\nS 4\t" << std::string(20000, 'u') << "\n";
    for (int pid = 100; pid < 2100; ++pid)
        answer << "P " << pid << "\t4\tsh\n";
    answer << "E\n";
    answer.close();
    Write("cat \"$D/answer\"\n");
    vantor::TActionRequest request("SRVX", ts::DefaultProvider());
    const char* output = nullptr;
    ASSERT_EQ(request.Execute(u"LIST", output), 1) << output;
    const std::string listing = output;
    EXPECT_NE(listing.find("SRVX,sh,100,4," + std::string(ts::kMaxNameBytes, 'u') + "\r\n"),
              std::string::npos);
    EXPECT_LT(listing.size(), 2000 * (ts::kMaxNameBytes + 32));
}

} // namespace

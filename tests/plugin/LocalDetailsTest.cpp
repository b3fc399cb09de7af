// The local provider's details on the hand-made /proc of DetailCases.h:
// each session's kind, state, client and times, each process's owner, load
// and age, and the listing that carries them.

#include "ActionRequest.h"
#include "DetailCases.h"
#include "sshlink/SshProcess.h"
#include "ts/local/LocalServer.h"
#include "ts/ssh/SshAnswer.h"
#include "ts/ssh/SshScript.h"
#include "vantor/ActionPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace ts {
namespace {

namespace fs = std::filesystem;
using namespace detail_cases;

// The account name of a uid, its number when it has none.
std::string NameOf(const std::string& Uid)
{
    const passwd* entry = ::getpwuid(static_cast<uid_t>(std::stoul(Uid)));
    return entry ? entry->pw_name : Uid;
}

// The case's sessions as the records give them; idle only where Idle says
// so (the remote program reads the real /dev).
void ExpectSessions(const std::vector<TSessionRecord>& Records, const TCase& Case, bool Idle)
{
    std::map<uint32_t, const TSessionRecord*> sessions;
    for (const TSessionRecord& session : Records)
        sessions[session.SessionId] = &session;
    for (const TSession& expected : Case.Sessions) {
        SCOPED_TRACE(expected.Id);
        ASSERT_TRUE(sessions.count(expected.Id));
        const TSessionRecord& session = *sessions[expected.Id];
        EXPECT_EQ(session.Kind, expected.Kind);
        EXPECT_EQ(session.State, expected.State);
        EXPECT_EQ(session.Client, expected.sClient);
        EXPECT_EQ(session.LogonTime, expected.Logon);
        EXPECT_EQ(session.DisconnectedSince, expected.Since);
        if (!Idle)
            continue;
        if (expected.Idle < 0) {
            EXPECT_EQ(session.IdleSeconds, -1);
        } else {
            EXPECT_GE(session.IdleSeconds, expected.Idle);
            EXPECT_LE(session.IdleSeconds, expected.Idle + 5); // the clock runs on
        }
    }
}

// The case's processes: load, memory, age, and the real uid, read from the
// status where the directory is root's (only root may give the fixture's
// folders away).
void ExpectProcesses(const std::vector<TProcessRecord>& Records, const TCase& Case)
{
    std::map<std::string, const TProcessRecord*> processes;
    for (const TProcessRecord& process : Records)
        processes[std::to_string(process.ProcessId)] = &process;
    for (const TProcess& p : Case.Processes) {
        SCOPED_TRACE(p.sPid);
        ASSERT_TRUE(processes.count(p.sPid));
        const TProcessRecord& process = *processes[p.sPid];
        EXPECT_EQ(process.CpuMs, (p.CpuTicks + p.CpuTicks / 5) * 10u);
        EXPECT_EQ(process.MemoryKiB, p.bKernelThread ? 0u : p.RssPages * 4u);
        EXPECT_EQ(process.AgeMs, kUptimeMs - p.StartTicks * 10u);
        if (::geteuid() == 0) {
            EXPECT_EQ(process.Owner, NameOf(p.sUid));
        }
    }
}

class LocalDetails : public ::testing::Test, public TProvider {
protected:
    void SetUp() override
    {
        if (::sysconf(_SC_CLK_TCK) != 100 || ::sysconf(_SC_PAGESIZE) != 4096)
            GTEST_SKIP() << "the figures take 100 ticks a second and pages of 4 KiB";
        char pattern[] = "/tmp/tslplg-details-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Root = pattern;
    }
    void TearDown() override
    {
        if (!Root.empty())
            fs::remove_all(Root);
    }

    std::unique_ptr<TServer> OpenServer(std::string_view, uint32_t& Error) override
    {
        return OpenLocalServer(Config, Error);
    }

    void MakeCase(const TCase& Case)
    {
        fs::remove_all(Root);
        fs::create_directories(Root);
        Make(Case, Root);
        Config.ProcRoot = (Root / "proc").string();
        Config.LogindRoot = (Root / "run").string();
        Config.DevRoot = (Root / "dev").string();
    }

    // The listing with details of the case made last.
    void DetailsSnapshot(TSnapshot& Snapshot)
    {
        uint32_t error = 0;
        auto server = OpenLocalServer(Config, error);
        ASSERT_TRUE(server) << error;
        server->SetDetails(true);
        ASSERT_TRUE(server->Snapshot(Snapshot));
    }

    fs::path Root;
    TLocalConfig Config;
};

TEST_F(LocalDetails, EverySessionAndProcessOfTheTable)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.sName);
        MakeCase(c);
        TSnapshot snapshot;
        ASSERT_NO_FATAL_FAILURE(DetailsSnapshot(snapshot));

        ASSERT_NO_FATAL_FAILURE(ExpectSessions(snapshot.Sessions, c, true));
        // The system session has no kind, state or times of its own.
        const auto system =
            std::find_if(snapshot.Sessions.begin(), snapshot.Sessions.end(),
                         [](const TSessionRecord& session) { return session.SessionId == 0; });
        ASSERT_NE(system, snapshot.Sessions.end());
        EXPECT_EQ(system->State, TSessionState::Unknown);
        EXPECT_EQ(system->LogonTime, -1);
        ASSERT_NO_FATAL_FAILURE(ExpectProcesses(snapshot.Processes, c));
    }
}

TEST_F(LocalDetails, ExplicitFiguresOfAShell)
{
    MakeCase(Cases()[0]);
    TSnapshot snapshot;
    ASSERT_NO_FATAL_FAILURE(DetailsSnapshot(snapshot));
    for (const TProcessRecord& process : snapshot.Processes)
        if (process.ProcessId == 102) {
            EXPECT_EQ(process.CpuMs, 3000u);
            EXPECT_EQ(process.MemoryKiB, 2048u);
            EXPECT_EQ(process.AgeMs, 9499500u);
            return;
        }
    ADD_FAILURE() << "102 not listed";
}

// Folders of root's say nothing of the owner (a process whose uid changed
// may not dump core): each status is read, by two threads where there are
// many; every process gets its own, none another's.
TEST_F(LocalDetails, OwnersOfManyFoldersOfRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the folders must be root's";
    const char* const uids[] = {"0", "1", "3987654321", "65534"};
    std::vector<std::string> pids;
    for (int i = 0; i < 600; ++i)
        pids.push_back(std::to_string(1000 + i));
    TCase many{.sName = "many of root's", .bLogind = false};
    for (size_t i = 0; i < pids.size(); ++i)
        many.Processes.push_back({.sPid = pids[i].c_str(),
                                  .sComm = "daemon",
                                  .sPpid = "1",
                                  .sUid = uids[i % 4],
                                  .sDirOwner = "0",
                                  .sSessionId = kUnset,
                                  .sCgroup = "0::/system.slice/daemon.service\n"});
    MakeCase(many);
    TSnapshot snapshot;
    ASSERT_NO_FATAL_FAILURE(DetailsSnapshot(snapshot));
    ASSERT_EQ(snapshot.Processes.size(), pids.size());
    for (const TProcessRecord& process : snapshot.Processes)
        EXPECT_EQ(process.Owner, NameOf(uids[(process.ProcessId - 1000) % 4])) << process.ProcessId;
}

// Without the request nothing of it is read: the records keep their
// defaults, whatever the files say.
TEST_F(LocalDetails, NothingWithoutTheRequest)
{
    MakeCase(Cases()[0]);
    uint32_t error = 0;
    auto server = OpenLocalServer(Config, error);
    ASSERT_TRUE(server);
    for (bool details : {true, false}) {
        server->SetDetails(details);
        TSnapshot snapshot;
        ASSERT_TRUE(server->Snapshot(snapshot));
        if (details)
            continue;
        for (const TSessionRecord& session : snapshot.Sessions) {
            EXPECT_EQ(session.State, TSessionState::Unknown) << session.SessionId;
            EXPECT_EQ(session.LogonTime, -1) << session.SessionId;
            EXPECT_EQ(session.Client, "") << session.SessionId;
        }
        for (const TProcessRecord& process : snapshot.Processes) {
            EXPECT_EQ(process.Owner, "") << process.ProcessId;
            EXPECT_EQ(process.CpuMs + process.MemoryKiB + process.AgeMs, 0u) << process.ProcessId;
        }
    }
}

// Both providers follow one rule: the remote program, run by this machine's
// sh on the same /proc, gives every session the same details. (Its idle
// times come from the real /dev, so they are left out here.)
TEST_F(LocalDetails, TheRemoteProgramFollowsTheTable)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.sName);
        MakeCase(c);
        sshlink::TProcessRun run;
        run.Argv = {"sh", "-c", ssh::kRemoteCommand};
        run.Input = ssh::BuildScript(
            ssh::TVerb::Snapshot, 0,
            {.bDetails = true, .ProcRoot = Config.ProcRoot, .LogindRoot = Config.LogindRoot});
        sshlink::TProcessResult result;
        ASSERT_TRUE(sshlink::RunProcess(run, result));
        ssh::TAnswer answer;
        ASSERT_EQ(ssh::ParseAnswer(result.Out, answer), ssh::TParse::Answer) << result.Err;
        ASSERT_TRUE(answer.bHasDetails) << result.Out;
        ASSERT_NO_FATAL_FAILURE(ExpectSessions(answer.Sessions, c, false));
        ASSERT_NO_FATAL_FAILURE(ExpectProcesses(answer.Processes, c));
    }
}

std::vector<std::string> Fields(const std::string& Row)
{
    std::vector<std::string> fields;
    std::stringstream in(Row);
    std::string field;
    while (std::getline(in, field, ','))
        fields.push_back(field);
    if (!Row.empty() && Row.back() == ',')
        fields.emplace_back();
    return fields;
}

// Through the request: the header of its own, every row of the session
// with the process's columns, its first alone with the session's.
TEST_F(LocalDetails, TheListingCarriesThem)
{
    MakeCase(Cases()[0]);
    vantor::TActionRequest request("LocalHost", *this);
    request.SetValue(u"DETAILS", u"1");
    const char* output = nullptr;
    ASSERT_EQ(request.Execute(u"LIST", output), 1);
    const std::string text = output;
    ASSERT_EQ(text.substr(0, std::strlen(VANTOR_DETAILS_HEADER)), VANTOR_DETAILS_HEADER);
    std::vector<std::vector<std::string>> session;
    std::stringstream rows(text.substr(std::strlen(VANTOR_DETAILS_HEADER)));
    std::string row;
    while (std::getline(rows, row)) {
        row.pop_back(); // CR
        std::vector<std::string> fields = Fields(row);
        ASSERT_EQ(fields.size(), 15u) << row;
        if (fields[3] == "10")
            session.push_back(fields);
    }
    ASSERT_EQ(session.size(), 4u);
    int firsts = 0;
    for (const std::vector<std::string>& fields : session) {
        if (fields[2] == "102") {
            EXPECT_EQ(fields[1], "bash");
            EXPECT_EQ(std::vector<std::string>(fields.begin() + 6, fields.begin() + 9),
                      (std::vector<std::string>{"3000", "2048", "9499500"}));
        }
        if (fields[9].empty()) {
            EXPECT_EQ(std::vector<std::string>(fields.begin() + 10, fields.end()),
                      std::vector<std::string>(5));
            continue;
        }
        ++firsts;
        EXPECT_EQ(std::vector<std::string>(fields.begin() + 9, fields.begin() + 14),
                  (std::vector<std::string>{"ssh", "active", "192.0.2.7",
                                            std::to_string(kBootTime + 500), ""}));
        EXPECT_NE(fields[14], "");
    }
    EXPECT_EQ(firsts, 1);
}

} // namespace
} // namespace ts

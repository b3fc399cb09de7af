// The server's sudo for real: the fleet's accounts with sudo rights act on
// the client's processes, terminals and sessions through the worker and the
// plug-in; a wrong sudo password and an account without sudo rights fail
// with their own codes, and LIST never touches sudo. One test runs as root:
// it reads every process's command line and environment while the client
// runs sudo commands through the plug-in.

#include "Fleet.h"
#include "FleetClient.h"
#include "HostTestSupport.h"
#include "MasterRegistryUnit.h"
#include "TestSession.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshMux.h"
#include "ts/ssh/SshScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace tslssh;

TFleet gFleet;

// The code at the end of a failure text.
std::string Failure(const char* What, int Code)
{
    return std::string(" ERROR: ") + What + " (" + std::to_string(Code) + ")";
}

// The live processes (zombies count as ended) of the accounts Users.
std::set<std::string> LiveProcessesOf(const std::vector<std::string>& Users)
{
    std::vector<std::string> uids;
    for (const std::string& user : Users)
        if (const passwd* account = ::getpwnam(user.c_str()))
            uids.push_back("Uid:\t" + std::to_string(account->pw_uid) + "\t");
    std::set<std::string> live;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string status = ReadWhole("/proc/" + pid + "/status");
        for (const std::string& uid : uids)
            if (status.find(uid) != std::string::npos &&
                status.find("\nState:\tZ") == std::string::npos)
                live.insert(pid);
    }
    if (proc)
        ::closedir(proc);
    return live;
}

// Polls until the accounts Users run nothing but Before; false after ten
// seconds.
bool NothingBut(const std::set<std::string>& Before, const std::vector<std::string>& Users)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const std::set<std::string> now = LiveProcessesOf(Users);
        if (std::includes(Before.begin(), Before.end(), now.begin(), now.end()))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct TSudoAccount {
    const char* sRule;
    std::string User, Password;
};

class SudoFleet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gFleet.Load())
            GTEST_SKIP() << "not inside the ssh test fleet";
        if (!gFleet.bSudo)
            GTEST_SKIP() << "no sudo on this machine";
        ASSERT_TRUE(Vantor.Loaded());
        Before = LiveProcessesOf(ServerAccounts());
    }
    // The sessions a test made on the server accounts end with their
    // masters: the next test, here or in the ssh fleet's tests, finds none.
    void TearDown() override
    {
        Masters->EndAll();
        if (!IsSkipped()) {
            EXPECT_TRUE(NothingBut(Before, ServerAccounts()));
        }
    }

    static std::vector<std::string> ServerAccounts()
    {
        return {gFleet.User1, gFleet.SudoNoPasswordUser, gFleet.SudoPasswordUser};
    }

    static std::vector<TSudoAccount> Accounts()
    {
        return {
            {"a rule without password", gFleet.SudoNoPasswordUser, gFleet.SudoNoPasswordPassword},
            {"a rule with password", gFleet.SudoPasswordUser, gFleet.SudoPasswordPassword}};
    }

    // The lines of sudo's log: what a failure shows.
    static std::string SudoLines() { return gFleet.SudoLog(); }

    // How often sudo ran, as root for User, root step Step: its first words,
    // each followed by a blank. The command is the step and its ids alone:
    // the root code and the texts come on standard input.
    static size_t SudoRuns(const std::string& User, const std::string& Step)
    {
        std::istringstream in(gFleet.SudoLog());
        size_t count = 0;
        for (std::string line; std::getline(in, line);) {
            const size_t command = line.find(" ; USER=root ; COMMAND=");
            if (command == std::string::npos ||
                line.find(" : " + User + " : PWD=") == std::string::npos)
                continue;
            const std::string run = line.substr(command + 23) + ' ';
            count += run.find(" -c 'echo tsl-run;") != std::string::npos &&
                     run.find("' tsl " + Step) != std::string::npos;
        }
        return count;
    }

    // Nothing of the root code, nor Text or its escapes, is in sudo's log.
    static void ExpectLogWithout(const std::string& Text)
    {
        const std::string log = gFleet.SudoLog();
        for (const std::string& piece :
             {std::string("tsl_proc"), std::string("exec </dev/null"), std::string("\\0"), Text})
            EXPECT_EQ(log.find(piece), std::string::npos) << piece << "\n" << log;
    }

    TShareConnection Connection(const char* Computer, const std::string& User,
                                const std::string& Password)
    {
        return TShareConnection(QString::fromUtf8(Computer), QString::fromStdString(User),
                                QString::fromStdString(Password), Masters);
    }

    TVantor Vantor;
    std::shared_ptr<TMasterRegistry> Masters = std::make_shared<TMasterRegistry>();
    std::set<std::string> Before; // the accounts' processes before the test
};

TEST_F(SudoFleet, EachAccountKillsAnotherAccountsProcessButListsWithoutSudo)
{
    const size_t wrongBefore = gFleet.CountInSudoLog("incorrect password");
    for (const TSudoAccount& account : Accounts()) {
        SCOPED_TRACE(account.sRule);
        TRemoteCommand sleeper("echo $(cat /proc/self/sessionid) $$; exec sleep 600", false);
        ASSERT_TRUE(sleeper.ReadUntil("\n"));
        const std::string session = sleeper.Word(0), pid = sleeper.Word(1);

        const std::string before = gFleet.SudoLog();
        std::vector<std::string> answers =
            RunThroughWorker("SRV1", account.User, account.Password, "LIST", {{}});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(FindPid(Rows(answers[0]), pid)) << answers[0];
        EXPECT_EQ(gFleet.SudoLog(), before) << "a listing needs no rights";

        answers = RunThroughWorker("SRV1", account.User, account.Password, "KILL_PROCESS",
                                   {{{"PROCESS_ID", QString::fromStdString(pid)},
                                     {"SESSION_ID", QString::fromStdString(session)}}});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(IsListing(answers[0])) << answers[0];
        EXPECT_FALSE(FindPid(Rows(answers[0]), pid));
        EXPECT_TRUE(sleeper.Ended(10000));
        EXPECT_EQ(SudoRuns(account.User, "kill " + pid + " " + session + " "), 1u) << SudoLines();
        ExpectLogWithout("tsl_rootcode");
    }
    EXPECT_EQ(gFleet.CountInSudoLog("incorrect password"), wrongBefore);
}

TEST_F(SudoFleet, EachAccountWritesToAnotherAccountsTerminalAndHangsItUp)
{
    for (const TSudoAccount& account : Accounts()) {
        SCOPED_TRACE(account.sRule);
        TRemoteCommand terminal("echo $(cat /proc/self/sessionid) ready; exec cat", true);
        ASSERT_TRUE(terminal.ReadUntil("ready"));
        const std::string session = terminal.Word(0);
        const QString message = QStringLiteral("Hello from %1 $(id) `id`\nsecond line")
                                    .arg(QString::fromStdString(account.User));
        std::vector<std::string> answers =
            RunThroughWorker("SRV1", account.User, account.Password, "SEND_MESSAGE",
                             {{{"SESSION_ID", QString::fromStdString(session)},
                               {"MESSAGE", message},
                               {"TITLE", "Notice"}}});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(IsListing(answers[0])) << answers[0];
        EXPECT_TRUE(terminal.ReadUntil("second line")) << terminal.Text();
        EXPECT_NE(terminal.Text().find("*** Notice ***"), std::string::npos);
        EXPECT_NE(terminal.Text().find("Hello from " + account.User + " $(id) `id`"),
                  std::string::npos)
            << terminal.Text();
        EXPECT_EQ(SudoRuns(account.User, "message " + session + " "), 1u) << SudoLines();
        ExpectLogWithout("Hello from");

        answers = RunThroughWorker("SRV1", account.User, account.Password, "DISCONNECT_SESSION",
                                   {{{"SESSION_ID", QString::fromStdString(session)}}});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(IsListing(answers[0])) << answers[0];
        EXPECT_TRUE(terminal.Ended(10000));
    }
}

// What ignores SIGTERM is killed by root two seconds later.
TEST_F(SudoFleet, EachAccountLogsOffAnotherAccountsSession)
{
    for (const TSudoAccount& account : Accounts()) {
        SCOPED_TRACE(account.sRule);
        TRemoteCommand stubborn(
            "trap '' TERM HUP; echo $(cat /proc/self/sessionid) $$; exec sleep 600", false);
        ASSERT_TRUE(stubborn.ReadUntil("\n"));
        const std::string session = stubborn.Word(0), pid = stubborn.Word(1);
        const std::vector<std::string> answers =
            RunThroughWorker("SRV1", account.User, account.Password, "LOGOFF_SESSION",
                             {{{"SESSION_ID", QString::fromStdString(session)}}});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(IsListing(answers[0])) << answers[0];
        for (const TRow& row : Rows(answers[0]))
            EXPECT_NE(row.Session, session);
        EXPECT_TRUE(stubborn.Ended(15000));
        EXPECT_EQ(SudoRuns(account.User, "logoff " + session + " "), 1u) << SudoLines();
    }
}

// A run of kills (MORE_FOLLOWS on all but the last): the first needs sudo and
// runs it as a single command does; the others go to one run of the root
// code, each answered on its own. A target in another session than the one
// named is refused in the middle of the run with its own failure, and lives;
// the others end, and the run's last answer is the listing without them.
TEST_F(SudoFleet, ARunOfKillsTakesOneSudoRunAndAnswersEachKill)
{
    const std::string& user = gFleet.SudoNoPasswordUser;
    std::vector<std::unique_ptr<TRemoteCommand>> sleepers;
    std::vector<TValues> requests;
    for (int i = 0; i < 6; ++i) {
        sleepers.push_back(std::make_unique<TRemoteCommand>(
            "echo $(cat /proc/self/sessionid) $$; exec sleep 600", false));
        ASSERT_TRUE(sleepers.back()->ReadUntil("\n"));
        // The fourth names a session it is not in.
        const std::string session = i == 3 ? "4294967294" : sleepers.back()->Word(0);
        requests.push_back({{"PROCESS_ID", QString::fromStdString(sleepers.back()->Word(1))},
                            {"SESSION_ID", QString::fromStdString(session)}});
    }
    const size_t killsBefore = SudoRuns(user, "kill"), loopsBefore = SudoRuns(user, "loop");
    const std::vector<std::string> answers =
        RunThroughWorker("SRV1", user, gFleet.SudoNoPasswordPassword, "KILL_PROCESS", requests);
    ASSERT_EQ(answers.size(), requests.size());
    for (size_t i = 0; i + 1 < answers.size(); ++i)
        EXPECT_EQ(answers[i], i == 3 ? Failure("Could not kill process", ESRCH) : "OK") << i;
    EXPECT_TRUE(IsListing(answers.back())) << answers.back();
    for (size_t i = 0; i < sleepers.size(); ++i) {
        EXPECT_EQ(sleepers[i]->Ended(i == 3 ? 200 : 10000), i != 3) << i;
        EXPECT_EQ(FindPid(Rows(answers.back()), sleepers[i]->Word(1)) != nullptr, i == 3) << i;
    }
    EXPECT_EQ(SudoRuns(user, "kill"), killsBefore + 1) << SudoLines();
    EXPECT_EQ(SudoRuns(user, "loop"), loopsBefore + 1) << SudoLines();
    ExpectLogWithout("tsl_rootcode");
    // The refused one's sleep is the client's and outlives its connection:
    // other tests count the client's sessions.
    ::kill(static_cast<pid_t>(std::stoi(sleepers[3]->Word(1))), SIGKILL);
}

// Runs of session requests through sudo (MORE_FOLLOWS on all but the last):
// the first of each needs sudo and runs it as a single request does; the
// others go to one run of the root code, each answered on its own. Messages
// reach each terminal once, a hang-up ends each login, a log-off ends each
// session, what ignores SIGTERM too, and a session that is not there fails
// in the middle of the run with its own error.
TEST_F(SudoFleet, RunsOfSessionRequestsTakeOneSudoRunEachAndAnswerEachRequest)
{
    const std::string& user = gFleet.SudoNoPasswordUser;
    const std::string& password = gFleet.SudoNoPasswordPassword;
    std::vector<std::unique_ptr<TRemoteCommand>> terminals;
    std::vector<TValues> messages, hangups;
    for (int i = 0; i < 3; ++i) {
        terminals.push_back(std::make_unique<TRemoteCommand>(
            "echo $(cat /proc/self/sessionid) ready; exec cat", true));
        ASSERT_TRUE(terminals.back()->ReadUntil("ready"));
        const QString session = QString::fromStdString(terminals.back()->Word(0));
        messages.push_back(
            {{"SESSION_ID", session}, {"MESSAGE", "Run notice $(id)"}, {"TITLE", "Notice"}});
        hangups.push_back({{"SESSION_ID", session}});
    }
    size_t steps = SudoRuns(user, "message"), loops = SudoRuns(user, "loop");
    std::vector<std::string> answers =
        RunThroughWorker("SRV1", user, password, "SEND_MESSAGE", messages);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], "OK");
    EXPECT_EQ(answers[1], "OK");
    EXPECT_TRUE(IsListing(answers[2])) << answers[2];
    for (const auto& terminal : terminals) {
        EXPECT_TRUE(terminal->ReadUntil("Run notice $(id)")) << terminal->Text();
        const std::string text = terminal->Text();
        EXPECT_EQ(text.find("Run notice"), text.rfind("Run notice")) << "shown twice";
    }
    EXPECT_EQ(SudoRuns(user, "message"), steps + 1) << SudoLines();
    EXPECT_EQ(SudoRuns(user, "loop"), loops + 1) << SudoLines();
    ExpectLogWithout("Run notice");

    steps = SudoRuns(user, "disconnect");
    answers = RunThroughWorker("SRV1", user, password, "DISCONNECT_SESSION", hangups);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1], "OK");
    EXPECT_TRUE(IsListing(answers[2])) << answers[2];
    for (const auto& terminal : terminals)
        EXPECT_TRUE(terminal->Ended(10000));
    EXPECT_EQ(SudoRuns(user, "disconnect"), steps + 1) << SudoLines();
    EXPECT_EQ(SudoRuns(user, "loop"), loops + 2) << SudoLines();

    std::vector<std::unique_ptr<TRemoteCommand>> stubborn;
    std::vector<TValues> logoffs;
    for (int i = 0; i < 4; ++i) {
        stubborn.push_back(std::make_unique<TRemoteCommand>(
            "trap '' TERM HUP; echo $(cat /proc/self/sessionid) $$; exec sleep 600", false));
        ASSERT_TRUE(stubborn.back()->ReadUntil("\n"));
        // The third names a session that is not there.
        logoffs.push_back(
            {{"SESSION_ID", QString::fromStdString(i == 2 ? "4294967294" : stubborn[i]->Word(0))}});
    }
    steps = SudoRuns(user, "logoff");
    answers = RunThroughWorker("SRV1", user, password, "LOGOFF_SESSION", logoffs);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[1], "OK");
    EXPECT_EQ(answers[2], Failure("Could not logoff session", ESRCH));
    EXPECT_TRUE(IsListing(answers[3])) << answers[3];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(WaitUntilGone(static_cast<pid_t>(std::stoi(stubborn[i]->Word(1))),
                                std::chrono::milliseconds(i == 2 ? 300 : 15000)),
                  i != 2)
            << i;
        if (i != 2) {
            EXPECT_FALSE(FindPid(Rows(answers[3]), stubborn[i]->Word(1))) << i;
        }
    }
    EXPECT_EQ(SudoRuns(user, "logoff"), steps + 1) << SudoLines();
    EXPECT_EQ(SudoRuns(user, "loop"), loops + 3) << SudoLines();
    // The one left alone is the client's and outlives its connection.
    ::kill(static_cast<pid_t>(std::stoi(stubborn[2]->Word(1))), SIGKILL);
}

// The loop under the real sudo trusts no line it reads: a forged line is
// answered 22 and ends it, and the kill sent after it is never read.
TEST_F(SudoFleet, TheRootLoopRefusesAForgedLineAndEnds)
{
    const std::string& user = gFleet.SudoNoPasswordUser;
    TShareConnection connection = Connection("SRV1", user, gFleet.SudoNoPasswordPassword);
    ASSERT_EQ(NetConnect(connection), 0);
    TRemoteCommand sleeper("echo $(cat /proc/self/sessionid) $$; exec sleep 600", false);
    ASSERT_TRUE(sleeper.ReadUntil("\n"));
    const std::string session = sleeper.Word(0), pid = sleeper.Word(1);
    sshlink::TMuxChannel channel;
    ASSERT_TRUE(channel.Open(
        sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV1", user),
        "exec sudo -n -- sh -c 'echo tsl-run; IFS= read -r tsl_l; [ \"$tsl_l\" = tsl-code ] && "
        "exec sh -s -- \"$@\"; echo \"T 22\"' tsl loop",
        10000));
    std::string line;
    ASSERT_TRUE(channel.ReadLine(line, 512, 10000));
    ASSERT_EQ(line, "tsl-run");
    ASSERT_TRUE(channel.Write("tsl-code\n" + ts::ssh::LoopCode() + "\n", 10000));
    ASSERT_TRUE(channel.ReadLine(line, 512, 10000));
    ASSERT_EQ(line, "tsl-loop");
    ASSERT_TRUE(channel.Write("kill " + pid + " 4294967294\n", 10000));
    ASSERT_TRUE(channel.ReadLine(line, 64, 10000));
    EXPECT_EQ(line, "T 3");
    ASSERT_TRUE(channel.Write(
        "kill " + pid + " " + session + ";id\nkill " + pid + " " + session + "\n", 10000));
    ASSERT_TRUE(channel.ReadLine(line, 64, 10000));
    EXPECT_EQ(line, "T 22");
    EXPECT_FALSE(channel.ReadLine(line, 64, 10000)) << line;
    EXPECT_FALSE(sleeper.Ended(300)) << "the kill after the forged line was read";
    channel.Close();
    EXPECT_EQ(NetDisconnect(connection), 0);
    ::kill(static_cast<pid_t>(std::stoi(pid)), SIGKILL);
}

// A wrong password is offered to sudo once: its own error, one failed
// attempt in sudo's log, an answer within sudo's own delay, the process left.
TEST_F(SudoFleet, AWrongSudoPasswordIsOneFailedAttemptWithItsOwnError)
{
    const std::string& user = gFleet.SudoPasswordUser;
    TShareConnection connection = Connection("SRV1", user, gFleet.SudoPasswordPassword);
    ASSERT_EQ(NetConnect(connection), 0);
    TRemoteCommand sleeper("echo $(cat /proc/self/sessionid) $$; exec sleep 600", false);
    ASSERT_TRUE(sleeper.ReadUntil("\n"));
    const std::string session = sleeper.Word(0), pid = sleeper.Word(1);
    const std::string failed = " : " + user + " : 1 incorrect password attempt ; ";
    const size_t failedBefore = gFleet.CountInSudoLog(failed);

    const auto start = std::chrono::steady_clock::now();
    const std::string answer = Vantor.Run(
        "SRV1", "KILL_PROCESS",
        {Account(user), {"PROCESS_ID", pid}, {"SESSION_ID", session}, {"SUDO_PASSWORD", "wrong"}});
    EXPECT_EQ(answer, Failure("Could not kill process", EBADE));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(::kill(static_cast<pid_t>(std::stoi(pid)), 0), 0) << "the process lives";
    EXPECT_EQ(gFleet.CountInSudoLog(failed), failedBefore + 1) << SudoLines();
    EXPECT_EQ(gFleet.CountInSudoLog("incorrect password attempts"), 0u);

    // Without a password sudo's rule cannot be met: it says so.
    EXPECT_EQ(Vantor.Run("SRV1", "KILL_PROCESS", {Account(user), {"PROCESS_ID", pid}}),
              Failure("Could not kill process", ENODATA));
    EXPECT_EQ(gFleet.CountInSudoLog(failed), failedBefore + 1);
    EXPECT_EQ(NetDisconnect(connection), 0);
    ::kill(static_cast<pid_t>(std::stoi(pid)), SIGKILL);
    EXPECT_TRUE(sleeper.Ended(10000));
}

// An account without sudo rights acts on its own processes as ever (the
// comma account's test); on another account's it is not allowed, and says so.
TEST_F(SudoFleet, AnAccountWithoutSudoRightsIsNotAllowed)
{
    TRemoteCommand terminal("echo $(cat /proc/self/sessionid) $$ ready; exec cat", true);
    ASSERT_TRUE(terminal.ReadUntil("ready"));
    const QString session = QString::fromStdString(terminal.Word(0));
    const QString pid = QString::fromStdString(terminal.Word(1));
    const std::string refused = " : " + gFleet.User1 + " : user NOT in sudoers ; ";
    struct {
        const char* sAction;
        TValues Values;
        const char* sFailure;
    } const cases[] = {
        {"KILL_PROCESS", {{"PROCESS_ID", pid}, {"SESSION_ID", session}}, "Could not kill process"},
        {"SEND_MESSAGE", {{"SESSION_ID", session}, {"MESSAGE", "x"}}, "Could not send message"},
        {"LOGOFF_SESSION", {{"SESSION_ID", session}}, "Could not logoff session"},
    };
    for (const auto& c : cases) {
        const size_t refusedBefore = gFleet.CountInSudoLog(refused);
        EXPECT_EQ(RunThroughWorker("SRV1", gFleet.User1, gFleet.Password1, c.sAction, {c.Values}),
                  std::vector<std::string>{Failure(c.sFailure, ENOTSUP)})
            << c.sAction;
        EXPECT_EQ(gFleet.CountInSudoLog(refused), refusedBefore + 1) << SudoLines();
    }
    EXPECT_EQ(terminal.Text().find("*** Message ***"), std::string::npos);
    EXPECT_FALSE(terminal.Ended(100)) << "the session lives";
}

// --- the password in no command line or environment --------------------

// The password as the script carries it: \0ooo for every byte.
std::string Octal(const std::string& Text)
{
    std::string out;
    for (unsigned char c : Text)
        out +=
            "\\0" + std::to_string(c >> 6) + std::to_string((c >> 3) & 7) + std::to_string(c & 7);
    return out;
}

// Run by the root test below, inside the fleet as its client: commands of
// the password-sudo account that run sudo -S, one of them held for seconds
// by sudo's delay after a wrong password.
TEST(SudoHeld, CommandsForTheWatcher)
{
    if (!std::getenv("TSLSSH_SUDO_HELD") || !gFleet.Load() || !gFleet.bSudo)
        GTEST_SKIP() << "run by SudoSecrets";
    const std::string& user = gFleet.SudoPasswordUser;
    const std::string& password = gFleet.SudoPasswordPassword;
    TVantor vantor;
    ASSERT_TRUE(vantor.Loaded());
    TRemoteCommand terminal("echo $(cat /proc/self/sessionid) $$ ready; exec cat", true);
    ASSERT_TRUE(terminal.ReadUntil("ready"));
    const std::string session = terminal.Word(0), pid = terminal.Word(1);
    {
        auto masters = std::make_shared<TMasterRegistry>();
        TShareConnection connection(QStringLiteral("SRV1"), QString::fromStdString(user),
                                    QString::fromStdString(password), masters);
        ASSERT_EQ(NetConnect(connection), 0);
        EXPECT_EQ(
            vantor.Run("SRV1", "KILL_PROCESS",
                       {Account(user), {"PROCESS_ID", pid}, {"SUDO_PASSWORD", password + "x"}}),
            Failure("Could not kill process", EBADE));
    }
    std::vector<std::string> answers =
        RunThroughWorker("SRV1", user, password, "SEND_MESSAGE",
                         {{{"SESSION_ID", QString::fromStdString(session)}, {"MESSAGE", "held"}}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(IsListing(answers[0])) << answers[0];
    EXPECT_TRUE(terminal.ReadUntil("held")) << terminal.Text();
    const std::vector<std::string> killed =
        RunThroughWorker("SRV1", user, password, "KILL_PROCESS",
                         {{{"PROCESS_ID", QString::fromStdString(pid)},
                           {"SESSION_ID", QString::fromStdString(session)}}});
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_TRUE(IsListing(killed[0])) << killed[0];
    EXPECT_TRUE(terminal.Ended(10000));
    answers.push_back(killed[0]);
    for (const std::string& answer : answers)
        EXPECT_EQ(answer.find(password), std::string::npos);
}

// As root: while the client runs those commands, no process of the machine
// (the plug-in, ssh, sshd, the script's shell, sudo, the root code) holds
// the password, plain or escaped, in its command line or environment, and
// no log or file of the fleet holds it.
TEST(SudoSecrets, ThePasswordIsInNoCommandLineOrEnvironmentWhileSudoRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "reads every process: runs as root";
    if (!gFleet.Load() || !gFleet.bSudo)
        GTEST_SKIP() << "no ssh test fleet with sudo";
    const std::string secrets[] = {gFleet.SudoPasswordPassword, gFleet.SudoPasswordPassword + "x",
                                   Octal(gFleet.SudoPasswordPassword)};
    const std::string self = ProgramFolder() + "/host_sudo_fleet_test";
    ::setenv("TSLSSH_SUDO_HELD", "1", 1);
    const pid_t client = ::fork();
    if (client == 0) {
        ::execl(TSLSSH_FLEET_SCRIPT, TSLSSH_FLEET_SCRIPT, "run", gFleet.State.c_str(), "--",
                self.c_str(), "--gtest_filter=SudoHeld.*", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(client, 0);
    std::set<std::string> found;
    size_t sudoSeen = 0, scans = 0;
    int status = 0;
    while (::waitpid(client, &status, WNOHANG) == 0) {
        ++scans;
        DIR* proc = ::opendir("/proc");
        ASSERT_TRUE(proc);
        while (dirent* entry = ::readdir(proc)) {
            const std::string pid = entry->d_name;
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string cmdline = ReadWhole("/proc/" + pid + "/cmdline");
            const std::string environ = ReadWhole("/proc/" + pid + "/environ");
            if (cmdline.rfind(std::string("sudo\0-k\0-S", 11), 0) == 0)
                ++sudoSeen;
            for (const std::string& secret : secrets)
                for (const std::string* text : {&cmdline, &environ})
                    if (text->find(secret) != std::string::npos)
                        found.insert(pid + " " + (text == &cmdline ? "cmdline " : "environ ") +
                                     ReadWhole("/proc/" + pid + "/comm"));
        }
        ::closedir(proc);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client's commands failed";
    EXPECT_TRUE(found.empty()) << *found.begin();
    EXPECT_GT(sudoSeen, 0u) << "sudo -S never seen in " << scans << " scans";
    for (const char* log : {"/sudo.log", "/sshd.log", "/fleet.conf"})
        for (const std::string& secret : secrets)
            EXPECT_EQ(ReadWhole(gFleet.State + log).find(secret), std::string::npos) << log;
}

} // namespace

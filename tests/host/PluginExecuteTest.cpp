/*
 * Drives the executor against a test action plug-in in a temporary program folder, with share
 * connections replaced by functions that only log. A test queues requests with AddRequest, starts
 * a run and spins the event loop until OnAllComplete has been counted. It then compares two
 * records: events, the callbacks in the order they were raised, and the probe's log of connections
 * and plug-in calls. Values set on a request steer the plug-in: GATE makes the call wait, OUTPUT
 * gives its answer and THROW makes it throw. Tests that look at frees or unloading also wait for
 * all workers first.
 */
#include "HostProbe.h"
#include "HostTestSupport.h"
#include "NetConnectUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "PluginExecuteUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {
// What the recorded connection answers: 0, or the code of a refused logon.
int iConnectResult = 0;

// Takes the place of the real connect call: it opens nothing, logs the credentials as
// computer|user|password and returns the planned result. The user part shows whether the domain
// was joined to it, as in "connect srv1|CORP\admin|secret".
int RecordConnect(TShareConnection& Connection)
{
    HostProbe::Record("connect " + Utf8(Connection.Computer()) + "|" + Utf8(Connection.UserName()) +
                      "|" + Utf8(Connection.Password()));
    return iConnectResult;
}

int RecordDisconnect(TShareConnection& Connection)
{
    HostProbe::Record("disconnect " + Utf8(Connection.Computer()));
    return 0;
}

// Splits at white space, so the line "complete srv3 1 12" gives the position as words[2] and the
// total as words[3]. This holds as long as computer names contain no blanks.
std::vector<std::string> Words(const std::string& sText)
{
    std::vector<std::string> words;
    std::istringstream stream(sText);
    for (std::string sWord; stream >> sWord;)
        words.push_back(sWord);
    return words;
}

class PluginExecuteTest : public HostFixture {
protected:
    // Places sPlugin where the executor looks for the action plug-in.
    QString InstallPlugin(const QString& sPlugin)
    {
        const QString sDir = folder.path() + "/Plugins/Actions";
        QDir().mkpath(sDir);
        const QString sPath = sDir + "/Vantor.so";
        // The link gives any test plug-in the one file name the executor looks for. QFile::link
        // fails on an existing name, so a second plug-in can be installed only after the first
        // link is removed.
        EXPECT_TRUE(QFile::link(sPlugin, sPath));
        return sPath;
    }

    void Attach(TPluginExecute& execute)
    {
        // Both overrides have to be in place before Start, or the run would look for the plug-in
        // and open connections outside the test.
        execute.OverrideProgramFolder(folder.path());
        execute.OverrideShareConnection(&RecordConnect, &RecordDisconnect);
        execute.OnStart = [this](TPluginExecute* Sender, const QString&, const QString& Computer,
                                 int Position, int Total) {
            // Compares with the executor attached last, so a callback that passes on another
            // object fails the test.
            EXPECT_EQ(Sender, sender);
            events.push_back("start " + Utf8(Computer) + " " + std::to_string(Position) + " " +
                             std::to_string(Total));
        };
        execute.OnData = [this](TPluginExecute*, const QString&, const QString& Computer,
                                const QString& Data) {
            events.push_back("data " + Utf8(Computer) + " " + Utf8(Data));
        };
        execute.OnComplete = [this](TPluginExecute*, const QString&, const QString& Computer,
                                    int Position, int Total) {
            events.push_back("complete " + Utf8(Computer) + " " + std::to_string(Position) + " " +
                             std::to_string(Total));
        };
        execute.OnAllComplete = [this](TPluginExecute*, const QString& Action) {
            events.push_back("all " + Utf8(Action));
            ++iAllComplete;
        };
        sender = &execute;
    }

    // iAllComplete goes on counting across runs. A test with several runs either sets it back to 0
    // or asks for a higher iCount each time; otherwise the wait would return at once.
    bool WaitAllComplete(int iCount = 1)
    {
        return SpinUntil([&] { return iAllComplete >= iCount; });
    }

    TPluginExecute* sender = nullptr;
};

TEST_F(PluginExecuteTest, TwelveComputersRunFiveAtATimeAndCompleteInPositionOrder)
{
    InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    // Every request stops at the same gate, so the run comes to rest with five computers inside
    // the plug-in and seven still pending.
    for (int i = 1; i <= 12; ++i)
        execute.AddRequest(QStringLiteral("srv%1").arg(i), "u", "p", "")->SetValue("GATE", "run");
    execute.Start("LIST");

    ASSERT_TRUE(SpinUntil([] { return HostProbe::Waiting("run") == 5; }));
    SpinPending();
    // Starts report position 0, since the computer has not completed yet; the total is already
    // that of the whole run.
    EXPECT_THAT(EventsStartingWith("start"),
                testing::UnorderedElementsAre("start srv1 0 12", "start srv2 0 12",
                                              "start srv3 0 12", "start srv4 0 12",
                                              "start srv5 0 12"));

    HostProbe::OpenGate("run");
    ASSERT_TRUE(WaitAllComplete());
    SpinPending();

    EXPECT_EQ(HostProbe::MaxHandles(), 5);
    std::vector<std::string> positions;
    // Positions number the completions in the order they happen, not the computers: srv4 may well
    // be the one that completes as 1 of 12.
    for (const std::string& sEvent : EventsStartingWith("complete")) {
        const std::vector<std::string> words = Words(sEvent);
        positions.push_back(words[2] + " " + words[3]);
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= 12; ++i)
        expected.push_back(std::to_string(i) + " 12");
    EXPECT_THAT(positions, ElementsAreArray(expected));
    EXPECT_EQ(iAllComplete, 1);
    EXPECT_EQ(events.back(), "all LIST");
    for (int i = 1; i <= 12; ++i) {
        const std::string sComputer = "srv" + std::to_string(i);
        // The position stays 0 even for srv6 to srv12, which start after others have completed. A
        // missing start would give events.size() and fail the comparison with iData.
        const size_t iStart = IndexOf("start " + sComputer + " 0 12");
        const size_t iData = IndexOf("data " + sComputer + " DATA " + sComputer + " LIST");
        ASSERT_LT(iData, events.size()) << sComputer;
        EXPECT_LT(iStart, iData) << sComputer;
        // The blank after the name keeps "srv1" from also matching srv10, srv11 and srv12.
        const std::vector<std::string> completes =
            EventsStartingWith("complete " + sComputer + " ");
        ASSERT_EQ(completes.size(), 1u) << sComputer;
        EXPECT_LT(iData, IndexOf(completes[0])) << sComputer;
    }
}

// Computers added to a run under way (an automatic refresh asks again only
// for the servers that have answered) queue behind those still pending: the
// limit of five holds, the positions go on, and one OnAllComplete ends it.
TEST_F(PluginExecuteTest, StartMoreJoinsTheRunUnderWay)
{
    InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    // Six computers leave one pending behind the limit of five, so the three added later have a
    // queue to join.
    for (int i = 1; i <= 6; ++i)
        execute.AddRequest(QStringLiteral("srv%1").arg(i), "", "", "")->SetValue("GATE", "run");
    // With no run under way, StartMore begins one just as Start would.
    execute.StartMore("LIST");
    ASSERT_TRUE(SpinUntil([] { return HostProbe::Waiting("run") == 5; }));
    EXPECT_TRUE(execute.Running());
    for (int i = 7; i <= 9; ++i)
        execute.AddRequest(QStringLiteral("srv%1").arg(i), "", "", "")->SetValue("GATE", "run");
    execute.StartMore("LIST");
    SpinPending();
    // The three new computers may not take extra slots: five stay at the gate and four are now
    // pending, srv6 and srv7 to srv9.
    EXPECT_EQ(HostProbe::Waiting("run"), 5);

    HostProbe::OpenGate("run");
    ASSERT_TRUE(WaitAllComplete());
    SpinPending();
    EXPECT_FALSE(execute.Running());
    EXPECT_EQ(HostProbe::MaxHandles(), 5);
    std::vector<std::string> positions;
    for (const std::string& sEvent : EventsStartingWith("complete"))
        positions.push_back(Words(sEvent)[2] + " " + Words(sEvent)[3]);
    // The gate opened after the second StartMore, so even the first completion reports the raised
    // total of 9.
    EXPECT_THAT(positions,
                ElementsAre("1 9", "2 9", "3 9", "4 9", "5 9", "6 9", "7 9", "8 9", "9 9"));
    EXPECT_EQ(EventsStartingWith("data").size(), 9u);
    EXPECT_EQ(iAllComplete, 1);
    EXPECT_EQ(events.back(), "all LIST");
}

TEST_F(PluginExecuteTest, DuplicateNamesShareOneWorkerWithTheFirstCredentials)
{
    InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    // Names are compared without outer blanks and without regard to case, so "srv1 " and "\tSRV1"
    // are one computer. The first spelling, trimmed, is the one used in events and calls.
    TPluginRequest* first = execute.AddRequest("srv1 ", "admin", "secret", "CORP");
    first->SetValue("OUTPUT", "first");
    TPluginRequest* second = execute.AddRequest("\tSRV1", "other", "wrong", "");
    second->SetValue("OUTPUT", "second");
    second->SetValue("PROCESS_ID", "12");
    // Value names, unlike computer names, keep their case: PROCESS_ID and process_id both reach
    // the plug-in, in the order they were set.
    second->SetValue("process_id", "13");
    EXPECT_EQ(execute.ComputerTotal(), 1);

    execute.Start("KILL_PROCESS");
    ASSERT_TRUE(WaitAllComplete());
    ASSERT_TRUE(WaitForAllWorkers());

    // Both requests answer under one start and one completion. The total is 1 because these events
    // count computers, not requests.
    EXPECT_THAT(events, ElementsAre("start srv1 0 1", "data srv1 first", "data srv1 second",
                                    "complete srv1 1 1", "all KILL_PROCESS"));
    // The exact order matters. The library is loaded before the connection opens, and the
    // connection is open before the plug-in gets its handle; the end runs in reverse. A clear
    // precedes the values of each request, so nothing of the first leaks into the second, and
    // password and account have to be set again. MORE_FOLLOWS is set for the first request alone,
    // as the second is the last.
    EXPECT_THAT(HostProbe::Log(),
                ElementsAre("load", "connect srv1|CORP\\admin|secret", "init srv1", "clear srv1",
                            "set srv1 OUTPUT=first", "set srv1 SUDO_PASSWORD=secret",
                            "set srv1 REMOTE_ACCOUNT=CORP\\admin", "set srv1 MORE_FOLLOWS=1",
                            "exec srv1 KILL_PROCESS", "clear srv1", "set srv1 OUTPUT=second",
                            "set srv1 PROCESS_ID=12", "set srv1 process_id=13",
                            "set srv1 SUDO_PASSWORD=secret", "set srv1 REMOTE_ACCOUNT=CORP\\admin",
                            "exec srv1 KILL_PROCESS", "free srv1", "disconnect srv1", "unload"));
}

TEST_F(PluginExecuteTest, CredentialsReachTheShareConnection)
{
    struct Case {
        const char* sName;
        const char* sUser;
        const char* sPassword;
        const char* sDomain;
        const char* sConnect;
    };
    // Each case uses its name as the computer name, so one run covers all three and the log lines
    // can be told apart. Without any credentials a connection is still opened, with both fields
    // blank.
    const Case cases[] = {
        {"no-domain", "admin", "pw", "", "connect no-domain|admin|pw"},
        {"with-domain", "admin", "pw", "CORP", "connect with-domain|CORP\\admin|pw"},
        {"empty", "", "", "", "connect empty||"},
    };
    InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    for (const Case& c : cases)
        execute.AddRequest(c.sName, c.sUser, c.sPassword, c.sDomain);
    execute.Start("LIST");
    ASSERT_TRUE(WaitAllComplete());
    for (const Case& c : cases) {
        EXPECT_THAT(HostProbe::LogStartingWith(std::string("connect ") + c.sName + "|"),
                    ElementsAre(c.sConnect))
            << c.sName;
        EXPECT_THAT(HostProbe::LogStartingWith(std::string("disconnect ") + c.sName),
                    testing::SizeIs(1))
            << c.sName;
    }
}

// The password goes to the plug-in with each command, for the server's sudo,
// and only when one was given; a listing never gets it.
TEST_F(PluginExecuteTest, ThePasswordReachesTheCommandsForSudoOnly)
{
    InstallPlugin(HOST_TEST_ACTION);
    const std::string set = "set " VANTOR_VALUE_SUDO_PASSWORD "=";
    // The log lines that hand a password to this computer's plug-in handle, one for each request
    // that carried it.
    auto passwordsSet = [&](const char* sComputer) {
        return HostProbe::LogStartingWith("set " + std::string(sComputer) + " " +
                                          VANTOR_VALUE_SUDO_PASSWORD "=");
    };
    int iRuns = 0;
    // The lower-case "list" checks that a listing is recognised in either case; taken for a
    // command, it would be handed the password.
    for (const char* sAction : {"KILL_PROCESS", "list"}) {
        HostProbe::Reset();
        TPluginExecute execute;
        Attach(execute);
        // The accented letter and the blank show that a password arrives unchanged, neither
        // trimmed nor re-encoded.
        TPluginRequest* request = execute.AddRequest("given", "admin", "p\u00e9 w", "");
        request->SetValue("PROCESS_ID", "1");
        execute.AddRequest("given", "admin", "p\u00e9 w", "")->SetValue("PROCESS_ID", "2");
        execute.AddRequest("keys", "", "", "")->SetValue("PROCESS_ID", "3");
        execute.AddRequest("user-only", "admin", "", "")->SetValue("PROCESS_ID", "4");
        execute.Start(sAction);
        // Each run's own end: the count goes on from the run before.
        ASSERT_TRUE(WaitAllComplete(++iRuns));
        const bool bList = std::string(sAction) == "list";
        // The computer has two requests, so a command must carry the password twice, once for
        // each; the listing must not carry it at all.
        EXPECT_EQ(passwordsSet("given"),
                  bList ? std::vector<std::string>{}
                        : std::vector<std::string>(2, "set given " VANTOR_VALUE_SUDO_PASSWORD
                                                      "=p\u00e9 w"))
            << sAction;
        EXPECT_TRUE(passwordsSet("keys").empty()) << sAction;
        EXPECT_TRUE(passwordsSet("user-only").empty()) << sAction;
        // The account the computer was opened as goes with every request,
        // listings included; the user's own default is no value at all.
        for (const char* sComputer : {"given", "user-only", "keys"}) {
            // Expected account lines follow the number of requests: two for "given", one for
            // "user-only", none for "keys". A user name without a password is enough to name the
            // account.
            const bool bNamed = std::string(sComputer) != "keys";
            EXPECT_EQ(HostProbe::LogStartingWith("set " + std::string(sComputer) +
                                                 " " VANTOR_VALUE_REMOTE_ACCOUNT "="),
                      std::vector<std::string>(bNamed ? (sComputer[0] == 'g' ? 2 : 1) : 0,
                                               "set " + std::string(sComputer) +
                                                   " " VANTOR_VALUE_REMOTE_ACCOUNT "=admin"))
                << sAction << " " << sComputer;
        }
    }
}

// Credentials that fail never turn into the calls of another identity: the
// computer gets its error line and no plug-in call. Without credentials the
// calls go ahead with the current user's keys, as they always did.
TEST_F(PluginExecuteTest, AFailedLoginWithCredentialsMakesNoCall)
{
    InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    // Every connection of this run is refused with 13, also the one without credentials. The
    // workers read this value, so it is set before Start and put back once they have all ended.
    iConnectResult = 13;
    execute.AddRequest("named", "admin", "", "")->SetValue("PROCESS_ID", "42");
    execute.AddRequest("named", "admin", "", "")->SetValue("PROCESS_ID", "43");
    // A password alone or a domain alone already counts as credentials, so these two computers
    // must be stopped just like the one with a user name.
    execute.AddRequest("password", "", "pw", "");
    execute.AddRequest("domain", "", "", "CORP");
    execute.AddRequest("keys", "", "", "");
    execute.Start("KILL_PROCESS");
    ASSERT_TRUE(WaitAllComplete());
    ASSERT_TRUE(WaitForAllWorkers());
    iConnectResult = 0;

    for (const char* sComputer : {"named", "password", "domain"}) {
        // One error line per computer, even for "named" with its two requests. Of the two blanks,
        // the first belongs to the event format and the second to the answer itself.
        EXPECT_THAT(EventsStartingWith(std::string("data ") + sComputer + " "),
                    ElementsAre(std::string("data ") + sComputer +
                                "  ERROR: Could not open connection to server (13)"))
            << sComputer;
        EXPECT_THAT(HostProbe::LogStartingWith(std::string("init ") + sComputer),
                    testing::IsEmpty())
            << sComputer;
    }
    EXPECT_THAT(EventsStartingWith("complete"), testing::SizeIs(4));
    // This connection was refused as well, yet the plug-in is called, because no other identity
    // had been asked for.
    EXPECT_THAT(HostProbe::LogStartingWith("init keys"), ElementsAre("init keys"));
    EXPECT_THAT(HostProbe::LogStartingWith("exec keys"), ElementsAre("exec keys KILL_PROCESS"));
}

// Once a password is in the program, neither a core dump nor a debugger of
// the same user may read it.
TEST_F(PluginExecuteTest, APasswordKeepsTheProgramOutOfCoreDumps)
{
    TPluginExecute execute;
    // Handing over the password must be enough by itself; no plug-in is installed and no run is
    // started.
    execute.AddRequest("srv2", "admin", "pw", "");
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
}

TEST_F(PluginExecuteTest, TextsCrossThePluginAsUtf8)
{
    InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    const QString sComputer = QString::fromUtf8("sérvér-東京");
    const QString sAnswer = QString::fromUtf8("COMPUTER,PROCESS_NAME\r\nsérvér,Grüße ✓\r\n");
    // The value name holds a non-ASCII letter as well, so computer, name and value are each
    // checked on the way into the plug-in, and the answer on the way back.
    execute.AddRequest(sComputer, "", "", "")->SetValue(QString::fromUtf8("NÄME"), sAnswer);
    execute.AddRequest(sComputer, "", "", "")->SetValue("OUTPUT", sAnswer);
    execute.Start("LIST");
    ASSERT_TRUE(WaitAllComplete());

    EXPECT_THAT(HostProbe::LogStartingWith("init"), ElementsAre("init sérvér-東京"));
    // No password or account line appears, because the requests carry no credentials. The line
    // breaks inside the answer have to survive too.
    EXPECT_THAT(HostProbe::LogStartingWith("set"),
                ElementsAre("set sérvér-東京 NÄME=" + Utf8(sAnswer),
                            "set sérvér-東京 MORE_FOLLOWS=1",
                            "set sérvér-東京 OUTPUT=" + Utf8(sAnswer)));
    EXPECT_EQ(EventsStartingWith("data").back(), "data sérvér-東京 " + Utf8(sAnswer));
}

TEST_F(PluginExecuteTest, CancelAllSilencesTheRunFreesEverythingAndAllowsANewStart)
{
    const QString sPlugin = InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    // Three requests for each of eight computers: five workers stop in their first request with
    // two more to go, and three computers stay pending. CancelAll has to deal with both groups.
    for (int i = 1; i <= 8; ++i) {
        const QString sComputer = QStringLiteral("old%1").arg(i);
        execute.AddRequest(sComputer, "", "", "")->SetValue("GATE", "held");
        execute.AddRequest(sComputer, "", "", "");
        execute.AddRequest(sComputer, "", "", "");
    }
    execute.Start("LIST");
    ASSERT_TRUE(SpinUntil([] { return HostProbe::Waiting("held") == 5; }));
    SpinPending();

    execute.CancelAll();
    // Counted after CancelAll has returned, so from here on a line naming an old computer is an
    // error.
    const size_t iEventsAtCancel = events.size();
    EXPECT_EQ(execute.ComputerTotal(), 0);

    // A new run starts at once, while the cancelled workers are still held.
    execute.AddRequest("new1", "", "", "");
    execute.AddRequest("new2", "", "", "");
    execute.Start("LIST");
    // The cancelled workers still sit at their gate. If they took up slots of the new run, all
    // five would be occupied and this wait would time out.
    ASSERT_TRUE(WaitAllComplete());
    HostProbe::OpenGate("held");
    ASSERT_TRUE(WaitForAllWorkers());

    const std::vector<std::string> after(events.begin() + iEventsAtCancel, events.end());
    for (const std::string& sEvent : after)
        EXPECT_THAT(sEvent, testing::Not(HasSubstr("old"))) << "event after CancelAll";
    // Either of the new computers may complete first, so just the positions are fixed. Numbering
    // starts again at 1 with a total of 2, untouched by the cancelled run.
    EXPECT_THAT(EventsStartingWith("complete"),
                ElementsAre(testing::EndsWith(" 1 2"), testing::EndsWith(" 2 2")));
    EXPECT_THAT(EventsStartingWith("start"), testing::Contains("start new1 0 2"));
    EXPECT_THAT(EventsStartingWith("start"), testing::Contains("start new2 0 2"));
    EXPECT_EQ(iAllComplete, 1);

    // The call in progress cannot be broken off, so each held worker finishes that one, skips its
    // other two requests and still frees its handle and closes its connection.
    for (int i = 1; i <= 5; ++i) {
        const std::string sComputer = "old" + std::to_string(i);
        EXPECT_THAT(HostProbe::LogStartingWith("exec " + sComputer + " "), testing::SizeIs(1))
            << sComputer;
        EXPECT_THAT(HostProbe::LogStartingWith("free " + sComputer), testing::SizeIs(1))
            << sComputer;
        EXPECT_THAT(HostProbe::LogStartingWith("disconnect " + sComputer), testing::SizeIs(1));
    }
    // These three were pending at the cancel, so no handle may be created for them.
    for (int i = 6; i <= 8; ++i)
        EXPECT_THAT(HostProbe::LogStartingWith("init old" + std::to_string(i)), testing::IsEmpty());
    // Unloading comes after the last free and disconnect, since the plug-in's code has to stay
    // mapped until its calls are over.
    EXPECT_EQ(HostProbe::Log().back(), "unload");
    EXPECT_FALSE(LibraryIsLoaded(sPlugin));
}

TEST_F(PluginExecuteTest, CancelAllInsideOnCompleteEndsTheRun)
{
    InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    // Replaces the callback set by Attach. It cancels while the executor is still in the middle of
    // raising the event, so the executor must not go on with the old run when the callback
    // returns.
    execute.OnComplete = [&](TPluginExecute* Sender, const QString&, const QString& Computer, int,
                             int) {
        events.push_back("complete " + Utf8(Computer));
        Sender->CancelAll();
    };
    // A gate for each computer lets srv1 complete alone while the others that have started stay
    // inside their calls.
    for (int i = 1; i <= 7; ++i)
        execute.AddRequest(QStringLiteral("srv%1").arg(i), "", "", "")
            ->SetValue("GATE", QStringLiteral("g%1").arg(i));
    execute.Start("LIST");
    ASSERT_TRUE(SpinUntil([] { return HostProbe::Waiting("g1") == 1; }));
    HostProbe::OpenGate("g1");
    ASSERT_TRUE(SpinUntil([&] { return !EventsStartingWith("complete").empty(); }));
    HostProbe::OpenAllGates();
    ASSERT_TRUE(WaitForAllWorkers());

    EXPECT_THAT(EventsStartingWith("complete"), ElementsAre("complete srv1"));
    // A cancelled run has no end event, even though srv1 completed normally.
    EXPECT_EQ(iAllComplete, 0);
    // Five handles were asked for at the start. The slot that srv1 gave up may not be passed on to
    // srv6 or srv7.
    EXPECT_THAT(HostProbe::LogStartingWith("init"), testing::SizeIs(5));
}

TEST_F(PluginExecuteTest, DestroyingTheExecutorWhileWorkersRunIsClean)
{
    const QString sPlugin = InstallPlugin(HOST_TEST_ACTION);
    auto* execute = new TPluginExecute;
    Attach(*execute);
    // The second request of each computer tells whether a worker goes on after its executor is
    // gone; "pending" does the same for a computer that has not started.
    for (int i = 1; i <= 5; ++i) {
        execute->AddRequest(QStringLiteral("srv%1").arg(i), "", "", "")->SetValue("GATE", "held");
        execute->AddRequest(QStringLiteral("srv%1").arg(i), "", "", "");
    }
    execute->AddRequest("pending", "", "", "");
    execute->Start("LIST");
    ASSERT_TRUE(SpinUntil([] { return HostProbe::Waiting("held") == 5; }));
    SpinPending();
    const size_t iEventsAtDestroy = events.size();

    delete execute;
    // The workers leave their plug-in call after the delete, so from here on they may not touch
    // the executor or raise an event.
    HostProbe::OpenGate("held");
    ASSERT_TRUE(WaitForAllWorkers());

    EXPECT_EQ(events.size(), iEventsAtDestroy);
    EXPECT_THAT(HostProbe::LogStartingWith("free"), testing::SizeIs(5));
    // One call for each of the five workers: the second requests are dropped, while all five
    // handles are still freed.
    EXPECT_THAT(HostProbe::LogStartingWith("exec"), testing::SizeIs(5));
    EXPECT_THAT(HostProbe::LogStartingWith("init pending"), testing::IsEmpty());
    EXPECT_FALSE(LibraryIsLoaded(sPlugin));
}

TEST_F(PluginExecuteTest, UnusablePluginGivesStartAndCompleteOnly)
{
    struct Case {
        const char* sWhat;
        const char* sPlugin; // empty: no plug-in file at all
        const char* sComputer;
        std::vector<std::string> log;
    };
    // The logs show how far each run gets. With an export missing, the library is unloaded before
    // any connection is made. With a null handle, the connection is closed again, but free is not
    // called because there is nothing to free.
    const Case cases[] = {
        {"missing-export", HOST_TEST_ACTION_NOCLEAR, "srv1", {"load", "unload"}},
        {"null-handle",
         HOST_TEST_ACTION,
         "null-srv",
         {"load", "connect null-srv||", "init null-srv", "disconnect null-srv", "unload"}},
        {"no-plugin-file", "", "srv1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        HostProbe::Reset();
        events.clear();
        iAllComplete = 0;
        // Removes the link of the case before; InstallPlugin could not replace it, and the last
        // case needs the file to be absent.
        QDir(folder.path() + "/Plugins").removeRecursively();
        if (*c.sPlugin)
            InstallPlugin(c.sPlugin);
        TPluginExecute execute;
        Attach(execute);
        // Were the request carried out in spite of the unusable plug-in, "never" would show up as
        // a data event.
        execute.AddRequest(c.sComputer, "", "", "")->SetValue("OUTPUT", "never");
        execute.Start("LIST");
        ASSERT_TRUE(WaitAllComplete());
        ASSERT_TRUE(WaitForAllWorkers());
        const std::string sComputer = c.sComputer;
        EXPECT_THAT(events, ElementsAre("start " + sComputer + " 0 1",
                                        "complete " + sComputer + " 1 1", "all LIST"));
        EXPECT_THAT(HostProbe::Log(), ElementsAreArray(c.log));
    }
}

TEST_F(PluginExecuteTest, ThrowingPluginStillCompletesWithAnErrorAnswer)
{
    const QString sPlugin = InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    execute.AddRequest("srv1", "", "", "")->SetValue("OUTPUT", "fine");
    // The throwing request sits between two ordinary ones: the answer before it must be kept, and
    // the request after it must not run.
    execute.AddRequest("srv1", "", "", "")->SetValue("THROW", "plug-in exploded");
    execute.AddRequest("srv1", "", "", "")->SetValue("OUTPUT", "never");
    execute.AddRequest("srv2", "", "", "")->SetValue("OUTPUT", "other");
    execute.Start("LIST");
    ASSERT_TRUE(WaitAllComplete());
    ASSERT_TRUE(WaitForAllWorkers());

    // Events of srv2 may fall anywhere between those of srv1, so they are filtered out first. What
    // stays is one start, two data lines, one completion and the end of the run.
    const std::vector<std::string> srv1 = [&] {
        std::vector<std::string> result;
        for (const std::string& sEvent : events)
            if (sEvent.find(" srv1 ") != std::string::npos || sEvent.rfind("all", 0) == 0)
                result.push_back(sEvent);
        return result;
    }();
    ASSERT_EQ(srv1.size(), 5u);
    EXPECT_EQ(srv1[0], "start srv1 0 2");
    EXPECT_EQ(srv1[1], "data srv1 fine");
    EXPECT_THAT(srv1[2], HasSubstr("ERROR:"));
    EXPECT_THAT(srv1[2], HasSubstr("plug-in exploded"));
    // The position is left open because srv2 may complete before or after srv1.
    EXPECT_THAT(srv1[3], testing::StartsWith("complete srv1 "));
    EXPECT_EQ(events.back(), "all LIST");
    EXPECT_THAT(EventsStartingWith("data srv2"), ElementsAre("data srv2 other"));
    // Two calls, the good one and the one that throws; the third request is dropped. The handle is
    // still freed once, and the other computer keeps its own answer.
    EXPECT_THAT(HostProbe::LogStartingWith("exec srv1"), testing::SizeIs(2));
    EXPECT_THAT(HostProbe::LogStartingWith("free srv1"), testing::SizeIs(1));
    EXPECT_FALSE(LibraryIsLoaded(sPlugin));
}

// Every request of a computer but its last tells the plug-in that more
// follow, and progress counts requests, also those that never ran.
TEST_F(PluginExecuteTest, RequestsSayMoreFollowAndProgressCountsThem)
{
    InstallPlugin(HOST_TEST_ACTION);
    for (bool bAnnounce : {true, false}) {
        SCOPED_TRACE(bAnnounce ? "announced" : "as before");
        HostProbe::Reset();
        events.clear();
        iAllComplete = 0;
        TPluginExecute execute;
        Attach(execute);
        execute.SetAnnounceFollowing(bAnnounce);
        execute.OnProgress = [this](TPluginExecute*, const QString& Action, const QString& Computer,
                                    int Position, int Total) {
            events.push_back("progress " + Utf8(Computer) + " " + std::to_string(Position) + " " +
                             std::to_string(Total) + " " + Utf8(Action));
        };
        for (int i = 0; i < 3; ++i)
            execute.AddRequest("srv1", "", "", "");
        execute.AddRequest("srv2", "", "", "");
        execute.AddRequest("null-srv", "", "", "");
        execute.AddRequest("null-srv", "", "", "");
        // Requests are counted one by one, 3 + 1 + 2 = 6, although they belong to just three
        // computers.
        EXPECT_EQ(execute.RequestTotal(), 6);
        execute.Start("KILL_PROCESS");
        ASSERT_TRUE(WaitAllComplete());
        ASSERT_TRUE(WaitForAllWorkers());

        // Of its three requests srv1 announces more with the first two. srv2 has a single request,
        // and null-srv gets no handle on which a value could be set.
        const std::vector<std::string> announced{"set srv1 MORE_FOLLOWS=1",
                                                 "set srv1 MORE_FOLLOWS=1"};
        EXPECT_EQ(HostProbe::LogStartingWith("set"),
                  bAnnounce ? announced : std::vector<std::string>{});
        // Positions rise to the total; the computer without a handle counts
        // its two requests at once, when it completes.
        std::vector<int> positions;
        for (const std::string& sEvent : EventsStartingWith("progress")) {
            // A line reads "progress srv1 2 6 KILL_PROCESS", so word 2 is the position, word 3 the
            // total and word 4 the action.
            const std::vector<std::string> words = Words(sEvent);
            positions.push_back(std::stoi(words[2]));
            EXPECT_EQ(words[3], "6");
            EXPECT_EQ(words[4], "KILL_PROCESS");
        }
        // Sorted and without duplicates means strictly rising. Five events cover six requests, so
        // one step is 2: the positions are 1 2 3 4 6 if null-srv comes last and 2 3 4 5 6 if it
        // comes first.
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(std::set<int>(positions.begin(), positions.end()).size(), positions.size());
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.back(), 6);
        EXPECT_THAT(EventsStartingWith("progress srv1 "), testing::SizeIs(3));
        EXPECT_THAT(EventsStartingWith("progress srv2 "), testing::SizeIs(1));
        EXPECT_THAT(EventsStartingWith("progress null-srv "), testing::SizeIs(1));
        // Each request's progress follows its answer; the computer's completion follows both.
        for (const char* sComputer : {"srv1", "srv2", "null-srv"}) {
            const std::string sName = sComputer;
            std::vector<size_t> data, progress;
            for (size_t i = 0; i < events.size(); ++i) {
                if (events[i].rfind("data " + sName + " ", 0) == 0)
                    data.push_back(i);
                if (events[i].rfind("progress " + sName + " ", 0) == 0)
                    progress.push_back(i);
            }
            // The progress line has to be the very next event after its answer, with no other
            // computer's event between them. null-srv has no answers, so the loop is skipped for
            // it and just its completion order is checked. at() throws when a progress line is
            // missing, which fails the test instead of reading past the end.
            for (size_t k = 0; k < data.size(); ++k)
                EXPECT_EQ(progress.at(k), data[k] + 1) << sName;
            EXPECT_LT(progress.back(), IndexOf(EventsStartingWith("complete " + sName + " ")[0]));
        }
    }
}

TEST_F(PluginExecuteTest, NothingQueuedOrClearedRaisesNothing)
{
    InstallPlugin(HOST_TEST_ACTION);
    TPluginExecute execute;
    Attach(execute);
    // Starting with an empty queue raises no event at all, not even OnAllComplete, so a caller
    // cannot count on an end event when nothing was queued.
    execute.Start("LIST");
    execute.AddRequest("srv1", "", "", "");
    execute.AddRequest("srv2", "", "", "");
    EXPECT_EQ(execute.ComputerTotal(), 2);
    execute.Clear();
    EXPECT_EQ(execute.ComputerTotal(), 0);
    execute.Start("LIST");
    // Checked right after Start, before any event is handled: no worker may have been created for
    // the cleared requests.
    EXPECT_EQ(TPluginExecuteThread::LiveCount(), 0);
    // Gives an event that was wrongly queued the chance to arrive before events is checked.
    SpinPending();
    EXPECT_THAT(events, testing::IsEmpty());
    EXPECT_THAT(HostProbe::Log(), testing::IsEmpty());
}
}

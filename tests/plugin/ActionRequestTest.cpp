/*
 * Drives TActionRequest against a simulated provider and pins down the exact bytes, result codes
 * and provider calls of each action. The fixture owns the provider and one request. A test changes
 * the provider's state, runs an action through the fixture's helper, then reads the answer, the
 * result and what the provider recorded. The request is reused between runs, so values must be
 * cleared each time, while session users and an announced run of commands carry over. The derived
 * fixture chains commands into such runs, and the last test has the snapshot throw to see that the
 * connection still closes.
 */
#include "ActionRequest.h"
#include "SimulatedServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

namespace vantor {
namespace {

using test::TSimProvider;

// The spaces before the last three column names are part of the expected bytes, and the listing
// test pins the whole line at 58 bytes including its CR LF.
const std::string kHeader = "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n";

ts::TSessionRecord Session(uint32_t SessionId, std::string UserName)
{
    ts::TSessionRecord session;
    session.SessionId = SessionId;
    session.UserName = std::move(UserName);
    return session;
}

ts::TProcessRecord Process(uint32_t SessionId, uint32_t ProcessId, std::string Name)
{
    ts::TProcessRecord process;
    process.SessionId = SessionId;
    process.ProcessId = ProcessId;
    process.ProcessName = std::move(Name);
    return process;
}

// A small server: the system session, two user sessions (one with a
// non-ASCII name), one without a user, and processes in sessions that the
// snapshot has no record of.
void FillServer(test::TSimState& State)
{
    // Tests rely on these positions: Sessions[1] is session 2, whose user one of them renames.
    State.Sessions = {Session(0, ""), Session(2, "user1"), Session(3, "J\u00fcrgen"),
                      Session(5, "")};
    // The order matters too: a test that cuts this list to three entries keeps process 0,
    // services.exe and notepad.exe. The name "a,b" is there to force quoting, and process 0 is
    // there because a plain LIST omits it.
    State.Processes = {Process(0, 0, "System Idle Process"),
                       Process(0, 596, "services.exe"),
                       Process(2, 3120, "notepad.exe"),
                       Process(2, 3121, "a,b"),
                       Process(3, 4000, "vim"),
                       Process(4, 4100, "bash"),
                       Process(5, 4200, "cron"),
                       Process(7, 4300, "orphan")};
}

// Holds one provider and one request per test, so state can build up over several runs within a
// test but not between tests.
class ActionRequestTest : public ::testing::Test {
protected:
    ActionRequestTest() { FillServer(Provider.State); }

    // Runs Action as the host does after RequestClear, returning the UTF-8 answer.
    std::string Run(const char* Action,
                    const std::vector<std::pair<std::u16string, std::u16string>>& Values = {})
    {
        // The first value set for a name wins, so without this clearing a second run would still
        // act on the ids of the first. Clearing does not end a run of commands, which is why
        // consecutive calls can form one.
        Request.Clear();
        for (const auto& [name, value] : Values)
            Request.SetValue(name, value);
        const char* output = nullptr;
        iResult = Request.Execute(BytesToUtf16Test(Action), output);
        return output;
    }

    // Widens each byte to one code unit instead of decoding UTF-8, so "\xC3\x8D" becomes two
    // units, U+00C3 and U+008D. That is enough for action names, which are ASCII when they are
    // valid.
    static std::u16string BytesToUtf16Test(const char* Text)
    {
        std::u16string out;
        // The cast keeps bytes above 0x7F positive; where char is signed, 0xC3 would otherwise
        // widen to 0xFFC3.
        for (const char* p = Text; *p; ++p)
            out.push_back(static_cast<unsigned char>(*p));
        return out;
    }

    // Declared before the request that is constructed with it, so it is built first and destroyed
    // last.
    TSimProvider Provider;
    TActionRequest Request{"SERVER1", Provider};
    // Starts at a value that is neither success (1) nor failure (0), so a check made before any
    // run cannot pass by chance.
    int32_t iResult = -1;
};

// Process 0 has no row. A session with an empty user (0 and 5) and a session without a record (4
// and 7) both show the user as System.
TEST_F(ActionRequestTest, ListingByteForByte)
{
    std::string answer = Run("LIST");
    EXPECT_EQ(iResult, 1);
    EXPECT_EQ(kHeader.size(), 58u);
    EXPECT_EQ(answer, kHeader + "SERVER1,services.exe,596,0,System\r\n"
                                "SERVER1,notepad.exe,3120,2,user1\r\n"
                                "SERVER1,\"a,b\",3121,2,user1\r\n"
                                "SERVER1,vim,4000,3,J\xC3\xBCrgen\r\n"
                                "SERVER1,bash,4100,4,System\r\n"
                                "SERVER1,cron,4200,5,System\r\n"
                                "SERVER1,orphan,4300,7,System\r\n");
    EXPECT_EQ(Provider.State.iOpenConnections, 0);
}

// The computer name is copied as given, spaces included, both into the rows and to the provider.
// The lengths count UTF-8 bytes: " srv-é ," is 9 because é takes two.
TEST_F(ActionRequestTest, ComputerColumnAsGivenOrEmpty)
{
    TActionRequest unnamed("", Provider);
    const char* output = nullptr;
    ASSERT_EQ(unnamed.Execute(u"LIST", output), 1);
    EXPECT_EQ(std::string(output).substr(kHeader.size(), 19), ",services.exe,596,0");
    EXPECT_EQ(Provider.State.OpenedNames.back(), "");

    TActionRequest spaced(" srv-\u00e9 ", Provider);
    ASSERT_EQ(spaced.Execute(u"LIST", output), 1);
    EXPECT_EQ(std::string(output).substr(kHeader.size(), 9), " srv-\xC3\xA9 ,");
    EXPECT_EQ(Provider.State.OpenedNames.back(), " srv-\u00e9 ");
}

TEST_F(ActionRequestTest, ControlCharactersInNamesCannotForgeRows)
{
    Provider.State.Processes = {Process(2, 10, "x\r\nSERVER1,init,1,0,System"),
                                Process(2, 11, "tab\there")};
    Provider.State.Sessions = {Session(2, "ev\nil")};
    EXPECT_EQ(Run("LIST"), kHeader + "SERVER1,\"x??SERVER1,init,1,0,System\",10,2,ev?il\r\n"
                                     "SERVER1,tab?here,11,2,ev?il\r\n");
    // C1 controls too: U+009B starts a terminal sequence, U+0085 breaks a line.
    Provider.State.Processes = {Process(2, 12, "a\u0085b\u009b2J\u00a0c")};
    // U+0080 and U+009F are the two ends of the C1 range. U+00A0 in the process name lies just
    // past it and must come through unchanged. The expected literal is split after \xA0 because
    // the following c would be read as another hex digit.
    Provider.State.Sessions = {Session(2, "\u0080u\u009f")};
    EXPECT_EQ(Run("LIST"), kHeader + "SERVER1,a?b?2J\xC2\xA0"
                                     "c,12,2,?u?\r\n");
    // Bytes that are no UTF-8 come out as U+FFFD, one per bad sequence.
    Provider.State.Processes = {Process(2, 13, "a\xff\xc3(\xe2\x82")};
    // In the process name, 0xFF, the 0xC3 cut off by "(" and the unfinished pair 0xE2 0x82 give
    // one replacement each, three in all. Here 0xC0 can start no valid sequence and 0xAF cannot
    // stand alone, so they count as two.
    Provider.State.Sessions = {Session(2, "u\xc0\xafv")};
    EXPECT_EQ(Run("LIST"), kHeader + "SERVER1,a\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD,13,2,"
                                     "u\xEF\xBF\xBD\xEF\xBF\xBDv\r\n");
}

// A comma, double quote or backslash in a name would shift the columns: such
// a name goes out as one quoted value; every other row stays as it was.
TEST_F(ActionRequestTest, NamesThatCouldShiftColumnsAreQuoted)
{
    // Left unquoted, the user of session 7 would read as four more columns. Inside quotes, a
    // double quote and a backslash each get a backslash in front, so q"u\x goes out as "q\"u\\x".
    Provider.State.Sessions = {Session(7, "a,812,0,b"), Session(8, "q\"u\\x")};
    Provider.State.Processes = {Process(7, 4242, "bash"), Process(8, 4243, "\"a\\b,c"),
                                Process(8, 4244, "plain")};
    TActionRequest request("srv", Provider);
    const char* output = nullptr;
    ASSERT_EQ(request.Execute(u"LIST", output), 1);
    EXPECT_EQ(std::string(output), kHeader + "srv,bash,4242,7,\"a,812,0,b\"\r\n"
                                             "srv,\"\\\"a\\\\b,c\",4243,8,\"q\\\"u\\\\x\"\r\n"
                                             "srv,plain,4244,8,\"q\\\"u\\\\x\"\r\n");
    TActionRequest odd("s,1", Provider);
    ASSERT_EQ(odd.Execute(u"LIST", output), 1);
    EXPECT_EQ(std::string(output).substr(kHeader.size(), 25), "\"s,1\",bash,4242,7,\"a,812,");
}

// The host takes a line that starts with the failure marker for a failure;
// a computer named so goes out quoted, so its rows stay a listing.
TEST_F(ActionRequestTest, ComputerNamedLikeAFailureIsQuoted)
{
    // Leading spaces do not hide the marker, so "  ERROR:" is quoted as well. In "x ERROR:" the
    // marker is not at the start, and the name stays bare.
    Provider.State.Processes = {Process(0, 1, "init")};
    for (const auto& [name, row] : {std::pair{"ERROR:x", "\"ERROR:x\",init,1,0,System\r\n"},
                                    std::pair{"  ERROR:", "\"  ERROR:\",init,1,0,System\r\n"},
                                    std::pair{"x ERROR:", "x ERROR:,init,1,0,System\r\n"}}) {
        TActionRequest request(name, Provider);
        const char* output = nullptr;
        ASSERT_EQ(request.Execute(u"LIST", output), 1);
        EXPECT_EQ(std::string(output), kHeader + row);
    }
}

// Whatever a provider lets through, the listing handed to the host stays
// bounded: a long name repeated in every row fails the listing instead.
TEST_F(ActionRequestTest, ListingBeyondItsCapFailsWithItsCode)
{
    Provider.State.Sessions = {Session(2, std::string(1000, 'u'))};
    Provider.State.Processes.clear();
    // With a user name of 1000 characters in each row, this count passes the cap on the names
    // alone. For a cap of 5000 units it would be 6 rows, or 6000 characters.
    const size_t rows = kMaxListingUnits / 1000 + 1;
    for (uint32_t pid = 1; pid <= rows; ++pid)
        Provider.State.Processes.push_back(Process(2, pid, "sh"));
    // The rows are dropped as a whole and not cut short: only the header and the error line
    // remain.
    EXPECT_EQ(Run("LIST"),
              kHeader + "ERROR: Could not get process list (" + std::to_string(EMSGSIZE) + ")");
    EXPECT_EQ(iResult, 0);
    // Half the rows fit again, which shows that the failure came from the size and left nothing
    // behind in the request.
    Provider.State.Processes.resize(rows / 2);
    EXPECT_EQ(Run("LIST").find("ERROR:"), std::string::npos);
    EXPECT_EQ(iResult, 1);
}

TEST_F(ActionRequestTest, EmptyServerGivesHeaderOnly)
{
    Provider.State.Processes = {Process(0, 0, "System Idle Process")};
    EXPECT_EQ(Run("LIST"), kHeader);
    EXPECT_EQ(iResult, 1);
}

// The header is already in the answer when the snapshot fails, so the error follows it. For a LIST
// the result is 0; after a successful command the same failure leaves it at 1.
TEST_F(ActionRequestTest, SnapshotFailure)
{
    Provider.State.SnapshotError = 13;
    EXPECT_EQ(Run("LIST"), kHeader + "ERROR: Could not get process list (13)");
    EXPECT_EQ(iResult, 0);
}

// The user name changes between two runs of the same request, so an answer still showing user1
// would mean that the session users were kept from the first snapshot.
TEST_F(ActionRequestTest, SecondListingRebuildsUsersAndReplacesOutput)
{
    Run("LIST");
    Provider.State.Sessions[1].UserName = "user2";
    Provider.State.Processes.resize(3);
    EXPECT_EQ(Run("LIST"),
              kHeader +
                  "SERVER1,services.exe,596,0,System\r\nSERVER1,notepad.exe,3120,2,user2\r\n");
}

// The connection is opened before the action name is looked at, so even an unknown or empty name
// reports the open failure. The leading space is the text a cleared request starts with, and this
// error is appended to it.
TEST_F(ActionRequestTest, OpenFailureIsAppendedBeforeAnyActionName)
{
    Provider.State.OpenError = 111;
    for (const char* action : {"LIST", "KILL_PROCESS", "NO_SUCH_ACTION", ""}) {
        EXPECT_EQ(Run(action), " ERROR: Could not open connection to server (111)") << action;
        EXPECT_EQ(iResult, 0) << action;
    }
    EXPECT_TRUE(Provider.State.Calls.empty());
}

// The name is not trimmed, so a space on either side makes it unknown. This error replaces the
// initial space instead of following it, unlike the failures of opening and of commands.
TEST_F(ActionRequestTest, ActionNamesIgnoreCaseButNothingElse)
{
    for (const char* action : {"list", "List", "lIsT"}) {
        EXPECT_EQ(Run(action).substr(0, kHeader.size()), kHeader) << action;
        EXPECT_EQ(iResult, 1) << action;
    }
    for (const char* action : {"", "LIST ", " LIST", "LISTS", "L\xC3\x8DST"}) {
        EXPECT_EQ(Run(action), "ERROR: Unknown action") << action;
        EXPECT_EQ(iResult, 0) << action;
    }
    EXPECT_EQ(Provider.State.iOpenConnections, 0);
}

// One command with the single value it is given, the call the provider should record, and the
// processes its listing should omit.
struct TCommandCase {
    const char* sName;
    const char* sAction;
    std::u16string sValueName;
    std::u16string sValue;
    const char* sOperation;
    uint32_t iId;
    std::vector<uint32_t> LeftOut; // process ids missing from the answer
};

// A successful kill lists process 0, while the other commands omit it as LIST does. Disconnect and
// logoff omit the whole session they acted on, except session 0, whose services.exe stays listed.
// The values also cover number reading: " 3.0 " is 3, "-1" is 0xFFFFFFFF, and a missing id counts
// as 0, so that kill targets process 0 and leaves it out.
const TCommandCase kCommandCases[] = {
    {"kill-lists-process-zero", "KILL_PROCESS", u"PROCESS_ID", u"3120", "kill", 3120, {3120}},
    {"message-lists-everything", "SEND_MESSAGE", u"SESSION_ID", u"2", "message", 2, {0}},
    {"disconnect-leaves-session-out",
     "DISCONNECT_SESSION",
     u"SESSION_ID",
     u"2",
     "disconnect",
     2,
     {0, 3120, 3121}},
    {"logoff-leaves-session-out",
     "LOGOFF_SESSION",
     u"session_id",
     u" 3.0 ",
     "logoff",
     3,
     {0, 4000}},
    {"logoff-of-session-zero-keeps-it", "LOGOFF_SESSION", u"SESSION_ID", u"0", "logoff", 0, {0}},
    {"minus-one-is-highest-session",
     "DISCONNECT_SESSION",
     u"SESSION_ID",
     u"-1",
     "disconnect",
     0xFFFFFFFFu,
     {0}},
    {"missing-value-is-zero", "KILL_PROCESS", u"OTHER", u"5", "kill", 0, {0}},
};

TEST_F(ActionRequestTest, CommandsSucceedWithAFreshListing)
{
    for (const TCommandCase& c : kCommandCases) {
        Provider.State.Calls.clear();
        // The extra USER_NAME value must have no effect on the call or the listing.
        std::string answer = Run(c.sAction, {{c.sValueName, c.sValue}, {u"USER_NAME", u"ignored"}});
        EXPECT_EQ(iResult, 1) << c.sName;
        ASSERT_EQ(Provider.State.Calls.size(), 1u) << c.sName;
        EXPECT_EQ(Provider.State.Calls[0].sOperation, c.sOperation) << c.sName;
        EXPECT_EQ(Provider.State.Calls[0].iId, c.iId) << c.sName;
        EXPECT_EQ(answer.substr(0, kHeader.size()), kHeader) << c.sName;
        for (const ts::TProcessRecord& process : Provider.State.Processes) {
            // Looks for the id and session together, such as ",3120,2,", so that a number
            // elsewhere in a row cannot match.
            bool listed = answer.find("," + std::to_string(process.ProcessId) + "," +
                                      std::to_string(process.SessionId) + ",") != std::string::npos;
            bool leftOut =
                std::find(c.LeftOut.begin(), c.LeftOut.end(), process.ProcessId) != c.LeftOut.end();
            // Exactly one of the two must hold, so this catches both a process wrongly listed and
            // one wrongly missing. The simulated server keeps its process records after a command;
            // the omission is made for the answer.
            EXPECT_NE(listed, leftOut) << c.sName << " process " << process.ProcessId;
        }
    }
}

struct TFailureCase {
    const char* sAction;
    const char* sOperation;
    const char* sText;
};

// The opening bracket ends each text so that a test can append the code it expects.
const TFailureCase kFailureCases[] = {
    {"KILL_PROCESS", "kill", "ERROR: Could not kill process ("},
    {"SEND_MESSAGE", "message", "ERROR: Could not send message ("},
    {"DISCONNECT_SESSION", "disconnect", "ERROR: Could not disconnect session ("},
    {"LOGOFF_SESSION", "logoff", "ERROR: Could not logoff session ("},
};

TEST_F(ActionRequestTest, CommandFailuresAreAppendedWithoutListing)
{
    for (const TFailureCase& c : kFailureCases) {
        // Assigning the whole map clears the error of the previous case, so only the current
        // operation fails. The code is the largest 32-bit value and must be printed unsigned, not
        // as -1.
        Provider.State.CommandErrors = {{c.sOperation, 4294967295u}};
        std::string answer = Run(c.sAction, {{u"PROCESS_ID", u"3120"}, {u"SESSION_ID", u"2"}});
        EXPECT_EQ(answer, std::string(" ") + c.sText + "4294967295)") << c.sAction;
        EXPECT_EQ(iResult, 0) << c.sAction;
    }
    EXPECT_EQ(Provider.State.iOpenConnections, 0);
}

TEST_F(ActionRequestTest, IdsBeyondThirtyTwoBitsAreNeverActedOn)
{
    for (const TFailureCase& c : kFailureCases) {
        // Cut to 32 bits, 4294967297 would become 1 and -2147483649 would become 2147483647, both
        // ids of something else. The last value does not fit in 64 bits either. All must end in
        // EINVAL before the provider records a call.
        for (const char16_t* id : {u"4294967297", u"-2147483649", u"99999999999999999999"}) {
            Provider.State.Calls.clear();
            std::string answer = Run(c.sAction, {{u"PROCESS_ID", id}, {u"SESSION_ID", id}});
            EXPECT_EQ(answer, std::string(" ") + c.sText + std::to_string(EINVAL) + ")")
                << c.sAction;
            EXPECT_EQ(iResult, 0);
            EXPECT_TRUE(Provider.State.Calls.empty()) << c.sAction;
        }
    }
}

// A kill with the session it was listed in acts only while the process
// still belongs to that session; without SESSION_ID it acts as it always did.
TEST_F(ActionRequestTest, KillWithASessionActsOnlyWithinIt)
{
    // Process 3120 belongs to session 2. Code 3 is ESRCH, for a process not found in the named
    // session, and 22 is EINVAL. The value 4294967296 would become session 0 if it were cut to 32
    // bits.
    struct {
        const char* sName;
        std::u16string sSession; // empty: no SESSION_ID value
        std::string sAnswerStart;
    } const cases[] = {
        {"same-session", u"2", kHeader},
        {"no-session-value", u"", kHeader},
        {"other-session", u"3", " ERROR: Could not kill process (3)"},
        {"session-beyond-32-bits", u"4294967296", " ERROR: Could not kill process (22)"},
    };
    for (const auto& c : cases) {
        Provider.State.Calls.clear();
        std::string answer =
            c.sSession.empty()
                ? Run("KILL_PROCESS", {{u"PROCESS_ID", u"3120"}})
                : Run("KILL_PROCESS", {{u"PROCESS_ID", u"3120"}, {u"SESSION_ID", c.sSession}});
        EXPECT_EQ(answer.substr(0, c.sAnswerStart.size()), c.sAnswerStart) << c.sName;
        // A refused kill must not be recorded as a call, so the error text alone is not enough to
        // pass.
        EXPECT_EQ(Provider.State.Calls.size(), c.sAnswerStart == kHeader ? 1u : 0u) << c.sName;
    }
}

// The result reports the command, not the listing after it. The kill took effect, so it stays 1
// although the answer ends in an error line.
TEST_F(ActionRequestTest, ListingFailureAfterCommandStillSucceeds)
{
    Provider.State.SnapshotError = 12;
    EXPECT_EQ(Run("KILL_PROCESS", {{u"PROCESS_ID", u"596"}}),
              kHeader + "ERROR: Could not get process list (12)");
    EXPECT_EQ(iResult, 1);
}

// A title or message that was not set reaches the provider as an empty string and does not fail
// the action. Value names ignore case here too, as "Title" shows.
TEST_F(ActionRequestTest, MessagePassesTitleAndTextAsSet)
{
    Run("SEND_MESSAGE", {{u"SESSION_ID", u"2"}, {u"MESSAGE", u"Reboot at 5, \u00fcber alles"}});
    ASSERT_EQ(Provider.State.Calls.size(), 1u);
    EXPECT_EQ(Provider.State.Calls[0].sTitle, "");
    EXPECT_EQ(Provider.State.Calls[0].sMessage, "Reboot at 5, \u00fcber alles");
    Provider.State.Calls.clear();
    Run("send_message", {{u"Title", u"T"}, {u"SESSION_ID", u"2"}});
    ASSERT_EQ(Provider.State.Calls.size(), 1u);
    EXPECT_EQ(Provider.State.Calls[0].sTitle, "T");
    EXPECT_EQ(Provider.State.Calls[0].sMessage, "");
}

// Both spellings name the same value, so the second call is ignored and does not overwrite 3 with
// 5. After clearing, a value reads as empty and the output text is back to a single space.
TEST_F(ActionRequestTest, FirstValueOfANameWins)
{
    Request.SetValue(u"SESSION_ID", u"3");
    Request.SetValue(u"session_id", u"5");
    EXPECT_EQ(Request.GetValue(u"SESSION_ID"), u"3");
    EXPECT_EQ(Request.GetValue(u"session_id"), u"3");
    EXPECT_EQ(Request.GetValue(u"MESSAGE"), u"");
    Request.Clear();
    EXPECT_EQ(Request.GetValue(u"SESSION_ID"), u"");
    EXPECT_EQ(Request.GetOutputText(), u" ");
}

// The users of the last listing outlive a clearing, so they can still be looked up once the next
// request is being prepared. An unknown session gives an empty name.
TEST_F(ActionRequestTest, ClearKeepsSessionUsers)
{
    Run("LIST");
    Request.Clear();
    EXPECT_EQ(Request.FindSessionUser(3), u"J\u00fcrgen");
    EXPECT_EQ(Request.FindSessionUser(99), u"");
}

// None of these requests announces more, so each opens and closes a connection of its own. That
// holds for the failing kills and for the unknown action too, hence ten opened names for ten
// actions.
TEST_F(ActionRequestTest, NoConnectionOutlivesAnAction)
{
    const char* actions[] = {"LIST",           "KILL_PROCESS", "SEND_MESSAGE", "DISCONNECT_SESSION",
                             "LOGOFF_SESSION", "BOGUS",        "list",         "KILL_PROCESS",
                             "LOGOFF_SESSION", "LIST"};
    Provider.State.CommandErrors = {{"kill", 3}};
    for (const char* action : actions) {
        Run(action, {{u"SESSION_ID", u"2"}});
        EXPECT_EQ(Provider.State.iOpenConnections, 0) << action;
    }
    EXPECT_EQ(Provider.State.OpenedNames.size(), 10u);
}

// A run of commands for one computer, each but the last told that more
// follow: every command acts, only the last answers with the listing, and
// one connection serves the whole run.
class CommandRunTest : public ActionRequestTest {
protected:
    // One command of a run; bMore tells whether it announces another after it.
    struct TStep {
        const char* sAction;
        const char16_t* sId;
        bool bMore;
    };

    // Returns the answers in step order and leaves the result codes in the same order in results,
    // replacing those of an earlier call.
    std::vector<std::string> RunAll(std::initializer_list<TStep> Steps)
    {
        std::vector<std::string> answers;
        results.clear();
        for (const TStep& step : Steps) {
            // The id names the process of a kill, the session of the others;
            // a kill names no session, so it is not checked against one.
            const bool bKill = std::string_view(step.sAction) == "KILL_PROCESS";
            std::vector<std::pair<std::u16string, std::u16string>> values{
                {bKill ? u"PROCESS_ID" : u"SESSION_ID", step.sId}};
            // Spelled in lower case here and in upper case elsewhere, since value names ignore
            // case.
            if (step.bMore)
                values.emplace_back(u"more_follows", u"1");
            answers.push_back(Run(step.sAction, values));
            results.push_back(iResult);
        }
        return answers;
    }

    // Returns the process ids of a listing in row order. The header's own line end serves as the
    // start of the first row, and an error line is skipped because it does not begin with the
    // computer name.
    static std::vector<uint32_t> ListedIds(const std::string& Answer)
    {
        std::vector<uint32_t> ids;
        for (size_t at = Answer.find("\r\nSERVER1,"); at != std::string::npos;
             at = Answer.find("\r\nSERVER1,", at + 1)) {
            // The id is the third field from the end of the row.
            size_t end = Answer.find("\r\n", at + 2);
            std::string row = Answer.substr(at + 2, end - at - 2);
            // Counting from the end keeps a comma in a process name harmless: in
            // SERVER1,"a,b",3121,2,user1 the last three commas still enclose 3121 and 2. The user
            // name must not contain a comma for this to work.
            size_t user = row.rfind(','), session = row.rfind(',', user - 1),
                   id = row.rfind(',', session - 1);
            ids.push_back(uint32_t(std::stoul(row.substr(id + 1, session - id - 1))));
        }
        return ids;
    }

    std::vector<int32_t> results;
};

// The password for sudo reaches the server with each action, from either
// form of the value name, and stays apart from the values: no value reads
// it, no answer shows it, and an action whose request brought none hands
// none over, also within a run on a server kept open.
TEST_F(CommandRunTest, TheSudoPasswordGoesToTheServerWithEachActionOnly)
{
    // The accented letter, space and dollar sign must arrive unchanged. It is set once as UTF-8
    // and once as UTF-16, and both must give the provider the same bytes.
    const std::string password = "pw\xc3\xa9 $x";
    Request.Clear();
    Request.SetValueUtf8("sudo_password", password);
    Request.SetValueUtf8("PROCESS_ID", "3120");
    Request.SetValueUtf8("MORE_FOLLOWS", "1");
    EXPECT_EQ(Request.GetValue(u"SUDO_PASSWORD"), u"");
    const char* output = nullptr;
    Request.Execute(u"KILL_PROCESS", output);
    EXPECT_STREQ(output, "OK");
    EXPECT_EQ(Run("KILL_PROCESS", {{u"PROCESS_ID", u"4000"}, {u"MORE_FOLLOWS", u"1"}}), "OK");
    const std::string listing =
        Run("KILL_PROCESS", {{u"SUDO_PASSWORD", u"pw\u00e9 $x"}, {u"PROCESS_ID", u"596"}});
    ASSERT_EQ(listing.substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(listing.find("pw"), std::string::npos);
    Run("LIST");
    // One entry for each of the four actions. The second kill and the LIST brought no password and
    // hand over an empty one, so nothing is remembered even though the second kill uses the server
    // the first one opened.
    EXPECT_EQ(Provider.State.SudoPasswords, (std::vector<std::string>{password, "", password, ""}));
    // The three kills share one connection, which the third ends by not announcing more; the LIST
    // opens the second.
    EXPECT_EQ(Provider.State.OpenedNames.size(), 2u);
}

TEST_F(CommandRunTest, OnlyTheLastCommandAnswersWithTheListing)
{
    std::vector<std::string> answers = RunAll({{"KILL_PROCESS", u"3120", true},
                                               {"KILL_PROCESS", u"4000", true},
                                               {"DISCONNECT_SESSION", u"5", true},
                                               {"KILL_PROCESS", u"596", false}});
    EXPECT_EQ(answers[0], "OK");
    EXPECT_EQ(answers[1], "OK");
    EXPECT_EQ(answers[2], "OK");
    EXPECT_EQ(results, (std::vector<int32_t>{1, 1, 1, 1}));
    ASSERT_EQ(answers[3].substr(0, kHeader.size()), kHeader);
    // Left out: what every command removed; the last kill lists process 0, as ever.
    EXPECT_EQ(ListedIds(answers[3]), (std::vector<uint32_t>{0, 3121, 4100, 4300}));
    // All four commands act, yet only one snapshot is taken, and the server is told that a listing
    // follows with the last command alone.
    EXPECT_EQ(Provider.State.Calls.size(), 4u);
    EXPECT_EQ(Provider.State.iSnapshots, 1);
    EXPECT_EQ(Provider.State.OpenedNames.size(), 1u);
    EXPECT_EQ(Provider.State.iOpenConnections, 0);
    EXPECT_EQ(Provider.State.ListingFollows, (std::vector<bool>{false, false, false, true}));

    // The run has ended: the next command answers as always.
    std::string alone = Run("KILL_PROCESS", {{u"PROCESS_ID", u"4100"}});
    // The processes removed during the run are listed again, because what to leave out is
    // remembered only until the run ends and the simulated server still has them. Only 4100,
    // killed here, is missing.
    EXPECT_EQ(ListedIds(alone), (std::vector<uint32_t>{0, 596, 3120, 3121, 4000, 4200, 4300}));
}

// A failure within a run neither ends it nor cancels the listing owed for the commands that
// succeeded.
TEST_F(CommandRunTest, FailuresInARunKeepTheirTextAndTheListingComesLast)
{
    Provider.State.CommandErrors = {{"kill", ESRCH}};
    std::vector<std::string> answers = RunAll({{"DISCONNECT_SESSION", u"2", true},
                                               {"KILL_PROCESS", u"4000", true},
                                               {"LOGOFF_SESSION", u"3", true},
                                               {"KILL_PROCESS", u"4200", false}});
    EXPECT_EQ(answers[0], "OK");
    EXPECT_EQ(answers[1], " ERROR: Could not kill process (3)");
    EXPECT_EQ(answers[2], "OK");
    // The last result is 0 although its answer holds a full listing, because the result belongs to
    // the last command itself.
    EXPECT_EQ(results, (std::vector<int32_t>{1, 0, 1, 0}));
    // The last command failed: the listing its run owes, then its failure line.
    const std::string failure = "ERROR: Could not kill process (3)";
    // Guards the subtraction below, which would wrap around if the answer were shorter than the
    // failure text.
    ASSERT_GT(answers[3].size(), failure.size());
    EXPECT_EQ(answers[3].substr(answers[3].size() - failure.size()), failure);
    EXPECT_EQ(answers[3].substr(0, kHeader.size()), kHeader);
    // Disconnecting session 2 removes 3120 and 3121, and logging off session 3 removes 4000 even
    // though the kill of it failed. Process 4200 stays because its kill failed, and process 0 is
    // absent since the last kill did not succeed.
    EXPECT_EQ(ListedIds(answers[3]), (std::vector<uint32_t>{596, 4100, 4200, 4300}));
    EXPECT_EQ(Provider.State.iOpenConnections, 0);
}

TEST_F(CommandRunTest, EndsThatOweNoListingOrCannotMakeOne)
{
    struct {
        const char* sName;
        bool bFirstFails;
        std::optional<uint32_t> SnapshotError;
        const char* sLast;
    } cases[] = {
        // Nothing succeeded before: nothing is owed.
        {"nothing-owed", true, std::nullopt, " ERROR: Could not kill process (1)"},
        // The listing fails: the command's own failure is what counts.
        {"listing-fails", false, 12, " ERROR: Could not kill process (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        // The error set for the last kill of the previous case would otherwise make the first kill
        // of this one fail as well.
        Provider.State.CommandErrors.clear();
        if (c.bFirstFails)
            Provider.State.CommandErrors["kill"] = EPERM;
        Provider.State.SnapshotError = c.SnapshotError;
        Run("KILL_PROCESS", {{u"PROCESS_ID", u"3120"}, {u"MORE_FOLLOWS", u"1"}});
        // Set only now, so that in the second case the first kill succeeds and a listing is owed.
        // That listing then fails with 12, a code which must not show up in the answer.
        Provider.State.CommandErrors["kill"] = EPERM;
        EXPECT_EQ(Run("KILL_PROCESS", {{u"PROCESS_ID", u"4000"}}), c.sLast);
        EXPECT_EQ(iResult, 0);
    }
}

// The value must be exactly "1". Unlike an id, it is not trimmed, so " 1" announces nothing and
// the command answers with its listing and closes the connection.
TEST_F(CommandRunTest, OnlyTheValueOneAnnouncesMore)
{
    for (const char16_t* value : {u"0", u"", u"yes", u" 1"}) {
        std::string answer =
            Run("KILL_PROCESS", {{u"PROCESS_ID", u"3120"}, {u"MORE_FOLLOWS", value}});
        EXPECT_EQ(answer.substr(0, kHeader.size()), kHeader);
        EXPECT_EQ(Provider.State.iOpenConnections, 0);
    }
    // A listing says what it always says, also when more follow.
    std::string listing = Run("LIST", {{u"MORE_FOLLOWS", u"1"}});
    EXPECT_EQ(listing.substr(0, kHeader.size()), kHeader);
    // The open connections are counted only after this second LIST, which announces nothing and so
    // ends what the first one announced.
    Run("LIST");
    EXPECT_EQ(Provider.State.iOpenConnections, 0);
}

TEST_F(CommandRunTest, AServerThatCannotBeOpenedFailsEachRequest)
{
    Provider.State.OpenError = 113;
    std::vector<std::string> answers =
        RunAll({{"KILL_PROCESS", u"3120", true}, {"KILL_PROCESS", u"4000", false}});
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, " ERROR: Could not open connection to server (113)");
    // A server that failed to open is not kept for the run: the second command tries again, and
    // each attempt records the name.
    EXPECT_EQ(Provider.State.OpenedNames.size(), 2u);
    EXPECT_TRUE(Provider.State.Calls.empty());
}

// Wraps the simulated provider so that a snapshot throws, while commands and the last error pass
// through to the real simulated server.
class TThrowingProvider final : public ts::TProvider {
public:
    std::unique_ptr<ts::TServer> OpenServer(std::string_view Name, uint32_t& Error) override
    {
        auto server = Inner.OpenServer(Name, Error);
        return std::make_unique<TThrowing>(std::move(server));
    }

    struct TThrowing final : ts::TServer {
        // Within the initializer's parentheses, Inner means the parameter, which hides the member
        // of the same name. The wrapper thereby owns the simulated server, and destroying the
        // wrapper closes its connection.
        explicit TThrowing(std::unique_ptr<ts::TServer> Inner) : Inner(std::move(Inner)) {}
        bool Snapshot(ts::TSnapshot&) override { throw std::bad_alloc(); }
        bool TerminateProcess(uint32_t p, std::optional<uint32_t> s) override
        {
            return Inner->TerminateProcess(p, s);
        }
        bool SendMessage(uint32_t s, std::string_view t, std::string_view m) override
        {
            return Inner->SendMessage(s, t, m);
        }
        bool DisconnectSession(uint32_t s) override { return Inner->DisconnectSession(s); }
        bool LogoffSession(uint32_t s) override { return Inner->LogoffSession(s); }
        uint32_t LastError() const override { return Inner->LastError(); }
        std::unique_ptr<ts::TServer> Inner;
    };

    TSimProvider Inner;
};

TEST(ActionRequestExceptions, ConnectionClosedAndExceptionPassedOn)
{
    TThrowingProvider provider;
    TActionRequest request("SERVER1", provider);
    EXPECT_THROW(request.RunAction(u"LIST"), std::bad_alloc);
    // The exception must reach the caller and the server must still be released on the way out, so
    // the count returns to 0 without a normal end of the action.
    EXPECT_EQ(provider.Inner.State.iOpenConnections, 0);
}

} // namespace
} // namespace vantor

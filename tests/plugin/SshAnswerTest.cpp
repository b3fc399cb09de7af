// The remote answer's parser, with named rows.

#include "ts/ssh/SshAnswer.h"
#include "ts/ssh/SshRootLoop.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace ts::ssh;

namespace {

// Feeds hand-written answers to the parser of the ssh provider and checks the records, flags and
// errors that come out. An answer starts at the line "TSL1", after any noise, and then has one
// line per item: "S" for a session, "P" for a process, "R" for a result, "X" for a snapshot error,
// "U" for the loop hint and "E" for the end. ParseAnswer takes the whole text, while TAnswerReader
// takes it in chunks through Feed and gives its verdict in Finish. The last tests cover the lines
// exchanged with the root loop.
struct TAnswerCase {
    const char* Name;
    const char* Text;
    TParse Parses;
    bool bComplete;
    size_t Sessions;
    size_t Processes;
};

// A text without "E" can still be an answer, just without a snapshot, and a last line without its
// line break is not counted: "cut-mid-line" keeps its session but not its process. The bounds come
// in pairs, the largest value that fits and the first that does not, such as 4294967295 and
// 4294967296 for an id.
const TAnswerCase kCases[] = {
    {"snapshot", "TSL1\nS 0\t\nS 5\talice\nP 1\t0\tinit\nP 77\t5\tbash\nE\n", TParse::Answer, true,
     2, 2},
    {"shell-noise-before-header", "Welcome!\nmotd line\nTSL1\nS 0\t\nE\n", TParse::Answer, true, 1,
     0},
    {"missing-header", "S 0\t\nE\n", TParse::Malformed, false, 0, 0},
    {"empty", "", TParse::Malformed, false, 0, 0},
    {"cut-before-end", "TSL1\nS 0\t\nP 1\t0\tinit\n", TParse::Answer, false, 1, 1},
    {"cut-mid-line", "TSL1\nS 0\t\nP 1\t0\tin", TParse::Answer, false, 1, 0},
    {"text-after-end", "TSL1\nE\nP 1\t0\tx\n", TParse::Malformed, true, 0, 0},
    {"unknown-line", "TSL1\nQ 1\nE\n", TParse::Malformed, false, 0, 0},
    {"id-not-decimal", "TSL1\nP 1x\t0\tinit\nE\n", TParse::Malformed, false, 0, 0},
    {"id-beyond-32-bits", "TSL1\nP 4294967296\t0\tinit\nE\n", TParse::Malformed, false, 0, 0},
    {"id-largest", "TSL1\nS 4294967295\tu\nE\n", TParse::Answer, true, 1, 0},
    {"too-few-fields", "TSL1\nP 1\t0\nE\n", TParse::Malformed, false, 0, 0},
    {"too-many-fields", "TSL1\nP 1\t0\ta\tb\nE\n", TParse::Malformed, false, 0, 0},
    {"bad-escape", "TSL1\nP 1\t0\ta\\q\nE\n", TParse::Malformed, false, 0, 0},
    {"whitespace-only", "TSL1\n \n", TParse::Malformed, false, 0, 0},
    // With details: all "S" and "P" lines of the longer form.
    {"details",
     "TSL1\nS 0\t\tother\t\t\t\t\t\nS 5\tal\tssh\tactive\t::1\t1700000000\t\t3\n"
     "P 1\t0\tinit\troot\t7350\t16156\t909020\nE\n",
     TParse::Answer, true, 2, 1},
    {"details-processes-only", "TSL1\nP 1\t0\tinit\troot\t0\t0\t0\nE\n", TParse::Answer, true, 0,
     1},
    {"details-then-plain-session", "TSL1\nS 5\tal\tssh\tactive\t\t\t\t\nS 6\tbo\nE\n",
     TParse::Malformed, false, 0, 0},
    {"plain-then-details-process", "TSL1\nS 0\t\nP 1\t0\tinit\troot\t0\t0\t0\nE\n",
     TParse::Malformed, false, 0, 0},
    {"details-session-one-field-short", "TSL1\nS 5\tal\tssh\tactive\t\t\t\nE\n", TParse::Malformed,
     false, 0, 0},
    {"details-session-one-field-more", "TSL1\nS 5\tal\tssh\tactive\t\t\t\t\t\nE\n",
     TParse::Malformed, false, 0, 0},
    {"kind-unknown", "TSL1\nS 5\tal\ttelnet\tactive\t\t\t\t\nE\n", TParse::Malformed, false, 0, 0},
    {"kind-empty", "TSL1\nS 5\tal\t\tactive\t\t\t\t\nE\n", TParse::Malformed, false, 0, 0},
    {"kind-case", "TSL1\nS 5\tal\tSSH\tactive\t\t\t\t\nE\n", TParse::Malformed, false, 0, 0},
    {"state-unknown", "TSL1\nS 5\tal\tssh\tidle\t\t\t\t\nE\n", TParse::Malformed, false, 0, 0},
    {"logon-negative", "TSL1\nS 5\tal\tssh\tactive\t\t-1\t\t\nE\n", TParse::Malformed, false, 0, 0},
    {"logon-signed", "TSL1\nS 5\tal\tssh\tactive\t\t+1\t\t\nE\n", TParse::Malformed, false, 0, 0},
    {"idle-beyond-63-bits", "TSL1\nS 5\tal\tssh\tactive\t\t\t\t9223372036854775808\nE\n",
     TParse::Malformed, false, 0, 0},
    {"idle-largest", "TSL1\nS 5\tal\tssh\tactive\t\t\t\t9223372036854775807\nE\n", TParse::Answer,
     true, 1, 0},
    {"since-blank", "TSL1\nS 5\tal\tssh\tdisconnected\t\t\t \t\nE\n", TParse::Malformed, false, 0,
     0},
    {"client-bad-escape", "TSL1\nS 5\tal\tssh\tactive\t1\\x\t\t\t\nE\n", TParse::Malformed, false,
     0, 0},
    {"cpu-beyond-64-bits", "TSL1\nP 1\t0\tinit\troot\t18446744073709551616\t0\t0\nE\n",
     TParse::Malformed, false, 0, 0},
    {"cpu-largest", "TSL1\nP 1\t0\tinit\troot\t18446744073709551615\t0\t0\nE\n", TParse::Answer,
     true, 0, 1},
    {"memory-empty", "TSL1\nP 1\t0\tinit\troot\t0\t\t0\nE\n", TParse::Malformed, false, 0, 0},
    {"age-fraction", "TSL1\nP 1\t0\tinit\troot\t0\t0\t1.5\nE\n", TParse::Malformed, false, 0, 0},
    {"age-21-digits", "TSL1\nP 1\t0\tinit\troot\t0\t0\t000000000000000000001\nE\n",
     TParse::Malformed, false, 0, 0},
    {"loop-hint", "TSL1\nU 1\nR 0\n", TParse::Answer, false, 0, 0},
    {"loop-hint-other-value", "TSL1\nU 2\nR 0\n", TParse::Malformed, false, 0, 0},
    {"loop-hint-bare", "TSL1\nU\nR 0\n", TParse::Malformed, false, 0, 0},
    {"owner-bad-escape", "TSL1\nP 1\t0\tinit\tro\\ot\t0\t0\t0\nE\n", TParse::Malformed, false, 0,
     0},
};

// GoogleTest finds this overload by argument lookup and prints the row's name with a failure.
// Without it, the struct would be shown as raw bytes.
void PrintTo(const TAnswerCase& Case, std::ostream* Out) { *Out << Case.Name; }

class AnswerCases : public ::testing::TestWithParam<TAnswerCase> {};

TEST_P(AnswerCases, ParsesAsExpected)
{
    const TAnswerCase& c = GetParam();
    TAnswer answer;
    // An assertion, because the fields of the answer mean nothing to this row if the verdict is
    // already wrong.
    ASSERT_EQ(ParseAnswer(c.Text, answer), c.Parses);
    // For any other verdict the row's remaining columns are not compared.
    if (c.Parses != TParse::Answer)
        return;
    EXPECT_EQ(answer.bHasSnapshot, c.bComplete);
    EXPECT_EQ(answer.Sessions.size(), c.Sessions);
    EXPECT_EQ(answer.Processes.size(), c.Processes);
}

// GoogleTest takes only letters, digits and underscores in the name of a parameterized test, so
// "cut-mid-line" becomes "cut_mid_line". Names must also stay unique after the change.
INSTANTIATE_TEST_SUITE_P(Rows, AnswerCases, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.Name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
});

// Fed as it arrives, in any cut: the same answer as the whole text, however
// a line, the header or an escape falls across chunks.
TEST(Answer, ChunksParseAsTheWholeText)
{
    std::vector<std::string> texts;
    for (const TAnswerCase& c : kCases)
        texts.emplace_back(c.Text);
    // Three near misses of the header come first, "TSL", "TSL1x" and "xTSL1". A reader that
    // matched the header by prefix or inside a line would start too early on one of them.
    texts.push_back("motd\nTSL\nTSL1x\nxTSL1\nTSL1\nR 0\nS 7\tj\\\\doe\nP 9\t7\ta\\tb\nE\n");
    // The header with no line break after it, so that the text ends while the reader is still
    // looking at it.
    texts.push_back("TSL1");
    // Puts an escape into each free text field of the longer form: user, client, process name and
    // owner.
    texts.push_back(
        "TSL1\nS 4\ta\\tl\tssh\tactive\t1\\\\2\t1\t\t2\nP 9\t4\tsh\to\\nw\t1\t2\t3\nE\n");
    // Text after "E" that never ends in a line break, to be judged by Finish as by the whole
    // parse.
    texts.push_back("TSL1\nE\npartial after the end");
    for (const std::string& text : texts) {
        TAnswer whole;
        // The whole parse sets the expectation, so this test proves only that both ways agree.
        // What is right for a text is fixed by the other tests.
        const TParse expected = ParseAnswer(text, whole);
        // A step of 1 splits each escape and line break from what precedes it. A step of 7 takes
        // the five bytes of a leading header line together with two bytes of the next line.
        for (size_t step : {size_t(1), size_t(2), size_t(3), size_t(7)}) {
            // New for each step size, so that rows of an earlier run cannot hide missing ones.
            TAnswer answer;
            TAnswerReader reader(answer);
            // The last chunk may be shorter, as substr stops at the end of the text. What Feed
            // returns is not looked at here, because Finish gives the verdict.
            for (size_t at = 0; at < text.size(); at += step)
                reader.Feed(std::string_view(text).substr(at, step));
            ASSERT_EQ(reader.Finish(), expected) << text << " in steps of " << step;
            if (expected != TParse::Answer)
                continue;
            EXPECT_EQ(answer.bHasSnapshot, whole.bHasSnapshot) << text;
            EXPECT_EQ(answer.bHasResult, whole.bHasResult) << text;
            // The sizes must match before the loops below index both answers with the same i.
            ASSERT_EQ(answer.Sessions.size(), whole.Sessions.size()) << text;
            ASSERT_EQ(answer.Processes.size(), whole.Processes.size()) << text;
            EXPECT_EQ(answer.bHasDetails, whole.bHasDetails) << text;
            for (size_t i = 0; i < answer.Sessions.size(); ++i) {
                EXPECT_EQ(answer.Sessions[i].UserName, whole.Sessions[i].UserName) << text;
                EXPECT_EQ(answer.Sessions[i].Client, whole.Sessions[i].Client) << text;
            }
            for (size_t i = 0; i < answer.Processes.size(); ++i) {
                EXPECT_EQ(answer.Processes[i].ProcessName, whole.Processes[i].ProcessName) << text;
                EXPECT_EQ(answer.Processes[i].Owner, whole.Processes[i].Owner) << text;
            }
        }
    }
}

// One line may not make us hold what the server sends: a line beyond the
// bound is too large, whether it ends or not, in one chunk or many.
TEST(Answer, ALineBeyondTheBoundIsTooLarge)
{
    // The name alone fills the bound, so the six bytes of "P 1\t1\t" before it take the line over.
    const std::string name(kMaxLineBytes, 'n');
    TAnswer answer;
    EXPECT_EQ(ParseAnswer("TSL1\nP 1\t1\t" + name + "\nE\n", answer), TParse::TooLarge);
    // The same line without its end: the verdict may not wait for a line break that a server need
    // not send.
    EXPECT_EQ(ParseAnswer("TSL1\nP 1\t1\t" + name, answer), TParse::TooLarge);
    TAnswerReader reader(answer);
    EXPECT_TRUE(reader.Feed("TSL1\nP 1\t1\t"));
    // Goes on feeding after the bound is passed, without checking the return value, since the
    // chunk at which it turns false depends on the bound.
    for (size_t fed = 0; fed < kMaxLineBytes; fed += 4096)
        reader.Feed(std::string(4096, 'n'));
    // Once the line is too large, a line break does not bring the reader back to a good state.
    EXPECT_FALSE(reader.Feed("\nE\n"));
    EXPECT_EQ(reader.Finish(), TParse::TooLarge);
    // Just within the bound: kept, and cut at the name cap.
    const std::string line = "P 1\t1\t";
    // The line is exactly kMaxLineBytes long, so the bound itself is allowed and the line break
    // does not count towards it. The same answer object is used again after failed parses and must
    // hold only the new row.
    ASSERT_EQ(ParseAnswer("TSL1\n" + line + std::string(kMaxLineBytes - line.size(), 'n') + "\nE\n",
                          answer),
              TParse::Answer);
    ASSERT_EQ(answer.Processes.size(), 1u);
    EXPECT_EQ(answer.Processes[0].ProcessName.size(), ts::kMaxNameBytes);
    // Noise before the header is never held, however long its lines.
    EXPECT_EQ(ParseAnswer(std::string(4 * kMaxLineBytes, 'm') + "\nTSL1\nE\n", answer),
              TParse::Answer);
}

TEST(Answer, NamesKeepEveryByteTheServerHas)
{
    TAnswer answer;
    // Each pair of backslashes in this literal is one on the wire. The parser turns the escapes
    // for backslash, tab and line break into single characters, and leaves commas, spaces and the
    // two bytes of "é" as they are.
    ASSERT_EQ(ParseAnswer("TSL1\nS 7\tj\\\\doe, \xc3\xa9\nP 9\t7\ta,b\\tc\\nd \\\\x\nE\n", answer),
              TParse::Answer);
    ASSERT_EQ(answer.Processes.size(), 1u);
    EXPECT_EQ(answer.Processes[0].ProcessName, "a,b\tc\nd \\x");
    EXPECT_EQ(answer.Processes[0].ProcessId, 9u);
    EXPECT_EQ(answer.Processes[0].SessionId, 7u);
    ASSERT_EQ(answer.Sessions.size(), 1u);
    EXPECT_EQ(answer.Sessions[0].UserName, "j\\doe, \xc3\xa9");
}

// Every field of the details reaches the records as the server wrote it;
// an unknown time is -1, names and the client are unescaped and cut.
TEST(Answer, DetailsReachTheRecords)
{
    const std::string longClient(2 * ts::kMaxNameBytes, 'c');
    TAnswer answer;
    // The longer "S" line holds id, user, kind, state, client, logon time, disconnection time and
    // idle seconds. The longer "P" line holds process id, session id, name, owner, processor time,
    // memory and age. An empty state is read as unknown, while an empty kind is refused, as the
    // table of cases shows.
    ASSERT_EQ(ParseAnswer("TSL1\n"
                          "S 0\t\tother\t\t\t\t\t\n"
                          "S 4\tal\tssh\tactive\t127.0.0.1\t1700000000\t\t42\n"
                          "S 5\tbo\txrdp\tdisconnected\t\t1700000100\t1700000200\t\n"
                          "S 6\tcy\tx2go\tclosing\t" +
                              longClient +
                              "\t\t\t\n"
                              "S 7\tdi\tconsole\t\ta\\tb\t\t\t0\n"
                              "P 10\t4\tbash\tal\\\\x\t12340\t5120\t60000\n"
                              "P 11\t0\tkthreadd\troot\t0\t0\t18446744073709551615\n"
                              "P 12\t5\tXvnc\t\t1\t2\t3\n"
                              "E\n",
                          answer),
              TParse::Answer);
    EXPECT_TRUE(answer.bHasDetails);
    ASSERT_EQ(answer.Sessions.size(), 5u);
    // In the order of the lines above, because the loop compares by position. The last row has an
    // idle time of 0, which must stay distinct from the -1 of an empty field.
    struct {
        ts::TSessionKind Kind;
        ts::TSessionState State;
        std::string Client;
        int64_t Logon, Since, Idle;
    } const sessions[] = {
        {ts::TSessionKind::Other, ts::TSessionState::Unknown, "", -1, -1, -1},
        {ts::TSessionKind::Ssh, ts::TSessionState::Active, "127.0.0.1", 1700000000, -1, 42},
        {ts::TSessionKind::Xrdp, ts::TSessionState::Disconnected, "", 1700000100, 1700000200, -1},
        {ts::TSessionKind::X2Go, ts::TSessionState::Closing, std::string(ts::kMaxNameBytes, 'c'),
         -1, -1, -1},
        {ts::TSessionKind::Console, ts::TSessionState::Unknown, "a\tb", -1, -1, 0},
    };
    for (size_t i = 0; i < answer.Sessions.size(); ++i) {
        const ts::TSessionRecord& got = answer.Sessions[i];
        // Adds the session id to a failure message, as the checks in the loop do not name their
        // row.
        SCOPED_TRACE(got.SessionId);
        EXPECT_EQ(got.Kind, sessions[i].Kind);
        EXPECT_EQ(got.State, sessions[i].State);
        EXPECT_EQ(got.Client, sessions[i].Client);
        EXPECT_EQ(got.LogonTime, sessions[i].Logon);
        EXPECT_EQ(got.DisconnectedSince, sessions[i].Since);
        EXPECT_EQ(got.IdleSeconds, sessions[i].Idle);
    }
    ASSERT_EQ(answer.Processes.size(), 3u);
    EXPECT_EQ(answer.Processes[0].Owner, "al\\x");
    EXPECT_EQ(answer.Processes[0].CpuMs, 12340u);
    EXPECT_EQ(answer.Processes[0].MemoryKiB, 5120u);
    EXPECT_EQ(answer.Processes[0].AgeMs, 60000u);
    // The largest 64-bit value passes unchanged, neither wrapped nor taken for an error.
    EXPECT_EQ(answer.Processes[1].AgeMs, UINT64_MAX);
    EXPECT_EQ(answer.Processes[2].Owner, "");

    // Without details the records keep the seam's defaults.
    ASSERT_EQ(ParseAnswer("TSL1\nS 4\tal\nP 10\t4\tbash\nE\n", answer), TParse::Answer);
    // The answer object still held details from the parse above, so this also shows that each
    // parse starts afresh.
    EXPECT_FALSE(answer.bHasDetails);
    EXPECT_EQ(answer.Sessions[0].State, ts::TSessionState::Unknown);
    EXPECT_EQ(answer.Sessions[0].LogonTime, -1);
    EXPECT_EQ(answer.Processes[0].Owner, "");
    EXPECT_EQ(answer.Processes[0].CpuMs, 0u);
}

TEST(Answer, CommandResultAndUnreadableProcesses)
{
    TAnswer answer;
    // A command can have its result although the listing after it failed: "R" and "X" are kept in
    // separate fields, and without "E" there is no snapshot.
    ASSERT_EQ(ParseAnswer("TSL1\nR 3\nX 2\n", answer), TParse::Answer);
    EXPECT_TRUE(answer.bHasResult);
    EXPECT_EQ(answer.Result, 3u);
    EXPECT_EQ(answer.SnapshotError, 2u);
    EXPECT_FALSE(answer.bHasSnapshot);
}

// A hostile server: one name may not grow every row, nor rows this machine.
TEST(Answer, NamesAreCutAtTheCapOnACharacterBoundary)
{
    // One byte short of the cap. The two bytes of "é" would end one byte beyond it, so the cut
    // must fall before them and not between them.
    const std::string longName(ts::kMaxNameBytes - 1, 'u');
    TAnswer answer;
    ASSERT_EQ(ParseAnswer("TSL1\nS 7\t" + longName + "\xc3\xa9tail\nP 9\t7\t" +
                              std::string(3 * ts::kMaxNameBytes, 'p') + "\nE\n",
                          answer),
              TParse::Answer);
    ASSERT_EQ(answer.Sessions.size(), 1u);
    // "é" no longer fits whole: it goes, never half of it.
    EXPECT_EQ(answer.Sessions[0].UserName, longName);
    ASSERT_EQ(answer.Processes.size(), 1u);
    EXPECT_EQ(answer.Processes[0].ProcessName, std::string(ts::kMaxNameBytes, 'p'));
    // The owner and the client of the details alike.
    ASSERT_EQ(ParseAnswer("TSL1\nS 7\tu\tssh\tactive\t" + longName + "\xc3\xa9\t\t\t\nP 9\t7\tp\t" +
                              std::string(3 * ts::kMaxNameBytes, 'o') + "\t0\t0\t0\nE\n",
                          answer),
              TParse::Answer);
    EXPECT_EQ(answer.Sessions[0].Client, longName);
    EXPECT_EQ(answer.Processes[0].Owner, std::string(ts::kMaxNameBytes, 'o'));
    // Escapes count once unescaped.
    std::string escaped;
    // Twice the cap on the wire but exactly the cap once unescaped, so a cut made before
    // unescaping would lose half of the name.
    for (size_t i = 0; i < ts::kMaxNameBytes; ++i)
        escaped += "\\\\";
    ASSERT_EQ(ParseAnswer("TSL1\nS 7\t" + escaped + "\nE\n", answer), TParse::Answer);
    EXPECT_EQ(answer.Sessions[0].UserName, std::string(ts::kMaxNameBytes, '\\'));
}

TEST(Answer, TooManyRowsIsNoAnswer)
{
    // Both line forms are tried for both kinds of row, since the caps must not depend on the
    // details. The rows repeat one id, so the caps count lines and not distinct ids.
    struct {
        const char* Name;
        std::string Line;
        size_t Cap;
    } const cases[] = {
        {"sessions", "S 1\tu\n", kMaxSessions},
        {"processes", "P 1\t1\tx\n", kMaxProcesses},
        {"sessions with details", "S 1\tu\tssh\tactive\t\t\t\t\n", kMaxSessions},
        {"processes with details", "P 1\t1\tx\tu\t0\t0\t0\n", kMaxProcesses},
    };
    for (const auto& c : cases) {
        std::string text = "TSL1\n";
        const std::string& line = c.Line;
        // Room for one row beyond the cap plus the header, so that the long text is not copied
        // again and again as it grows.
        text.reserve(line.size() * (c.Cap + 1) + 8);
        for (size_t i = 0; i < c.Cap; ++i)
            text += line;
        TAnswer answer;
        EXPECT_EQ(ParseAnswer(text + "E\n", answer), TParse::Answer) << c.Name;
        // One row more than the cap turns the same text from an answer into one that is too large.
        text += line;
        EXPECT_EQ(ParseAnswer(text + "E\n", answer), TParse::TooLarge) << c.Name;
        // Even cut off before its end.
        EXPECT_EQ(ParseAnswer(text, answer), TParse::TooLarge) << c.Name;
    }
}

// The hint that the rest of a run may go to the root loop is kept apart
// from the result it comes with.
TEST(AnswerLoopHint, IsReadOnlyFromItsOwnLine)
{
    TAnswer answer;
    ASSERT_EQ(ParseAnswer("TSL1\nU 1\nR 3\n", answer), TParse::Answer);
    EXPECT_TRUE(answer.bRootLoop);
    EXPECT_EQ(answer.Result, 3u);
    // Parsed into the same object, so the hint of the previous answer must have been cleared.
    ASSERT_EQ(ParseAnswer("TSL1\nR 0\n", answer), TParse::Answer);
    EXPECT_FALSE(answer.bRootLoop);
}

// The lines of the root loop on this side: a kill becomes exactly the line
// the loop takes, or none for an id it never takes; an answer is "T" and a
// plain decimal code, anything else no answer.
TEST(RootLoopLines, KillsAndAnswers)
{
    EXPECT_EQ(LoopKillLine(4242, 17), "kill 4242 17\n");
    // A dash stands for no session named, which keeps it apart from session 0.
    EXPECT_EQ(LoopKillLine(4242, std::nullopt), "kill 4242 -\n");
    EXPECT_EQ(LoopKillLine(2147483647u, 4294967294u), "kill 2147483647 4294967294\n");
    // The longest kill line there can be, with ten digits for each number. The 1 is for the line
    // break, which kLoopLineMax leaves out.
    EXPECT_LE(LoopKillLine(2147483647u, 4294967295u).size(), kLoopLineMax + 1);
    // To kill(), 0 means the caller's own process group, and 2147483648 would turn negative as a
    // pid and also address a group. Such an id gives an empty string instead of a line.
    EXPECT_EQ(LoopKillLine(0, 17), "");
    EXPECT_EQ(LoopKillLine(2147483648u, 17), "");
    // The code must be a plain decimal that fits 32 bits: 4294967295 passes and 4294967296 does
    // not. A leading zero, a sign, or a space or carriage return around the answer makes it no
    // answer.
    struct {
        const char* sLine;
        std::optional<uint32_t> Code;
    } const answers[] = {
        {"T 0", 0u},          {"T 3", 3u},      {"T 35", 35u}, {"T 4294967295", 4294967295u},
        {"T 4294967296", {}}, {"T 03", {}},     {"T", {}},     {"T ", {}},
        {"T -1", {}},         {"T 1 ", {}},     {" T 1", {}},  {"T 1\r", {}},
        {"R 0", {}},          {"tsl-loop", {}}, {"T +1", {}},  {"T 99999999999", {}},
    };
    for (const auto& a : answers)
        EXPECT_EQ(LoopAnswerCode(a.sLine), a.Code) << '"' << a.sLine << '"';
}

// A session verb's candidates go in "pids" lines that the loop takes (none
// longer than its cap), ids kill() would not take as one process left out;
// the verb's own line comes last, and a list beyond the cap is no request.
TEST(RootLoopLines, SessionVerbsAndTheirCandidates)
{
    // Two usable ids around two that are dropped, to show that the rest stay in order on one line.
    const uint32_t few[] = {12, 0, 2147483648u, 345};
    EXPECT_EQ(LoopSessionLines(TLoopVerb::Logoff, 7, few), "pids 12 345\nlogoff 7\n");
    // Without candidates there is no "pids" line at all, just the verb.
    EXPECT_EQ(LoopSessionLines(TLoopVerb::Disconnect, 4294967294u, {}), "disconnect 4294967294\n");
    EXPECT_EQ(LoopSessionLines(TLoopVerb::Message, 0, {}), "message 0\n");

    std::vector<uint32_t> many;
    // Counting down from the largest pid keeps all 1000 at ten digits, so the lines fill as fast
    // as they can.
    for (uint32_t pid = 2147483647u; many.size() < 1000; --pid)
        many.push_back(pid);
    const std::string lines = LoopSessionLines(TLoopVerb::Message, 3, many);
    std::istringstream in(lines);
    std::vector<std::string> read;
    for (std::string line; std::getline(in, line);)
        read.push_back(line);
    // More than two lines means that the list was really split. It also makes read.back() below
    // valid.
    ASSERT_GT(read.size(), 2u);
    EXPECT_EQ(read.back(), "message 3");
    std::string all;
    // Stops before the last line, which is the verb's own.
    for (size_t i = 0; i + 1 < read.size(); ++i) {
        EXPECT_LE(read[i].size(), kLoopLineMax) << i;
        ASSERT_EQ(read[i].rfind("pids ", 0), 0u) << read[i];
        // Cuts off "pids" but keeps the space after it, so that the pieces join into the same form
        // as the expected text.
        all += read[i].substr(4);
    }
    std::string expected;
    for (uint32_t pid : many)
        expected += ' ' + std::to_string(pid);
    // No pid may be lost, repeated or moved where one line ends and the next begins.
    EXPECT_EQ(all, expected);

    // One entry beyond the cap refuses the whole request, rather than sending a shortened list.
    // The entries are all the same pid, so repeated ones count too.
    EXPECT_EQ(LoopSessionLines(TLoopVerb::Logoff, 7, std::vector<uint32_t>(kLoopPidMax + 1, 5)),
              "");
}

} // namespace

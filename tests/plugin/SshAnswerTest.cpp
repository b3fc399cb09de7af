// The remote answer's parser, with named rows.

#include "ts/ssh/SshAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ts::ssh;

namespace {

struct TAnswerCase {
    const char* Name;
    const char* Text;
    TParse Parses;
    bool bComplete;
    size_t Sessions;
    size_t Processes;
};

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
};

void PrintTo(const TAnswerCase& Case, std::ostream* Out) { *Out << Case.Name; }

class AnswerCases : public ::testing::TestWithParam<TAnswerCase> {};

TEST_P(AnswerCases, ParsesAsExpected)
{
    const TAnswerCase& c = GetParam();
    TAnswer answer;
    ASSERT_EQ(ParseAnswer(c.Text, answer), c.Parses);
    if (c.Parses != TParse::Answer)
        return;
    EXPECT_EQ(answer.bHasSnapshot, c.bComplete);
    EXPECT_EQ(answer.Sessions.size(), c.Sessions);
    EXPECT_EQ(answer.Processes.size(), c.Processes);
}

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
    texts.push_back("motd\nTSL\nTSL1x\nxTSL1\nTSL1\nR 0\nS 7\tj\\\\doe\nP 9\t7\ta\\tb\nE\n");
    texts.push_back("TSL1");
    texts.push_back("TSL1\nE\npartial after the end");
    for (const std::string& text : texts) {
        TAnswer whole;
        const TParse expected = ParseAnswer(text, whole);
        for (size_t step : {size_t(1), size_t(2), size_t(3), size_t(7)}) {
            TAnswer answer;
            TAnswerReader reader(answer);
            for (size_t at = 0; at < text.size(); at += step)
                reader.Feed(std::string_view(text).substr(at, step));
            ASSERT_EQ(reader.Finish(), expected) << text << " in steps of " << step;
            if (expected != TParse::Answer)
                continue;
            EXPECT_EQ(answer.bHasSnapshot, whole.bHasSnapshot) << text;
            EXPECT_EQ(answer.bHasResult, whole.bHasResult) << text;
            ASSERT_EQ(answer.Sessions.size(), whole.Sessions.size()) << text;
            ASSERT_EQ(answer.Processes.size(), whole.Processes.size()) << text;
            for (size_t i = 0; i < answer.Sessions.size(); ++i)
                EXPECT_EQ(answer.Sessions[i].UserName, whole.Sessions[i].UserName) << text;
            for (size_t i = 0; i < answer.Processes.size(); ++i)
                EXPECT_EQ(answer.Processes[i].ProcessName, whole.Processes[i].ProcessName) << text;
        }
    }
}

// One line may not make us hold what the server sends: a line beyond the
// bound is too large, whether it ends or not, in one chunk or many.
TEST(Answer, ALineBeyondTheBoundIsTooLarge)
{
    const std::string name(kMaxLineBytes, 'n');
    TAnswer answer;
    EXPECT_EQ(ParseAnswer("TSL1\nP 1\t1\t" + name + "\nE\n", answer), TParse::TooLarge);
    EXPECT_EQ(ParseAnswer("TSL1\nP 1\t1\t" + name, answer), TParse::TooLarge);
    TAnswerReader reader(answer);
    EXPECT_TRUE(reader.Feed("TSL1\nP 1\t1\t"));
    for (size_t fed = 0; fed < kMaxLineBytes; fed += 4096)
        reader.Feed(std::string(4096, 'n'));
    EXPECT_FALSE(reader.Feed("\nE\n"));
    EXPECT_EQ(reader.Finish(), TParse::TooLarge);
    // Just within the bound: kept, and cut at the name cap.
    const std::string line = "P 1\t1\t";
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
    ASSERT_EQ(ParseAnswer("TSL1\nS 7\tj\\\\doe, \xc3\xa9\nP 9\t7\ta,b\\tc\\nd \\\\x\nE\n", answer),
              TParse::Answer);
    ASSERT_EQ(answer.Processes.size(), 1u);
    EXPECT_EQ(answer.Processes[0].ProcessName, "a,b\tc\nd \\x");
    EXPECT_EQ(answer.Processes[0].ProcessId, 9u);
    EXPECT_EQ(answer.Processes[0].SessionId, 7u);
    ASSERT_EQ(answer.Sessions.size(), 1u);
    EXPECT_EQ(answer.Sessions[0].UserName, "j\\doe, \xc3\xa9");
}

TEST(Answer, CommandResultAndUnreadableProcesses)
{
    TAnswer answer;
    ASSERT_EQ(ParseAnswer("TSL1\nR 3\nX 2\n", answer), TParse::Answer);
    EXPECT_TRUE(answer.bHasResult);
    EXPECT_EQ(answer.Result, 3u);
    EXPECT_EQ(answer.SnapshotError, 2u);
    EXPECT_FALSE(answer.bHasSnapshot);
}

// A hostile server: one name may not grow every row, nor rows this machine.
TEST(Answer, NamesAreCutAtTheCapOnACharacterBoundary)
{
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
    // Escapes count once unescaped.
    std::string escaped;
    for (size_t i = 0; i < ts::kMaxNameBytes; ++i)
        escaped += "\\\\";
    ASSERT_EQ(ParseAnswer("TSL1\nS 7\t" + escaped + "\nE\n", answer), TParse::Answer);
    EXPECT_EQ(answer.Sessions[0].UserName, std::string(ts::kMaxNameBytes, '\\'));
}

TEST(Answer, TooManyRowsIsNoAnswer)
{
    struct {
        const char* Name;
        char Kind;
        size_t Cap;
    } const cases[] = {{"sessions", 'S', kMaxSessions}, {"processes", 'P', kMaxProcesses}};
    for (const auto& c : cases) {
        std::string text = "TSL1\n";
        const std::string line = c.Kind == 'S' ? std::string("S 1\tu\n") : "P 1\t1\tx\n";
        text.reserve(line.size() * (c.Cap + 1) + 8);
        for (size_t i = 0; i < c.Cap; ++i)
            text += line;
        TAnswer answer;
        EXPECT_EQ(ParseAnswer(text + "E\n", answer), TParse::Answer) << c.Name;
        text += line;
        EXPECT_EQ(ParseAnswer(text + "E\n", answer), TParse::TooLarge) << c.Name;
        // Even cut off before its end.
        EXPECT_EQ(ParseAnswer(text, answer), TParse::TooLarge) << c.Name;
    }
}

} // namespace

/*
 * Checks the parsers that turn the text of /proc files, cgroup paths and logind records into
 * numbers and names, and the decoding of terminal numbers. The input is literal text, so no test
 * needs a real process or root. Most tests walk a table that pairs a text with whether it must
 * parse and what must come out. For a text that must be refused only the return value is checked,
 * so nothing here fixes what the output then holds.
 */
#include "ts/local/ProcText.h"

#include <gtest/gtest.h>

namespace ts::proc {
namespace {

// A row that leaves out State and Ppid expects a sleeping process whose parent is 1.
struct TStatCase {
    const char* sName;
    std::string_view Text;
    bool bOk;
    std::string_view Comm;
    uint32_t TtyNr;
    char State = 'S';
    uint32_t Ppid = 1;
};

// A process name may hold blanks, parentheses and line breaks, so it runs from the first "(" to
// the last ")": "78 (a) b (c)) S" has the name "a) b (c)". A negative terminal number is read as
// 0, no terminal.
const TStatCase kStatCases[] = {
    {"plain", "1234 (bash) S 1 1234 1234 34816 1234 4194560 100", true, "bash", 34816},
    {"no-terminal", "2 (kthreadd) S 0 0 0 0 -1 2129984", true, "kthreadd", 0, 'S', 0},
    {"whole-line",
     "4242 (Xvnc) S 501 4242 4242 0 -1 4194560 3 0 0 0 1 2 0 0 20 0 1 0 987654321 1 2 3\n", true,
     "Xvnc", 0, 'S', 501},
    {"ppid-not-a-number", "88 (x) S - 1 1 0 -1", false, "", 0},
    {"blank-in-name", "77 (Web Content) R 1 2 3 0 -1", true, "Web Content", 0, 'R'},
    {"paren-in-name", "78 (a) b (c)) S 1 2 3 34817 -1", true, "a) b (c)", 34817},
    {"name-looks-like-fields", "79 (x) S 1 2 3 4) S 9 9 9 0 -1", true, "x) S 1 2 3 4", 0, 'S', 9},
    {"empty-name", "80 () S 1 2 3 0 -1", true, "", 0},
    {"comma-in-name", "81 (a,b) S 1 2 3 0 -1", true, "a,b", 0},
    {"newline-in-name", "82 (a\nb) S 1 2 3 0 -1", true, "a\nb", 0},
    {"negative-tty", "83 (x) S 1 2 3 -5 -1", true, "x", 0},
    {"zombie", "86 (defunct) Z 1 2 3 0 -1", true, "defunct", 0, 'Z'},
    {"dead", "87 (x) S) X 1 2 3 0 -1", true, "x) S", 0, 'X'},
    {"missing-close", "84 (bash S 1 2 3 0", false, "", 0},
    {"truncated-fields", "85 (bash) S 1 2", false, "", 0},
    {"empty", "", false, "", 0},
};

TEST(ProcText, StatNameEndsAtTheLastParenthesis)
{
    for (const TStatCase& c : kStatCases) {
        TStatFields fields;
        ASSERT_EQ(ParseStat(c.Text, fields), c.bOk) << c.sName;
        if (!c.bOk)
            continue;
        EXPECT_EQ(fields.Comm, c.Comm) << c.sName;
        EXPECT_EQ(fields.TtyNr, c.TtyNr) << c.sName;
        EXPECT_EQ(fields.State, c.State) << c.sName;
        EXPECT_EQ(fields.Ppid, c.Ppid) << c.sName;
        // Only Z and X count as ended; the rows with S and R check that a live process does not.
        EXPECT_EQ(HasEnded(fields), c.State == 'Z' || c.State == 'X') << c.sName;
    }
}

TEST(ProcText, StartTimeIsTheTwentySecondField)
{
    uint64_t start = 0;
    // The name holds a ")" here, so fields can be counted only from the last one. The state after
    // it is field 3, which makes field 22 the twentieth word from there.
    EXPECT_TRUE(ParseStartTime(
        "4242 (a) b) S 501 4242 4242 0 -1 4194560 3 0 0 0 1 2 0 0 20 0 1 0 987654321 1 2\n",
        start));
    EXPECT_EQ(start, 987654321u);
    EXPECT_FALSE(ParseStartTime("4242 (x) S 501 4242 4242 0 -1 4194560", start)) << "cut short";
    // The x stands exactly in the twentieth place: enough fields, but not a number.
    EXPECT_FALSE(
        ParseStartTime("4242 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x", start));
}

TEST(ProcText, DecimalWithTrailingWhiteSpace)
{
    // 4294967295 is the largest value that fits; one more has to fail instead of wrapping to 0.
    // The line break that ends many /proc files is accepted, other trailing text is not.
    struct {
        std::string_view Text;
        bool bOk;
        uint32_t Value;
    } cases[] = {
        {"42", true, 42},  {"4294967295", true, 0xFFFFFFFFu},
        {"7\n", true, 7},  {"4294967296", false, 0},
        {"", false, 0},    {"-1", false, 0},
        {"12x", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(ParseDecimal(c.Text, value), c.bOk) << c.Text;
        if (c.bOk) {
            EXPECT_EQ(value, c.Value) << c.Text;
        }
    }
}

TEST(ProcText, SessionFromAuditIdOrCgroupScope)
{
    bool needCgroup = false;
    EXPECT_EQ(SessionFromAudit("7", needCgroup), 7u);
    EXPECT_FALSE(needCgroup);
    // The unset audit id gives session 0 and asks for the cgroup as a second source; so does text
    // that is no number.
    EXPECT_EQ(SessionFromAudit("4294967295", needCgroup), 0u);
    EXPECT_TRUE(needCgroup);
    EXPECT_EQ(SessionFromAudit("garbage", needCgroup), 0u);
    EXPECT_TRUE(needCgroup);

    // A logind name c<n> maps to 0xC0000000 + n: c1 is 0xC0000001, and c268435455 (0x0FFFFFFF) the
    // last that fits, 0xCFFFFFFF. A plain number from that range, such as 3221225472 (0xC0000000),
    // is refused because it could be taken for a named session.
    struct {
        const char* sName;
        std::string_view Text;
        bool bFound;
        uint32_t Uid = 0;
        uint32_t Session = 0;
    } cases[] = {
        {"unified", "0::/user.slice/user-1000.slice/session-3.scope\n", true, 1000, 3},
        {"v1-named", "1:name=systemd:/user.slice/user-0.slice/session-12.scope\n0::/\n", true, 0,
         12},
        {"named-logind-session", "0::/user.slice/user-1001.slice/session-c1.scope\n", true, 1001,
         0xC0000001u},
        {"named-at-its-limit", "0::/user.slice/user-7.slice/session-c268435455.scope\n", true, 7,
         0xCFFFFFFFu},
        {"last-line-without-end", "0::/\n1:name=systemd:/user.slice/user-5.slice/session-31.scope",
         true, 5, 31},
        {"below-the-scope", "0::/user.slice/user-1000.slice/session-5.scope/app\n", false},
        {"below-the-user-manager",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/session-4.scope\n", false},
        {"not-below-user-slice", "0::/system.slice/user-1000.slice/session-4.scope\n", false},
        {"no-slice", "0::/user.slice/session-4.scope\n", false},
        {"bare", "0::/session-4.scope\n", false},
        {"other-hierarchy", "4:memory:/user.slice/user-1000.slice/session-4.scope\n", false},
        {"service", "0::/system.slice/ssh.service\n", false},
        {"root", "0::/\n", false},
        {"leading-zero", "0::/user.slice/user-1000.slice/session-04.scope\n", false},
        {"named-leading-zero", "0::/user.slice/user-1000.slice/session-c01.scope\n", false},
        {"named-beyond-range", "0::/user.slice/user-1000.slice/session-c268435456.scope\n", false},
        {"numeric-in-reserved-range", "0::/user.slice/user-1000.slice/session-3221225472.scope\n",
         false},
        {"other-name", "0::/user.slice/user-1000.slice/session-x1.scope\n", false},
        {"uid-leading-zero", "0::/user.slice/user-01000.slice/session-4.scope\n", false},
        {"uid-unset", "0::/user.slice/user-4294967295.slice/session-4.scope\n", false},
        {"uid-blank", "0::/user.slice/user-1000 .slice/session-4.scope\n", false},
        {"suffix-continues", "0::/user.slice/user-1000.slice/session-4.scopex\n", false},
        {"two-slices", "0::/user.slice/user-1.slice/user-2.slice/session-4.scope\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        TCgroupScope scope;
        ASSERT_EQ(ParseCgroupScope(c.Text, scope), c.bFound) << c.sName;
        if (!c.bFound)
            continue;
        EXPECT_EQ(scope.Uid, c.Uid) << c.sName;
        EXPECT_EQ(scope.SessionId, c.Session) << c.sName;
    }
}

TEST(ProcText, StatusRealUid)
{
    uint32_t uid = 0;
    // The four numbers are the real, effective, saved and file system uid. They differ here, so
    // taking any but the first would give 0.
    EXPECT_TRUE(ParseStatusRealUid("Name:\tx\nUid:\t1000\t0\t0\t0\n", uid));
    EXPECT_EQ(uid, 1000u);
    EXPECT_FALSE(ParseStatusRealUid("Uid:\t1000\t1000\t1000\t1000\n", uid)) << "first line";
    // Fits in 32 bits but is refused, as it is the value of an unset uid.
    EXPECT_FALSE(ParseStatusRealUid("Name:\tx\nUid:\t4294967295\n", uid));
    EXPECT_FALSE(ParseStatusRealUid("Name:\tx\nUid:\t12x\n", uid));
    EXPECT_FALSE(ParseStatusRealUid("Name:\tx\nGid:\t0\n", uid));
}

TEST(ProcText, LogindKeyValue)
{
    std::string_view file = "# This is private data.\nUID=1000\nUSER=alice\nACTIVE=1\n";
    EXPECT_EQ(ParseKeyValue(file, "USER"), "alice");
    EXPECT_EQ(ParseKeyValue(file, "UID"), "1000");
    // A key has to match whole: USE must not find USER. A missing key gives an empty value.
    EXPECT_EQ(ParseKeyValue(file, "USE"), "");
    EXPECT_EQ(ParseKeyValue("USER=bob", "USER"), "bob");
}

TEST(ProcText, TtyNumbersDecodeToDevices)
{
    // 34816 is 136 * 256 + 0: the major number above the low byte, the minor in it.
    EXPECT_EQ(DecodeTtyNr(34816).Major, 136u); // /dev/pts/0
    EXPECT_EQ(DecodeTtyNr(34816).Minor, 0u);
    EXPECT_EQ(DecodeTtyNr(34816 + 5).Minor, 5u);
    // Minors above 255 keep their high bits in the upper part.
    TTtyDevice high = DecodeTtyNr((136u << 8) | 0x2Au | (0x3u << 20));
    EXPECT_EQ(high.Major, 136u);
    // The low byte 0x2A stays in place and the 3 from bit 20 moves down to bit 8: 0x300 + 0x2A =
    // 0x32A.
    EXPECT_EQ(high.Minor, 0x32Au);
}

} // namespace
} // namespace ts::proc

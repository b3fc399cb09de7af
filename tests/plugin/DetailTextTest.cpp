// The pure readers behind a listing's details: load and start of a stat
// line, the clock's texts, SSH_CONNECTION, and addresses as they go out.

#include "ts/local/DetailText.h"
#include "ts/NameLimit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace ts::proc {
namespace {

using namespace std::string_view_literals;

// Each row is a whole stat line, and the load it expects is utime plus stime: 150 + 25 = 175 for
// "plain", whose 7000 and 9000 for reaped children stay out. The name in
// "name-with-blanks-and-parens" itself holds ") 1 2 (", so only the last closing parenthesis ends
// it; a reader that stopped at the first would take every later field from the wrong place.
TEST(DetailText, LoadAndStartOfAStatLine)
{
    // The rows that must fail leave out the expected numbers, because the loop goes on to the next
    // row before it would compare them.
    struct {
        const char* sName;
        std::string_view Text;
        bool bOk;
        uint64_t CpuTicks = 0, StartTime = 0, RssPages = 0;
        bool bKernelThread = false;
    } const cases[] = {
        // utime 14, stime 15, cutime 16 (a reaped child's, not counted), starttime 22, rss 24.
        {"plain",
         "4242 (bash) S 1 4242 4242 34816 4242 4194560 900 0 0 0 150 25 7000 9000 20 0 1 0 "
         "123456 20000000 812 18446744073709551615 1 2\n",
         true, 175, 123456, 812},
        {"name-with-blanks-and-parens",
         "77 (a) 1 2 (b)) R 1 2 3 0 -1 0 0 0 0 0 3 4 0 0 20 0 1 0 55 0 9 0\n", true, 7, 55, 9},
        {"kernel-thread", "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 31 0 0 20 0 1 0 2 0 0 0",
         true, 31, 2, 0, true},
        {"flags-not-a-number", "5 (x) S 1 5 5 0 -1 x 0 0 0 0 1 1 0 0 20 0 1 0 9 0 3", false},
        {"ends-at-rss", "5 (x) S 1 5 5 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 9 0 3", true, 2, 9, 3},
        {"cut-before-rss", "5 (x) S 1 5 5 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 9 0", false},
        {"utime-not-a-number", "5 (x) S 1 5 5 0 -1 0 0 0 0 0 - 1 0 0 20 0 1 0 9 0 3", false},
        {"starttime-overflows",
         "5 (x) S 1 5 5 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 99999999999999999999 0 3", false},
        {"cpu-sum-overflows",
         "5 (x) S 1 5 5 0 -1 0 0 0 0 0 18446744073709551615 1 0 0 20 0 1 0 9 0 3", false},
        {"no-name", "5 x S 1 5 5 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 9 0 3", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        TStatDetails details;
        // A mark that no good row sums to, so a reader that stores the load before it has checked
        // the rest of the line shows up in the failing rows.
        details.CpuTicks = 4711;
        // ASSERT ends the whole test at the first wrong verdict, since the comparisons below make
        // sense only when the reader agreed with the row.
        ASSERT_EQ(ParseStatDetails(c.Text, details), c.bOk) << c.sName;
        if (!c.bOk) {
            EXPECT_EQ(details.CpuTicks, 4711u) << c.sName << ": untouched on failure";
            continue;
        }
        EXPECT_EQ(details.CpuTicks, c.CpuTicks) << c.sName;
        EXPECT_EQ(details.StartTime, c.StartTime) << c.sName;
        EXPECT_EQ(details.RssPages, c.RssPages) << c.sName;
        EXPECT_EQ(details.bKernelThread, c.bKernelThread) << c.sName;
    }
}

// Only the first number of the text counts. Its fraction is scaled by place, so "3.5" is 3500 and
// not 3005, and digits past the third are cut, not rounded: "1.23456" gives 1234, where rounding
// would give 1235.
TEST(DetailText, UptimeInMilliseconds)
{
    struct {
        const char* sName;
        std::string_view Text;
        bool bOk;
        uint64_t Ms = 0;
    } const cases[] = {
        {"kernel-form", "467.25 211.75\n", true, 467250},
        {"tenths", "3.5 1.0\n", true, 3500},
        {"beyond-milliseconds-cut", "1.23456 0\n", true, 1234},
        {"whole-seconds", "12 0\n", true, 12000},
        {"just-booted", "0.01 0.00\n", true, 10},
        {"no-digits", ".5 0\n", false},
        {"junk-after", "12x 0\n", false},
        {"negative", "-1.00 0\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // No row expects 99, so the value left after a refused text proves that the reader did not
        // write to it.
        uint64_t ms = 99;
        ASSERT_EQ(ParseUptime(c.Text, ms), c.bOk) << c.sName;
        EXPECT_EQ(ms, c.bOk ? c.Ms : 99u) << c.sName;
    }
}

// The btime line counts only when its name starts a line, as "xbtime 5" shows, and it may be the
// last one without a line end. A number with something stuck to it is refused as a whole, not read
// up to the junk.
TEST(DetailText, BootTimeOfProcStat)
{
    struct {
        const char* sName;
        std::string_view Text;
        bool bOk;
        int64_t BootTime = 0;
    } const cases[] = {
        {"among-the-lines",
         "cpu  1 2 3 4\ncpu0 1 2 3 4\nintr 5 6 7\nctxt 88\nbtime 1797565286\nprocesses 9\n", true,
         1797565286},
        {"last-without-end", "ctxt 1\nbtime 1700000000", true, 1700000000},
        {"not-a-line-start", "xbtime 5\n", false},
        {"junk-after", "btime 17x\n", false},
        {"missing", "cpu 1 2\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // Preset to a value no row expects, so a refusal must leave -1 standing.
        int64_t boot = -1;
        ASSERT_EQ(ParseBootTime(c.Text, boot), c.bOk) << c.sName;
        EXPECT_EQ(boot, c.bOk ? c.BootTime : -1) << c.sName;
    }
}

// Two steps are tested apart: finding a variable in a NUL-separated block, then taking the client
// out of its value.
TEST(DetailText, SshClientFromAnEnvironment)
{
    const std::string_view environment =
        "PATH=/bin\0SSH_CONNECTIONX=9.9.9.9 1 2 3\0SSH_CONNECTION=192.0.2.7 50123 10.0.0.1 "
        "22\0EMPTY=\0"sv;
    // Guards the dereferences below, which need a value to be there.
    ASSERT_TRUE(EnvironmentValue(environment, "SSH_CONNECTION"));
    EXPECT_EQ(*EnvironmentValue(environment, "SSH_CONNECTION"), "192.0.2.7 50123 10.0.0.1 22");
    // A variable set to nothing is found and empty, which differs from one that is absent.
    EXPECT_EQ(*EnvironmentValue(environment, "EMPTY"), "");
    EXPECT_FALSE(EnvironmentValue(environment, "SSH"));
    // An entry without an equals sign is no variable, even when its whole text is the name asked
    // for.
    EXPECT_FALSE(EnvironmentValue("SSH_CONNECTION"sv, "SSH_CONNECTION"));
    EXPECT_FALSE(EnvironmentValue(""sv, "SSH_CONNECTION"));

    // The client is the first word, kept as written (the capitals of "2001:DB8::5" stay), and only
    // when more follows it. It must be a numeric address: a host name or a zone such as "%eth0"
    // gives an empty text, though IsPlainAddress accepts both.
    struct {
        const char* sName;
        std::string_view Value;
        const char* sClient;
    } const cases[] = {
        {"v4", "192.0.2.7 50123 10.0.0.1 22", "192.0.2.7"},
        {"v6", "2001:DB8::5 50123 2001:db8::1 22", "2001:DB8::5"},
        {"first-word-alone", "192.0.2.7", ""},
        {"leading-blank", " 192.0.2.7 1 2 3", ""},
        {"zone", "fe80::1%eth0 50123 fe80::2 22", ""},
        {"name", "host.example 50123 10.0.0.1 22", ""},
        {"control-character", "192.0.2.7\r\n 1 2 3", ""},
        {"too-long",
         std::string_view("1111111111111111111111111111111111111111111111111111111111111111"
                          "1111111111111111111111111111111111111111111111111111111111111111"
                          "1111111111111111111111111111111111111111111111111111111111111111"
                          "1111111111111111111111111111111111111111111111111111111111111111 1"),
         ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SshClientOf(c.Value), c.sClient) << c.sName;
}

// Whoever starts a process chooses its environment, and a PAM service
// logind's record: nothing that could break a row or drive a terminal goes
// out, nor anything long.
TEST(DetailText, OnlyPlainAddressesGoOut)
{
    for (const char* plain : {"192.0.2.7", "host.example", "fe80::1%eth0", "my_host-2", "::"})
        EXPECT_TRUE(IsPlainAddress(plain)) << plain;
    // Covers line breaks, an escape sequence, a blank, a comma, and bytes outside ASCII. The
    // literal after "\xC2\x9B" is split because a hex escape takes all hex digits that follow, and
    // the 3 and 1 of "31m" would join it.
    for (std::string_view other : {"a\r\nb"sv, "x\x1B[2J"sv, "two words"sv, "a,b"sv,
                                   "\xC2\x9B"
                                   "31m"sv,
                                   "caf\xC3\xA9"sv, ""sv})
        EXPECT_FALSE(IsPlainAddress(other)) << other;
    // The limit itself is already too long: the longest text that passes has kMaxNameBytes - 1
    // bytes.
    EXPECT_TRUE(IsPlainAddress(std::string(kMaxNameBytes - 1, 'a')));
    EXPECT_FALSE(IsPlainAddress(std::string(kMaxNameBytes, 'a')));
}

TEST(DetailText, SocketTableAddressesAsText)
{
    // The kernel writes each 32-bit word as the host holds it.
    uint32_t word = 0;
    // Copies the bytes in network order and prints them as one host word, so the test holds on
    // either byte order. A little-endian host prints 0100007F here, a big-endian one 7F000001.
    std::memcpy(&word, "\x7F\x00\x00\x01", 4);
    // Eight digits and the closing NUL.
    char hex[9];
    std::snprintf(hex, sizeof(hex), "%08X", word);
    EXPECT_EQ(SocketAddressText(hex), "127.0.0.1");
    // These rows do not depend on byte order: the two good ones are all zeros, and the others must
    // give an empty text. Hex digits have to be capitals, and the length has to be that of one
    // word or of four.
    struct {
        const char* sName;
        const char* sHex;
        const char* sText;
    } const cases[] = {
        {"any-v4", "00000000", "0.0.0.0"},
        {"any-v6", "00000000000000000000000000000000", "::"},
        {"lower-case", "0100007f", ""},
        {"short", "100007F", ""},
        {"odd-length", "0000000000000000000000000000000", ""},
        {"not-hex", "0100007G", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SocketAddressText(c.sHex), c.sText) << c.sName;
    // An address's own bytes, whatever the host's order.
    unsigned char v6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x09};
    // An IPv6 address is four words, each turned by the host on its own, so the text is built word
    // by word. On a little-endian host the first four bytes, 20 01 0D B8, come out as B80D0120;
    // writing the 16 bytes straight through would be a different address there.
    std::string text;
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&word, v6 + 4 * i, 4);
        std::snprintf(hex, sizeof(hex), "%08X", word);
        text += hex;
    }
    EXPECT_EQ(SocketAddressText(text), "2001:db8::9");
}

} // namespace
} // namespace ts::proc

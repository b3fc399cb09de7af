// The texts of a row: cleaning, what may stand as COMPUTER, and the rows the
// writer builds from them.

#include "CleanText.h"
#include "Limits.h"
#include "RowWriter.h"

#include <gtest/gtest.h>

namespace browser {
namespace {

// n replacement characters (U+FFFD), for the invalid bytes of a text.
std::string Replaced(int n)
{
    std::string s;
    // The three bytes of U+FFFD in UTF-8.
    for (int i = 0; i < n; ++i)
        s += "\xEF\xBF\xBD";
    return s;
}

TEST(CleanText, RemovesWhatCouldBreakARow)
{
    // Commas and control characters vanish, while each invalid byte becomes a U+FFFD of its own:
    // the four bytes F4 90 80 80 give four, not one for the sequence. Some literals are split
    // because a hex escape takes in all hex digits that follow, so "\x85b" would be read as one
    // number. The no-break space (C2 A0) is kept here, though IsDestination refuses it.
    const struct {
        const char* sName;
        std::string sText;
        std::string sClean;
    } cases[] = {
        {"plain", "Known hosts", "Known hosts"},
        {"comma", "a,b,,c", "abc"},
        {"cr-lf", "line\r\nnext", "linenext"},
        {"c0-and-del", std::string("a\0b\x01\x1b[31m\x7f", 9), "ab[31m"},
        {"c1",
         "a\xC2\x85"
         "b\xC2\x9F"
         "c",
         "abc"},
        {"latin-1-kept", "Z\xC3\xBCrich \xC2\xA0x", "Z\xC3\xBCrich \xC2\xA0x"},
        {"four-byte-kept", "\xF0\x9F\x96\xA5", "\xF0\x9F\x96\xA5"},
        {"invalid-byte",
         "a\xFF"
         "b",
         "a" + Replaced(1) + "b"},
        {"truncated-sequence", "a\xE2\x82", "a" + Replaced(2)},
        {"overlong-slash", "\xC0\xAF", Replaced(2)},
        {"surrogate", "\xED\xA0\x80", Replaced(3)},
        {"beyond-unicode", "\xF4\x90\x80\x80", Replaced(4)},
    };
    // The limit of 100 bytes is far above these texts, so no cut plays a part in the results.
    for (const auto& c : cases)
        EXPECT_EQ(CleanText(c.sText, 100), c.sClean) << c.sName;
}

TEST(CleanText, CutsOnACharacterBoundary)
{
    EXPECT_EQ(CleanText("abcdef", 4), "abcd");
    // Three bytes fit, the next character needs two more.
    EXPECT_EQ(CleanText("ab\xC3\xBC\xC3\xBC", 5), "ab\xC3\xBC");
    // One-byte characters let the cut fall exactly on the limit, so the size must equal it and not
    // merely stay below.
    EXPECT_EQ(CleanText(std::string(100000, 'x'), kMaxFieldBytes).size(), kMaxFieldBytes);
}

TEST(IsDestination, TakesWhatSshTakesAsAHost)
{
    // A user, a URI and letters beyond ASCII may stand in a destination. A leading minus may not,
    // as ssh would take the text for an option, nor may a comma, which separates the fields of a
    // row. Blanks are refused in their Unicode forms too. The length limit is inclusive:
    // kMaxComputerBytes passes, one byte more does not.
    const struct {
        const char* sName;
        std::string sText;
        bool bDestination;
    } cases[] = {
        {"alias", "web1", true},
        {"dotted", "srv.example.org", true},
        {"address", "192.0.2.7", true},
        {"ipv6", "fe80::1", true},
        {"user-at-host", "admin@srv", true},
        {"uri", "ssh://srv:2222", true},
        {"unicode", "m\xC3\xBCller", true},
        {"empty", "", false},
        {"option", "-oProxyCommand=x", false},
        {"blank", "a b", false},
        {"tab", "a\tb", false},
        {"no-break-space",
         "a\xC2\xA0"
         "b",
         false},
        {"ideographic-space",
         "a\xE3\x80\x80"
         "b",
         false},
        {"byte-order-mark",
         "\xEF\xBB\xBF"
         "a",
         false},
        {"control", "a\x07", false},
        {"c1", "a\xC2\x85", false},
        {"comma", "a,b", false},
        {"invalid-utf8", "a\xFF", false},
        {"longest", std::string(kMaxComputerBytes, 'h'), true},
        {"too-long", std::string(kMaxComputerBytes + 1, 'h'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDestination(c.sText), c.bDestination) << c.sName;
}

TEST(IsPlainHostName, TakesOnlyANameSshReadsAsAHost)
{
    // Stricter than IsDestination: a user, a port, a URI, an IPv6 address and anything beyond
    // ASCII are refused, as are the backslash escapes avahi writes. The "nul" row gives its length
    // of 10, since without it the string would end at the zero byte and become "srv", which is
    // accepted.
    const struct {
        const char* sName;
        std::string sText;
        bool bPlain;
    } cases[] = {
        {"mdns", "tslab-pub.local", true},
        {"single-label", "srv", true},
        {"upper-case", "SRV1.Local", true},
        {"underscore", "build_box.local", true},
        {"digit-first", "3com.local", true},
        {"trailing-dot", "srv.local.", true},
        {"longest", std::string(kMaxComputerBytes, 'h'), true},
        {"empty", "", false},
        {"too-long", std::string(kMaxComputerBytes + 1, 'h'), false},
        {"user-at-host", "admin@srv.local", false},
        {"at-only", "@", false},
        {"percent-token", "%h.local", false},
        {"port", "srv.local:2222", false},
        {"ipv6", "fe80::1", false},
        {"bracketed-ipv6", "[fe80::1]", false},
        {"bracketed-port", "[srv.local]:22", false},
        {"uri", "ssh://srv.local", false},
        {"path", "srv/x.local", false},
        {"option", "-oProxyCommand=x", false},
        {"minus-first", "-srv.local", false},
        {"blank", "srv local", false},
        {"tab", "srv\tlocal", false},
        {"newline", "srv\nlocal", false},
        {"nul", std::string("srv\0.local", 10), false},
        {"control", "srv\x07", false},
        {"del", "srv\x7f", false},
        {"comma", "a,b", false},
        {"quote", "\"srv\"", false},
        {"shell", "$(reboot).local", false},
        {"wildcard", "srv*", false},
        {"avahi-escaped-at", "admin\\064srv.local", false},
        {"avahi-escaped-dot", "a\\.b.local", false},
        {"utf-8", "j\xC3\xB6rg.local", false},
        {"invalid-utf8", "srv\xFF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainHostName(c.sText), c.bPlain) << c.sName;
}

TEST(SshDestination, NamesThePortOnlyWhenItIsNot22)
{
    EXPECT_EQ(SshDestination("srv", 22), "srv");
    EXPECT_EQ(SshDestination("srv", 2222), "ssh://srv:2222");
    EXPECT_EQ(SshDestination("192.0.2.7", 65535), "ssh://192.0.2.7:65535");
    // An IPv6 address needs brackets in the URI, or its own colons could not be told from the one
    // before the port. With port 22 there is no URI, so the address stays bare.
    EXPECT_EQ(SshDestination("::1", 2222), "ssh://[::1]:2222");
    EXPECT_EQ(SshDestination("::1", 22), "::1");
}

TEST(RowWriter, WritesOneCleanRowPerComputer)
{
    // Add answers whether the computer has a place in the list, not whether a row was added: a
    // known name gives true as well. Rows come out in the order their names were first added, so
    // db keeps second place although its address came later.
    TRowWriter rows;
    EXPECT_TRUE(rows.Add("web1", "192.0.2.1"));
    EXPECT_TRUE(rows.Add("db", ""));
    EXPECT_TRUE(rows.Add("web1", "192.0.2.99")) << "known: keeps its first address";
    EXPECT_TRUE(rows.Add("db", "192.0.2.2")) << "known without address: gains this one";
    // A name that is not fit to be a destination is refused whole rather than cleaned, as a
    // changed name would point to another computer.
    EXPECT_FALSE(rows.Add("-oops", "192.0.2.3"));
    EXPECT_FALSE(rows.Add("a,b", ""));
    EXPECT_TRUE(rows.Add("odd", "192.0.2.4,\r\nX,Y"));
    // The report would read a value that begins with a quote as quoted.
    EXPECT_FALSE(rows.Add("\"srv", ""));
    // A quote inside a name does no harm and stays, while the quotes leading the address are
    // stripped. The source name given to Text below loses its leading quote, comma and line break
    // in the same way.
    EXPECT_TRUE(rows.Add("quote\"inside", "\"\"192.0.2.5"));
    EXPECT_TRUE(rows.Add("bare", ""));
    // web1, db, odd, quote"inside and bare: neither the two repeated names nor the three refused
    // ones count.
    EXPECT_EQ(rows.Count(), 5u);
    // Without an address a row ends after COMPUTER: a line ending in a
    // comma goes on in the next line for the report.
    EXPECT_EQ(rows.Text("\"Group, one\r\n"), "Group one,web1,192.0.2.1\r\n"
                                             "Group one,db,192.0.2.2\r\n"
                                             "Group one,odd,192.0.2.4XY\r\n"
                                             "Group one,quote\"inside,192.0.2.5\r\n"
                                             "Group one,bare\r\n");
}

TEST(RowWriter, StopsAtTheRowLimit)
{
    TRowWriter rows;
    // ASSERT rather than EXPECT, so that an early refusal ends the test at once instead of
    // reporting each row that follows. The names h0, h1 and so on are all different, as a repeated
    // one would not fill a row.
    for (size_t i = 0; i < kMaxRows; ++i)
        ASSERT_TRUE(rows.Add("h" + std::to_string(i), ""));
    EXPECT_TRUE(rows.Full());
    // The limit holds for new names only; the lookup of a known one still works when the list is
    // full, as the next call shows.
    EXPECT_FALSE(rows.Add("one-more", ""));
    EXPECT_TRUE(rows.Add("h0", "192.0.2.1")) << "a known computer still gains its address";
    // Neither the refused name nor the address gained by h0 changed the number of rows.
    EXPECT_EQ(rows.Count(), kMaxRows);
    // Without rows there is no text at all, not even a line with the source name.
    EXPECT_EQ(TRowWriter().Text("Empty"), "");
}

} // namespace
} // namespace browser

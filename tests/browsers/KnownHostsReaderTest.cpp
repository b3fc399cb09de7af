// The known-hosts reader: lines as ssh writes them, and the files it reads.

#include "KnownHostsReader.h"
#include "KnownHostsList.h"
#include "TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace browser {
namespace {

using testing::ElementsAre;

// Every case starts with its own row writer and count and feeds its lines in order, so rows and
// counts build up within a case and never leak into the next one.
TEST(KnownHostsLine, Cases)
{
    const struct {
        const char* sName;
        std::vector<std::string> lines;
        std::string sRows; // under the SOURCE "K"
        // Cases without a hashed name leave this out and so also check that nothing was counted by
        // mistake.
        size_t iHashed = 0;
    } cases[] = {
        {"plain", {"srv1 ssh-ed25519 AAAAC3Nz"}, "K,srv1\r\n"},
        {"name-and-address", {"srv1,192.0.2.1 ssh-rsa AAAA"}, "K,srv1,192.0.2.1\r\n"},
        {"address-first", {"192.0.2.1,srv1 ssh-rsa AAAA"}, "K,srv1,192.0.2.1\r\n"},
        {"address-only", {"192.0.2.1 ssh-rsa AAAA"}, "K,192.0.2.1,192.0.2.1\r\n"},
        {"ipv6-only", {"2001:db8::7 ssh-rsa AAAA"}, "K,2001:db8::7,2001:db8::7\r\n"},
        {"several-names", {"a,b,c ssh-rsa AAAA"}, "K,a\r\nK,b\r\nK,c\r\n"},
        {"bracketed", {"[srv]:2222 ssh-ed25519 AAAA"}, "K,ssh://srv:2222\r\n"},
        {"bracketed-address",
         {"[192.0.2.5]:2222 ssh-ed25519 AAAA"},
         "K,ssh://192.0.2.5:2222,192.0.2.5\r\n"},
        {"bracketed-name-and-address",
         {"[srv]:2222,[192.0.2.5]:2222 ssh-ed25519 AAAA"},
         "K,ssh://srv:2222,192.0.2.5\r\n"},
        {"bracketed-ipv6", {"[::1]:2222 ssh-ed25519 AAAA"}, "K,ssh://[::1]:2222,::1\r\n"},
        {"bracketed-port-22", {"[srv]:22 ssh-ed25519 AAAA"}, "K,srv\r\n"},
        {"bracketed-malformed",
         {"[srv]x k A", "[srv]:0 k A", "[srv]:70000 k A", "[]:22 k A", "[srv]:22x k A",
          "[srv]: k A", "[srv k A"},
         ""},
        {"hashed",
         {"|1|F1E1KeoE/eEWhi10WpGv4OdiO6Y=|3988QV0VE8wmZL7suNrYQLITLCg= ssh-rsa AAAA"},
         "",
         1},
        {"hashed-beside-a-name", {"|1|a=|b=,srv k A", "|1|c=|d= k A"}, "K,srv\r\n", 2},
        {"markers", {"@revoked srv k A", "@cert-authority *.example k A"}, ""},
        {"patterns", {"*.example,srv?,!bad,ok k A"}, "K,ok\r\n"},
        {"comments", {"# srv k A", "   #srv k A"}, ""},
        {"no-key", {"srv", "srv2   ", ""}, ""},
        {"blanks-and-tabs", {"  srv\tk A comment text"}, "K,srv\r\n"},
        {"empty-names", {",,srv, k A"}, "K,srv\r\n"},
        {"no-destination",
         {"-oProxyCommand=x k A",
          "a\x01"
          "b k A",
          "a\xFF k A"},
         ""},
        {"one-row-per-name", {"srv k1 A", "srv,192.0.2.1 k2 A", "srv k3 A"}, "K,srv,192.0.2.1\r\n"},
    };
    for (const auto& c : cases) {
        TRowWriter rows;
        TKnownHostsCount count;
        for (const std::string& sLine : c.lines)
            ReadKnownHostsLine(sLine, rows, count);
        // The source is given only when the text is made, since the real one holds the number of
        // hashed names, known only after the last line is read.
        EXPECT_EQ(rows.Text("K"), c.sRows) << c.sName;
        EXPECT_EQ(count.iHashed, c.iHashed) << c.sName;
    }
}

TEST(KnownHostsSource, CountsHashedNames)
{
    // Zero leaves the bracketed part out altogether, and one takes the singular "entry".
    EXPECT_EQ(KnownHostsSource(0), "Known hosts");
    EXPECT_EQ(KnownHostsSource(1), "Known hosts (1 hashed entry not shown)");
    EXPECT_EQ(KnownHostsSource(12), "Known hosts (12 hashed entries not shown)");
}

TEST(KnownHostsFiles, AreSshsDefaults)
{
    EXPECT_THAT(DefaultKnownHostsFiles("/home/ann"),
                ElementsAre("/home/ann/.ssh/known_hosts", "/home/ann/.ssh/known_hosts2",
                            "/etc/ssh/ssh_known_hosts", "/etc/ssh/ssh_known_hosts2"));
    // Without a home the user's two files are left out, not looked for under "/.ssh". The second
    // argument replaces /etc/ssh.
    EXPECT_THAT(DefaultKnownHostsFiles("", "/x"),
                ElementsAre("/x/ssh_known_hosts", "/x/ssh_known_hosts2"));
}

TEST(KnownHostsList, ReadsTheUsersAndTheSystemsFiles)
{
    TTestFolder folder;
    ASSERT_TRUE(folder.Valid());
    // The user's file has CR LF line ends and a last line with no end at all; both must read like
    // plain lines.
    folder.Write("home/.ssh/known_hosts", "srv1,192.0.2.1 ssh-ed25519 A\r\n"
                                          "|1|x=|y= ssh-ed25519 A\r\n"
                                          "[srv2]:2200 ssh-ed25519 A");
    folder.Write("etc/ssh/ssh_known_hosts", "|1|z=|w= ssh-rsa A\nsrv1 ssh-rsa A\ngate ssh-rsa A\n");
    // One hashed name comes from each file, so the total of 2 covers all files and stands in every
    // row, even in those read first. srv1 is in both files but keeps its one row and the address
    // from the user's file.
    EXPECT_EQ(KnownHostsList(DefaultKnownHostsFiles(folder.Path("home"), folder.Path("etc/ssh")),
                             SystemFiles()),
              "Known hosts (2 hashed entries not shown),srv1,192.0.2.1\r\n"
              "Known hosts (2 hashed entries not shown),ssh://srv2:2200\r\n"
              "Known hosts (2 hashed entries not shown),gate\r\n");
    // A file that is not there is no error: the list is just empty.
    EXPECT_EQ(KnownHostsList({folder.Path("none")}, SystemFiles()), "");
}

} // namespace
} // namespace browser

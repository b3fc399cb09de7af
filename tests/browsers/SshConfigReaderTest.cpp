// The ssh configuration reader, over configurations written into a folder
// that stands for the home and for /etc/ssh.

#include "SshConfigReader.h"
#include "TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace browser {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(SplitConfigLine, SplitsAsSshDoes)
{
    // A quote in the middle of a word joins on: a"b c"d is the one argument "ab cd". A backslash
    // is dropped before a blank, a quote or another backslash, and stays before anything else, as
    // in g\x. A # starts a comment only at the beginning of a word, so "a#b" is a name.
    const struct {
        const char* sName;
        const char* sLine;
        bool bLine;
        std::string sKeyword;
        std::vector<std::string> args;
    } cases[] = {
        {"plain", "Host a b", true, "host", {"a", "b"}},
        {"keyword-lower-cased", "HostName X", true, "hostname", {"X"}},
        {"equals", "Host=a", true, "host", {"a"}},
        {"equals-blanks", "  Host \t= a\tb ", true, "host", {"a", "b"}},
        {"double-quotes", "Host \"a b\" c", true, "host", {"a b", "c"}},
        {"single-quotes", "Host 'a \"b' c", true, "host", {"a \"b", "c"}},
        {"quote-inside", "Host a\"b c\"d", true, "host", {"ab cd"}},
        {"escapes", "Host a\\ b c\\\\d e\\\"f g\\x", true, "host", {"a b", "c\\d", "e\"f", "g\\x"}},
        {"comment-token", "Host a #b c", true, "host", {"a"}},
        {"hash-inside-token", "Host a#b", true, "host", {"a#b"}},
        {"quoted-hash", "Host \"#a\"", true, "host", {"#a"}},
        {"no-arguments", "Host", true, "host", {}},
        {"blank", " \t ", false, "", {}},
        {"comment", "  # Host a", false, "", {}},
        {"unbalanced", "Host \"a b", false, "host", {}},
        {"only-equals", "=a", false, "", {"a"}},
    };
    for (const auto& c : cases) {
        std::string sKeyword;
        std::vector<std::string> args;
        EXPECT_EQ(SplitConfigLine(c.sLine, sKeyword, args), c.bLine) << c.sName;
        // When the line is refused, the keyword and arguments carry no promise, so they are not
        // compared.
        if (c.bLine) {
            EXPECT_EQ(sKeyword, c.sKeyword) << c.sName;
            EXPECT_EQ(args, c.args) << c.sName;
        }
    }
}

TEST(MatchPattern, MatchesStarsAndQuestionMarks)
{
    // The pattern must cover the whole text, and case counts. "*abd" on "abcabd" needs a second
    // try: the star first stops before "abc", fails at the c, and must then take more. "a*a*a*a"
    // needs at least four letters, so "aaa" fails.
    const struct {
        const char* sText;
        const char* sPattern;
        bool bMatch;
    } cases[] = {
        {"web1", "web1", true},  {"web1", "web2", false},  {"web1", "web*", true},
        {"web1", "*", true},     {"", "*", true},          {"", "?", false},
        {"web1", "w?b1", true},  {"web1", "w?b", false},   {"a.b.c", "*.c", true},
        {"a.b.c", "*.b", false}, {"abcabd", "*abd", true}, {"aaa", "a*a*a*a", false},
        {"Web1", "web1", false}, {"x*y", "x*y", true},     {"a", "**a**", true},
    };
    for (const auto& c : cases) {
        // The steps are counted down through the reference, so every case gets a new allowance.
        size_t iSteps = 1000;
        EXPECT_EQ(MatchPattern(c.sText, c.sPattern, iSteps), c.bMatch)
            << c.sText << " ~ " << c.sPattern;
    }
    // A costly pattern stops matching when its steps run out.
    const std::string sText(200, 'a');
    // The text has no b, so every way of sharing out the letters among the stars would be tried in
    // vain. Running out gives the same false as a plain mismatch; only the zero in iSteps tells
    // them apart.
    size_t iSteps = 50;
    EXPECT_FALSE(MatchPattern(sText, "*a*a*a*a*a*b", iSteps));
    EXPECT_EQ(iSteps, 0u);
}

// Puts the home and the system's folder side by side under one test folder, so that relative, "~/"
// and system includes all stay inside it.
TSshConfigPlaces Places(const TTestFolder& Folder)
{
    TSshConfigPlaces places;
    places.sHome = Folder.Path("home");
    places.sUserFolder = Folder.Path("home/.ssh");
    places.sUserFile = Folder.Path("home/.ssh/config");
    places.sSystemFolder = Folder.Path("etc/ssh");
    places.sSystemFile = Folder.Path("etc/ssh/ssh_config");
    return places;
}

// "@ROOT@" in a file's text stands for the folder.
void WriteFiles(const TTestFolder& Folder, const std::map<std::string, std::string>& Files)
{
    for (const auto& [sPath, sText] : Files) {
        // Works on a copy, as the case table is constant. The real path is not known until the
        // folder exists, so absolute includes are written with the marker.
        std::string sResolved = sText;
        for (size_t at; (at = sResolved.find("@ROOT@")) != std::string::npos;)
            sResolved.replace(at, 6, Folder.Path());
        Folder.Write(sPath, sResolved);
    }
}

// Each alias as "alias=hostname".
std::vector<std::string> ReadHosts(const TTestFolder& Folder, TReadBudget& Budget)
{
    std::vector<std::string> hosts;
    // An alias without a HostName comes back with itself as host name, "a=a". One whose HostName
    // cannot be worked out comes back empty, as "odd=".
    for (const TSshHost& host : ReadSshConfig(Places(Folder), SystemFiles(), Budget))
        hosts.push_back(host.sAlias + "=" + host.sHostName);
    return hosts;
}

// For tests that need more than files and a result, such as a FIFO or a look at the budget
// afterwards. The table of cases uses the free functions directly, because it needs a new folder
// for each case.
class SshConfigReaderTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(folder.Valid()); }
    void WriteFiles(const std::map<std::string, std::string>& Files) const
    {
        // The namespace is needed: inside the class the bare name finds this member, which takes
        // one argument, and the call would not compile.
        browser::WriteFiles(folder, Files);
    }
    // Leaves the budget with the caller, who can then check how much of it was used.
    std::vector<std::string> Read(TReadBudget& Budget) const { return ReadHosts(folder, Budget); }
    std::vector<std::string> Read() const
    {
        TReadBudget budget;
        return Read(budget);
    }

    TTestFolder folder;
};

// Both paths are relative to the test folder and must agree with those in Places.
const char kUser[] = "home/.ssh/config";
const char kSystem[] = "etc/ssh/ssh_config";

TEST(SshConfigReader, Cases)
{
    const struct {
        const char* sName;
        // Path to text, relative to the test folder. A path left out is a file that does not
        // exist, which the reader must accept.
        std::map<std::string, std::string> files;
        // Compared in order: aliases come as they are first met, with those of an included file at
        // the place of its Include. An Include within a block continues that block, so a HostName
        // at the top of inc.conf belongs to "a".
        std::vector<std::string> hosts;
    } cases[] = {
        {"several-names",
         {{kUser, "Host web1 web2 web3\n    HostName 192.0.2.10\n"}},
         {"web1=192.0.2.10", "web2=192.0.2.10", "web3=192.0.2.10"}},
        {"patterns-skipped",
         {{kUser, "Host *.example web? !bad srv\nHost *\nHost !x\n"}},
         {"srv=srv"}},
        {"match-skipped",
         {{kUser, "Match host a exec \"true\"\n    HostName 192.0.2.1\nHost a\nMatch all\n"
                  "    HostName 192.0.2.2\n"}},
         {"a=a"}},
        {"keywords-any-case-and-equals",
         {{kUser, "HOST=a\nhost = b\n  hOsTnAmE=192.0.2.5\nHost\tc\n"}},
         {"a=a", "b=192.0.2.5", "c=c"}},
        {"quoted-names",
         {{kUser, "Host \"quoted name\" 'single' plain\\ escaped\n"}},
         {"quoted name=quoted name", "single=single", "plain escaped=plain escaped"}},
        {"comments",
         {{kUser, "# Host commented\nHost a # b\n   # Host indented\nHost c#d\n"}},
         {"a=a", "c#d=c#d"}},
        {"crlf", {{kUser, "Host a\r\n  HostName 192.0.2.1\r\nHost b\r\n"}}, {"a=192.0.2.1", "b=b"}},
        {"each-alias-once", {{kUser, "Host a b\nHost b a c\n"}}, {"a=a", "b=b", "c=c"}},
        {"unbalanced-quote-line-skipped", {{kUser, "Host \"a b\nHost c\n"}}, {"c=c"}},
        {"user-before-system",
         {{kUser, "Host a\n  HostName 192.0.2.1\n"},
          {kSystem, "Host a\n  HostName 192.0.2.2\nHost s\n"}},
         {"a=192.0.2.1", "s=s"}},
        {"system-only", {{kSystem, "Host *\n  SendEnv LANG\nHost sys\n"}}, {"sys=sys"}},
        {"include-relative-to-user-folder",
         {{kUser, "Include conf.d/*.conf\nHost main\n"},
          {"home/.ssh/conf.d/b.conf", "Host fromb\n"},
          {"home/.ssh/conf.d/a.conf", "Host froma\n"},
          {"home/.ssh/conf.d/c.txt", "Host notincluded\n"}},
         {"froma=froma", "fromb=fromb", "main=main"}},
        {"include-relative-to-system-folder",
         {{kSystem, "Include ssh_config.d/*.conf\n"},
          {"etc/ssh/ssh_config.d/x.conf", "Host sysx\nInclude more.conf\n"},
          {"etc/ssh/more.conf", "Host more\n"}},
         {"sysx=sysx", "more=more"}},
        {"include-home-and-absolute",
         {{kUser, "Include ~/extra/one.conf @ROOT@/abs/*.conf\n"},
          {"home/extra/one.conf", "Host tilde\n"},
          {"abs/two.conf", "Host absolute\n"}},
         {"tilde=tilde", "absolute=absolute"}},
        {"include-other-users-home-skipped", {{kUser, "Include ~nobody/x\nHost a\n"}}, {"a=a"}},
        {"include-missing", {{kUser, "Include nothing/*.conf missing.conf\nHost a\n"}}, {"a=a"}},
        {"include-itself", {{kUser, "Host top\nInclude config\n"}}, {"top=top"}},
        {"include-each-other",
         {{kUser, "Include a\n"},
          {"home/.ssh/a", "Host ha\nInclude b\n"},
          {"home/.ssh/b", "Host hb\nInclude a\n"}},
         {"ha=ha", "hb=hb"}},
        {"include-inside-a-block",
         {{kUser, "Host a\n  Include inc.conf\n"},
          {"home/.ssh/inc.conf", "HostName 192.0.2.1\nHost b\n  HostName 192.0.2.2\n"}},
         {"a=192.0.2.1", "b=192.0.2.2"}},
        {"hostname-first-block-wins",
         {{kUser,
           "Host web*\n  HostName %h.example.org\nHost web1 db odd neg\n  HostName 192.0.2.1\n"
           "Host db\n  HostName 192.0.2.2\n"}},
         {"web1=web1.example.org", "db=192.0.2.1", "odd=192.0.2.1", "neg=192.0.2.1"}},
        {"hostname-tokens",
         {{kUser, "Host db\n  HostName db-%%-%h\nHost odd\n  HostName %p.x\nHost end\n"
                  "  HostName end%\n"}},
         {"db=db-%-db", "odd=", "end="}},
        {"hostname-before-any-host",
         {{kUser, "HostName 192.0.2.200\nHost a\nHost b\n  HostName 192.0.2.2\n"}},
         {"a=192.0.2.200", "b=192.0.2.200"}},
        {"hostname-negated-block",
         {{kUser, "Host * !b\n  HostName 192.0.2.7\nHost a b\n"}},
         {"a=192.0.2.7", "b=b"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, or files left by one case would be read by the next.
        TTestFolder folder;
        ASSERT_TRUE(folder.Valid());
        WriteFiles(folder, c.files);
        // The budget is new too, so a case of files including each other cannot use up what later
        // cases need.
        TReadBudget budget;
        EXPECT_EQ(ReadHosts(folder, budget), c.hosts) << c.sName;
    }
}

TEST_F(SshConfigReaderTest, IncludesStopAtSshsDepth)
{
    // config -> d1 -> d2 -> ... -> d20: ssh reads 16 levels of Include.
    WriteFiles({{kUser, "Include d1\n"}});
    // Each file names one alias before it includes the next, so the aliases found show how deep
    // the reading went. The last one includes d21, which does not exist.
    for (int i = 1; i <= 20; ++i)
        WriteFiles({{"home/.ssh/d" + std::to_string(i),
                     "Host h" + std::to_string(i) + "\nInclude d" + std::to_string(i + 1) + "\n"}});
    std::vector<std::string> expected;
    // The user's own file is not a level, so d1 is level 1 and the last alias is h followed by
    // kMaxIncludeDepth. The chain of 20 must stay longer than that limit for the test to show
    // anything.
    for (int i = 1; i <= kMaxIncludeDepth; ++i)
        expected.push_back("h" + std::to_string(i) + "=h" + std::to_string(i));
    EXPECT_EQ(Read(), expected);
}

TEST_F(SshConfigReaderTest, AnIncludeFanOutEndsAtTheFileLimit)
{
    // Every file includes all four: 4^16 files to ssh, kMaxFiles to us.
    WriteFiles({{kUser, "Include fan/*\n"}});
    for (int i = 1; i <= 4; ++i)
        WriteFiles({{"home/.ssh/fan/" + std::to_string(i),
                     "Host f" + std::to_string(i) + "\nInclude fan/*\n"}});
    TReadBudget budget;
    // The repeated reading adds no second row for an alias, and the four are complete although the
    // reading was ended early.
    EXPECT_THAT(Read(budget), ElementsAre("f1=f1", "f2=f2", "f3=f3", "f4=f4"));
    // There are only five different files, so the count gets to zero because a file that is read
    // again is charged again.
    EXPECT_EQ(budget.iFilesLeft, 0u);
}

TEST_F(SshConfigReaderTest, FifosAndHugeFilesDoNotHoldItUp)
{
    // The three awkward files stand in one Include with hosts around them. "z" in the result shows
    // that the reading went on after them, and "afterlong" that only the overlong line was
    // skipped, not its file.
    WriteFiles({{kUser, "Host a\nInclude pipe huge long\nHost z\n"},
                {"home/.ssh/long", "Host " + std::string(1 << 20, 'x') + "\nHost afterlong\n"},
                {"home/.ssh/huge", "Host inhuge\n"}});
    // No one writes to this pipe, so opening it in the ordinary way would wait for ever.
    ASSERT_EQ(::mkfifo(folder.Path("home/.ssh/pipe").c_str(), 0600), 0);
    // The file keeps its first line and goes on with zeros up to 100 MB. "inhuge" must still be
    // found in the part that is read.
    ASSERT_EQ(::truncate(folder.Path("home/.ssh/huge").c_str(), 100 << 20), 0);
    EXPECT_THAT(Read(), ElementsAre("a=a", "inhuge=inhuge", "afterlong=afterlong", "z=z"));
}

TEST_F(SshConfigReaderTest, AliasesStopAtTheRowLimit)
{
    std::string sText;
    // Ten aliases more than the limit, each in a block of its own.
    for (size_t i = 0; i < kMaxRows + 10; ++i)
        sText += "Host h" + std::to_string(i) + "\n  HostName 192.0.2.1\n";
    WriteFiles({{kUser, sText}});
    const std::vector<std::string> hosts = Read();
    ASSERT_EQ(hosts.size(), kMaxRows);
    // The first aliases are kept and the surplus is dropped from the end. The last one kept still
    // has the HostName that follows its Host line, so reaching the limit must not stop the reading
    // at once.
    EXPECT_EQ(hosts.back(), "h" + std::to_string(kMaxRows - 1) + "=192.0.2.1");
}

TEST_F(SshConfigReaderTest, ReadingEndsAtTheBlockLimit)
{
    // An included file of blocks that name no computer: the one that makes
    // kMaxConfigBlocks is still read, nothing after it, in any file.
    std::string sFlood;
    // Counting starts at 2 because "Host first" in the user's file is block 1. The loop adds
    // kMaxConfigBlocks - 2 blocks, which makes "Host last" exactly the last one allowed. With a
    // limit of 4 that would be first, "Host *.example", "Match all", last. Both kinds of block
    // count, although neither names a computer.
    for (size_t i = 2; i < kMaxConfigBlocks; ++i)
        sFlood += i % 2 ? "Match all\n" : "Host *.example\n";
    sFlood += "Host last\n  HostName 192.0.2.1\n";
    WriteFiles({{kUser, "Host first\nInclude flood\nHost after\n  HostName 192.0.2.2\n"},
                {"home/.ssh/flood", sFlood},
                {kSystem, "Host system\n"}});
    // "last" has its address, so the final block is read to its end. "after" would be one block
    // too many, and the system's file comes later still, so the limit holds across files.
    EXPECT_THAT(Read(), ElementsAre("first=first", "last=192.0.2.1"));
}

TEST(DefaultSshConfigPlaces, AreThoseOfSsh)
{
    const TSshConfigPlaces places = DefaultSshConfigPlaces("/home/ann");
    // The file is what gets read first; the folder is where its relative includes start.
    EXPECT_EQ(places.sUserFile, "/home/ann/.ssh/config");
    EXPECT_EQ(places.sUserFolder, "/home/ann/.ssh");
    EXPECT_EQ(places.sSystemFile, "/etc/ssh/ssh_config");
    EXPECT_EQ(places.sSystemFolder, "/etc/ssh");
    // An empty path stands for no user file. Joining the parts without this case would give
    // "/.ssh/config", a file of no user.
    EXPECT_TRUE(DefaultSshConfigPlaces("").sUserFile.empty()) << "no home: the system's file only";
}

} // namespace
} // namespace browser

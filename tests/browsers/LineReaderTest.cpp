// Bounded reading: files, lines and the budget one run shares.

#include "LineReader.h"
#include "FileSource.h"
#include "TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace browser {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Collects the lines as copies, so that they can be compared after the call. bCut tells
// ForEachLine that the text was cut off at a limit, so that a last line without an end may be only
// a part and is dropped.
std::vector<std::string> Lines(std::string_view Text, bool bCut)
{
    std::vector<std::string> lines;
    ForEachLine(Text, bCut, [&](std::string_view Line) { lines.emplace_back(Line); });
    return lines;
}

TEST(ForEachLine, SplitsAtLineEnds)
{
    // The length limit is exact: a line of kMaxLineBytes is kept, one byte more drops the whole
    // line, and the line after it is still found. The zero-byte case gives its length, 4, because
    // a string made from the bare literal would end at the zero.
    const struct {
        const char* sName;
        std::string sText;
        bool bCut;
        std::vector<std::string> lines;
    } cases[] = {
        {"lf", "a\nb\n", false, {"a", "b"}},
        {"cr-lf", "a\r\nb\r\n", false, {"a", "b"}},
        {"last-unended", "a\nb", false, {"a", "b"}},
        {"cut-drops-last-unended", "a\nb", true, {"a"}},
        {"cut-after-line-end", "a\nb\n", true, {"a", "b"}},
        {"empty-lines-kept", "\n\r\nx\n", false, {"", "", "x"}},
        {"lone-cr-inside", "a\rb\n", false, {"a\rb"}},
        {"nul-inside", std::string("a\0b\n", 4), false, {std::string("a\0b", 3)}},
        {"longest",
         std::string(kMaxLineBytes, 'x') + "\ny",
         false,
         {std::string(kMaxLineBytes, 'x'), "y"}},
        {"too-long-skipped", std::string(kMaxLineBytes + 1, 'x') + "\ny", false, {"y"}},
        {"megabyte-line-skipped", "a\n" + std::string(1 << 20, 'x') + "\r\nb", false, {"a", "b"}},
        {"nothing", "", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.sText, c.bCut), c.lines) << c.sName;
}

// Reads through the real file system and gathers the lines. The budget is passed by reference, so
// several reads in one test draw on the same allowance.
class ReadLinesTest : public testing::Test {
protected:
    std::vector<std::string> Read(const std::string& Path, TReadBudget& Budget,
                                  bool* bRead = nullptr)
    {
        std::vector<std::string> lines;
        const bool b = ReadLines(SystemFiles(), Path, Budget,
                                 [&](std::string_view Line) { lines.emplace_back(Line); });
        // bRead tells a file that was refused from one that was read but had no lines; both give
        // an empty list.
        if (bRead)
            *bRead = b;
        return lines;
    }

    TTestFolder folder;
};

TEST_F(ReadLinesTest, ReadsOnlyRegularFiles)
{
    ASSERT_TRUE(folder.Valid());
    TReadBudget budget;
    bool bRead = false;
    EXPECT_THAT(Read(folder.Write("config", "Host a\r\n"), budget, &bRead), ElementsAre("Host a"));
    EXPECT_TRUE(bRead);

    // A FIFO would block the search, a device never end, a folder is no file.
    const std::string sFifo = folder.Path("fifo");
    // Nobody opens the other end of this FIFO, so a plain blocking open for reading would hang the
    // test here.
    ASSERT_EQ(::mkfifo(sFifo.c_str(), 0600), 0);
    for (const std::string& sPath :
         {sFifo, std::string("/dev/zero"), folder.Path(), folder.Path("missing")}) {
        EXPECT_THAT(Read(sPath, budget, &bRead), IsEmpty()) << sPath;
        EXPECT_FALSE(bRead) << sPath;
    }
}

TEST_F(ReadLinesTest, AHugeFileIsReadUpToItsLimit)
{
    ASSERT_TRUE(folder.Valid());
    // 100 MB, all but the first line a hole: only kMaxFileBytes are read,
    // and the cut last line is dropped.
    const std::string sPath = folder.Write("huge", "Host first\nHost second\n");
    // Growing a file this way fills it with zero bytes that take no disk space. After "Host
    // second" they form one endless line without an end.
    ASSERT_EQ(::truncate(sPath.c_str(), 100 << 20), 0);
    TReadBudget budget;
    EXPECT_THAT(Read(sPath, budget), ElementsAre("Host first", "Host second"));
    // The budget is charged for the bytes read, not for the 100 MB that the file claims to have.
    EXPECT_EQ(budget.iBytesLeft, kMaxTotalBytes - kMaxFileBytes);
    EXPECT_EQ(budget.iFilesLeft, kMaxFiles - 1);
}

TEST_F(ReadLinesTest, TheBudgetBoundsTheWholeRun)
{
    ASSERT_TRUE(folder.Valid());
    const std::string sPath = folder.Write("config", "one\ntwo\nthree\n");
    TReadBudget budget;
    // The file has 4 + 4 + 6 = 14 bytes. Eight end exactly after the second line, so "three" is
    // missing and no part of it is returned.
    budget.iBytesLeft = 8; // "one\ntwo\n"
    EXPECT_THAT(Read(sPath, budget), ElementsAre("one", "two"));
    EXPECT_EQ(budget.iBytesLeft, 0u);
    bool bRead = true;
    // With no bytes left the next read must report failure, not an empty file.
    EXPECT_THAT(Read(sPath, budget, &bRead), IsEmpty());
    EXPECT_FALSE(bRead);

    TReadBudget files;
    // A new budget with its full bytes, so that only the number of files can stop the second read.
    files.iFilesLeft = 1;
    EXPECT_THAT(Read(sPath, files), ElementsAre("one", "two", "three"));
    EXPECT_THAT(Read(sPath, files), IsEmpty()) << "no file left";
}

TEST(SystemFilesGlob, ListsMatchesSortedWithinItsBudget)
{
    TTestFolder folder;
    ASSERT_TRUE(folder.Valid());
    folder.Write("d/b.conf", "");
    folder.Write("d/a.conf", "");
    folder.Write("d/c.txt", "");
    // The three calls below share this counter, and each one takes from what the last one left.
    size_t iEntries = 100;
    EXPECT_THAT(SystemFiles().Glob(folder.Path("d/*.conf"), 10, iEntries),
                ElementsAre(folder.Path("d/a.conf"), folder.Path("d/b.conf")));
    // A limit of one match gives the first in sorted order, a.conf, although b.conf was written
    // first.
    EXPECT_THAT(SystemFiles().Glob(folder.Path("d/*.conf"), 1, iEntries),
                ElementsAre(folder.Path("d/a.conf")));
    EXPECT_THAT(SystemFiles().Glob(folder.Path("d/none*"), 10, iEntries), IsEmpty());
    // Each look into the folder reads its five entries ("." and ".." too).
    EXPECT_EQ(iEntries, 100u - 3 * 5);

    // A pattern over many folders stops reading when the entries run out.
    for (int i = 0; i < 50; ++i)
        folder.Write("many/" + std::to_string(i) + "/x.conf", "");
    // The whole pattern would need far more: 52 entries for "many" and 3 for each of its 50
    // folders, 202 in all. The matches found before the end are still returned.
    iEntries = 20;
    EXPECT_LT(SystemFiles().Glob(folder.Path("many/*/*.conf"), 100, iEntries).size(), 20u);
    EXPECT_EQ(iEntries, 0u);
}

} // namespace
} // namespace browser

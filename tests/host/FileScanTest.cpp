/*
 * Runs TFileScan over small trees built in a temporary folder, a fresh one for each test. A test
 * queues one or more folders with Start, then calls Next until it returns false, reading the
 * current entry through the getters after each success. ScanAll and Names turn that walk into
 * plain lists that can be compared. The checks cover how the start text is cleaned, the order and
 * depth of the walk, attributes, size and date, and folders that can't be listed.
 */
#include "FileScanUnit.h"
#include "HostTestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {
// A copy of what the getters give for one entry, because the next call of Next moves the scan on.
struct Entry {
    std::string sFullName;
    bool bDirectory;
    bool bHidden;
    bool bSystem;
    int32_t iSize;
};

// Uses the scan up: afterwards it stands at its end. The order of the entries is kept, which the
// tests of walking order rely on.
std::vector<Entry> ScanAll(TFileScan& scan)
{
    std::vector<Entry> entries;
    while (scan.Next())
        entries.push_back({Utf8(scan.sFullName()), scan.bDirectory(), scan.bHidden(),
                           scan.bSystem(), scan.iSize()});
    return entries;
}

std::vector<std::string> Names(const std::vector<Entry>& entries)
{
    std::vector<std::string> names;
    for (const Entry& e : entries)
        names.push_back(e.sFullName);
    return names;
}

class FileScanTest : public testing::Test {
protected:
    // Each level from Data down to C holds one file, so a file's presence in a listing shows that
    // its folder was entered.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        root = folder.path() + "/Data";
        Touch("Data/top.txt");
        Touch("Data/A/a.txt");
        Touch("Data/A/B/b.txt");
        Touch("Data/A/B/C/c.txt");
    }

    // Creates missing parent folders and empties a file that already exists. A failed assertion
    // here leaves only this helper; the calling test carries on.
    void Touch(const QString& sRelative, const QByteArray& data = "x")
    {
        const QString sPath = folder.path() + "/" + sRelative;
        QDir().mkpath(QFileInfo(sPath).absolutePath());
        QFile file(sPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    std::string Path(const QString& sRelative) const
    {
        return Utf8(folder.path() + "/" + sRelative);
    }

    QTemporaryDir folder;
    QString root;
};

TEST_F(FileScanTest, DirectoryTextIsTrimmedAndGivenOneSeparator)
{
    // Blanks, tabs and newlines around the path, and a slash at its end, must all lead to the same
    // names, with exactly one separator after Data.
    for (const QString& sStart : {root, root + "/", "  " + root + "\t", "\n " + root + "/ "}) {
        SCOPED_TRACE(Utf8(sStart));
        TFileScan scan;
        scan.Start(sStart, false);
        EXPECT_THAT(Names(ScanAll(scan)),
                    UnorderedElementsAre(Path("Data/."), Path("Data/.."), Path("Data/top.txt"),
                                         Path("Data/A")));
    }
}

TEST_F(FileScanTest, DotEntriesAreReturnedButNeverDescended)
{
    TFileScan scan;
    scan.Start(root, true);
    const std::vector<Entry> entries = ScanAll(scan);
    std::map<std::string, int> seen;
    for (const Entry& e : entries) {
        // Counted by full name, so an entry returned twice shows up below as a count of 2.
        ++seen[e.sFullName];
        const QString sName = QString::fromStdString(e.sFullName);
        if (sName.endsWith("/.") || sName.endsWith("/..")) {
            EXPECT_TRUE(e.bDirectory) << e.sFullName;
        }
    }
    for (const auto& [sName, iCount] : seen)
        EXPECT_EQ(iCount, 1) << sName;
    EXPECT_EQ(seen.count(Path("Data/A/B/C/c.txt")), 1u);
    // Data, A and B hold . .. a file and a folder; C holds . .. and a file.
    EXPECT_EQ(entries.size(), 15u);
    EXPECT_FALSE(scan.Next()) << "stays at the end";
}

TEST_F(FileScanTest, SubdirectoriesAreWalkedDepthFirstAfterTheirParent)
{
    // Gives Data a second subfolder beside A, so the walk has to come back from A's branch.
    Touch("Data/Z/z.txt");
    TFileScan scan;
    scan.Start(root, true);
    std::vector<std::string> folders;
    for (const std::string& sName : Names(ScanAll(scan))) {
        // Cuts the entry's own name off: "Data/A/a.txt" belongs to "Data/A". A folder is noted
        // only when it differs from the previous one, so a folder whose entries were split up
        // would be listed twice.
        const std::string sFolder = sName.substr(0, sName.rfind('/'));
        if (folders.empty() || folders.back() != sFolder)
            folders.push_back(sFolder);
    }
    // Each folder's entries come together, parents first.
    std::map<std::string, int> runs;
    for (const std::string& sFolder : folders)
        EXPECT_EQ(++runs[sFolder], 1) << sFolder;
    EXPECT_EQ(folders.front(), Path("Data"));
    // Position of the folder's first entry among the runs; smaller means visited earlier.
    const auto at = [&](const std::string& s) {
        return std::find(folders.begin(), folders.end(), s) - folders.begin();
    };
    EXPECT_LT(at(Path("Data/A")), at(Path("Data/A/B")));
    EXPECT_LT(at(Path("Data/A/B")), at(Path("Data/A/B/C")));
}

TEST_F(FileScanTest, WithoutSubdirectoriesFoldersAreEntriesOnly)
{
    TFileScan scan;
    scan.Start(root, false);
    const std::vector<Entry> entries = ScanAll(scan);
    // Only names below A contain "/A/"; the entry for A itself ends in "/A" and passes.
    for (const Entry& e : entries)
        EXPECT_EQ(e.sFullName.find("/A/"), std::string::npos) << e.sFullName;
    const auto a = std::find_if(entries.begin(), entries.end(),
                                [&](const Entry& e) { return e.sFullName == Path("Data/A"); });
    ASSERT_NE(a, entries.end());
    EXPECT_TRUE(a->bDirectory);
}

TEST_F(FileScanTest, DepthLimitStopsDescendingAtTheGivenSeparatorCount)
{
    // Data/A has one separator more than Data, Data/A/B two.
    TFileScan scan;
    // If root has n separators the limit is n + 2: A, with n + 1, is still listed, while B, with n
    // + 2, is not. The limit is set before Start queues the folder.
    scan.setMaxPathDepth(TFileScan::CountBackslashes(root) + 2);
    scan.Start(root, true);
    const std::vector<std::string> names = Names(ScanAll(scan));
    const auto has = [&](const std::string& s) {
        return std::find(names.begin(), names.end(), s) != names.end();
    };
    EXPECT_TRUE(has(Path("Data/A/a.txt")));
    EXPECT_TRUE(has(Path("Data/A/B"))) << "B is an entry of A";
    EXPECT_FALSE(has(Path("Data/A/B/b.txt")));
}

TEST_F(FileScanTest, AttributesSizeAndDate)
{
    Touch("Attr/.hidden", "12345");
    Touch("Attr/plain", "123");
    ASSERT_EQ(mkfifo((folder.path() + "/Attr/fifo").toLocal8Bit().constData(), 0600), 0);
    const QString sBig = folder.path() + "/Attr/big";
    {
        const int fd = open(sBig.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // The length is 4294967306 bytes, 2 to the power 32 plus 10. The size is expected as its
        // low 32 bits, hence 10 in the table below.
        ASSERT_EQ(ftruncate(fd, (int64_t(4) << 30) + 10), 0); // sparse: takes no space
        close(fd);
    }
    // The struct counts years from 1900 and months from 0, so month 2 is March. With tm_isdst at
    // -1, mktime works out itself whether summer time applies.
    struct tm when {};
    when.tm_year = 2021 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    const time_t tWhen = mktime(&when);
    // The first entry is the access time, the second the modification time.
    const struct timespec times[2] = {{tWhen, 0}, {tWhen, 0}};
    ASSERT_EQ(
        utimensat(AT_FDCWD, (folder.path() + "/Attr/plain").toLocal8Bit().constData(), times, 0),
        0);

    TFileScan scan;
    scan.Start(folder.path() + "/Attr", false);
    std::map<std::string, Entry> byName;
    // Stays at -1 if "plain" is never returned, which the date check at the end then reports.
    double dPlainDate = -1;
    while (scan.Next()) {
        byName[Utf8(scan.sName())] = {Utf8(scan.sFullName()), scan.bDirectory(), scan.bHidden(),
                                      scan.bSystem(), scan.iSize()};
        if (scan.sName() == "plain")
            dPlainDate = scan.sDate();
    }
    struct Expect {
        const char* sName;
        bool bHidden, bSystem, bDirectory;
        int32_t iSize;
    };
    const Expect expected[] = {
        {".hidden", true, false, false, 5},
        {"plain", false, false, false, 3},
        {"fifo", false, true, false, 0},
        {"big", false, false, false, 10},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.sName);
        // Must come before the lookup, since operator[] would insert a blank entry for a missing
        // name and hide the cause.
        ASSERT_EQ(byName.count(e.sName), 1u);
        const Entry& got = byName[e.sName];
        EXPECT_EQ(got.bHidden, e.bHidden);
        EXPECT_EQ(got.bSystem, e.bSystem);
        EXPECT_EQ(got.bDirectory, e.bDirectory);
        EXPECT_EQ(got.iSize, e.iSize);
    }
    // Local time, two-second steps: 05:06:07 reads as 05:06:06.
    const double dExpected =
        QDate(1899, 12, 30).daysTo(QDate(2021, 3, 4)) + (5 * 3600 + 6 * 60 + 6) / 86400.0;
    // The date is a count of days since 30 December 1899 with the time as a fraction: 44259 +
    // 18366 / 86400, about 44259.2126. One second is about 0.0000116 of a day, so the tolerance
    // still tells seconds apart.
    EXPECT_NEAR(dPlainDate, dExpected, 1e-9);
}

TEST_F(FileScanTest, UnlistableDirectoryIsSkippedAndTheScanGoesOn)
{
    Touch("First/one.txt");
    Touch("Third/three.txt");
    Touch("NotAFolder");
    TFileScan scan;
    // Start adds to what is pending instead of replacing it. The plain file and the missing folder
    // lie between the two good ones, so reaching First proves that the scan got past both.
    scan.Start(folder.path() + "/First", false);
    scan.Start(folder.path() + "/NotAFolder", false);
    scan.Start(folder.path() + "/Missing", false);
    scan.Start(folder.path() + "/Third", false);
    std::vector<std::string> files;
    for (const std::string& sName : Names(ScanAll(scan)))
        if (sName.find(".txt") != std::string::npos)
            files.push_back(sName);
    // Pending folders are a stack: the one added last comes first.
    EXPECT_THAT(files, ElementsAre(Path("Third/three.txt"), Path("First/one.txt")));

    TFileScan lonely;
    // With nothing else pending, a missing folder ends the scan at once, and asking again gives
    // the same answer.
    lonely.Start(folder.path() + "/Missing", true);
    EXPECT_FALSE(lonely.Next());
    EXPECT_FALSE(lonely.Next());
}

TEST_F(FileScanTest, BlankStartListsTheCurrentDirectory)
{
    // The current directory belongs to the whole process, so it is put back before the result is
    // checked and before the temporary folder goes.
    const QString sBefore = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    TFileScan scan;
    scan.Start("  ", false);
    const std::vector<std::string> names = Names(ScanAll(scan));
    QDir::setCurrent(sBefore);
    // A blank start gives bare names, with no folder or "./" in front.
    EXPECT_THAT(names, UnorderedElementsAre(".", "..", "top.txt", "A"));
}
}
